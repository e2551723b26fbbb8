#pragma once

// What the monitoring-logic tests share: a main window without windows, a worker
// without a thread, a PC with fixed answers, an observer that records its calls and a
// fixture that puts them together around a CGUILogic with an injected clock.

#include "core/configdata.h"
#include "core/propertystorage.h"
#include "core/rtexception.h"
#include "logic/guilogic.h"
#include "logic/iguibind.h"
#include "logic/ilocalpc.h"
#include "logic/imainwndhost.h"
#include "logic/itrayleveldisplay.h"
#include "logic/fakelinkworker.h"
#include "peers/configfolder.h"
#include "peers/wxtestenvironment.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/ilinkworker.h"
#include "session/routercaps.h"

#include <gtest/gtest.h>

#include <wx/event.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CFakeTray : public ITrayLevelDisplay
{
public:
    explicit CFakeTray(std::vector<std::string>* tooltips) : m_tooltips(tooltips) {}
    void ShowLevel(const CPollingTask&, const wxString& tooltip) override
    {
        m_tooltips->push_back(tooltip.ToStdString());
    }

private:
    std::vector<std::string>* m_tooltips;
};

class CFakeHost : public IMainWndHost
{
public:
    CFakeHost(CPropertyStorage& settings, CConfigData& config) : m_settings(settings), m_config(config) {}

    CPropertyStorage& GetSettings() override { return m_settings; }
    CConfigData& GetConfig() override { return m_config; }
    wxEvtHandler* GetEventTarget() override { return target; }
    void SetTitleStatus(const wxString& text) override { titles.push_back(text.ToStdString()); }
    void UpdateHelpPanel() override { ++helpUpdates; }
    void CreateCapabilityTabs() override { ++capabilityTabs; }
    void RemoveWirelessTab() override { ++wirelessRemoved; }
    void ConnectToRouter() override { ++connectRequests; }
    void ReportPagesStatus() override { ++statusReports; }
    int GetStatusFieldCount() const override { return hasStatusBar ? static_cast<int>(fieldWidths.size()) : -1; }
    void SetStatusFields(const std::vector<int>& widths) override
    {
        fieldWidths = widths;
        fields.assign(widths.size(), std::string());
    }
    void SetStatusText(int field, const wxString& text) override { fields.at(field) = text.ToStdString(); }
    void ShowProgress(const wxString& text) override { progress = text.ToStdString(); }
    void CloseProgress() override { progress.clear(); ++progressClosed; }
    void ShowLogViewer() override {}
    std::unique_ptr<ITrayLevelDisplay> CreateTrayIcon() override
    {
        return std::make_unique<CFakeTray>(&tooltips);
    }

    std::string Title() const { return titles.empty() ? std::string() : titles.back(); }

    wxEvtHandler* target = nullptr;
    bool hasStatusBar = true;
    std::vector<int> fieldWidths;
    std::vector<std::string> fields;
    std::vector<std::string> titles;
    std::vector<std::string> tooltips;
    std::string progress;
    int helpUpdates = 0, capabilityTabs = 0, wirelessRemoved = 0, connectRequests = 0, statusReports = 0,
        progressClosed = 0;

private:
    CPropertyStorage& m_settings;
    CConfigData& m_config;
};

class CFakeLocalPC : public ILocalPC
{
public:
    wxString GetLocalIPFor(const wxString&) override { return localIP; }
    std::vector<std::string> GetLocalIPs() override { return ips; }
    std::vector<CListeningProgram> GetListeningPrograms(const wxString&) override { return listeners; }
    wxString GetIpconfigOutput() override { return ipconfig; }
    wxString GetRoutePrintOutput() override { return route; }

    wxString localIP = wxS("192.168.1.10");
    std::vector<std::string> ips{"192.168.1.10"};
    std::vector<CListeningProgram> listeners;
    wxString ipconfig = wxS("eth0 up\n\ninet 192.168.1.10\r\n");
    wxString route = wxS("default via 192.168.1.1\n\n");
};

class CRecordingBind : public IGUIBind
{
public:
    void OnMaximum(unsigned v) override { maxima.push_back(v); }
    void OnText(const wxString& t) override { texts.push_back(t.ToStdString()); }
    void OnValue(unsigned v) override { values.push_back(v); }
    void OnWarningLevel(uint8_t p) override { warning = p; }
    void OnAlarmLevel(uint8_t p) override { alarm = p; }
    void OnResult(const CCommandResult& r) override { results.push_back(r); }
    void OnReset() override { ++resets; }

    std::vector<unsigned> maxima, values;
    std::vector<std::string> texts;
    std::vector<CCommandResult> results;
    int warning = -1, alarm = -1, resets = 0;
};

class LogicTest : public testing::Test
{
protected:
    LogicTest()
        : config(folder.user, folder.machine), settings(&config, nullptr), host(settings, config),
          logic(host, [this](wxEvtHandler*) -> ILinkWorker* { return MakeWorker(); }, &pc, [this] { return now; })
    {
        ResetRouterCaps(g_routerCaps);
    }
    ~LogicTest() override { ResetRouterCaps(g_routerCaps); }

    virtual ILinkWorker* MakeWorker()
    {
        ++created;
        auto* w = new CFakeLinkWorker(&alive);
        w->failStart = failNextStart;
        last = w;
        return w;
    }

    static CConParams Params()
    {
        CConParams p;
        p.m_host = wxS("192.168.1.1");
        p.m_user = wxS("admin");
        p.m_password = wxS("pw");
        p.m_port = 23;
        return p;
    }
    void Connect() { logic.CreateLinkToRouter(Params()); }
    // The current worker, as the fixture made it.
    CFakeLinkWorker& Worker() { return *last; }
    // The codes of the requests the worker was given since the last look.
    static std::vector<int> FakeCodes(CFakeLinkWorker* w) { return CFakeLinkWorker::Codes(w->Take()); }
    // One result pass over the given results.
    void Pass() { logic.ProcessResults(); }
    // A link that has answered once, its requests taken.
    void Connected()
    {
        Connect();
        Worker().Result(CMD_ROUTER_MAC, 1);
        Pass();
        Worker().Take();
    }
    // The scripts waiting at the worker; the other requests are taken with them.
    std::vector<CCommand> Scripts()
    {
        std::vector<CCommand> out;
        for (const CCommand& c : Worker().Take())
            if (c.m_code == CMD_RUN_SCRIPT)
                out.push_back(c);
        return out;
    }

    std::vector<std::string> LogTexts() const
    {
        std::vector<std::string> out;
        for (const CAppLogEntry& e : logic.GetAppLog().GetEntries())
            out.push_back(e.GetEventText().ToStdString());
        return out;
    }
    bool Logged(const std::string& text) const
    {
        const std::vector<std::string> all = LogTexts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    size_t CountLogged(const std::string& text) const
    {
        const std::vector<std::string> all = LogTexts();
        return static_cast<size_t>(std::count(all.begin(), all.end(), text));
    }
    size_t CountLoggedStarting(const std::string& prefix) const
    {
        size_t n = 0;
        for (const std::string& t : LogTexts())
            n += t.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }

    // An observer that outlives the logic (the logic resets its observers when it stops).
    CRecordingBind& NewBind()
    {
        binds.emplace_back();
        return binds.back();
    }

    ConfigFolder folder;
    std::deque<CRecordingBind> binds;
    CConfigData config;
    CPropertyStorage settings;
    CFakeHost host;
    CFakeLocalPC pc;
    int64_t now = 1800000000;
    std::set<CFakeLinkWorker*> alive;
    CFakeLinkWorker* last = nullptr;
    int created = 0;
    bool failNextStart = false;
    CGUILogic logic;
};
