// The main window's pages: which exist, where they stand, their polling tasks, and the
// commands that act on the current page.
#include "ui/mainwnd.h"

#include "core/rtexception.h"
#include "logic/applogentry.h"
#include "logic/iguibind.h"
#include "pages/adsltab.h"
#include "pages/connectionstab.h"
#include "pages/ipsettingstab.h"
#include "pages/perfomancetab.h"
#include "pages/stattab.h"
#include "pages/pingtab.h"
#include "pages/portforwardtab.h"
#include "pages/syslogtab.h"
#include "pages/userstab.h"
#include "pages/wirelesstab.h"
#include "session/commandcode.h"
#include "session/routercaps.h"
#include "ui/helppanel.h"
#include "ui/iappservices.h"
#include "ui/iguisupport.h"
#include "ui/iloggable.h"
#include "ui/itabedpageui.h"
#include "ui/mainmenus.h"
#include "ui/mainwndids.h"

#include <wx/file.h>
#include <wx/menu.h>

#include <algorithm>

namespace
{
// Builds the notebook's pages and connects them to the logic: a creator takes a page from the
// factory or makes the window's own, and AddPageTask registers a polling task with that page as
// observer. SysLog and Ping are added at the start; the others follow in CreateCapabilityTabs,
// which needs g_routerCaps filled in first. The Save, Clear, Advanced and period commands work on
// the current page and find out by dynamic_cast what it supports. ShowStatusPopupMenu leaves the
// clicked panel's kind in m_levelKind, where OnConfigure picks it up.
const int64_t kConnectionListPeriod = 30;
} // namespace

// Null tells the creator to build its own page, whether there is no factory or the factory
// declined this kind. The creators register their tasks after this choice, so a substituted page
// is polled in the same way.
wxWindow* CMainWnd::MakePage(PageKind kind)
{
    // A factory (tests) may give a page in place of the window's own.
    return m_pageFactory ? m_pageFactory(kind, m_notebook) : nullptr;
}

void CMainWnd::AddPageTask(wxWindow* page, int code, bool enabled, bool oneShot, int64_t period)
{
    // A page without IGUIBind gives null here; its task is still added, but with no observer.
    IGUIBind* bind = dynamic_cast<IGUIBind*>(page);
    CPollingTask task;
    task.m_enabled = enabled;
    task.m_oneShot = oneShot;
    task.m_requestCode = code;
    task.m_levelCode = code;
    task.m_period = period;
    task.m_observer = bind;
    // The task and the page are given the same maximum, 1.
    task.m_maximum = 1;
    if (bind)
        bind->OnMaximum(1);
    m_logic.AddTask(task);
}

wxWindow* CMainWnd::CreatePerfomanceTab()
{
    wxWindow* page = MakePage(PAGE_PERFOMANCE);
    // the page registers the level tasks of its panels itself
    if (!page)
        page = new CPerfomanceTab(&m_logic, m_notebook, &m_storage);
    // The two flags are enabled and one-shot, followed by the period: this task is added switched
    // off and repeating.
    AddPageTask(page, CMD_RESOURCE_STATE, false, false, 0);
    return page;
}

wxWindow* CMainWnd::CreateConnectionsTab()
{
    wxWindow* page = MakePage(PAGE_CONNECTIONS);
    if (!page)
    {
        CConnectionsTab::Services services;
        // Without an application object the open hook stays empty, because its lambda would
        // dereference m_app.
        if (m_app)
        {
            services.imagesDir = m_app->GetImagesDir();
            services.countryDir = m_app->GetIP2CountryDir();
            services.open = [this](const wxString& address) { return m_app->OpenAddress(address); };
        }
        services.storage = &m_storage;
        services.config = m_config;
        services.natTableMax = [this] { return m_logic.GetNatTableMax(); };
        services.natParams = [this] { return m_logic.GetNatParams(); };
        services.listedConnections = [this](uint32_t n) { m_logic.GetResourceMonitor().SetListedConnections(n); };
        services.applyOptimizations = [this] { m_logic.ApplyOptimizations(); };
        services.refreshNow = [this] { m_logic.RefreshNow(); };
        page = new CConnectionsTab(m_notebook, services);
    }
    // Starts with the period used while another page is shown; OnPageChanged changes it to 0 when
    // this page is selected.
    AddPageTask(page, CMD_CONN_LIST, true, false, kConnectionListPeriod);
    return page;
}

wxWindow* CMainWnd::CreateSysLogTab()
{
    wxWindow* page = MakePage(PAGE_SYSLOG);
    if (!page)
        page = new CSysLogTab(m_notebook, &m_storage, m_app ? m_app->GetImagesDir() : wxString());
    AddPageTask(page, CMD_SYSLOG_MESSAGE, false, false, 0);
    return page;
}

wxWindow* CMainWnd::CreateStatTab()
{
    wxWindow* page = MakePage(PAGE_STAT);
    if (!page)
        page = new CStatTab(m_notebook, &m_storage);
    // The page observes two tasks with separate codes and periods, 0 for this one and 60 for the
    // next, so looking a task up by observer alone does not tell them apart.
    AddPageTask(page, CMD_IF_STATS, true, false, 0);
    AddPageTask(page, CMD_RUN_COMMAND, true, false, 60);
    return page;
}

wxWindow* CMainWnd::CreateUsersTab()
{
    wxWindow* page = MakePage(PAGE_USERS);
    if (!page)
        page = new CUsersTab(m_notebook, m_logic, m_storage, m_app ? m_app->GetImagesDir() : wxString());
    AddPageTask(page, CMD_ARP_TABLE, true, false, 0);
    AddPageTask(page, CMD_MAC_FILTER_STATE, true, false, 0);
    return page;
}

wxWindow* CMainWnd::CreateIPSettingsTab()
{
    wxWindow* page = MakePage(PAGE_IP_SETTINGS);
    if (!page)
    {
        CIPSettingsTab* tab = new CIPSettingsTab(m_notebook);
        if (m_app)
            tab->SetOpener([this](const wxString& address) { return m_app->OpenAddress(address); });
        page = tab;
    }
    // One-shot and enabled from the start; OnPageChanged enables it again each time the page is
    // selected, which is how the settings get requested anew.
    AddPageTask(page, CMD_IFCONFIG, true, true, 0);
    return page;
}

wxWindow* CMainWnd::CreatePortForwardTab()
{
    wxWindow* page = MakePage(PAGE_PORT_FORWARD);
    if (!page)
    {
        CPortForwardTab* tab =
            new CPortForwardTab(m_notebook, m_logic, m_storage, m_app ? m_app->GetImagesDir() : wxString());
        if (m_app)
        {
            CPortForwardTab::Dialogs dialogs;
            dialogs.open = [this](const wxString& address) { return m_app->OpenAddress(address); };
            tab->SetDialogs(dialogs);
        }
        page = tab;
    }
    AddPageTask(page, CMD_PORT_FORWARD_STATE, false, true, 0);
    return page;
}

wxWindow* CMainWnd::CreateADSLTab()
{
    wxWindow* page = MakePage(PAGE_ADSL);
    if (!page)
        page = new CADSLTab(m_notebook, m_logic, m_storage, m_config, [this] { return m_logic.GetTime(); });
    AddPageTask(page, CMD_ADSL_STATS, true, false, 0);
    return page;
}

wxWindow* CMainWnd::CreateWirelessTab()
{
    wxWindow* page = MakePage(PAGE_WIRELESS);
    if (!page)
        page = new CWirelessTab(m_notebook, m_logic, m_storage, m_app ? m_app->GetImagesDir() : wxString());
    // RemoveWirelessTab finds the page through this task's code and observer, so the code here and
    // there must stay the same.
    AddPageTask(page, CMD_WIRELESS_STATUS, false, false, 0);
    return page;
}

wxWindow* CMainWnd::CreatePingTab()
{
    // No polling task is registered for this page; it is handed the logic and the settings store
    // instead.
    wxWindow* page = MakePage(PAGE_PING);
    return page ? page : new CPingTab(m_notebook, m_logic, m_storage);
}

// Null until the page has been made. A wireless page taken out of the notebook is still returned,
// since its pointer is kept.
wxWindow* CMainWnd::GetPage(PageKind kind) const
{
    switch (kind)
    {
    case PAGE_PERFOMANCE: return m_perfomanceTab;
    case PAGE_CONNECTIONS: return m_connectionsTab;
    case PAGE_STAT: return m_statTab;
    case PAGE_USERS: return m_usersTab;
    case PAGE_PORT_FORWARD: return m_portForwardTab;
    case PAGE_IP_SETTINGS: return m_ipSettingsTab;
    case PAGE_ADSL: return m_adslTab;
    case PAGE_WIRELESS: return m_wirelessTab;
    case PAGE_SYSLOG: return m_sysLogTab;
    case PAGE_PING: return m_pingTab;
    }
    return nullptr;
}

void CMainWnd::CreateStartTabs()
{
    if (!m_notebook)
        return;
    if ((m_sysLogTab = CreateSysLogTab()))
        m_notebook->AddPage(m_sysLogTab, _("SysLog"), true);
    // Also added as selected, so Ping is the page in front until the Perfomance page is inserted.
    if ((m_pingTab = CreatePingTab()))
        m_notebook->AddPage(m_pingTab, _("Ping"), true);
}

// Can be called again, as each page is made only while its pointer is null. In the conditions the
// creator stands last because it registers a polling task: it must not run for a page that exists
// or a capability that is absent. Pages whose capability has gone are not removed here.
void CMainWnd::CreateCapabilityTabs()
{
    if (!m_notebook)
        return;
    const CRouterCaps& caps = g_routerCaps;
    auto insert = [this](wxWindow* page, size_t position, const wxString& caption, bool select) {
        // The position is limited to the page count, since earlier pages may be absent. With every
        // capability the pages take places 0 to 6 ahead of SysLog and Ping; if IP Settings is the
        // only one to add, its 5 becomes 2 and it lands behind Ping.
        m_notebook->InsertPage(std::min(position, m_notebook->GetPageCount()), page, caption, select);
    };
    // Any one of the four levels is enough for the Perfomance page.
    const bool levels = caps.nat_usage || caps.mem_usage || caps.rt_usage || caps.cpu_usage;
    if (!m_perfomanceTab && levels && (m_perfomanceTab = CreatePerfomanceTab()))
        insert(m_perfomanceTab, 0, _("Perfomance"), true);
    if (!m_connectionsTab && caps.con_list && (m_connectionsTab = CreateConnectionsTab()))
        insert(m_connectionsTab, 1, _("Connections"), false);
    if (!m_statTab && caps.bandwidth && (m_statTab = CreateStatTab()))
        insert(m_statTab, 2, _("Bandwidth"), false);
    if (!m_usersTab && caps.mac_filter && (m_usersTab = CreateUsersTab()))
        insert(m_usersTab, 3, _("Access"), false);
    if (!m_portForwardTab && caps.port_forward && (m_portForwardTab = CreatePortForwardTab()))
        insert(m_portForwardTab, 4, _("Port Forwarding"), false);
    // Depends on no capability, so it is made on the first call for any router.
    if (!m_ipSettingsTab && (m_ipSettingsTab = CreateIPSettingsTab()))
        insert(m_ipSettingsTab, 5, _("IP Settings"), false);
    if (!m_adslTab && caps.ADSL && (m_adslTab = CreateADSLTab()))
        insert(m_adslTab, 6, _("ADSL"), false);
    // Appended instead of inserted, which puts it behind SysLog and Ping.
    if (!m_wirelessTab && caps.wireless && (m_wirelessTab = CreateWirelessTab()))
        m_notebook->AddPage(m_wirelessTab, _("Wireless"), false);
}

void CMainWnd::RemoveWirelessTab()
{
    if (!m_notebook)
        return;
    CPollingTask task;
    // The null check matters for the loop below: a page without IGUIBind casts to null and would
    // match a task that has no observer.
    if (!m_logic.FindTaskByCode(CMD_WIRELESS_STATUS, task) || !task.m_observer)
        return;
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
    {
        wxWindow* page = m_notebook->GetPage(i);
        if (dynamic_cast<IGUIBind*>(page) == task.m_observer)
        {
            page->Hide();
            // RemovePage takes the page out without destroying it, so the task's observer still
            // points to a live window; it is hidden first because it stays a child window.
            // m_wirelessTab stays set, which keeps CreateCapabilityTabs from making a second page.
            m_notebook->RemovePage(i);
            return;
        }
    }
}

wxWindow* CMainWnd::CurrentPage() const
{
    if (!m_notebook)
        return nullptr;
    const int selection = m_notebook->GetSelection();
    // Callers pass the result straight to dynamic_cast, which gives null for null, so one check
    // covers both no page and a page without the interface.
    return selection == wxNOT_FOUND ? nullptr : m_notebook->GetPage(static_cast<size_t>(selection));
}

void CMainWnd::OnPageChanged(wxAuiNotebookEvent& event)
{
    const int selection = event.GetSelection();
    if (!m_notebook || selection == wxNOT_FOUND || static_cast<size_t>(selection) >= m_notebook->GetPageCount())
        return;
    // The page itself, not its position: pages are inserted and moved while another
    // one is shown.
    wxWindow* page = m_notebook->GetPage(static_cast<size_t>(selection));
    ITabedPageUI* ui = dynamic_cast<ITabedPageUI*>(page);
    if (!ui)
        return;
    const int topic = ui->GetHelpTopic();
    // While the connection list is in front its period is 0 and it is refreshed at once; selecting
    // another tabbed page puts the period back to 30.
    if (page == m_connectionsTab)
    {
        m_logic.SetConnectionListPeriod(0);
        m_logic.RefreshNow();
    }
    else
        m_logic.SetConnectionListPeriod(kConnectionListPeriod);
    // The task is one-shot, so it has to be enabled again for each visit.
    if (page == m_ipSettingsTab)
        m_logic.EnableTask(CMD_IFCONFIG, true);
    if (m_helpPanel)
        m_helpPanel->ShowPageHelp(topic);
}

void CMainWnd::UpdateHelpPanel()
{
    if (!m_helpPanel || !m_notebook)
        return;
    if (ITabedPageUI* ui = dynamic_cast<ITabedPageUI*>(CurrentPage()))
        m_helpPanel->ShowPageHelp(ui->GetHelpTopic());
}

void CMainWnd::ReportPagesStatus()
{
    if (!m_notebook)
        return;
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
    {
        // The try block is inside the loop, so a page that throws loses only its own report and
        // the remaining pages are still asked.
        try
        {
            ILoggable* loggable = dynamic_cast<ILoggable*>(m_notebook->GetPage(i));
            if (!loggable)
                continue;
            const wxString text = loggable->GetStatusReport();
            if (text.empty())
                continue;
            CAppLogEntry entry(text);
            entry.m_status = true;
            m_logic.AddAppLogEntry(entry, 0);
        }
        catch (...)
        {
        }
    }
}

void CMainWnd::ShowStatusPopupMenu(const wxPoint& screenPos, wxWindow* panel)
{
    // Reset before the early return, so that a click on a panel without a task does not leave the
    // kind of the one clicked before.
    m_levelKind = 0;
    const wxPoint position = ScreenToClient(screenPos);
    // A panel that is no task's observer (tasks without one included) has no menu.
    IGUIBind* bind = dynamic_cast<IGUIBind*>(panel);
    CPollingTask task;
    if (!bind || !m_logic.FindTaskByObserver(bind, task))
        return;
    // Set before the menu opens, because choosing Configure makes OnConfigure read it.
    m_levelKind = task.m_propertyId;
    wxMenu menu;
    menu.Append(wxID_REFRESH, _("Refresh"), _("Refresh Now"));
    menu.Append(ID_CONFIGURE, _("Configure"), _("Configure"));
    // The menu is a local object, so the hook has to be done with it when it returns.
    m_dialogs.popupMenu(menu, position);
}

void CMainWnd::OnConfigure(wxCommandEvent&)
{
    // The task's property id serves as the options page number; with no panel chosen it is 0, the
    // page OnOptions opens.
    ShowOptions(m_levelKind);
}

// ---- Save, Clear, Advanced, Show for period ----

void CMainWnd::OnUpdateSave(wxUpdateUIEvent& event)
{
    // Stays false with no current page or one without IGUISupport, and the handler resets it when
    // CanSave throws.
    bool enable = false;
    try
    {
        if (IGUISupport* support = dynamic_cast<IGUISupport*>(CurrentPage()))
            enable = support->CanSave();
    }
    catch (...)
    {
        enable = false;
    }
    event.Enable(enable);
}

void CMainWnd::OnSave(wxCommandEvent&)
{
    const wxString path = m_dialogs.saveFile();
    if (path.empty())
        return;
    try
    {
        IGUISupport* support = dynamic_cast<IGUISupport*>(CurrentPage());
        if (!support)
            throw CRTException(RTE_EMPTY_ARG);
        const wxString text = support->GetText();
        // The buffer may point into the string's own storage, so the text is held in a named
        // variable that outlives it.
        const wxScopedCharBuffer utf8 = text.utf8_str();
        wxFile file;
        // An existing file is overwritten. The length is counted in bytes, not characters: "é" is
        // one character but two bytes. Close is checked as well, and any failed step leads to the
        // one message below.
        if (!file.Create(path, true) || file.Write(utf8.data(), utf8.length()) != utf8.length() || !file.Close())
            throw CRTException(RTE_SOCKET);
    }
    catch (...)
    {
        m_dialogs.message(_("Failed!"), _("Error"), wxOK | wxICON_EXCLAMATION);
    }
}

void CMainWnd::OnUpdateClear(wxUpdateUIEvent& event)
{
    bool enable = false;
    try
    {
        if (IGUISupport* support = dynamic_cast<IGUISupport*>(CurrentPage()))
            enable = support->CanClear();
    }
    catch (...)
    {
        enable = false;
    }
    event.Enable(enable);
}

void CMainWnd::OnClear(wxCommandEvent&)
{
    try
    {
        if (IGUISupport* support = dynamic_cast<IGUISupport*>(CurrentPage()))
            support->Clear();
    }
    catch (...)
    {
    }
}

void CMainWnd::OnUpdateAdvanced(wxUpdateUIEvent& event)
{
    IGUISupport* support = dynamic_cast<IGUISupport*>(CurrentPage());
    if (!support)
    {
        event.Enable(false);
        return;
    }
    try
    {
        event.Enable(support->HasAdvanced());
        // The check mark follows the page's own state, so that clicking the item asks OnAdvanced
        // for the opposite.
        event.Check(support->IsAdvancedShown());
    }
    catch (...)
    {
        // Also overrides the Enable above when IsAdvancedShown is the call that throws.
        event.Enable(false);
    }
}

void CMainWnd::OnAdvanced(wxCommandEvent& event)
{
    try
    {
        // IsChecked is the item's state after the click, so it is passed on as the wanted
        // visibility.
        if (IGUISupport* support = dynamic_cast<IGUISupport*>(CurrentPage()))
            support->ShowAdvanced(event.IsChecked());
    }
    catch (...)
    {
    }
}

void CMainWnd::OnUpdateShowPeriod(wxUpdateUIEvent& event)
{
    ITabedPageUI* ui = dynamic_cast<ITabedPageUI*>(CurrentPage());
    if (!ui)
    {
        event.Enable(false);
        return;
    }
    try
    {
        event.Enable(ui->HasTimeRange());
        // The handler runs separately for each period item; only the one whose id matches the
        // page's range is checked, and the others get no Check call.
        if (event.GetId() == PeriodItem(ui->GetTimeRange()))
            event.Check(true);
    }
    catch (...)
    {
        event.Enable(false);
    }
}

void CMainWnd::OnShowPeriod(wxCommandEvent& event)
{
    // The reverse of the PeriodItem lookup above. A result of 0 leaves the page's range untouched.
    const int64_t seconds = PeriodSeconds(event.GetId());
    try
    {
        if (ITabedPageUI* ui = dynamic_cast<ITabedPageUI*>(CurrentPage()))
            if (seconds != 0)
                ui->SetTimeRange(static_cast<int32_t>(seconds));
    }
    catch (...)
    {
    }
}
