#pragma once

#include "logic/iguibind.h"
#include "pages/adslcounters.h"
#include "ui/graphclock.h"
#include "ui/iguisupport.h"
#include "ui/iguixmlexecutor.h"
#include "ui/iloggable.h"
#include "ui/itabedpageui.h"

#include <wx/panel.h>

#include <cstdint>
#include <string>

class CConfigData;
class CGUILogic;
class CLevelGraph;
class CLineGraph;
class CPropertyStorage;
class CXMLGUIPanel;
class wxHtmlWindow;
class wxSizeEvent;

// The "ADSL" page: the line of the router's built-in modem. Per-tone bits and SNR, time
// graphs of the SNR margins, attenuations and error rates, and a table of the line
// parameters with a quality word each and the error counters with their increase.
// Parameters judged bad go to the application log, at most once an hour each. Its
// "Advanced" view is the modem's settings panel, whose start-up set it keeps in the
// registry and whose sets it sends to the router through the logic.
class CADSLTab : public wxPanel,
                 public IGUIBind,
                 public IGUISupport,
                 public IGUIXMLExecutor,
                 public ILoggable,
                 public ITabedPageUI
{
public:
    enum { ID_STATISTICS = 16100 };
    static const int64_t kProblemWindow = 3600;

    // config may be null (nothing stored); the clock gives the time of the samples.
    CADSLTab(wxWindow* parent, CGUILogic& logic, CPropertyStorage& storage, CConfigData* config,
             GraphClock clock = SystemGraphTime);

    // IGUIBind: the statistics (CMD_ADSL_STATS).
    void OnResult(const CCommandResult& result) override;
    void OnReset() override;
    // IGUISupport
    bool CanSave() override { return !m_raw.empty(); }
    wxString GetText() override;
    bool HasAdvanced() override;
    bool IsAdvancedShown() override;
    void ShowAdvanced(bool show) override;
    // IGUIXMLExecutor
    void StoreStartupXml(const std::string& xml) override;
    std::string LoadStartupXml() override;
    void ExecuteXml(const std::string& xml) override;
    // ILoggable
    wxString GetStatusReport() override;
    // ITabedPageUI
    int GetHelpTopic() override { return 7; }
    bool HasTimeRange() override { return true; }
    int64_t GetTimeRange() override { return m_timeRange; }
    void SetTimeRange(int32_t seconds) override;

    void SetClock(GraphClock clock);

    CLevelGraph* GetErrorsGraph() const { return m_errorsGraph; }
    CLevelGraph* GetSNRGraph() const { return m_snrGraph; }
    CLineGraph* GetToneGraph() const { return m_toneGraph; }
    wxHtmlWindow* GetStatisticsView() const { return m_view; }
    CXMLGUIPanel* GetSettingsPanel() const { return m_panel; }
    // The page last set into the view.
    const wxString& GetStatisticsPage() const { return m_page; }
    const CADSLCounters& GetCounters() const { return m_counters; }

private:
    // A line that is down gives the time graphs zero samples.
    void UpdateGraphs();
    void BuildStatistics();
    void AddZeroSamples();
    void OnSize(wxSizeEvent& event);

    CGUILogic& m_logic;
    CPropertyStorage& m_storage;
    CConfigData* m_config;
    GraphClock m_clock;
    CLevelGraph* m_errorsGraph = nullptr;
    CLevelGraph* m_snrGraph = nullptr;
    CLineGraph* m_toneGraph = nullptr;
    wxHtmlWindow* m_view = nullptr;
    std::string m_raw;
    std::string m_xml;
    CXMLGUIPanel* m_panel = nullptr;
    int64_t m_timeRange = 300;
    CADSLCounters m_counters;
    wxString m_page;
};
