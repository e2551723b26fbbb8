/*
 * Runs the main frame: it builds the notebook, help pane, menus, toolbar and status bar, and turns
 * commands into calls on the logic, the settings storage or the application services. The logic
 * receives the window by reference, and the storage works on the same configuration and logic.
 * Message boxes, file choice, options and similar dialogs go through the hooks in m_dialogs, which
 * the constructor fills and SetDialogs can replace one by one. The services pointer m_app may be
 * null; the code that uses it then skips the action or falls back to an empty images directory.
 */
#include "ui/mainwnd.h"

#include "core/configdata.h"
#include "core/rtexception.h"
#include "dialogs/advancedoptdlg.h"
#include "dialogs/conectwizard.h"
#include "logic/syslogsrv.h"
#include "pages/logviewer.h"
#include "session/linkevents.h"
#include "session/routercaps.h"
#include "ui/helppanel.h"
#include "ui/iappservices.h"
#include "ui/mainmenus.h"
#include "ui/mainwndids.h"
#include "ui/progressdlg.h"
#include "ui/reportwindow.h"
#include "ui/taskbaricon.h"
#include "ui/updatedlg.h"
#include "ui/weblinks.h"

#include <wx/aboutdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/taskbar.h>
#include <wx/toolbar.h>

const char CMainWnd::kVersion[] = "1.2.50";

// The range entries catch every id between their two ends, so the speed, optimization and period
// ids must stay contiguous, with the named ends first and last. The matching update handlers are
// called once per id and have to look at the event's id.
wxBEGIN_EVENT_TABLE(CMainWnd, wxFrame)
    wx__DECLARE_EVT1(wxEVT_LINK_THREAD_EXIT, wxID_ANY, wxThreadEventHandler(CMainWnd::OnProcessThreadExit))
    wx__DECLARE_EVT1(wxEVT_LINK_RESULT, wxID_ANY, wxThreadEventHandler(CMainWnd::OnResultsReady))
    EVT_MENU(wxID_EXIT, CMainWnd::OnExit)
    EVT_MENU(ID_CONNECTION_WIZARD, CMainWnd::OnConnectionWizard)
    EVT_MENU(ID_OPTIONS, CMainWnd::OnOptions)
    EVT_MENU(wxID_ABOUT, CMainWnd::OnAbout)
    EVT_MENU(wxID_REFRESH, CMainWnd::OnRefreshNow)
    EVT_MENU_RANGE(ID_SPEED_HIGH, ID_SPEED_SLOW, CMainWnd::OnUpdateSpeed)
    EVT_ICONIZE(CMainWnd::OnIconize)
    EVT_UPDATE_UI_RANGE(ID_SPEED_HIGH, ID_SPEED_SLOW, CMainWnd::OnUpdateUpdateSpeed)
    EVT_MENU(ID_SHOW_LOG, CMainWnd::OnShowLog)
    EVT_MENU(ID_CONFIGURE, CMainWnd::OnConfigure)
    EVT_UPDATE_UI(ID_SHOW_LOG, CMainWnd::OnUpdateShowLog)
    EVT_AUINOTEBOOK_PAGE_CHANGED(ID_NOTEBOOK, CMainWnd::OnPageChanged)
    wx__DECLARE_EVT1(wxEVT_SYSLOG_MESSAGE, wxID_ANY, wxThreadEventHandler(CMainWnd::OnSysLogMessage))
    EVT_MENU(wxID_SAVE, CMainWnd::OnSave)
    EVT_UPDATE_UI(wxID_SAVE, CMainWnd::OnUpdateSave)
    EVT_MENU(wxID_CLEAR, CMainWnd::OnClear)
    EVT_UPDATE_UI(wxID_CLEAR, CMainWnd::OnUpdateClear)
    EVT_MENU(ID_RESTART_ROUTER, CMainWnd::OnRestartRouter)
    EVT_UPDATE_UI(ID_RESTART_ROUTER, CMainWnd::OnUpdateRestartRouter)
    EVT_MENU(ID_SHOW_HELP_PANEL, CMainWnd::OnShowHelpPanel)
    EVT_UPDATE_UI(ID_SHOW_HELP_PANEL, CMainWnd::OnUpdateShowHelpPanel)
    EVT_AUI_PANE_CLOSE(CMainWnd::OnPaneClose)
    EVT_MENU(ID_CHECK_UPDATES, CMainWnd::OnCheckForUpdates)
    EVT_MENU(ID_ONLINE_MANUAL, CMainWnd::OnOnlineManual)
    EVT_MENU(ID_HOW_TO_TRANSLATE, CMainWnd::OnHowToTranslate)
    EVT_HELP(0, CMainWnd::OnHelp)
    EVT_MENU_RANGE(ID_OPT_P2P, ID_OPT_CUSTOM, CMainWnd::OnOptimization)
    EVT_UPDATE_UI_RANGE(ID_OPT_P2P, ID_OPT_CUSTOM, CMainWnd::OnUpdateOptimization)
    EVT_UPDATE_UI(ID_ADVANCED, CMainWnd::OnUpdateAdvanced)
    EVT_MENU(ID_ADVANCED, CMainWnd::OnAdvanced)
    EVT_MENU(ID_DONATE, CMainWnd::OnDonate)
    EVT_MENU(ID_ADD_COMPATIBLE, CMainWnd::OnAddToCompatibleList)
    EVT_UPDATE_UI(ID_ADD_COMPATIBLE, CMainWnd::OnUpdateAddToCompatibleList)
    EVT_MENU_RANGE(ID_PERIOD_1MIN, ID_PERIOD_24HOURS, CMainWnd::OnShowPeriod)
    EVT_UPDATE_UI_RANGE(ID_PERIOD_1MIN, ID_PERIOD_24HOURS, CMainWnd::OnUpdateShowPeriod)
    EVT_CLOSE(CMainWnd::OnClose)
wxEND_EVENT_TABLE()

namespace
{
// Turns the pointer into a reference or throws RTE_CONFIG, so a null configuration ends
// construction in the initializer list, before the constructor's body creates any child window.
CConfigData& Required(CConfigData* config)
{
    if (!config)
        throw CRTException(RTE_CONFIG);
    return *config;
}
} // namespace

CMainWnd::CMainWnd(CConfigData* config, IAppServices* app, const wxString& title, const wxPoint& pos,
                   const wxSize& size, CGUILogic::LinkFactory linkFactory)
    : wxFrame(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE, wxS("frame")),
      m_config(&Required(config)), m_app(app), m_logic(*this, std::move(linkFactory)), m_storage(m_config, &m_logic),
      m_baseTitle(title)
{
    if (m_app)
        m_storage.SetAutostartWriter([this](bool on) { m_app->SetAutostart(on); });
    // The default hooks capture this and use the window as parent or source of data, so they must
    // not be called after the window is gone.
    m_dialogs.message = [this](const wxString& text, const wxString& caption, long style) {
        return wxMessageBox(text, caption, style, this);
    };
    m_dialogs.saveFile = [this]() -> wxString {
        wxFileDialog dialog(this, wxS("Select a file"), wxString(), wxString(), wxS("*.*"),
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, wxS("filedlg"));
        // An empty path stands for a cancelled dialog.
        return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
    };
    m_dialogs.about = [this](const wxAboutDialogInfo& info) { wxAboutBox(info, this); };
    m_dialogs.updateAvailable = [this](const wxString& version, const wxString& address) {
        CUpdateDlg dialog(version, address);
        if (m_app)
            dialog.SetOpener([this](const wxString& link) { return m_app->OpenAddress(link); });
        dialog.ShowModal();
    };
    m_dialogs.options = [this](int page, bool* restart) { return RunOptionsDialog(page, restart); };
    m_dialogs.compatibilityReport = [](CReportWindow& report) { return report.ShowModal(); };
    m_dialogs.advancedSettings = [this](CPropertyStorage::AdvancedList& list) {
        // The dialog gets a function rather than a value for the NAT parameters, so they are
        // fetched from the logic when the dialog asks for them.
        CAdvancedOptDlg dialog(this, [this] { return m_logic.GetNatParams(); });
        dialog.SetValues(list);
        // On Cancel the caller's list stays untouched; only OK copies the edited values back.
        if (dialog.ShowModal() != wxID_OK)
            return false;
        list = dialog.GetValues();
        return true;
    };
    m_dialogs.popupMenu = [this](wxMenu& menu, const wxPoint& position) { PopupMenu(&menu, position); };
    m_dialogs.connectionWizard = [this](CConParams& params) {
        CConectWizard wizard(this, m_app ? m_app->GetImagesDir() : wxString());
        wizard.Run(params); // Cancel throws RTE_CANCELLED
        return true;
    };

    // Image handlers are registered only when PNG has none yet. This has to precede SetWindowIcon
    // and BuildToolBar, since both load PNG files.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    SetWindowIcon();

    m_auiManager.SetManagedWindow(this);
    m_notebook = new wxAuiNotebook(this, ID_NOTEBOOK, wxDefaultPosition, wxDefaultSize,
                                   wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE |
                                       wxAUI_NB_TAB_EXTERNAL_MOVE | wxAUI_NB_SCROLL_BUTTONS);
    // The notebook is the centre pane and takes whatever room the docked panes leave.
    m_auiManager.AddPane(m_notebook, wxAuiPaneInfo().CenterPane().Caption(wxString()));

    m_helpPanel = new CHelpPanel(this, this);
    if (m_app)
        m_helpPanel->SetOpener([this](const wxString& address) { return m_app->OpenAddress(address); });

    // The settings are loaded before gui_show_hp is read, because that value decides whether the
    // help panel becomes a pane. When it does not, the panel is hidden explicitly: it is a child
    // of the frame outside the manager's layout and would otherwise be drawn over it.
    LoadSettings();
    if (m_storage.GetBool("gui_show_hp", true))
        ShowHelpPane();
    else
        m_helpPanel->Hide();

    CreateStatusBar(4, wxSTB_DEFAULT_STYLE, 0, wxS("status_line"));
    SetMenuBar(BuildMainMenuBar());
    BuildToolBar();

    // Panes added to the manager appear only after Update, so one call here lays out the notebook
    // and the help pane together.
    m_auiManager.Update();
    Centre(wxBOTH);
}

void CMainWnd::SetDialogs(const Dialogs& dialogs)
{
    // A hook left empty keeps the window's own dialog.
    if (dialogs.message)
        m_dialogs.message = dialogs.message;
    if (dialogs.saveFile)
        m_dialogs.saveFile = dialogs.saveFile;
    if (dialogs.about)
        m_dialogs.about = dialogs.about;
    if (dialogs.options)
        m_dialogs.options = dialogs.options;
    if (dialogs.advancedSettings)
        m_dialogs.advancedSettings = dialogs.advancedSettings;
    if (dialogs.connectionWizard)
        m_dialogs.connectionWizard = dialogs.connectionWizard;
    if (dialogs.updateAvailable)
        m_dialogs.updateAvailable = dialogs.updateAvailable;
    if (dialogs.compatibilityReport)
        m_dialogs.compatibilityReport = dialogs.compatibilityReport;
    if (dialogs.popupMenu)
        m_dialogs.popupMenu = dialogs.popupMenu;
}

void CMainWnd::SetWindowIcon()
{
    if (!m_app)
        return;
    // Silences wxWidgets' messages about unreadable icon files until the function ends; the frame
    // then simply keeps its default icon.
    wxLogNull quiet;
    const wxString dir = m_app->GetImagesDir();
    const wxString ico = dir + wxS("app_icon.ico"), png = dir + wxS("app_icon.png");
    // Every size the icon file holds, so the desktop and the About box pick theirs.
    wxIconBundle icons;
    if (wxFileName::FileExists(ico))
        icons = wxIconBundle(ico, wxBITMAP_TYPE_ICO);
    // The PNG is tried when the ICO is absent and also when it exists but yields no icon.
    if (icons.IsEmpty() && wxFileName::FileExists(png))
    {
        wxIcon icon;
        if (icon.LoadFile(png, wxBITMAP_TYPE_PNG))
            icons.AddIcon(icon);
    }
    if (!icons.IsEmpty())
        SetIcons(icons);
}

void CMainWnd::BuildToolBar()
{
    wxToolBar* toolbar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxNO_BORDER, 1, wxS("toolbar"));
    AddMainTools(toolbar, m_app ? m_app->GetImagesDir() : wxString());
}

void CMainWnd::LoadSettings()
{
    try
    {
        // If Load throws, SetBaseInterval is skipped, the logic keeps its current interval and
        // construction goes on. The default of 10 seconds is the Normal item of the speed menu.
        m_storage.Load();
        m_logic.SetBaseInterval(static_cast<int64_t>(m_storage.GetInt("gui_updt_speed", 10)));
    }
    catch (...)
    {
    }
}

void CMainWnd::ShowHelpPane()
{
    m_auiManager.AddPane(m_helpPanel, wxAuiPaneInfo().Right().Caption(wxString()).BestSize(m_helpPanel->GetMinSize()));
}

void CMainWnd::SetTitleStatus(const wxString& text)
{
    // Built from the stored base title each time, so states replace one another: a title "App"
    // with "on" and then "off" ends as "App[off]", not "App[on][off]".
    SetTitle(m_baseTitle + wxS("[") + text + wxS("]"));
}

int CMainWnd::GetStatusFieldCount() const
{
    const wxStatusBar* bar = GetStatusBar();
    return bar ? bar->GetFieldsCount() : -1;
}

void CMainWnd::SetStatusFields(const std::vector<int>& widths)
{
    if (wxStatusBar* bar = GetStatusBar())
    {
        bar->SetFieldsCount(static_cast<int>(widths.size()), widths.empty() ? nullptr : widths.data());
        // Texts of fields that remain are kept, and added fields start empty. ApplyStatusTexts
        // relies on the index here being the field number.
        m_statusTexts.resize(widths.size());
    }
}

void CMainWnd::SetStatusText(int field, const wxString& text)
{
    wxStatusBar* bar = GetStatusBar();
    if (!bar || field < 0 || field >= bar->GetFieldsCount())
        return;
    // The bar repaints at once for every text it is given, and the logic writes every
    // field twice after each result pass: the texts are kept and written once, when
    // they differ from what the bar shows.
    if (m_statusTexts.size() < static_cast<size_t>(bar->GetFieldsCount()))
        m_statusTexts.resize(static_cast<size_t>(bar->GetFieldsCount()));
    m_statusTexts[static_cast<size_t>(field)] = text;
    // The flag allows one queued ApplyStatusTexts at a time. Eight calls for four fields in one
    // pass of the event loop lead to one run and at most four repaints, with the last text of each
    // field winning.
    if (!m_statusPending)
    {
        m_statusPending = true;
        CallAfter(&CMainWnd::ApplyStatusTexts);
    }
}

void CMainWnd::ApplyStatusTexts()
{
    // Cleared before anything else, so that even without a status bar a later SetStatusText can
    // queue a new run.
    m_statusPending = false;
    wxStatusBar* bar = GetStatusBar();
    if (!bar)
        return;
    // Both bounds are needed, because the number of fields may have changed between queuing and
    // running.
    for (int i = 0; i < bar->GetFieldsCount() && static_cast<size_t>(i) < m_statusTexts.size(); ++i)
        if (bar->GetStatusText(i) != m_statusTexts[static_cast<size_t>(i)])
            bar->SetStatusText(m_statusTexts[static_cast<size_t>(i)], i);
}

void CMainWnd::ShowProgress(const wxString& text)
{
    // At most one progress box exists; a new one replaces the one before it.
    CloseProgress();
    m_progress = new CProgressDlg(this, text);
}

void CMainWnd::CloseProgress()
{
    CProgressDlg* box = m_progress;
    if (!box)
        return;
    // The member is cleared before Finish, so a nested CloseProgress finds no box and a box shown
    // meanwhile is not lost.
    m_progress = nullptr;
    box->Finish();
    // Not deleted here: this may run inside an event the box's own pulse dispatched.
    box->Destroy();
}

void CMainWnd::ShowLogViewer()
{
    // One viewer at a time: a second command brings the open one to the front.
    if (CLogViewer* open = dynamic_cast<CLogViewer*>(m_logic.GetAppLog().GetView()))
    {
        open->Show();
        open->Raise();
        return;
    }
    // The window keeps no pointer to the viewer; the lookup above goes through the log's current
    // view.
    CLogViewer* viewer = new CLogViewer(&m_logic);
    viewer->Show();
}

std::unique_ptr<ITrayLevelDisplay> CMainWnd::CreateTrayIcon()
{
    // Without a notification area the result is null, which callers must expect. Otherwise the
    // caller owns the icon.
    if (!wxTaskBarIcon::IsAvailable())
        return nullptr;
    return std::make_unique<CTaskBarIcon>(this);
}

void CMainWnd::ShowMainWindow()
{
    // Restored first, always: a window hidden while minimised would otherwise be
    // mapped minimised again, and the toolkit no longer reports it so.
    Iconize(false);
    Show(true);
    Raise();
}

void CMainWnd::CloseMainWindow()
{
    // A close request that the close handler may veto, unlike the forced one in OnExit.
    Close(false);
}

// ---- simple commands ----

void CMainWnd::OnExit(wxCommandEvent&)
{
    // The tray icon goes first, then the forced close, which a handler cannot veto.
    m_logic.DeleteTrayIcon();
    Close(true);
}

void CMainWnd::OnAbout(wxCommandEvent&)
{
    wxAboutDialogInfo info;
    info.SetName(_("Velmora"));
    info.SetVersion(wxString::FromAscii(kVersion));
    info.SetCopyright(wxS("(C) 2026 Velmora developers"));
    info.SetWebSite(weblinks::MakerSite());
    // Asks for a 48 by 48 icon and, if the bundle has none, accepts the nearest larger one.
    if (!GetIcons().IsEmpty())
        info.SetIcon(GetIcons().GetIcon(wxSize(48, 48), wxIconBundle::FALLBACK_NEAREST_LARGER));
    m_dialogs.about(info);
}

void CMainWnd::OnRefreshNow(wxCommandEvent&)
{
    m_logic.RefreshNow();
}

void CMainWnd::OnUpdateSpeed(wxCommandEvent& event)
{
    const int64_t interval = SpeedInterval(event.GetId());
    // The new speed applies at once through the logic and is also stored under the key
    // LoadSettings reads, so the next start can begin with it.
    m_logic.SetBaseInterval(interval);
    m_storage.SetInt("gui_updt_speed", static_cast<int>(interval));
}

void CMainWnd::OnUpdateUpdateSpeed(wxUpdateUIEvent& event)
{
    // A stored interval of another value marks none of the items.
    if (event.GetId() == SpeedItem(m_logic.GetBaseInterval()))
        event.Check(true);
}

void CMainWnd::OnIconize(wxIconizeEvent& event)
{
    // Hidden only where the notification-area icon can bring it back.
    if (event.IsIconized() && m_logic.HasTrayIcon() && wxTaskBarIcon::IsAvailable())
        Hide();
}

void CMainWnd::OnShowLog(wxCommandEvent&)
{
    try
    {
        // Goes through the logic instead of calling the window's ShowLogViewer directly. An
        // exception ends the command and leaves the main window running.
        m_logic.ShowLogViewer();
    }
    catch (...)
    {
    }
}

void CMainWnd::OnUpdateShowLog(wxUpdateUIEvent& event)
{
    // The menu item is greyed while a viewer is open.
    event.Enable(!m_logic.HasLogViewer());
}

void CMainWnd::OnShowHelpPanel(wxCommandEvent&)
{
    if (!m_helpPanel)
        return;
    // The manager refuses a window it already manages, and a closed pane may still be registered.
    // Detaching first lets ShowHelpPane add it again, docked at the right with default settings.
    m_auiManager.DetachPane(m_helpPanel);
    ShowHelpPane();
    m_helpPanel->Show();
    m_auiManager.Update();
    m_storage.SetBool("gui_show_hp", true);
}

void CMainWnd::OnUpdateShowHelpPanel(wxUpdateUIEvent& event)
{
    bool hidden = false;
    if (m_helpPanel)
    {
        const wxAuiPaneInfo& pane = m_auiManager.GetPane(m_helpPanel);
        // A panel that was never added, as after a start with gui_show_hp false, gives a pane info
        // that is not ok. One that was closed may be ok but not shown. Both count as hidden and
        // enable the command.
        hidden = !pane.IsOk() || !pane.IsShown();
    }
    event.Enable(hidden);
}

void CMainWnd::OnPaneClose(wxAuiManagerEvent& event)
{
    // This event comes for any pane, so the window is compared before the choice is stored;
    // OnShowHelpPanel stores the opposite value.
    if (m_helpPanel && event.GetPane() && event.GetPane()->window == m_helpPanel)
        m_storage.SetBool("gui_show_hp", false);
}

void CMainWnd::OnOnlineManual(wxCommandEvent&)
{
    // Without application services there is nothing to open the address with, so the command does
    // nothing; the other link commands follow the same rule.
    if (m_app)
        m_app->OpenAddress(weblinks::OnlineManual());
}

void CMainWnd::OnHowToTranslate(wxCommandEvent&)
{
    if (m_app)
        m_app->OpenAddress(weblinks::HowToTranslate());
}

void CMainWnd::OnDonate(wxCommandEvent&)
{
    if (m_app)
        m_app->OpenAddress(weblinks::Donate());
}

void CMainWnd::OnHelp(wxHelpEvent&)
{
    if (m_app)
        m_app->ShowHelp(wxString());
}

void CMainWnd::OnAddToCompatibleList(wxCommandEvent&)
{
    try
    {
        // The user name is read inside the try block, so an exception from the configuration ends
        // the command before a report window is built.
        const wxString user = m_config->GetUser();
        CReportWindow report(this, user);
        if (m_app)
            report.SetOpener([this](const wxString& address) { return m_app->OpenAddress(address); });
        m_dialogs.compatibilityReport(report);
    }
    catch (...)
    {
    }
}

void CMainWnd::OnUpdateAddToCompatibleList(wxUpdateUIEvent& event)
{
    // The command needs a router name in the shared capabilities and stays disabled while that
    // name is empty.
    event.Enable(!g_routerCaps.router_name.empty());
}

void CMainWnd::OnCheckForUpdates(wxCommandEvent&)
{
    CheckForUpdates(false);
}
