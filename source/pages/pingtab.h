#pragma once

#include "logic/pingengineobserver.h"
#include "logic/rtping.h"
#include "pages/pingactions.h"
#include "pages/pinghosts.h"
#include "ui/iloggable.h"
#include "ui/itabedpageui.h"

#include <wx/event.h>
#include <wx/imaglist.h>
#include <wx/panel.h>

#include <functional>
#include <memory>

class CGUILogic;
class CLevelGraph;
class CPingDataDlg;
class CPingEngine;
class CPropertyStorage;
template <class T>
class CLogCtrl;

// Posted by the ping engine's call-back to the Ping page; the integer is the host index.
wxDECLARE_EVENT(wxEVT_PING_RESULT, wxThreadEvent);

// The "Ping" page: up to six hosts pinged from this PC, their round trips and jitter in
// two graphs, failures counted and the host's action run when it keeps failing. It owns
// the ping engine, which is stopped and joined before the page goes.
class CPingTab : public wxPanel, public ILoggable, public ITabedPageUI, public CPingEngineObserver
{
public:
    enum { ID_LIST = 9701, ID_ADD = 9702, ID_EDIT = 9703, ID_REMOVE = 9704 };

    // Runs the host dialog modally and gives its return code. Tests answer it.
    typedef std::function<int(CPingDataDlg& dialog)> DialogRunner;
    typedef std::function<int(const wxString& text, const wxString& caption, long style)> MessageBox;

    // pinger: the engine's pinger (the real one when null); start: whether the engine
    // runs at once.
    CPingTab(wxWindow* parent, CGUILogic& logic, CPropertyStorage& storage, std::unique_ptr<CRTPing> pinger = nullptr,
             bool start = true);
    ~CPingTab() override;

    void SetDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    void SetMessageBox(MessageBox box) { m_message = std::move(box); }
    void SetActionTargets(const CPingActions::Targets& targets) { m_actions = CPingActions(targets); }
    // Starts the engine when the page was made without.
    bool StartEngine();

    // CLogCtrl<CPingTab>
    wxString GetItemText(long row, long column) const;
    int GetItemImage(long row, int) const { return static_cast<int>(row); }
    int GetItemColumnImage(long row, long column) const { return column == 0 ? static_cast<int>(row) : -1; }
    size_t GetVisibleRowCount() const { return m_hosts.GetCount(); }

    // ILoggable
    wxString GetStatusReport() override;
    // ITabedPageUI
    int GetHelpTopic() override { return 9; }
    bool HasTimeRange() override { return true; }
    int64_t GetTimeRange() override { return m_timeRange; }
    void SetTimeRange(int32_t seconds) override;
    // CPingEngineObserver (engine thread)
    void OnPingResult(int index, const CPingResult& result) override;

    void AddHost();
    void EditHost();
    void RemoveHost();

    const CPingHosts& GetHosts() const { return m_hosts; }
    CLevelGraph* GetRoundTripGraph() const { return m_roundTrip; }
    CLevelGraph* GetJitterGraph() const { return m_jitter; }
    CLogCtrl<CPingTab>* GetList() const { return m_list; }
    CPingEngine* GetEngine() const { return m_engine.get(); }

private:
    void LoadHosts();
    void SetSwatch(size_t index, const CRGBColour& colour);
    void AddSeries(const CPingData& host);
    void RefreshList();
    long SelectedRow() const;
    int RunDialog(CPingDataDlg& dialog);
    void Fail(const wxString& text);

    void OnAdd(wxCommandEvent&) { AddHost(); }
    void OnEdit(wxCommandEvent&) { EditHost(); }
    void OnRemove(wxCommandEvent&) { RemoveHost(); }
    void OnUpdateAdd(wxUpdateUIEvent& event);
    void OnUpdateSelected(wxUpdateUIEvent& event);
    void OnPingResultEvent(wxThreadEvent& event);

    CGUILogic& m_logic;
    CPropertyStorage& m_storage;
    CPingHosts m_hosts;
    int64_t m_timeRange = 300;
    CLevelGraph* m_roundTrip = nullptr;
    CLevelGraph* m_jitter = nullptr;
    CLogCtrl<CPingTab>* m_list = nullptr;
    wxImageList m_swatches;
    CPingActions m_actions;
    DialogRunner m_runDialog;
    MessageBox m_message;
    std::unique_ptr<CPingEngine> m_engine;

    wxDECLARE_EVENT_TABLE();
};
