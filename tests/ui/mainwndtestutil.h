#pragma once

// What the main-window tests share: an application object that records what the window
// asks of it, pages that stand in for the real ones, and a fixture that builds the
// window in this process with a private configuration and its dialogs answered.

#include "core/configdata.h"
#include "core/propertystorage.h"
#include "logic/fakelinkworker.h"
#include "logic/iguibind.h"
#include "logic/syslogsrv.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/ilinkworker.h"
#include "session/routercaps.h"
#include "peers/configfolder.h"
#include "peers/refusedport.h"
#include "peers/testutil.h"
#include "ui/guitest.h"
#include "ui/iappservices.h"
#include "ui/iguisupport.h"
#include "ui/iloggable.h"
#include "ui/itabedpageui.h"
#include "ui/mainwnd.h"
#include "ui/reportwindow.h"

#include <gtest/gtest.h>

#include <wx/aboutdlg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <unistd.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A UDP port nobody is bound to right now.
inline int FreeUdpPort()
{
    const int fd = testutil::BindUdp();
    const int port = testutil::LocalPort(fd);
    close(fd);
    return port;
}

class CRecordingApp : public IAppServices
{
public:
    wxString GetImagesDir() const override { return imagesDir; }
    bool OpenAddress(const wxString& address) override
    {
        opened.push_back(address.ToStdString());
        return true;
    }
    void ShowHelp(const wxString& topic) override { helpTopics.push_back(topic.ToStdString()); }
    void Restart() override
    {
        ++restarts;
        if (onRestart)
            onRestart();
    }
    void SetAutostart(bool on) override { autostart.push_back(on); }

    wxString imagesDir = wxS(VELMORA_BUILD_DIR "/images/");
    std::vector<std::string> opened, helpTopics;
    std::vector<bool> autostart;
    int restarts = 0;
    std::function<void()> onRestart;
};

// A page with every interface the window looks for on a page.
class CTestPage : public wxPanel, public IGUIBind, public IGUISupport, public ILoggable, public ITabedPageUI
{
public:
    CTestPage(wxWindow* parent, int topic, bool hasTimeRange)
        : wxPanel(parent), m_topic(topic), m_timeRange(hasTimeRange)
    {
    }

    // IGUIBind
    void OnMaximum(unsigned v) override { maxima.push_back(v); }
    void OnResult(const CCommandResult& r) override
    {
        results.push_back(r.m_code);
        if (onResult)
            onResult(r);
    }
    // IGUISupport
    bool CanSave() override { return Checked(canSave); }
    wxString GetText() override { return Checked(text); }
    bool CanClear() override { return Checked(canClear); }
    void Clear() override
    {
        Checked(0);
        ++clears;
    }
    bool HasAdvanced() override { return Checked(hasAdvanced); }
    bool IsAdvancedShown() override { return Checked(advancedShown); }
    void ShowAdvanced(bool show) override { advancedShown = Checked(show); }
    // ILoggable
    wxString GetStatusReport() override { return Checked(report); }
    // ITabedPageUI
    int GetHelpTopic() override { return m_topic; }
    bool HasTimeRange() override { return Checked(m_timeRange); }
    int64_t GetTimeRange() override { return Checked(timeRange); }
    void SetTimeRange(int32_t seconds) override { timeRange = Checked(seconds); }

    std::vector<unsigned> maxima;
    std::vector<int> results;
    std::function<void(const CCommandResult&)> onResult;
    bool canSave = true, canClear = true, hasAdvanced = true, advancedShown = false;
    // Every command operation throws.
    bool throws = false;
    wxString text, report;
    int clears = 0;
    int64_t timeRange = 600;

private:
    template <typename T>
    T Checked(T value) const
    {
        if (throws)
            throw std::runtime_error("page failed");
        return value;
    }

    int m_topic;
    bool m_timeRange;
};

// The Access page: fed by the logic, in the status report, no help topic.
class CBindOnlyPage : public wxPanel, public IGUIBind, public ILoggable
{
public:
    explicit CBindOnlyPage(wxWindow* parent) : wxPanel(parent) {}
    wxString GetStatusReport() override { return wxString(); }
};

// Stand-ins for the pages with the interfaces, help topics and time ranges the real ones
// have, each recorded in *made; with ownIPSettings the window makes its own IP Settings
// page.
inline CMainWnd::PageFactory TestPages(std::map<CMainWnd::PageKind, wxWindow*>* made, bool ownIPSettings = false)
{
    return [made, ownIPSettings](CMainWnd::PageKind kind, wxWindow* parent) -> wxWindow* {
        static const std::map<CMainWnd::PageKind, std::pair<int, bool>> topics = {
            {CMainWnd::PAGE_PERFOMANCE, {0, false}},  {CMainWnd::PAGE_CONNECTIONS, {1, true}},
            {CMainWnd::PAGE_STAT, {3, true}},         {CMainWnd::PAGE_PORT_FORWARD, {5, false}},
            {CMainWnd::PAGE_IP_SETTINGS, {6, false}}, {CMainWnd::PAGE_ADSL, {7, true}},
            {CMainWnd::PAGE_WIRELESS, {8, false}},    {CMainWnd::PAGE_SYSLOG, {2, false}},
            {CMainWnd::PAGE_PING, {9, true}},
        };
        if (kind == CMainWnd::PAGE_IP_SETTINGS && ownIPSettings)
            return nullptr;
        wxWindow* page = kind == CMainWnd::PAGE_USERS
                             ? static_cast<wxWindow*>(new CBindOnlyPage(parent))
                             : new CTestPage(parent, topics.at(kind).first, topics.at(kind).second);
        (*made)[kind] = page;
        return page;
    };
}

inline std::vector<std::string> Captions(wxAuiNotebook* book)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        out.push_back(book->GetPageText(i).ToStdString());
    return out;
}

class CMainWndTest : public CGuiTest
{
protected:
    ~CMainWndTest() override
    {
        Close();
        ResetRouterCaps(g_routerCaps);
    }

    void SetUp() override
    {
        CGuiTest::SetUp();
        ResetRouterCaps(g_routerCaps);
        // No syslog server on the machine's own ports: loopback, the stored UDP port,
        // any free RFC 3195 port.
        CPropertyStorage store(&config, nullptr);
        store.Load();
        store.SetInt("sl_udp_port", syslogPort);
        store.SetBool("gui_check_upd", false);
        // An update check asks a port on loopback that refuses.
        store.SetString("gui_upd_server", wxString::Format("127.0.0.1:%d", updateServer.Port()));
    }

    // Stores a connection, as the wizard or the user's settings would.
    void StoreConnection(const wxString& host, int port, int proto = CConParams::PROTO_TELNET,
                         const wxString& user = wxS("admin"), const wxString& password = wxS("admin"),
                         const wxString& loginPrompt = wxS("login"))
    {
        CConParams p;
        p.m_host = host;
        p.m_port = static_cast<uint16_t>(port);
        p.m_proto = proto;
        p.m_user = user;
        p.m_password = password;
        p.m_loginPrompt = loginPrompt;
        config.SetConnection(p);
    }

    // The window with fake link workers (fakeLinks) or the real one.
    CMainWnd* Make(bool fakeLinks = true)
    {
        CGUILogic::LinkFactory factory;
        if (fakeLinks)
            factory = [this](wxEvtHandler*) -> ILinkWorker* {
                ++created;
                last = new CFakeLinkWorker(&alive);
                return last;
            };
        frame = new CMainWnd(&config, &app, wxS("Velmora"), wxPoint(0, 0), wxSize(840, 760), factory);
        frame->GetLogic().SetSyslogFactory([](wxEvtHandler* owner, int udpPort) {
            return new CSysLogSrv(owner, udpPort, 0, SL_LISTEN_ALL, "127.0.0.1");
        });
        CMainWnd::Dialogs d;
        d.message = [this](const wxString& text, const wxString& caption, long) {
            messages.push_back((caption + wxS(": ") + text).ToStdString());
            return messageAnswer;
        };
        d.saveFile = [this] { return saveAs; };
        d.about = [this](const wxAboutDialogInfo& info) { about.push_back(info); };
        d.options = [this](int page, bool* restart) {
            optionPages.push_back(page);
            *restart = optionsRestart;
            return optionsOk;
        };
        d.advancedSettings = [this](CPropertyStorage::AdvancedList& list) {
            ++advancedDialogs;
            list = advancedAnswer;
            return !advancedAnswer.empty();
        };
        d.popupMenu = [this](wxMenu& menu, const wxPoint&) {
            std::vector<std::string> items;
            for (const wxMenuItem* item : menu.GetMenuItems())
                items.push_back(std::to_string(item->GetId()) + " " + item->GetItemLabelText().ToStdString() + " | " +
                                item->GetHelp().ToStdString());
            popups.push_back(items);
        };
        if (!realWizard)
            d.connectionWizard = [this](CConParams& p) {
                ++wizards;
                if (!wizardAnswer)
                    return false;
                p = *wizardAnswer;
                return true;
            };
        d.compatibilityReport = [this](CReportWindow& report) {
            ++reports;
            return onReport ? onReport(report) : int(wxID_CANCEL);
        };
        frame->SetDialogs(d);
        return frame;
    }

    // Closes and destroys the window (and with it the logic).
    void Close()
    {
        if (frame)
            frame->Destroy();
        guitest::WaitFor([this] { return !frame; }, 10000);
    }

    // A command as a menu or tool sends it.
    void Command(int id, bool checked = false)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame.get());
        event.SetInt(checked ? 1 : 0);
        frame->ProcessWindowEvent(event);
    }
    // The update-UI answer for a command: {set enabled?, enabled, set checked?, checked}.
    struct UiState
    {
        bool enableSet, enabled, checkSet, checked;
    };
    UiState Ui(int id)
    {
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame.get());
        frame->ProcessWindowEvent(event);
        return {event.GetSetEnabled(), event.GetEnabled(), event.GetSetChecked(), event.GetChecked()};
    }
    bool Enabled(int id)
    {
        const UiState s = Ui(id);
        return s.enableSet && s.enabled;
    }

    std::vector<std::string> LogTexts() const
    {
        std::vector<std::string> out;
        for (const CAppLogEntry& e : frame->GetLogic().GetAppLog().GetEntries())
            out.push_back(e.GetEventText().ToStdString());
        return out;
    }
    bool Logged(const std::string& prefix) const
    {
        for (const std::string& t : LogTexts())
            if (t.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    std::string Title() const { return frame->GetTitle().ToStdString(); }
    // The bar's text, once the window has written the pass's texts.
    std::string StatusField(int i) const
    {
        wxTheApp->ProcessPendingEvents();
        wxStatusBar* bar = frame->GetStatusBar();
        return bar && i < bar->GetFieldsCount() ? bar->GetStatusText(i).ToStdString() : std::string();
    }

    ConfigFolder folder;
    CConfigData config{folder.user, folder.machine};
    int syslogPort = FreeUdpPort();
    CRefusedPort updateServer;
    CRecordingApp app;
    wxWeakRef<CMainWnd> frame;
    std::set<CFakeLinkWorker*> alive;
    CFakeLinkWorker* last = nullptr;
    int created = 0;

    std::vector<std::string> messages;
    int messageAnswer = wxOK;
    wxString saveAs;
    std::vector<wxAboutDialogInfo> about;
    std::vector<int> optionPages;
    bool optionsOk = false, optionsRestart = false;
    int advancedDialogs = 0;
    CPropertyStorage::AdvancedList advancedAnswer;
    int wizards = 0;
    const CConParams* wizardAnswer = nullptr;
    // The compatibility reports shown; onReport answers them (Cancel without it).
    int reports = 0;
    std::function<int(CReportWindow& report)> onReport;
    // The items of every popup menu shown: "id label | help".
    std::vector<std::vector<std::string>> popups;
    // The window's own connection wizard instead of the answer above.
    bool realWizard = false;
};
