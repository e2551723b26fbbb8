// The main window built in this process: its menus, toolbar and bars, the routing of
// every command, the pages it creates, and how it handles the workers' events, closing
// and a restart. Link workers are fakes here; mainwndpeers_test.cpp uses real routers.

#include "mainwndtestutil.h"

#include "core/property.h"
#include "core/rtexception.h"
#include "logic/iapplogview.h"
#include "pages/ipsettingstab.h"
#include "pages/perfomancetab.h"
#include "ui/statuspanel.h"
#include "session/linkevents.h"
#include "ui/helppanel.h"
#include "ui/mainmenus.h"
#include "ui/toolbarlayout.h"
#include "ui/mainwndids.h"
#include "ui/taskbaricon.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/taskbar.h>
#include <wx/toolbar.h>

#include <sys/socket.h>

#include <algorithm>
#include <map>
#include <memory>

namespace
{
// The menu bar as lines: "menu | label | help | id | kind", submenus indented by ">".
void DescribeMenu(const wxMenu* menu, const std::string& indent, std::vector<std::string>& out)
{
    // The recursion writes into the same vector at each level, so the lines of a submenu land
    // directly after the line of the item that opens it, in menu order.
    for (const wxMenuItem* item : menu->GetMenuItems())
    {
        // A separator is reduced to a bare "---" and leaves the loop body early, so its id never
        // takes part in a comparison.
        if (item->IsSeparator())
        {
            out.push_back(indent + "---");
            continue;
        }
        const char* kind = item->GetKind() == wxITEM_RADIO ? "radio" : item->GetKind() == wxITEM_CHECK ? "check" : "normal";
        // GetItemLabel keeps the mnemonic, so the lines hold "E&xit" and not "Exit". An item
        // without help text leaves an empty middle part, as in "> High |  | 6003 | radio".
        std::string line = indent + item->GetItemLabel().ToStdString() + " | " + item->GetHelp().ToStdString();
        // The item that opens a submenu is written with "sub" in place of an id and a kind; its
        // own items follow one "> " deeper.
        if (item->IsSubMenu())
        {
            out.push_back(line + " | sub");
            DescribeMenu(item->GetSubMenu(), indent + "> ", out);
        }
        else
            out.push_back(line + " | " + std::to_string(item->GetId()) + " | " + kind);
    }
}

// Flattens the whole bar into one list, so a single comparison covers order, labels, help texts,
// ids and kinds. Menu titles stand in brackets and cannot be mistaken for items.
std::vector<std::string> DescribeMenuBar(const wxMenuBar* bar)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
    {
        out.push_back("[" + bar->GetMenuLabel(i).ToStdString() + "]");
        DescribeMenu(bar->GetMenu(i), "", out);
    }
    return out;
}

// The ids are written as numbers and not through the constants, so a constant that changes its
// value fails the comparison. Order and texts have to match to the letter.
const std::vector<std::string> kMenuBar = {
    "[&File]",
    "Save | Save | 5003 | normal",
    "E&xit | Quit | 5006 | normal",
    "[&View]",
    "Refresh Now | Refresh Now | 5123 | normal",
    "Update Speed | Update Speed | sub",
    "> High |  | 6003 | radio",
    "> Normal |  | 6004 | radio",
    "> Slow |  | 6005 | radio",
    "Show for period | Show for period | sub",
    "> 1 minute |  | 6020 | radio",
    "> 5 minutes |  | 6021 | radio",
    "> 10 minutes |  | 6022 | radio",
    "> 30 minutes |  | 6023 | radio",
    "> 1 hour |  | 6024 | radio",
    "> 4 hours |  | 6025 | radio",
    "> 8 hours |  | 6026 | radio",
    "> 12 hours |  | 6027 | radio",
    "> 16 hours |  | 6028 | radio",
    "> 20 hours |  | 6029 | radio",
    "> 24 hours |  | 6030 | radio",
    "Clear | Clear | 5034 | normal",
    "---",
    "Log | Application Log | 6006 | normal",
    "Help Panel | View Help Panel | 6009 | normal",
    "[&Tools]",
    "&Restart Router | Restart router | 6008 | normal",
    "&Connection Wizard | Connection Wizard | 6000 | normal",
    "&Options | Options | 6002 | normal",
    "[&Help]",
    "Online Manual | Online Manual | 6012 | normal",
    "How to translate | Translate Velmora to your languge | 6015 | normal",
    "Please Donate! | Say thank you to developer | 6018 | normal",
    "Add to Compatible Router List | Add to Compatible Router List | 6019 | normal",
    "Check for Updates | Check for Updates | 6011 | normal",
    "&About | About | 5014 | normal",
};

// The tools as "id label | short help | kind"; separators as "---".
std::vector<std::string> DescribeTools(const wxToolBar* bar)
{
    // The vector keeps the order of the bar, which makes a moved tool as visible in a comparison
    // as a renamed one.
    std::vector<std::string> out;
    for (size_t i = 0; i < bar->GetToolsCount(); ++i)
    {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        if (tool->IsSeparator())
        {
            out.push_back("---");
            continue;
        }
        const char* kind = tool->GetKind() == wxITEM_CHECK ? "check" : tool->GetKind() == wxITEM_RADIO ? "radio" : "normal";
        out.push_back(std::to_string(tool->GetId()) + " " + tool->GetLabel().ToStdString() + " | " +
                      tool->GetShortHelp().ToStdString() + " | " + kind);
    }
    return out;
}

// This is the bar with its pictures all present. An id shared with the menu bar, such as 5123, is
// one command reached two ways, even where the labels differ ("Refresh" here, "Refresh Now"
// there).
const std::vector<std::string> kAllTools = {
    "5003 Save | Save | normal",
    "5123 Refresh | Refresh | normal",
    "5034 Clear | Clear | normal",
    "6017 Advanced | Advanced | check",
    "---",
    "6013 Peer-to-Peer | Peer-to-Peer optimization | check",
    "6014 WWW/FTP | WWW/FTP, persistent connect optimization | check",
    "6016 Custom | Custom optimization | check",
    "---",
    "6008 Restart router | Restart router | normal",
};

// The flags live in a global and not in the window, so they have to be set before
// CreateCapabilityTabs, whose pages depend on them. The first four flags share the one Perfomance
// page.
void SetAllCaps()
{
    g_routerCaps.router_name = "Linux";
    g_routerCaps.nat_usage = g_routerCaps.mem_usage = g_routerCaps.rt_usage = g_routerCaps.cpu_usage = true;
    g_routerCaps.con_list = g_routerCaps.bandwidth = g_routerCaps.mac_filter = g_routerCaps.port_forward = true;
    g_routerCaps.ADSL = g_routerCaps.wireless = true;
}

// The thread-exit event a worker posts as it ends.
void PostExit(wxEvtHandler* target, uint64_t serial, int code)
{
    // wxPostEvent queues a copy, so the local event may go out of scope, and nothing is handled
    // until the caller runs the event loop.
    wxThreadEvent event(wxEVT_LINK_THREAD_EXIT, code);
    event.SetInt(code);
    // The serial is what lets the window tell which worker ended. A long has 64 bits on 64-bit
    // Linux, so the value passes whole there.
    event.SetExtraLong(static_cast<long>(serial));
    wxPostEvent(target, event);
}

void PostResult(wxEvtHandler* target)
{
    // The event carries no result. The results wait at the worker, and one event is enough for
    // several of them; the id given here is just one command code among others.
    wxThreadEvent event(wxEVT_LINK_RESULT, CMD_ROUTER_MAC);
    wxPostEvent(target, event);
}
} // namespace

TEST_F(CMainWndTest, MenusToolbarStatusBarNotebookAndHelpPanelAreBuiltAsDescribed)
{
    // Start is not called: what is checked below has to stand as soon as the window has been made.
    Make();
    EXPECT_EQ(DescribeMenuBar(frame->GetMenuBar()), kMenuBar);

    wxToolBar* toolbar = frame->GetToolBar();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->GetName(), "toolbar");
    EXPECT_EQ(toolbar->GetId(), 1);
    EXPECT_TRUE(toolbar->HasFlag(wxTB_TEXT) && toolbar->HasFlag(wxTB_FLAT) && toolbar->HasFlag(wxTB_HORIZONTAL));
    EXPECT_EQ(DescribeTools(toolbar), kAllTools);

    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->GetFieldsCount(), 4);
    EXPECT_EQ(status->GetName(), "status_line");
    EXPECT_EQ(frame->GetName(), "frame");
    EXPECT_GE(frame->GetIcons().GetIconCount(), 2u) << "every size of the icon file";

    wxAuiNotebook* book = frame->GetNotebook();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->GetId(), ID_NOTEBOOK);
    // The default style of wxAuiNotebook includes a close button on the active tab, so its absence
    // has to be checked apart from the flags that are wanted. Pages come and go with the router,
    // not by the user's click.
    const long style = book->GetWindowStyleFlag();
    EXPECT_TRUE((style & wxAUI_NB_TOP) && (style & wxAUI_NB_TAB_MOVE) && (style & wxAUI_NB_TAB_SPLIT) &&
                (style & wxAUI_NB_SCROLL_BUTTONS));
    EXPECT_FALSE(style & (wxAUI_NB_CLOSE_BUTTON | wxAUI_NB_CLOSE_ON_ACTIVE_TAB | wxAUI_NB_CLOSE_ON_ALL_TABS));
    EXPECT_TRUE(frame->GetAuiManager().GetPane(book).IsOk());

    // GetPane does not return null for a window the manager does not know; it gives an empty pane
    // whose IsOk is false. Hence the assertion before its dock side is read.
    const wxAuiPaneInfo& help = frame->GetAuiManager().GetPane(frame->GetHelpPanel());
    ASSERT_TRUE(help.IsOk());
    EXPECT_TRUE(help.IsShown());
    EXPECT_EQ(help.dock_direction, wxAUI_DOCK_RIGHT);
    EXPECT_FALSE(Enabled(ID_SHOW_HELP_PANEL)) << "the pane is shown";
}

TEST_F(CMainWndTest, TheFirstStartSwitchesStartingWithTheDesktopOnThroughTheApplication)
{
    // Settings never stored before: the defaults are written, autostart included.
    ConfigFolder fresh;
    // A configuration of its own on a new folder, because the test needs settings that no earlier
    // code has written to.
    CConfigData freshConfig(fresh.user, fresh.machine);
    // The worker factory returns null, which is enough here because the window is never started
    // and so asks for no link.
    CMainWnd* first = new CMainWnd(&freshConfig, &app, wxS("Velmora"), wxPoint(0, 0), wxSize(840, 760),
                                   [](wxEvtHandler*) -> ILinkWorker* { return nullptr; });
    // The list holds one entry for each call, so this also fails if autostart is switched on
    // twice.
    EXPECT_EQ(app.autostart, (std::vector<bool>{true}));
    // Destroy on a top-level window only schedules the deletion. The weak reference turns null
    // when it has happened, and the wait keeps freshConfig and its folder alive until then, as
    // both are locals the window refers to.
    wxWeakRef<CMainWnd> gone(first);
    first->Destroy();
    EXPECT_TRUE(guitest::WaitFor([&] { return !gone; }));
}

TEST_F(CMainWndTest, ToolsWhosePictureIsMissingAreLeftOutAndWithoutPicturesThereIsNoIcon)
{
    // The second case also covers separators: with only WWW/FTP and Restart router left, the
    // separator between them stays, while the one that would now come first is left out.
    const struct
    {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> tools;
    } cases[] = {
        {"no images folder", {}, {}},
        {"two of the pictures", {"toolbar_web.png", "toolbar_restart.png"},
         {"6014 WWW/FTP | WWW/FTP, persistent connect optimization | check", "---",
          "6008 Restart router | Restart router | normal"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The pictures are copied from the build folder into a temporary one, so a case decides
        // which of them exist without touching the real set.
        const std::string dir = testutil::MakeTempDir("images");
        for (const std::string& f : c.files)
            testutil::WriteFile(dir + "/" + f, testutil::ReadFile(VELMORA_BUILD_DIR "/images/" + f));
        // The case without files points at a folder that does not exist, not at an empty one. The
        // path ends in a slash in both cases.
        app.imagesDir = c.files.empty() ? wxString::FromUTF8(dir + "/missing/") : wxString::FromUTF8(dir + "/");
        Make();
        ASSERT_TRUE(frame->GetToolBar());
        EXPECT_EQ(DescribeTools(frame->GetToolBar()), c.tools);
        // Neither case copies the icon file, so the window has to come up without one.
        EXPECT_TRUE(frame->GetIcons().IsEmpty());
        // The menus still offer what also stands there.
        EXPECT_EQ(DescribeMenuBar(frame->GetMenuBar()), kMenuBar);
        // The window is closed before its image folder is removed and before the next round makes
        // another.
        Close();
        testutil::RemoveTree(dir);
    }
}

TEST_F(CMainWndTest, UpdateSpeedItemsFollowTheBaseIntervalAndAnOddStoredValueMarksNone)
{
    const struct
    {
        int stored;
        int marked; // 0: none
    } cases[] = {{1, ID_SPEED_HIGH}, {10, ID_SPEED_NORMAL}, {30, ID_SPEED_SLOW}, {7, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        {
            // The value is written before Make, through a storage in a block of its own, so the
            // window meets it like a setting from an earlier run.
            CPropertyStorage store(&config, nullptr);
            store.Load();
            store.SetInt("gui_updt_speed", c.stored);
        }
        Make();
        EXPECT_EQ(frame->GetLogic().GetBaseInterval(), c.stored);
        // The loop relies on the three speed ids being consecutive, 6003 to 6005. A stored 10 must
        // mark 6004 alone; for 7 the expected id is 0, which equals none of them, so all three
        // must be unmarked.
        for (int id = ID_SPEED_HIGH; id <= ID_SPEED_SLOW; ++id)
        {
            // checkSet tells whether a handler set the check state at all. Without it, a state
            // nobody answered for could not be told from a real answer.
            const UiState s = Ui(id);
            EXPECT_EQ(s.checkSet && s.checked, id == c.marked) << id;
        }
        Close();
    }
}

TEST_F(CMainWndTest, EveryCommandReachesItsHandler)
{
    // The page factory fills this map as pages are created, which is how the tests reach the pages
    // behind the notebook.
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    // With a connection stored, Start creates a link at once and has no need of the wizard. That
    // leaves the wizard count at zero for the last row of the table.
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->SetPageFactory(TestPages(&pages));
    frame->Start();
    ASSERT_EQ(created, 1);
    SetAllCaps();
    frame->CreateCapabilityTabs();
    // The current page: Connections (help topic 1, time range), with every interface.
    frame->GetNotebook()->SetSelection(1);
    // The selection is made by position and the page is fetched by kind; the assertion that both
    // are the same window keeps the rows from testing the wrong page.
    CTestPage* page = dynamic_cast<CTestPage*>(pages.at(CMainWnd::PAGE_CONNECTIONS));
    ASSERT_TRUE(page);
    ASSERT_EQ(frame->GetNotebook()->GetPage(1), page);
    // The first result makes the link count as connected, which commands such as Restart Router
    // depend on.
    last->Result(CMD_ROUTER_MAC, 1);
    frame->GetLogic().ProcessResults();
    ASSERT_TRUE(frame->GetLogic().IsConnected());
    const std::string file = folder.dir + "/saved.txt";
    saveAs = wxString::FromUTF8(file);
    // The text ends in a u umlaut (two bytes in UTF-8) and a euro sign (three bytes). The euro
    // sign does not exist in Latin-1, so saving in a narrower encoding would show.
    page->text = wxString::FromUTF8("Verbindungen \xC3\xBC\xE2\x82\xAC");
    CPropertyStorage& store = frame->GetSettings();
    // The wizard row stores a pointer to these parameters, so they have to live until the table
    // has run.
    CConParams wizardParams;
    wizardParams.m_host = wxS("10.1.1.1");
    wizardParams.m_port = 2323;
    wizardParams.m_user = wxS("root");
    wizardParams.m_password = wxS("pw");

    // The rows run in order on one window and build on each other: each optimization row starts
    // from what the one before switched on, and the wizard comes last because it replaces the link
    // that earlier rows use.
    const struct
    {
        int id;
        bool checked;
        // This may be null and is tested before the call. The check below is called without a
        // test, so a new row has to have one.
        std::function<void()> before;
        std::function<void()> check;
    } cases[] = {
        {wxID_SAVE, false, nullptr, [&] { EXPECT_EQ(testutil::ReadFile(file), "Verbindungen \xC3\xBC\xE2\x82\xAC"); }},
        {wxID_CLEAR, false, nullptr, [&] { EXPECT_EQ(page->clears, 1); }},
        {wxID_REFRESH, false, [&] { last->Take(); },
         [&] { EXPECT_FALSE(last->Take().empty()) << "all tasks refreshed"; }},
        {ID_SPEED_HIGH, false, nullptr, [&] { EXPECT_EQ(frame->GetLogic().GetBaseInterval(), 1); }},
        {ID_SPEED_SLOW, false, nullptr,
         [&] {
             // The speed has to reach both places: the running logic, which uses it now, and the
             // settings, which bring it back at the next start.
             EXPECT_EQ(frame->GetLogic().GetBaseInterval(), 30);
             EXPECT_EQ(store.GetInt("gui_updt_speed", 0), 30);
         }},
        {ID_SPEED_NORMAL, false, nullptr, [&] { EXPECT_EQ(store.GetInt("gui_updt_speed", 0), 10); }},
        {ID_SHOW_LOG, false, [&] { EXPECT_TRUE(Enabled(ID_SHOW_LOG)) << "no viewer is open"; },
         [&] {
             // The viewer is destroyed again at the end of this row. It is held through an
             // interface that is not a window type, so a cast has to find the window first.
             EXPECT_TRUE(frame->GetLogic().HasLogViewer());
             EXPECT_FALSE(Enabled(ID_SHOW_LOG)) << "the viewer is open";
             if (wxWindow* viewer = dynamic_cast<wxWindow*>(frame->GetLogic().GetAppLog().GetView()))
                 viewer->Destroy();
         }},
        {ID_OPTIONS, false, [&] { optionPages.clear(); }, [&] { EXPECT_EQ(optionPages, (std::vector<int>{0})); }},
        // (the status popup's Configure: the resource of the panel it opened on, none here)
        {ID_CONFIGURE, false, [&] { optionPages.clear(); }, [&] { EXPECT_EQ(optionPages, (std::vector<int>{0})); }},
        {ID_SHOW_HELP_PANEL, false, [&] { store.SetBool("gui_show_hp", false); },
         [&] {
             // The default passed in is the opposite of what is expected, so a setting that was
             // not written fails here instead of passing by its default.
             EXPECT_TRUE(store.GetBool("gui_show_hp", false));
             EXPECT_TRUE(frame->GetAuiManager().GetPane(frame->GetHelpPanel()).IsShown());
         }},
        {ID_RESTART_ROUTER, false,
         [&] {
             // Draining the worker's queue first means that whatever is taken after the command
             // was sent by the command. The answer has to be set beforehand, as the question is
             // asked inside it.
             messages.clear();
             messageAnswer = wxYES;
             last->Take();
         },
         [&] {
             EXPECT_EQ(messages, (std::vector<std::string>{"Question: Are you sure?"}));
             // The command may send more than one thing to the worker, so the whole queue is
             // searched for a script with "reboot" in it.
             bool reboot = false;
             for (const CCommand& c : last->Take())
                 reboot |= c.m_code == CMD_RUN_SCRIPT && c.m_text.Contains(wxS("reboot"));
             EXPECT_TRUE(reboot);
             EXPECT_TRUE(Logged("Router rebooted by User."));
         }},
        {ID_ONLINE_MANUAL, false, [&] { app.opened.clear(); },
         [&] {
             // Addresses go through the application object, which only records them in the test.
             // The count is asserted first because the next line reads the first entry.
             ASSERT_EQ(app.opened.size(), 1u);
             EXPECT_NE(app.opened[0].find("/index.php?option=com_content&view=article&id=4&Itemid=4"), std::string::npos);
         }},
        {ID_HOW_TO_TRANSLATE, false, [&] { app.opened.clear(); },
         [&] {
             ASSERT_EQ(app.opened.size(), 1u);
             EXPECT_NE(app.opened[0].find("/help/howto#translate"), std::string::npos);
         }},
        {ID_DONATE, false, [&] { app.opened.clear(); },
         [&] {
             // The query is checked part by part, so the order of its parameters is free. The
             // spaces in the item name have to arrive percent-encoded.
             ASSERT_EQ(app.opened.size(), 1u);
             for (const char* part : {"cmd=_donations", "business=", "lc=GB", "item_name=Support%20Velmora%20development",
                                      "currency_code=USD", "bn="})
                 EXPECT_NE(app.opened[0].find(part), std::string::npos) << part;
         }},
        {ID_OPT_P2P, false, nullptr,
         [&] {
             // The three optimizations exclude each other: switching one on has to leave the other
             // two off, in the settings and in the checked state of the tools.
             EXPECT_TRUE(store.GetP2POpt());
             EXPECT_FALSE(store.GetWWWOpt() || store.GetAdvancedOpt());
             EXPECT_TRUE(Ui(ID_OPT_P2P).checked);
             EXPECT_FALSE(Ui(ID_OPT_WWW).checked);
         }},
        {ID_OPT_WWW, false, nullptr,
         [&] {
             // Peer-to-Peer is still on from the row before, so this shows that the switch really
             // turns it off.
             EXPECT_TRUE(store.GetWWWOpt());
             EXPECT_FALSE(store.GetP2POpt() || store.GetAdvancedOpt());
         }},
        {ID_OPT_CUSTOM, false, [&] { advancedAnswer.clear(); },
         [&] {
             // The cleared answer makes the dialog count as cancelled. WWW/FTP was on until now,
             // and it too has to end up off.
             EXPECT_EQ(advancedDialogs, 1) << "no custom settings stored: the dialog opens";
             EXPECT_FALSE(store.GetP2POpt() || store.GetWWWOpt() || store.GetAdvancedOpt()) << "cancelled: all off";
             for (int id : {ID_OPT_P2P, ID_OPT_WWW, ID_OPT_CUSTOM})
                 EXPECT_FALSE(Ui(id).checked) << id;
         }},
        {ID_ADVANCED, true, nullptr, [&] { EXPECT_TRUE(page->advancedShown); }},
        {ID_PERIOD_1MIN + 4, false, nullptr, [&] { EXPECT_EQ(page->timeRange, 3600); }},
        {ID_PERIOD_24HOURS, false, nullptr, [&] { EXPECT_EQ(page->timeRange, 86400); }},
        {ID_ADD_COMPATIBLE, false, nullptr, [&] { EXPECT_TRUE(Enabled(ID_ADD_COMPATIBLE)); }},
        {ID_CHECK_UPDATES, false, [&] { frame->GetUpdateCheck().SetTimeouts(1000, 10); },
         [&] {
             // The check goes on after the command has returned, so the message may be looked at
             // only once IsRunning is false. The timeouts set beforehand let the failure come well
             // before the wait gives up.
             EXPECT_TRUE(guitest::WaitFor([&] { return !frame->GetUpdateCheck().IsRunning(); }, 20000));
             EXPECT_EQ(messages, (std::vector<std::string>{"Message: Unable to connect to update server"}));
         }},
        {wxID_ABOUT, false, nullptr,
         [&] {
             ASSERT_EQ(about.size(), 1u);
             EXPECT_EQ(about[0].GetName(), "Velmora");
             EXPECT_EQ(about[0].GetVersion(), "1.2.50");
             EXPECT_EQ(about[0].GetIcon().GetWidth(), 48);
         }},
        {ID_CONNECTION_WIZARD, false, [&] { wizardAnswer = &wizardParams; },
         [&] {
             // One link came from Start, so a count of 2 means the wizard caused exactly one more.
             // From here on, last is the new worker.
             EXPECT_EQ(wizards, 1);
             EXPECT_EQ(created, 2) << "a new link with the wizard's values";
             EXPECT_EQ(last->params.m_host, wxS("10.1.1.1"));
             EXPECT_EQ(config.GetIP(), wxS("10.1.1.1")) << "the wizard's values are stored";
             EXPECT_EQ(config.GetPort(), 2323);
             EXPECT_TRUE(frame->GetLogic().GetAutoConnect());
         }},
    };
    // For the time range rows, ids count up from 6020: 6020 + 4 is 6024, the "1 hour" item, so the
    // page must get 3600 seconds, and 6030 gives 24 * 3600 = 86400.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Messages are cleared for each row, so a row that compares the whole list sees only its
        // own.
        messages.clear();
        if (c.before)
            c.before();
        Command(c.id, c.checked);
        c.check();
    }

    // The help request and the status popup's Configure.
    wxHelpEvent help(wxEVT_HELP, 0);
    // The event is processed at once, without the queue. The expected list holds one empty topic,
    // which is not the same as an empty list: the request must arrive.
    frame->ProcessWindowEvent(help);
    EXPECT_EQ(app.helpTopics, (std::vector<std::string>{""}));

    // Exit: the tray icon goes first, then the window, whatever a close would veto.
    Command(wxID_EXIT);
    // The window may already be gone at this point, in which case the reference is null; the test
    // before the arrow keeps the line from using a deleted window.
    EXPECT_FALSE(frame && frame->GetLogic().HasTrayIcon());
    EXPECT_TRUE(guitest::WaitFor([this] { return !frame; }));
}

TEST_F(CMainWndTest, CommandsOfAPageWithoutTheirInterfaceAreDisabledAndOnlySaveReportsAFailure)
{
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    Make();
    // Before any page: nothing selected.
    for (int id : {int(wxID_SAVE), int(wxID_CLEAR), int(ID_ADVANCED), int(ID_PERIOD_1MIN)})
        EXPECT_FALSE(Enabled(id)) << id;
    frame->SetPageFactory(TestPages(&pages));
    frame->Start();
    // Only the flag behind the Access page is set here, so few other pages come along.
    g_routerCaps.mac_filter = true;
    frame->CreateCapabilityTabs();
    // The Access page is the current one: no IGUISupport, no ITabedPageUI.
    const int access = frame->GetNotebook()->GetPageIndex(pages.at(CMainWnd::PAGE_USERS));
    // The position is looked up by page because it depends on which other pages the capabilities
    // brought in.
    frame->GetNotebook()->SetSelection(static_cast<size_t>(access));
    // The ids come from different enumerations, and a braced list in a range-based for needs one
    // common type, hence the casts to int.
    for (int id : {int(wxID_SAVE), int(wxID_CLEAR), int(ID_ADVANCED), int(ID_PERIOD_1MIN), int(ID_PERIOD_24HOURS)})
        EXPECT_FALSE(Enabled(id)) << id;
    saveAs = wxString::FromUTF8(folder.dir + "/x.txt");
    messages.clear();
    // Command reaches the handler although the item is disabled, so the handlers themselves have
    // to cope with a page that lacks the interface.
    Command(wxID_SAVE);
    EXPECT_EQ(messages, (std::vector<std::string>{"Error: Failed!"}));
    Command(wxID_CLEAR);
    Command(ID_ADVANCED, true);
    Command(ID_PERIOD_1MIN);
    // The count is still the one from Save: Clear, Advanced and the time range pass over such a
    // page in silence.
    EXPECT_EQ(messages.size(), 1u);

    // The SysLog page can save and clear but has no time range.
    frame->GetNotebook()->SetSelection(static_cast<size_t>(frame->GetNotebook()->GetPageIndex(pages.at(CMainWnd::PAGE_SYSLOG))));
    EXPECT_TRUE(Enabled(wxID_SAVE));
    EXPECT_FALSE(Enabled(ID_PERIOD_1MIN));
    // "Refresh Now" and the menu-only commands do not depend on the page.
    EXPECT_FALSE(Enabled(ID_RESTART_ROUTER)) << "no link";
}

TEST_F(CMainWndTest, SaveClearAndAdvancedFollowTheCurrentPageAndAPageThatThrowsDisablesThem)
{
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->SetPageFactory(TestPages(&pages));
    frame->Start();
    // Ping is the current page after Start, so no selection is needed before its answers are
    // varied.
    CTestPage* page = dynamic_cast<CTestPage*>(pages.at(CMainWnd::PAGE_PING));
    ASSERT_EQ(frame->GetNotebook()->GetCurrentPage(), page);
    const struct
    {
        // The first line is what the page answers, the second what the commands must show for it.
        // In the third row the page can neither save nor clear but shows its advanced part, so
        // Save and Clear are disabled while Advanced is enabled and checked.
        bool canSave, canClear, hasAdvanced, advancedShown, throws;
        bool save, clear, advanced, checked;
    } cases[] = {
        {true, false, false, false, false, true, false, false, false},
        {false, true, true, false, false, false, true, true, false},
        {false, false, true, true, false, false, false, true, true},
        {true, true, true, true, true, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.canSave << c.canClear << c.hasAdvanced << c.advancedShown << c.throws);
        page->canSave = c.canSave;
        page->canClear = c.canClear;
        page->hasAdvanced = c.hasAdvanced;
        page->advancedShown = c.advancedShown;
        page->throws = c.throws;
        EXPECT_EQ(Enabled(wxID_SAVE), c.save);
        EXPECT_EQ(Enabled(wxID_CLEAR), c.clear);
        // Advanced carries two answers at once, enabled and checked, so the state is fetched once
        // and both are read from it.
        const UiState advanced = Ui(ID_ADVANCED);
        EXPECT_EQ(advanced.enableSet && advanced.enabled, c.advanced);
        EXPECT_EQ(advanced.checkSet && advanced.checked, c.checked);
        // The time range depends on none of the four answers: it is enabled unless the page
        // throws, as in the last row.
        EXPECT_EQ(Enabled(ID_PERIOD_1MIN), !c.throws);
    }

    // Save truncates a longer file; a page that throws while saving says "Failed!".
    const std::string file = folder.dir + "/saved.txt";
    // The old text has 29 bytes, the new one 13: five for "Ping " and two for each of the four
    // Cyrillic letters. Without truncation, 16 bytes of the old text would remain at the end.
    testutil::WriteFile(file, "an older and much longer text");
    saveAs = wxString::FromUTF8(file);
    page->throws = false;
    page->text = wxString::FromUTF8("Ping \xD0\xBF\xD0\xB8\xD0\xBD\xD0\xB3");
    messages.clear();
    Command(wxID_SAVE);
    EXPECT_EQ(testutil::ReadFile(file), "Ping \xD0\xBF\xD0\xB8\xD0\xBD\xD0\xB3");
    page->throws = true;
    Command(wxID_SAVE);
    EXPECT_EQ(messages, (std::vector<std::string>{"Error: Failed!"}));
    // A cancelled file dialog writes nothing and says nothing.
    page->throws = false;
    // An empty name stands for the cancelled dialog. The page gets a new text below, so that a
    // write made in spite of it would change the file.
    saveAs.clear();
    messages.clear();
    page->text = wxS("other");
    Command(wxID_SAVE);
    EXPECT_TRUE(messages.empty());
    // This covers the failed save above as well: the file still has its first content, so an
    // exception from the page has to come before the file is emptied.
    EXPECT_EQ(testutil::ReadFile(file), "Ping \xD0\xBF\xD0\xB8\xD0\xBD\xD0\xB3");
    // Clear and Advanced of a page that throws do nothing either.
    page->throws = true;
    Command(wxID_CLEAR);
    Command(ID_ADVANCED, true);
    EXPECT_EQ(page->clears, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CMainWndTest, PageChangesFindTheConnectionsAndIPSettingsPagesWhereverALaterRouterPutThem)
{
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->SetPageFactory(TestPages(&pages));
    frame->Start();
    wxAuiNotebook* book = frame->GetNotebook();
    // The link has to count as connected, and the queue has to be empty, before a page change can
    // be judged by what it sends to the worker.
    last->Result(CMD_ROUTER_MAC, 1);
    frame->GetLogic().ProcessResults();
    last->Take();
    // Before the capabilities Ping stands at the Connections page's position: no refresh.
    book->SetSelection(0);
    // Ping stands at 1 and is already selected after Start. Going to 0 first makes this a real
    // page change.
    book->SetSelection(1);
    EXPECT_TRUE(last->Take().empty()) << "Ping is no connection list";

    // A Vigor router first, then a router with levels: the Perfomance page goes in at 0
    // while the user looks at Ping, and every page after it moves on by one.
    g_routerCaps.router_name = "Vigor";
    g_routerCaps.con_list = g_routerCaps.bandwidth = g_routerCaps.mac_filter = g_routerCaps.port_forward = true;
    frame->CreateCapabilityTabs();
    // The first call put Connections at 1 and IP Settings at 5. With the new page in front they
    // stand at 2 and 6, so positions remembered from the first router would now be wrong.
    g_routerCaps.nat_usage = true;
    frame->CreateCapabilityTabs();
    ASSERT_EQ(Captions(book), (std::vector<std::string>{"Perfomance", "SysLog", "Connections", "Bandwidth", "Access",
                                                        "Port Forwarding", "IP Settings", "Ping"}));
    // FindTaskByCode fills in a copy. The two helpers below therefore ask again at each call; a
    // copy kept from before a page change would show the old state.
    CPollingTask conn, ip;
    const auto period = [&] {
        EXPECT_TRUE(frame->GetLogic().FindTaskByCode(CMD_CONN_LIST, conn));
        return conn.m_period;
    };
    const auto ipEnabled = [&] {
        EXPECT_TRUE(frame->GetLogic().FindTaskByCode(CMD_IFCONFIG, ip));
        return ip.m_enabled;
    };
    last->Take();
    book->SetSelection(1); // SysLog
    EXPECT_EQ(period(), 30);
    EXPECT_TRUE(last->Take().empty());
    book->SetSelection(2); // Connections
    // While Connections is the current page its task has period 0; otherwise it goes back to 30,
    // as the check on Port Forwarding below shows.
    EXPECT_EQ(period(), 0);
    EXPECT_FALSE(last->Take().empty()) << "refreshed at once";

    // The task is switched off by hand first, so that only the page change can switch it on again:
    // page 5 must leave it off, page 6 must enable it.
    frame->GetLogic().EnableTask(CMD_IFCONFIG, false);
    book->SetSelection(5); // Port Forwarding
    EXPECT_FALSE(ipEnabled());
    EXPECT_EQ(period(), 30);
    book->SetSelection(6); // IP Settings
    EXPECT_TRUE(ipEnabled());
}

TEST_F(CMainWndTest, AnEmptyWirelessDescriptionTakesTheWirelessPageOutForGood)
{
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->SetPageFactory(TestPages(&pages));
    frame->Start();
    SetAllCaps();
    frame->CreateCapabilityTabs();
    // Ten pages: SysLog and Ping from the start, one for all four level flags, one each for the
    // six other capabilities, and IP Settings.
    ASSERT_EQ(frame->GetNotebook()->GetPageCount(), 10u);
    frame->RemoveWirelessTab();
    EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 9u);
    EXPECT_EQ(frame->GetNotebook()->GetPageIndex(pages.at(CMainWnd::PAGE_WIRELESS)), wxNOT_FOUND);
    // The page leaves the notebook but is not deleted: its window is still there, only hidden, and
    // the pointer in the map stays valid.
    EXPECT_FALSE(pages.at(CMainWnd::PAGE_WIRELESS)->IsShown());
    CPollingTask task;
    EXPECT_TRUE(frame->GetLogic().FindTaskByCode(CMD_WIRELESS_STATUS, task)) << "the task stays";
    // The wireless flag is still set, so only the window's memory of the removal keeps this call
    // from creating the page again.
    frame->CreateCapabilityTabs();
    EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 9u) << "not made again";
    frame->RemoveWirelessTab();
    EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 9u);
}

TEST_F(CMainWndTest, TheStatusReportHasAnEntryPerPageWithAText)
{
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->SetPageFactory(TestPages(&pages));
    frame->Start();
    g_routerCaps.con_list = g_routerCaps.mac_filter = true;
    frame->CreateCapabilityTabs();
    // The casts are used without a test because the page factory makes these three as CTestPage;
    // another type would give a null pointer here.
    dynamic_cast<CTestPage*>(pages.at(CMainWnd::PAGE_PING))->report = wxS("Ping: 2 hosts");
    dynamic_cast<CTestPage*>(pages.at(CMainWnd::PAGE_CONNECTIONS))->report = wxS("Connections: 11");
    dynamic_cast<CTestPage*>(pages.at(CMainWnd::PAGE_SYSLOG))->throws = true; // skipped, the others still report
    frame->ReportPagesStatus();
    // The log holds other entries too, so only those marked as status are collected. They follow
    // the order of the tabs, not that in which the texts were set, and the Access page, which has
    // no text, leaves no entry.
    std::vector<std::string> status;
    for (const CAppLogEntry& e : frame->GetLogic().GetAppLog().GetEntries())
        if (e.m_status)
            status.push_back(e.GetEventText().ToStdString());
    EXPECT_EQ(status, (std::vector<std::string>{"Connections: 11", "Ping: 2 hosts"}));
}

TEST_F(CMainWndTest, TheStatusBarMenuIsOnlyForAPanelThatFeedsATask)
{
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->Start();
    // The Perfomance page's NAT panel feeds the NAT level task.
    g_routerCaps.nat_usage = true;
    frame->CreateCapabilityTabs();
    auto* page = dynamic_cast<CPerfomanceTab*>(frame->GetPage(CMainWnd::PAGE_PERFOMANCE));
    ASSERT_TRUE(page);
    auto* plain = new wxPanel(frame);
    auto* untasked = new CTestPage(frame, 0, false);

    // The window has to be on the screen before a client position can be turned into a useful
    // screen position for the menu.
    ASSERT_TRUE(guitest::ShowAndSettle(frame.get()));
    const wxPoint at = frame->ClientToScreen(wxPoint(20, 20));
    for (wxWindow* panel : {static_cast<wxWindow*>(plain), static_cast<wxWindow*>(untasked),
                            static_cast<wxWindow*>(nullptr)})
    {
        frame->ShowStatusPopupMenu(at, panel);
        EXPECT_TRUE(popups.empty()) << "no menu";
        // Configure is sent although no menu opened. It has to fall back to page 0 and must not
        // use a panel from an earlier round.
        optionPages.clear();
        Command(ID_CONFIGURE);
        EXPECT_EQ(optionPages, (std::vector<int>{0}));
    }

    frame->ShowStatusPopupMenu(at, page->GetPanel(PROP_NAT));
    // The outer list has one entry per menu shown, the inner one its items. A single entry also
    // confirms that the three calls above opened nothing.
    EXPECT_EQ(popups, (std::vector<std::vector<std::string>>{{"5123 Refresh | Refresh Now", "6007 Configure | Configure"}}));
    optionPages.clear();
    Command(ID_CONFIGURE);
    EXPECT_EQ(optionPages, (std::vector<int>{PROP_NAT})) << "the NAT threshold page";
}

TEST_F(CMainWndTest, TheIPSettingsPageIsTheWindowsOwnAndSavesTheReportOfRouterAndPCAsUTF8)
{
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    // With the second argument the window makes its own IP Settings page, so that page is fetched
    // through GetPage and not from the map.
    frame->SetPageFactory(TestPages(&pages, true));
    frame->Start();
    frame->CreateCapabilityTabs(); // a router without any capability: IP Settings only
    auto* ip = dynamic_cast<CIPSettingsTab*>(frame->GetPage(CMainWnd::PAGE_IP_SETTINGS));
    ASSERT_TRUE(ip);
    EXPECT_EQ(Captions(frame->GetNotebook()), (std::vector<std::string>{"SysLog", "Ping", "IP Settings"}));
    CPollingTask task;
    ASSERT_TRUE(frame->GetLogic().FindTaskByCode(CMD_IFCONFIG, task));
    // The task keeps its observer as an IGUIBind pointer, so the page is converted to that type
    // before the two are compared.
    EXPECT_EQ(task.m_observer, static_cast<IGUIBind*>(ip));
    EXPECT_TRUE(task.m_enabled && task.m_oneShot);

    frame->GetNotebook()->SetSelection(2);
    for (int id : {int(wxID_SAVE), int(wxID_CLEAR), int(ID_ADVANCED), int(ID_PERIOD_1MIN)})
        EXPECT_FALSE(Enabled(id)) << id << ": empty before the first report";

    // The router's bytes as it sent them (0xFC is a u umlaut), with a web address.
    last->Result(CMD_ROUTER_MAC, 1);
    // The literal is split after \xFC because a hex escape takes in all hex digits that follow,
    // and the "c" of "che" is one. The byte 0xFC alone is not valid UTF-8; the report must hold it
    // as C3 BC.
    last->Result(CMD_IFCONFIG, 0, "br0: inet 192.168.10.1\r\n  web http://192.168.10.1/ AP-K\xFC" "che\r\n");
    frame->GetLogic().ProcessResults();
    const std::string text = ip->GetValue().utf8_string();
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the text begins with this. The router's own line ends stay as they were sent.
    EXPECT_EQ(text.rfind("Router IP settings:\n\nbr0: inet 192.168.10.1\r\n  web http://192.168.10.1/ AP-K\xC3\xBC" "che\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\nLocal IP settings:\n\n"), std::string::npos);
    // The loopback address is the one entry that can be expected on whatever machine runs the
    // test, so the rest of the local part is not compared.
    EXPECT_NE(text.find("inet 127.0.0.1/8"), std::string::npos) << "this PC's addresses";
    EXPECT_NE(text.find("\nLocal routing table:\n\n"), std::string::npos);
    ASSERT_TRUE(frame->GetLogic().FindTaskByCode(CMD_IFCONFIG, task));
    EXPECT_FALSE(task.m_enabled) << "one shot";

    EXPECT_TRUE(Enabled(wxID_SAVE));
    EXPECT_FALSE(Enabled(wxID_CLEAR));
    EXPECT_FALSE(Enabled(ID_ADVANCED));
    const std::string file = folder.dir + "/ip.txt";
    saveAs = wxString::FromUTF8(file);
    Command(wxID_SAVE);
    // The file has to equal the UTF-8 form of the whole text byte for byte, including the mixed
    // line ends.
    EXPECT_EQ(testutil::ReadFile(file), text);
    EXPECT_TRUE(messages.empty());

    // A click on the address opens it through the application.
    const long start = ip->GetValue().find(wxS("http://"));
    wxMouseEvent up(wxEVT_LEFT_UP);
    wxTextUrlEvent click(ip->GetId(), up, start, start + 20);
    click.SetEventObject(ip);
    ip->HandleWindowEvent(click);
    EXPECT_EQ(app.opened, (std::vector<std::string>{"http://192.168.10.1/"}));
}

TEST_F(CMainWndTest, ThePerfomancePagesLevelTasksFeedTheStatusBar)
{
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->Start();
    EXPECT_EQ(Captions(frame->GetNotebook()), (std::vector<std::string>{"SysLog", "Ping"})) << "the start pages only";
    g_routerCaps.nat_usage = g_routerCaps.cpu_usage = true;
    frame->CreateCapabilityTabs();
    // The second call must change nothing: if it registered the level tasks again, the status bar
    // would get more than the two fields expected below.
    frame->CreateCapabilityTabs();
    CFakeLinkWorker& w = *last;
    w.Result(CMD_NAT_MAX, 1024);
    // The status bar shows the last argument, 7, as the CPU load, not the 100 before it.
    w.Result(CMD_CPU_USAGE, 100, std::string(), 7);
    frame->GetLogic().ProcessResults();
    // The maximum of 1024 has been processed by now, so 512 in use can be shown as 512/1024 [50%].
    w.Result(CMD_NAT_USED, 512);
    frame->GetLogic().ProcessResults();
    ASSERT_EQ(frame->GetStatusBar()->GetFieldsCount(), 2) << "one field per level task, registered once";
    EXPECT_EQ(StatusField(0), "NAT: 512/1024 [50%]");
    EXPECT_EQ(StatusField(1), "CPU: 7%");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusWidth(0), 230);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusWidth(1), 100);
    // Every level task feeds a panel of the page.
    for (const CPollingTask& t : frame->GetLogic().GetTasks())
    {
        // A property id other than 0 marks a level task. Other tasks have no status panel and are
        // passed over.
        if (t.m_propertyId != 0)
        {
            EXPECT_TRUE(dynamic_cast<CStatusPanel*>(t.m_observer)) << t.m_propertyId;
        }
    }
}

TEST_F(CMainWndTest, ALateExitOfAReplacedWorkerLeavesTheNewLinkAlone)
{
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->Start();
    ASSERT_EQ(created, 1);
    // The serial is read before the reconnect, because afterwards last points to the new worker.
    const uint64_t old = last->GetSerial();
    frame->ConnectToRouter(); // a new link replaces the first
    ASSERT_EQ(created, 2);
    CFakeLinkWorker* current = last;
    // The page shown now is kept for comparison, since the reconnect itself may have changed what
    // the panel displays.
    const std::string page = frame->GetHelpPanel()->GetShownPage().ToStdString();

    // Exit events are queued, so one can arrive after its worker has been replaced. Only the
    // serial tells it from the exit of the current worker; without that test a late event would
    // end the new link.
    PostExit(frame, old, RTE_SOCKET);
    guitest::ProcessEvents();
    EXPECT_TRUE(frame->GetLogic().HasLink());
    EXPECT_TRUE(frame->GetLogic().IsCurrentLink(current->GetSerial()));
    EXPECT_TRUE(alive.count(current));
    EXPECT_EQ(frame->GetHelpPanel()->GetShownPage().ToStdString(), page) << "no troubleshooting page";

    // The current worker's exit ends the link and explains the code.
    PostExit(frame, current->GetSerial(), RTE_LOGIN);
    guitest::ProcessEvents();
    EXPECT_FALSE(frame->GetLogic().HasLink());
    EXPECT_NE(frame->GetHelpPanel()->GetShownPage().find("Wrong username or password"), wxString::npos);
    // The explanation of the exit code appears in two places, the help panel and the window title.
    EXPECT_EQ(Title(), "Velmora[Not connected: Wrong username or password]");

    // A normal end (code 0) still puts the general page with an empty title in place.
    frame->ConnectToRouter();
    // The link is new again, so its serial has to be read now; an older one would be ignored like
    // the late exit above.
    PostExit(frame, last->GetSerial(), 0);
    guitest::ProcessEvents();
    EXPECT_NE(frame->GetHelpPanel()->GetShownPage().find("<b></b><hr><ul>"), wxString::npos);
}

TEST_F(CMainWndTest, ResultEventsRunOnePassAndWhatAPassThrowsIsLoggedNotPassedOn)
{
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->SetPageFactory(TestPages(&pages));
    frame->Start();
    g_routerCaps.con_list = true;
    frame->CreateCapabilityTabs();
    CTestPage* page = dynamic_cast<CTestPage*>(pages.at(CMainWnd::PAGE_CONNECTIONS));
    ASSERT_TRUE(page);
    EXPECT_FALSE(Enabled(ID_RESTART_ROUTER)) << "no result yet";

    // Counts how often the observer ran for a connection list, and so shows that the second one
    // was handled after the first had thrown.
    int nested = 0;
    page->onResult = [&](const CCommandResult& r) {
        if (r.m_code != CMD_CONN_LIST)
            return;
        // A result event inside a pass (a dialog's own loop lets it through) is dropped;
        // the running pass drains the queue.
        EXPECT_TRUE(frame->IsBusy());
        PostResult(frame);
        // Runs the event just posted while the pass is still on the stack, as the loop of a modal
        // dialog would.
        wxTheApp->ProcessPendingEvents();
        ++nested;
        throw std::runtime_error("observer failed");
    };
    // Three results wait at the worker, and the single event posted below has to bring them all
    // through.
    last->Result(CMD_ROUTER_MAC, 1);
    last->Result(CMD_CONN_LIST, 0, "<conlist/>");
    last->Result(CMD_CONN_LIST, 0, "<conlist/>");
    PostResult(frame);
    guitest::ProcessEvents();
    EXPECT_EQ(nested, 2) << "a result whose observer throws does not end the pass";
    // The busy state has to end even though observers threw during the pass; if it stayed set,
    // later result events would be dropped.
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_TRUE(Logged("Router result handling failed: observer failed"));
    EXPECT_TRUE(Enabled(ID_RESTART_ROUTER)) << "enabled from the first result of the link on";

    // The next event runs a pass of its own.
    page->onResult = nullptr;
    last->Result(CMD_CONN_LIST, 0, "<conlist/>");
    PostResult(frame);
    guitest::ProcessEvents();
    // Two come from the pass whose observer threw and one from this pass. A result therefore
    // counts as delivered to the page even if its callback throws.
    EXPECT_EQ(std::count(page->results.begin(), page->results.end(), CMD_CONN_LIST), 3);
}

TEST_F(CMainWndTest, AClosingWindowWaitsForTheRunningPass)
{
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->SetPageFactory(TestPages(&pages));
    frame->Start();
    g_routerCaps.con_list = true;
    frame->CreateCapabilityTabs();
    CTestPage* page = dynamic_cast<CTestPage*>(pages.at(CMainWnd::PAGE_CONNECTIONS));
    int seen = 0;
    // Starts as true, so the expectation below also fails if the callback never ran.
    bool closedInPass = true;
    page->onResult = [&](const CCommandResult&) {
        // Only the two connection lists are counted; the router's first result does not reach this
        // page.
        ++seen;
        if (seen == 1)
            closedInPass = frame->Close(false); // vetoed: the pass is running
    };
    CFakeLinkWorker* worker = last;
    worker->Result(CMD_ROUTER_MAC, 1);
    worker->Result(CMD_CONN_LIST, 0, "<conlist/>");
    worker->Result(CMD_CONN_LIST, 0, "<conlist/>");
    PostResult(frame);
    // Running just the pending events ends right after the pass, so its outcome can be checked
    // before waiting for the window to go.
    wxTheApp->ProcessPendingEvents();
    EXPECT_FALSE(closedInPass);
    EXPECT_EQ(seen, 2) << "the pass went on to its end";
    // Then the close follows, and with it the logic stops and the worker goes.
    EXPECT_TRUE(guitest::WaitFor([this] { return !frame; }));
    EXPECT_TRUE(alive.empty());
}

TEST_F(CMainWndTest, ALanguageChangeClosesTheWindowAndRestartsOnceTheLogicHasLetGoOfItsPorts)
{
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->Start();
    ASSERT_TRUE(frame->GetLogic().HasSyslogServer());
    // Both start as false and are set only inside the restart callback, so a restart that never
    // comes fails the checks as well.
    bool portFree = false, linkGone = false;
    app.onRestart = [&] {
        // Binding the same port is the proof that the syslog server has let go of it. The socket
        // is closed again at once, since the next window in this test starts a server too.
        const int fd = testutil::BindUdp("127.0.0.1", syslogPort);
        portFree = fd >= 0;
        if (fd >= 0)
            close(fd);
        linkGone = alive.empty();
    };
    optionsOk = true;
    optionsRestart = true;
    Command(ID_OPTIONS);
    EXPECT_TRUE(guitest::WaitFor([this] { return !frame; }));
    EXPECT_EQ(app.restarts, 1);
    EXPECT_TRUE(portFree) << "the syslog port is free when the new copy starts";
    EXPECT_TRUE(linkGone);

    // Confirmed without a restart, or cancelled: the window stays.
    optionsRestart = false;
    // A new window is needed, as the first one closed for the restart.
    Make();
    frame->Start();
    Command(ID_OPTIONS);
    optionsOk = false;
    Command(ID_OPTIONS);
    guitest::ProcessEvents();
    EXPECT_TRUE(frame);
    EXPECT_EQ(app.restarts, 1);
}

TEST_F(CMainWndTest, WithoutAStoredConnectionTheStartSaysConnectingFailed)
{
    Make();
    frame->Start();
    // Nothing was stored and no wizard answer is set, so no link can be made. The failure is
    // reported just once.
    EXPECT_EQ(messages, (std::vector<std::string>{"Error: Connect to router failed!"}));
    EXPECT_EQ(wizards, 1) << "the wizard was asked and counts as cancelled";
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(frame->GetLogic().IsRunning()) << "the logic runs and tries again later";
}

TEST_F(CMainWndTest, TheHelpPaneClosedStaysClosedAtTheNextStartAndTheViewMenuBringsItBack)
{
    Make();
    wxAuiManager& aui = frame->GetAuiManager();
    wxAuiPaneInfo& pane = aui.GetPane(frame->GetHelpPanel());
    // Stands in for a click on the pane's close button. Pane and manager are filled in as a real
    // event would have them.
    wxAuiManagerEvent close(wxEVT_AUI_PANE_CLOSE);
    close.SetPane(&pane);
    close.SetManager(&aui);
    frame->ProcessWindowEvent(close);
    // The default is true, so false can only come from the settings.
    EXPECT_FALSE(frame->GetSettings().GetBool("gui_show_hp", true));
    Close();

    Make();
    // The panel itself exists, but the manager has no pane for it yet. The command below therefore
    // has to add one, not merely show one that is hidden.
    EXPECT_FALSE(frame->GetAuiManager().GetPane(frame->GetHelpPanel()).IsOk()) << "not docked";
    EXPECT_TRUE(Enabled(ID_SHOW_HELP_PANEL));
    Command(ID_SHOW_HELP_PANEL);
    EXPECT_TRUE(frame->GetAuiManager().GetPane(frame->GetHelpPanel()).IsShown());
    EXPECT_EQ(frame->GetAuiManager().GetPane(frame->GetHelpPanel()).dock_direction, wxAUI_DOCK_RIGHT);
    EXPECT_TRUE(frame->GetSettings().GetBool("gui_show_hp", false));
    EXPECT_FALSE(Enabled(ID_SHOW_HELP_PANEL));
}

TEST_F(CMainWndTest, MinimisingHidesTheWindowWhereTheTrayCanBringItBack)
{
    // Whether there is a tray depends on the desktop the test runs on, so its absence skips the
    // test and does not fail it.
    if (!wxTaskBarIcon::IsAvailable())
        GTEST_SKIP() << "no notification area on this display";
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->Start();
    ASSERT_TRUE(frame->GetLogic().HasTrayIcon());
    frame->Show();
    ASSERT_TRUE(guitest::WaitFor([this] { return frame->IsShownOnScreen(); }));
    // The window manager may not have the new window yet: minimised again until it says so.
    bool hidden = false;
    // Up to ten attempts, each with a limited wait, so a display that never minimises the window
    // ends in a failure and not in an endless loop.
    for (int i = 0; i < 10 && !hidden; ++i)
    {
        frame->Iconize(true);
        hidden = guitest::WaitFor([this] { return !frame->IsShown(); }, 1000);
    }
    ASSERT_TRUE(hidden) << "hidden while minimised";
    // The icon's Show (and an activation) restores it.
    frame->ShowMainWindow();
    EXPECT_TRUE(guitest::WaitFor([this] { return frame->IsShown() && !frame->IsIconized(); }));

    // Once the icon is gone, minimising leaves the window where it is.
    frame->GetLogic().DeleteTrayIcon();
    EXPECT_FALSE(frame->GetLogic().GetTrayIcon());
    frame->Iconize(true);
    // The result is not checked, because a window manager may never report the window as
    // minimised. What counts is that it is still shown afterwards.
    guitest::WaitFor([this] { return frame->IsIconized(); }, 2000);
    guitest::ProcessEvents();
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(CMainWndTest, TheTrayIconShowsTheLevelAndItsMenuReachesTheWindow)
{
    if (!wxTaskBarIcon::IsAvailable())
        GTEST_SKIP() << "no notification area on this display";
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->Start();
    // The logic knows the icon only through an interface; the tooltip and the installed state need
    // the concrete class.
    auto* icon = dynamic_cast<CTaskBarIcon*>(frame->GetLogic().GetTrayIcon());
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->IsIconInstalled()) << "drawn at start";
    g_routerCaps.nat_usage = true;
    frame->CreateCapabilityTabs();
    // The maximum goes first: 250 of 1000 gives the 25% in the tooltip, which shows only the
    // percentage and not the two values.
    last->Result(CMD_NAT_MAX, 1000);
    frame->GetLogic().ProcessResults();
    last->Result(CMD_NAT_USED, 250);
    frame->GetLogic().ProcessResults();
    EXPECT_EQ(icon->GetShownTooltip(), "NAT: 25%");
    // The notification area has taken the icon in before it goes (an icon destroyed
    // while the tray embeds it ends the program with an X error).
    EXPECT_TRUE(guitest::WaitFor([] { return guitest::CountInTray(0, 255, 0) > 0; }));

    // Close from the icon's menu: an ordinary close, and the program's window goes.
    wxCommandEvent close(wxEVT_MENU, CTaskBarIcon::ID_TRAY_CLOSE);
    // The icon handles the menu event at once, but the window goes only when the event loop runs,
    // so the end is waited for.
    icon->ProcessEvent(close);
    EXPECT_TRUE(guitest::WaitFor([this] { return !frame; }));
}

TEST_F(CMainWndTest, RussianMenusWhenTheCatalogIsLoaded)
{
    // The English labels first, then the same window under the Russian catalog.
    Make();
    const std::vector<std::string> english = DescribeMenuBar(frame->GetMenuBar());
    const std::vector<std::string> englishTools = DescribeTools(frame->GetToolBar());
    Close();
    {
        wxLogNull quiet;
        // The locale has to be in place before Make, as the labels are translated while the window
        // is built. It ends with this block, and the former language returns for later tests.
        const std::unique_ptr<wxLocale> russian = guitest::RussianLocale();
        ASSERT_TRUE(russian) << "catalog missing in " VELMORA_BUILD_DIR "/i18n";
        Make();
        const std::vector<std::string> translated = DescribeMenuBar(frame->GetMenuBar());
        const std::vector<std::string> tools = DescribeTools(frame->GetToolBar());
        Close();
        // The sizes are asserted first because the loop reads both lists by the same index.
        ASSERT_EQ(translated.size(), english.size());
        for (size_t i = 0; i < english.size(); ++i)
        {
            // Separators look the same in any language and are skipped. Other lines carry the same
            // id in both lists, so a difference comes from the label or the help text.
            if (english[i] != "---")
            {
                EXPECT_NE(translated[i], english[i]) << "untranslated: " << english[i];
            }
        }
        ASSERT_EQ(tools.size(), englishTools.size());
        for (size_t i = 0; i < tools.size(); ++i)
        {
            if (tools[i] != "---")
            {
                EXPECT_NE(tools[i], englishTools[i]) << "untranslated: " << englishTools[i];
            }
        }
        EXPECT_NE(translated[0], "[&File]");
    }
}

// GTK would give nearly every Russian tool the widest one's width, and the row would
// end behind the overflow arrow; each tool keeps its own, and they all fit the window.
TEST_F(CMainWndTest, RussianToolsKeepTheirOwnWidthsAndFitTheWindow)
{
    wxLogNull quiet;
    // Declared before the window is made and still alive at Close, so the window spends its whole
    // life under the Russian catalog.
    const std::unique_ptr<wxLocale> russian = guitest::RussianLocale();
    ASSERT_TRUE(russian) << "catalog missing in " VELMORA_BUILD_DIR "/i18n";
    Make();
    wxToolBar* bar = frame->GetToolBar();
    EXPECT_TRUE(toolbarlayout::AllKeepOwnWidths(bar));
    // a tool: its label and the padding of the button around it
    int needed = 0;
    for (size_t i = 0; i < bar->GetToolsCount(); ++i)
    {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        // A separator counts 14 pixels. A tool takes its label width, at least 24, plus 36: a
        // label of 60 needs 96, one of 10 needs 60.
        needed += tool->IsSeparator() ? 14 : std::max(24, bar->GetTextExtent(tool->GetLabel()).x) + 36;
    }
    // The sum is compared with the client width the window really has, so a longer translation or
    // a narrower default window fails here.
    EXPECT_LE(needed, frame->GetClientSize().x);
    Close();
}
