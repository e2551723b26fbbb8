#pragma once

#include "logic/iguibind.h"
#include "pages/interfacelist.h"
#include "ui/graphclock.h"
#include "ui/iloggable.h"
#include "ui/itabedpageui.h"

#include <wx/panel.h>

#include <cstdint>
#include <string>

class CLevelGraph;
class CPropertyStorage;
class CTraficColorSelector;
class CTraficGraph;
class wxComboBox;
class wxCommandEvent;
class wxStaticText;

// The "Bandwidth" page: the receive and send rates and totals of one router interface
// over a traffic graph in the user's colours, and the round-trip time and jitter of the
// ping the router runs once a minute.
class CStatTab : public wxPanel, public IGUIBind, public ILoggable, public ITabedPageUI
{
public:
    enum
    {
        ID_RECV_COLOUR = 16003,
        ID_TRANSM_COLOUR = 16004,
        ID_INTERFACE = 16005
    };

    // The clock gives the time of the samples, for the graphs too.
    CStatTab(wxWindow* parent, CPropertyStorage* storage, GraphClock clock = SystemGraphTime);

    virtual int GetItemImage() { return -1; }

    // IGUIBind: interface counters (CMD_IF_STATS) and the ping output (CMD_RUN_COMMAND).
    void OnResult(const CCommandResult& result) override;
    void OnReset() override;
    // ILoggable
    wxString GetStatusReport() override;
    // ITabedPageUI
    int GetHelpTopic() override { return 3; }
    bool HasTimeRange() override { return true; }
    int64_t GetTimeRange() override { return m_timeRange; }
    void SetTimeRange(int32_t seconds) override;

    void OnInterfaceStats(const std::string& xml);
    void OnPingOutput(const std::string& text);

    void SetClock(GraphClock clock);

    wxComboBox* GetInterfaceBox() const { return m_interface; }
    const CInterfaceList& GetInterfaces() const { return m_interfaces; }
    CTraficGraph* GetTraficGraph() const { return m_graph; }
    CLevelGraph* GetRttGraph() const { return m_rttGraph; }
    CTraficColorSelector* GetRecvSelector() const { return m_recvColour; }
    CTraficColorSelector* GetTransmSelector() const { return m_transmColour; }
    // Receive rate, total received, send rate, total sent.
    wxStaticText* GetValueLabel(int i) const { return m_values[i]; }
    unsigned GetLastRtt() const { return m_lastRtt; }
    unsigned GetLastJitter() const { return m_lastJitter; }
    static wxString RttSeries();
    static wxString JitterSeries();

private:
    void OnInterfaceSelected(wxCommandEvent& event);
    void ShowSelectedInterface();
    void OnRecvColour(wxCommandEvent& event);
    void OnTransmColour(wxCommandEvent& event);
    void UpdateLabels();

    CPropertyStorage* m_storage;
    wxComboBox* m_interface = nullptr;
    CInterfaceList m_interfaces;
    wxStaticText* m_values[4] = {};
    CTraficColorSelector* m_recvColour = nullptr;
    CTraficColorSelector* m_transmColour = nullptr;
    CTraficGraph* m_graph = nullptr;
    CLevelGraph* m_rttGraph = nullptr;
    unsigned m_lastRtt = 0;
    unsigned m_lastJitter = 0;
    int64_t m_timeRange = 300;
    GraphClock m_clock;

    wxDECLARE_EVENT_TABLE();
};
