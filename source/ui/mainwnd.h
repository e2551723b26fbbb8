#pragma once

#include "core/propertystorage.h"
#include "logic/guilogic.h"
#include "logic/imainwndhost.h"
#include "ui/ihelppanelhost.h"
#include "ui/istatusmenuhost.h"
#include "ui/itrayhost.h"
#include "ui/updatecheck.h"

#include <wx/aui/aui.h>
#include <wx/aui/auibook.h>
#include <wx/frame.h>
#include <wx/thread.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CConfigData;
class CConParams;
class CHelpPanel;
class CProgressDlg;
class CReportWindow;
class IAppServices;
class IGUIBind;
class wxAboutDialogInfo;
class wxMenu;

// The program's one frame: the page notebook with the help panel docked at its right,
// menus, toolbar and status bar; it holds the monitoring logic and the settings store
// and passes the link worker's and the syslog server's events to the logic.
class CMainWnd : public wxFrame, public IMainWndHost, public IHelpPanelHost, public ITrayHost, public IStatusMenuHost
{
public:
    // The pages, in the order their creators are listed.
    enum PageKind
    {
        PAGE_PERFOMANCE,
        PAGE_CONNECTIONS,
        PAGE_STAT,
        PAGE_USERS,
        PAGE_PORT_FORWARD,
        PAGE_IP_SETTINGS,
        PAGE_ADSL,
        PAGE_WIRELESS,
        PAGE_SYSLOG,
        PAGE_PING
    };
    // Makes a page with the notebook as parent in place of the window's own; null keeps
    // the window's own page (none while a page has no class).
    typedef std::function<wxWindow*(PageKind kind, wxWindow* parent)> PageFactory;

    // The modal dialogs the window opens; tests answer them instead of a user.
    struct Dialogs
    {
        // A message box: the button pressed (wxID_OK, wxID_YES, wxID_NO ...).
        std::function<int(const wxString& text, const wxString& caption, long style)> message;
        // The file Save writes to; empty when cancelled.
        std::function<wxString()> saveFile;
        std::function<void(const wxAboutDialogInfo& info)> about;
        // The options dialog on a page: true when closed with OK (its pages written
        // back); *restart tells whether the program must start again.
        std::function<bool(int page, bool* restart)> options;
        // The custom-settings dialog preset with the list: true with the edited list on OK.
        std::function<bool(CPropertyStorage::AdvancedList& list)> advancedSettings;
        // The connection wizard on a record (preset with the stored values): true with
        // the record filled on Finish; false, or CRTException RTE_CANCELLED, on Cancel.
        // By default the window's CConectWizard.
        std::function<bool(CConParams& params)> connectionWizard;
        // The update dialog for a newer version and its download address.
        std::function<void(const wxString& version, const wxString& address)> updateAvailable;
        // Shows the compatibility report (built for the stored user name, its send
        // opening the link through the application) modally: the button that closed it.
        std::function<int(CReportWindow& report)> compatibilityReport;
        // A popup menu at a position in the frame's client coordinates.
        std::function<void(wxMenu& menu, const wxPoint& position)> popupMenu;
    };

    // The link factory is for tests; by default the logic makes the real link worker.
    CMainWnd(CConfigData* config, IAppServices* app, const wxString& title, const wxPoint& pos, const wxSize& size,
             CGUILogic::LinkFactory linkFactory = CGUILogic::LinkFactory());
    ~CMainWnd() override;

    // Second start-up step: the start pages, the logic, the connection, the update check.
    void Start();

    // IMainWndHost
    CPropertyStorage& GetSettings() override { return m_storage; }
    CConfigData& GetConfig() override { return *m_config; }
    wxEvtHandler* GetEventTarget() override { return this; }
    void SetTitleStatus(const wxString& text) override;
    void UpdateHelpPanel() override;
    void CreateCapabilityTabs() override;
    void RemoveWirelessTab() override;
    void ConnectToRouter() override;
    void ReportPagesStatus() override;
    int GetStatusFieldCount() const override;
    void SetStatusFields(const std::vector<int>& widths) override;
    using wxFrame::SetStatusText;
    void SetStatusText(int field, const wxString& text) override;
    void ShowProgress(const wxString& text) override;
    void CloseProgress() override;
    void ShowLogViewer() override;
    std::unique_ptr<ITrayLevelDisplay> CreateTrayIcon() override;

    // IHelpPanelHost
    void ReconnectWithWizard() override;
    void ShowOptions(int page) override;
    wxString GetRouterHost() const override { return m_logic.GetRouterHost(); }
    std::string GetLastLinkText() const override { return m_logic.GetLastLinkText(); }
    wxString GetLocalAddress() override { return m_logic.GetLocalAddress(); }

    // ITrayHost
    void ShowMainWindow() override;
    void CloseMainWindow() override;
    void RefreshNow() override { m_logic.RefreshNow(); }

    void ShowStatusPopupMenu(const wxPoint& screenPos, wxWindow* panel) override;
    // Asks the update server in the background; the answer is shown when it is in.
    void CheckForUpdates(bool silent);
    CUpdateCheck& GetUpdateCheck() { return m_updateCheck; }
    static const char kVersion[];

    // Connection record from the stored values; runs the connection wizard when one is
    // missing. Throws CRTException (RTE_CANCELLED when the wizard was cancelled).
    void ReadConParams(CConParams& params);
    void RunConnectionWizard(CConParams& params);

    CGUILogic& GetLogic() { return m_logic; }
    CHelpPanel* GetHelpPanel() const { return m_helpPanel; }
    wxAuiNotebook* GetNotebook() const { return m_notebook; }
    wxAuiManager& GetAuiManager() { return m_auiManager; }
    wxWindow* GetPage(PageKind kind) const;
    bool IsBusy() const { return m_busy; }
    void SetPageFactory(PageFactory factory) { m_pageFactory = std::move(factory); }
    void SetDialogs(const Dialogs& dialogs);
    const Dialogs& GetDialogs() const { return m_dialogs; }
    // The window's own options dialog (its options hook): modal on a page, its pages
    // written back on OK, the restart question asked through the message hook.
    bool RunOptionsDialog(int page, bool* restart);

private:
    void LoadSettings();
    void SetWindowIcon();
    void BuildToolBar();
    void ShowHelpPane();
    void ApplyStatusTexts();

    // Pages (the creators return null while a page has no class).
    void CreateStartTabs();
    wxWindow* MakePage(PageKind kind);
    void AddPageTask(wxWindow* page, int code, bool enabled, bool oneShot, int64_t period);
    wxWindow* CreatePerfomanceTab();
    wxWindow* CreateConnectionsTab();
    wxWindow* CreateSysLogTab();
    wxWindow* CreateStatTab();
    wxWindow* CreateUsersTab();
    wxWindow* CreateIPSettingsTab();
    wxWindow* CreatePortForwardTab();
    wxWindow* CreateADSLTab();
    wxWindow* CreateWirelessTab();
    wxWindow* CreatePingTab();
    wxWindow* CurrentPage() const;
    void StoreConParams(const CConParams& params);

    // Events from the worker threads; nothing thrown leaves them.
    void OnResultsReady(wxThreadEvent& event);
    void OnProcessThreadExit(wxThreadEvent& event);
    void OnSysLogMessage(wxThreadEvent& event);
    void HandleThreadExit(uint64_t worker, int code);
    // An application-log entry for a failure a handler caught.
    void LogFailure(const wxString& what);
    void OnClose(wxCloseEvent& event);

    // Commands.
    void OnExit(wxCommandEvent& event);
    void OnConnectionWizard(wxCommandEvent& event);
    void OnOptions(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnRefreshNow(wxCommandEvent& event);
    void OnUpdateSpeed(wxCommandEvent& event);
    void OnUpdateUpdateSpeed(wxUpdateUIEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnShowLog(wxCommandEvent& event);
    void OnUpdateShowLog(wxUpdateUIEvent& event);
    void OnConfigure(wxCommandEvent& event);
    void OnPageChanged(wxAuiNotebookEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnUpdateSave(wxUpdateUIEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnUpdateClear(wxUpdateUIEvent& event);
    void OnRestartRouter(wxCommandEvent& event);
    void OnUpdateRestartRouter(wxUpdateUIEvent& event);
    void OnShowHelpPanel(wxCommandEvent& event);
    void OnUpdateShowHelpPanel(wxUpdateUIEvent& event);
    void OnPaneClose(wxAuiManagerEvent& event);
    void OnCheckForUpdates(wxCommandEvent& event);
    void OnOnlineManual(wxCommandEvent& event);
    void OnHowToTranslate(wxCommandEvent& event);
    void OnHelp(wxHelpEvent& event);
    void OnOptimization(wxCommandEvent& event);
    void OnUpdateOptimization(wxUpdateUIEvent& event);
    void OnAdvanced(wxCommandEvent& event);
    void OnUpdateAdvanced(wxUpdateUIEvent& event);
    void OnDonate(wxCommandEvent& event);
    void OnAddToCompatibleList(wxCommandEvent& event);
    void OnUpdateAddToCompatibleList(wxUpdateUIEvent& event);
    void OnShowPeriod(wxCommandEvent& event);
    void OnUpdateShowPeriod(wxUpdateUIEvent& event);

    wxAuiManager m_auiManager;
    CConfigData* m_config;
    IAppServices* m_app;
    // The logic keeps the address of the settings store, built right after it.
    CGUILogic m_logic;
    CPropertyStorage m_storage;
    int m_levelKind = 0;
    wxAuiNotebook* m_notebook = nullptr;
    wxWindow* m_perfomanceTab = nullptr;
    wxWindow* m_connectionsTab = nullptr;
    wxWindow* m_statTab = nullptr;
    wxWindow* m_usersTab = nullptr;
    wxWindow* m_portForwardTab = nullptr;
    wxWindow* m_ipSettingsTab = nullptr;
    wxWindow* m_adslTab = nullptr;
    wxWindow* m_wirelessTab = nullptr;
    wxWindow* m_pingTab = nullptr;
    wxWindow* m_sysLogTab = nullptr;
    wxString m_baseTitle;
    CHelpPanel* m_helpPanel = nullptr;
    wxCriticalSection m_syslogLock;
    bool m_busy = false;
    // The connection wizard is open.
    bool m_wizardOpen = false;
    // A close asked for during a result pass, done once the pass is over.
    bool m_closePending = false;
    bool m_closeForced = false;
    // Thread exits that arrived during a result pass: {worker serial, exit code}.
    std::vector<std::pair<uint64_t, int>> m_pendingExits;
    bool m_restartRequested = false;
    PageFactory m_pageFactory;
    Dialogs m_dialogs;
    // The "Please wait" box of the command set being sent, while the logic keeps it.
    wxWeakRef<CProgressDlg> m_progress;
    // The status texts the logic gave, written to the bar after the pass.
    std::vector<wxString> m_statusTexts;
    bool m_statusPending = false;
    CUpdateCheck m_updateCheck;

    wxDECLARE_EVENT_TABLE();
};
