// The Perfomance page: its panels and level tasks by the router's capabilities, the
// counters of the resource monitor's "state" document, its line of the status report
// and the right click on a bar. The scripted router's own results are in
// mainwndpeers_test.cpp.

#include "graphtestutil.h"
#include "mainwndtestutil.h"

#include "core/property.h"
#include "pages/levelreport.h"
#include "pages/perfomancetab.h"
#include "pages/resourcestate.h"
#include "session/routerresourcemonitor.h"
#include "ui/graphctrl.h"
#include "ui/mainwndids.h"
#include "ui/statusctrl.h"
#include "ui/statuspanel.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <array>
#include <map>
#include <memory>

namespace
{
// The "state" document the resource monitor writes after a memory result.
std::string MonitorStateAfterMemory(const std::string& meminfo)
{
    // A fresh monitor gets a single memory answer, so the other groups of the document still hold
    // what they have before any answer of their own.
    CRouterResourceMonitor monitor;
    monitor.Init(nullptr);
    CCommandResult memory(CMD_MEM_TOTAL, 0);
    // The figures are taken from this text: the document reports a total of 16000 although the
    // result was built with 0.
    memory.m_text = meminfo;
    bool flag = false;
    wxString command;
    monitor.OnResult(memory, flag, command, false);
    return monitor.BuildStateXml();
}

// The tests' memory numbers follow from this text: 16000 total less 4000 free is 12000 used, and
// 12000 of 16000 is 75 %.
const char* const kMemInfo = "\r\nMemTotal:        16000 kB\r\nMemFree:          4000 kB\r\nSwapTotal:       0 kB\r\n";
} // namespace

// Reads what the real monitor writes, so a change of names or layout on either side shows up here.
// One memory answer is enough for all three groups to be present.
TEST(ResourceState, ReadsTheGroupsOfTheMonitorsDocument)
{
    CResourceState state;
    ASSERT_TRUE(state.Read(MonitorStateAfterMemory(kMemInfo)));
    ASSERT_TRUE(state.Found(CResourceState::GROUP_NAT) && state.Found(CResourceState::GROUP_MEMORY) &&
                state.Found(CResourceState::GROUP_ROUTING));
    // no conntrack maximum yet: every NAT value is "n/a"
    for (const wxString& v : state.Get(CResourceState::GROUP_NAT))
        EXPECT_EQ(v, wxS("n/a"));
    // The values stand in the order of the page's rows: total, used, free, usage and boot count.
    EXPECT_EQ(state.Get(CResourceState::GROUP_MEMORY),
              (CResourceState::Values{wxS("16000"), wxS("12000"), wxS("4000"), wxS("75 %"), wxS("0")}));
    EXPECT_EQ(state.Get(CResourceState::GROUP_ROUTING),
              (CResourceState::Values{wxS("0"), wxS("0"), wxS("0"), wxS("0"), wxS("0")}));
}

// Uses handwritten documents to fix what Read does with input the monitor itself does not produce.
TEST(ResourceState, MissingChildrenAndAttributesAndBadText)
{
    CResourceState state;
    // children in another order, one of them twice, an attribute missing
    ASSERT_TRUE(state.Read("<state><mem total_cnt=\"8\" used_cnt=\"2\" free=\"6\" boot_cnt=\"1\"/>"
                           "<cpu total_cnt=\"3\"/><mem total_cnt=\"99\"/></state>"));
    EXPECT_FALSE(state.Found(CResourceState::GROUP_NAT));
    EXPECT_FALSE(state.Found(CResourceState::GROUP_ROUTING));
    ASSERT_TRUE(state.Found(CResourceState::GROUP_MEMORY));
    // The first mem element wins, so the total is 8 and not 99. The missing usage leaves an empty
    // string in its own place, which keeps the boot count in the last row.
    EXPECT_EQ(state.Get(CResourceState::GROUP_MEMORY),
              (CResourceState::Values{wxS("8"), wxS("2"), wxS("6"), wxString(), wxS("1")}));
    // Empty text, a wrong end tag and plain text are all refused. The second one does contain a
    // nat element, yet the group must not count as found after the failure.
    for (const char* bad : {"", "<state><nat total_cnt=\"1\"></state>", "state"})
    {
        EXPECT_FALSE(state.Read(bad)) << bad;
        EXPECT_FALSE(state.Found(CResourceState::GROUP_NAT));
    }
    EXPECT_EQ(CResourceState::InitialValue(), wxS("         0"));
}

// Join follows the order of the panels it is given, not that of the tasks, and asks the lookup for
// each one. A panel without a task adds neither text nor a separator.
TEST(LevelReport, JoinsTheLevelTextsOfThePanelsTasksInOrder)
{
    IGUIBind memory, cpu, untasked;
    std::map<const IGUIBind*, CPollingTask> tasks;
    // m and c refer to entries inside the map. A std::map keeps such references valid when more
    // entries are added, so both can be changed later and the lookup sees it.
    CPollingTask& m = tasks[&memory] = CPollingTask(CMD_MEM_TOTAL, CMD_MEM_USED, &memory, 0, PROP_MEMORY);
    m.m_maximum = 16000;
    m.m_value = 12000;
    CPollingTask& c = tasks[&cpu] = CPollingTask(CMD_CPU_USAGE, CMD_CPU_USAGE, &cpu, 0, PROP_CPU);
    c.m_maximum = 100;
    c.m_value = 7;
    // Copies the found task into t, or returns false for a panel that has none, such as untasked.
    const CLevelReport::TaskLookup find = [&](const IGUIBind* o, CPollingTask& t) {
        const auto it = tasks.find(o);
        if (it == tasks.end())
            return false;
        t = it->second;
        return true;
    };
    const struct
    {
        std::vector<const IGUIBind*> panels;
        const char* report;
    } cases[] = {
        {{&memory, &cpu}, "Memory: 12000/16000 [75%], CPU: 7%"},
        {{&cpu, &untasked, &memory}, "CPU: 7%, Memory: 12000/16000 [75%]"},
        {{&untasked, &memory}, "Memory: 12000/16000 [75%]"},
        {{&untasked}, ""},
        {{}, ""},
    };
    for (const auto& t : cases)
        EXPECT_EQ(CLevelReport::Join(t.panels, find), wxString(t.report));
    // With a maximum of 0 there is no percentage to work out, so the report says "n/a" instead of
    // dividing by it.
    c.m_maximum = 0;
    EXPECT_EQ(CLevelReport::Join({&cpu}, find), wxS("CPU: n/a"));
}

// Builds the main window for a router with chosen capabilities and reads back what the page and
// the application log show. Each test calls MakeWithLevels first, as it creates the window the
// other methods rely on.
class CPerfomanceTabTest : public CMainWndTest
{
protected:
    // The window with the router's level capabilities and its Perfomance page.
    CPerfomanceTab* MakeWithLevels(bool nat, bool memory, bool routing, bool cpu)
    {
        StoreConnection(wxS("192.168.1.1"), 23);
        Make();
        frame->Start();
        // The thresholds are stored before the tabs are created, because the bars receive them
        // when the level tasks are registered.
        CProperty thresholds;
        thresholds.m_warnLevel = 50;
        thresholds.m_alarmLevel = 70;
        frame->GetSettings().SetProperty(PROP_MEMORY, thresholds);
        // These flags are global and decide which panels the page gets, so they have to be set
        // before CreateCapabilityTabs.
        g_routerCaps.nat_usage = nat;
        g_routerCaps.mem_usage = memory;
        g_routerCaps.rt_usage = routing;
        g_routerCaps.cpu_usage = cpu;
        frame->CreateCapabilityTabs();
        // Gives null if the page is missing or of another type, which is why the tests assert the
        // result before using it.
        return dynamic_cast<CPerfomanceTab*>(frame->GetPage(CMainWnd::PAGE_PERFOMANCE));
    }

    std::vector<std::string> StatusReports() const
    {
        std::vector<std::string> out;
        // Keeps only the entries marked as status; the log also takes other events, which would
        // upset the exact comparisons.
        for (const CAppLogEntry& e : frame->GetLogic().GetAppLog().GetEntries())
            if (e.m_status)
                out.push_back(e.GetEventText().ToStdString());
        return out;
    }

    std::vector<std::string> Labels(CPerfomanceTab* page, CResourceState::Group g) const
    {
        std::vector<std::string> out;
        // Returns the rows from top to bottom, the same order as the values of CResourceState, so
        // both can be compared with the same lists.
        for (size_t r = 0; r < CResourceState::kRows; ++r)
            out.push_back(page->GetValueLabel(g, r)->GetLabel().ToStdString());
        return out;
    }
};

// Follows the levels all the way: tasks registered with the logic, worker results turned into bar,
// history and status line, and at last the joined report.
TEST_F(CPerfomanceTabTest, MemoryAndCPUOnlyGiveTwoPanelsTwoLevelTasksAndAReportWithoutATrailingSeparator)
{
    CPerfomanceTab* page = MakeWithLevels(false, true, false, true);
    ASSERT_TRUE(page);
    // A second call must change nothing; a repeated registration would show as extra entries in
    // the task list below.
    frame->CreateCapabilityTabs(); // once only
    EXPECT_EQ(frame->GetNotebook()->GetPage(0), page);
    EXPECT_EQ(page->GetName(), wxS("panel"));
    EXPECT_EQ(page->GetHelpTopic(), 0);
    EXPECT_FALSE(page->HasTimeRange());
    EXPECT_FALSE(page->GetPanel(PROP_NAT));
    EXPECT_FALSE(page->GetPanel(PROP_ROUTING));
    ASSERT_TRUE(page->GetPanel(PROP_MEMORY));
    ASSERT_TRUE(page->GetPanel(PROP_CPU));

    // The level tasks in panel order, each with its panel as observer and the settings
    // as threshold store, then the page's own "state" task.
    std::vector<std::string> tasks;
    // Level tasks are known by their property id. The page's own task has the id 0, so it is
    // picked by its request code, and the other tasks are passed over.
    for (const CPollingTask& t : frame->GetLogic().GetTasks())
        if (t.m_propertyId != 0 || t.m_requestCode == CMD_RESOURCE_STATE)
        {
            // The expected observer is the panel of the task's property, or the page itself for id
            // 0. Both sides are cast to IGUIBind because the conditional operator needs one common
            // type.
            const IGUIBind* panel =
                t.m_propertyId ? static_cast<IGUIBind*>(page->GetPanel(t.m_propertyId)) : static_cast<IGUIBind*>(page);
            // Packs a task into one line: "5/6 2 panel store on 0" is request 5, level request 6,
            // property 2, watched by its own panel, with the settings as store, enabled, period 0.
            tasks.push_back(std::to_string(t.m_requestCode) + "/" + std::to_string(t.m_levelCode) + " " +
                            std::to_string(t.m_propertyId) + (t.m_observer == panel ? " panel" : " other") +
                            (t.m_store == &frame->GetSettings() ? " store" : "") + (t.m_enabled ? " on" : " off") +
                            " " + std::to_string(t.m_period));
        }
    // The CPU task has code 9 twice, as one answer brings both its maximum and its value. The
    // state task has no threshold store and starts switched off.
    EXPECT_EQ(tasks, (std::vector<std::string>{"5/6 2 panel store on 0", "9/9 4 panel store on 0",
                                               "33/33 0 panel off 0"}));
    // the stored thresholds came with the registration
    EXPECT_EQ(page->GetPanel(PROP_MEMORY)->GetBar()->GetWarningLevel(), 50);
    EXPECT_EQ(page->GetPanel(PROP_MEMORY)->GetBar()->GetAlarmLevel(), 70);

    CFakeLinkWorker& w = *last;
    // Results only queue up here; ProcessResults hands them on. The total is processed before the
    // used amount arrives, so 12000 is measured against 16000 and gives 75.
    w.Result(CMD_MEM_TOTAL, 16000, kMemInfo);
    w.Result(CMD_CPU_USAGE, 100, std::string(), 7);
    frame->GetLogic().ProcessResults();
    w.Result(CMD_MEM_USED, 12000, kMemInfo);
    frame->GetLogic().ProcessResults();
    EXPECT_EQ(page->GetPanel(PROP_MEMORY)->GetBar()->GetPercent(), 75);
    EXPECT_EQ(page->GetPanel(PROP_MEMORY)->GetHistory()->GetPercent(), 75);
    EXPECT_EQ(page->GetPanel(PROP_CPU)->GetBar()->GetPercent(), 7);
    EXPECT_EQ(StatusField(0), "Memory: 12000/16000 [75%]");
    EXPECT_EQ(StatusField(1), "CPU: 7%");

    // Called once with the option off and once with it on. The single entry expected at the end
    // also proves that the first call left nothing behind.
    frame->ReportPagesStatus();
    EXPECT_TRUE(StatusReports().empty()) << "the report option is off";
    frame->GetSettings().SetBool("applog_perf_enbl", true);
    frame->ReportPagesStatus();
    EXPECT_EQ(StatusReports(), (std::vector<std::string>{"Memory: 12000/16000 [75%], CPU: 7%"}));
}

// Sends documents straight to the page and checks that a group changes only when a readable
// document contains it.
TEST_F(CPerfomanceTabTest, TheStateDocumentFillsOnlyTheGroupsItHolds)
{
    CPerfomanceTab* page = MakeWithLevels(true, true, true, true);
    ASSERT_TRUE(page);
    for (const char* title : {"NAT", "Memory", "Routing", "CPU"})
    {
        bool found = false;
        // The title may belong to any child of any of the four panels, so all of them are
        // searched.
        for (int id : {PROP_NAT, PROP_MEMORY, PROP_ROUTING, PROP_CPU})
            for (wxWindow* child : page->GetPanel(id)->GetChildren())
                found = found || child->GetLabel() == wxString(title);
        EXPECT_TRUE(found) << title;
    }
    const std::vector<std::string> initial(5, "         0");
    for (int g = 0; g < CResourceState::GROUP_COUNT; ++g)
        EXPECT_EQ(Labels(page, CResourceState::Group(g)), initial) << "before the first document";

    // The attributes are in a different order from the rows, with the boot count first, so the
    // labels must be filled by name and not by position.
    page->OnText(wxS("<state><mem boot_cnt=\"0\" total_cnt=\"16000\" used_cnt=\"12000\" free=\"4000\" usage=\"75 %\"/>"
                     "</state>"));
    EXPECT_EQ(Labels(page, CResourceState::GROUP_MEMORY),
              (std::vector<std::string>{"16000", "12000", "4000", "75 %", "0"}));
    EXPECT_EQ(Labels(page, CResourceState::GROUP_NAT), initial);
    EXPECT_EQ(Labels(page, CResourceState::GROUP_ROUTING), initial);

    // The monitor's whole document, as the logic sends it; then texts that change nothing.
    page->OnText(wxString::FromUTF8(MonitorStateAfterMemory(kMemInfo)));
    // The monitor's document holds all the groups, so NAT and routing now lose their initial text
    // although only memory had an answer.
    EXPECT_EQ(Labels(page, CResourceState::GROUP_NAT), std::vector<std::string>(5, "n/a"));
    EXPECT_EQ(Labels(page, CResourceState::GROUP_ROUTING), std::vector<std::string>(5, "0"));
    // None of these may touch a label. The unclosed document carries a routing total of 1, so a
    // partly applied read would show as 1 where 0 is expected.
    for (const wxString& text : {wxString(), wxString(wxS("<state><rt total_cnt=\"1\">")), wxString(wxS("<x/>"))})
    {
        page->OnText(text);
        EXPECT_EQ(Labels(page, CResourceState::GROUP_ROUTING), std::vector<std::string>(5, "0")) << text;
        EXPECT_EQ(Labels(page, CResourceState::GROUP_MEMORY),
                  (std::vector<std::string>{"16000", "12000", "4000", "75 %", "0"}));
    }
}

// Clicks with the real pointer and checks that the menu command leads to the settings of the bar
// that was hit.
TEST_F(CPerfomanceTabTest, ARightClickOnABarOpensTheMenuOfItsResource)
{
    CPerfomanceTab* page = MakeWithLevels(true, false, false, true);
    ASSERT_TRUE(page);
    // The simulator works in screen coordinates, so the window has to be visible and laid out, and
    // its page selected, before the bar's position means anything.
    ASSERT_TRUE(guitest::ShowAndSettle(frame.get()));
    frame->GetNotebook()->SetSelection(0);
    guitest::ProcessEvents();
    CStatusCtrl* bar = page->GetPanel(PROP_CPU)->GetBar();
    const wxRect rect = bar->GetScreenRect();
    // Makes sure the bar has a real size, so that its middle is a point inside it.
    ASSERT_GT(rect.width, 20);
    ASSERT_GT(rect.height, 20);
    SaveForViewing(guitest::GrabScreen(page->GetScreenRect()), "perfomancetab");
    wxUIActionSimulator sim;
    sim.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(guitest::WaitFor([this] { return !popups.empty(); }));
    EXPECT_EQ(popups, (std::vector<std::vector<std::string>>{{"5123 Refresh | Refresh Now", "6007 Configure | Configure"}}));
    // Sends the menu's command by hand. NAT has a panel here as well, so the CPU page opens only
    // if the window kept track of which bar was clicked.
    Command(ID_CONFIGURE);
    EXPECT_EQ(optionPages, (std::vector<int>{PROP_CPU})) << "the CPU threshold page";
}

// Runs the same layout checks once per language, each time with a new window, since captions
// differ in width between the two.
TEST_F(CPerfomanceTabTest, InEnglishAndRussianTheCountersFitAndTheHistoriesLineUp)
{
    for (bool russianCatalog : {false, true})
    {
        SCOPED_TRACE(russianCatalog ? "Russian" : "English");
        wxLogNull quiet;
        std::unique_ptr<wxLocale> russian;
        if (russianCatalog)
        {
            // Loaded before the window is made, because the labels take their translated text when
            // they are created. The locale lasts for this pass only.
            russian = guitest::RussianLocale();
            ASSERT_TRUE(russian);
        }
        CPerfomanceTab* page = MakeWithLevels(true, true, true, true);
        ASSERT_TRUE(page);
        ASSERT_TRUE(guitest::ShowAndSettle(frame.get()));
        frame->GetNotebook()->SetSelection(0);
        // six-digit figures, as on a router with 256 MB
        page->OnText(wxS("<state><nat boot_cnt=\"12\" repair_cnt=\"3\" total_cnt=\"65536\" used_cnt=\"40961\" "
                         "leaked=\"20480\"/><rt boot_cnt=\"0\" repair_cnt=\"0\" total_cnt=\"131072\" used_cnt=\"8192\" "
                         "leaked=\"0\"/><mem boot_cnt=\"1\" total_cnt=\"262144\" used_cnt=\"199231\" free=\"62913\" "
                         "usage=\"76 %\"/></state>"));
        // Refresh only marks the page as dirty; Update paints it at once, so the picture shows the
        // new figures.
        page->Refresh();
        page->Update();
        guitest::ProcessEvents();
        SaveForViewing(guitest::GrabScreen(page->GetScreenRect()),
                       std::string("perfomancetab-") + (russianCatalog ? "ru" : "en"));
        const wxRect pageRect = page->GetScreenRect();
        for (int g = 0; g < CResourceState::GROUP_COUNT; ++g)
            for (size_t r = 0; r < CResourceState::kRows; ++r)
            {
                wxStaticText* value = page->GetValueLabel(CResourceState::Group(g), r);
                const wxString text = value->GetLabel();
                // Compares the label's width with that of its text in the label's own font, so a
                // cut figure such as 262144 is caught.
                EXPECT_GE(value->GetSize().x, value->GetTextExtent(text).x) << text;
                EXPECT_TRUE(pageRect.Contains(value->GetScreenRect())) << text;
                // the caption on the left of its value, not under it
                EXPECT_LT(value->GetPrevSibling()->GetScreenRect().GetRight(), value->GetScreenRect().x) << text;
            }
        // The NAT history gives the left edge the other three must share, whatever the width of
        // the captions beside them.
        const int history = page->GetPanel(PROP_NAT)->GetHistory()->GetScreenPosition().x;
        for (int id : {PROP_MEMORY, PROP_ROUTING, PROP_CPU})
            EXPECT_EQ(page->GetPanel(id)->GetHistory()->GetScreenPosition().x, history) << id;
        // Closes the window while its locale still exists, then resets the global flags, so the
        // next pass starts from the same state as the first.
        Close();
        ResetRouterCaps(g_routerCaps);
    }
}
