// The Access page's White and Black lists: the pair's rules without a window, then the
// panels with the real logic (drops through the drop target, Add/Edit with the MAC
// dialog and its week grid under real input, "Block All others") and the scripts the
// logic sends for them.

#include "mainwndtestutil.h"

#include "logic/pollingtask.h"
#include "pages/macinputdlg.h"
#include "pages/maclistpair.h"
#include "pages/persistenlist.h"
#include "pages/userstab.h"
#include "ui/schedulerctrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <memory>

namespace
{
typedef std::vector<std::string> Texts;

// Hour 36 starts out set in an entry made this way. The edit test depends on that: its click on
// the cell has to turn the hour off, and after Cancel the stored bit must still be on.
CMACEntry Entry(const std::string& mac)
{
    CMACEntry e(true);
    e.m_mac = mac;
    return e;
}

// The flag is stored as given for either kind, so a test can also hand over a Black List with
// blockOthers set, which Load has to drop.
CMACList List(int kind, const Texts& macs, bool blockOthers = false)
{
    CMACList list(kind);
    for (const std::string& m : macs)
        list.m_entries.push_back(Entry(m));
    list.m_blockOthers = blockOthers;
    return list;
}

Texts Macs(const CMACList& list)
{
    Texts out;
    for (const CMACEntry& e : list.m_entries)
        out.push_back(e.m_mac);
    return out;
}

// A pair whose hooks write what happens: "save white A,B", "apply", "error TEXT".
class CRecordedPair
{
public:
    // The hooks capture this, so a recorder must stay where it was built. Each test or case makes
    // its own as a local and never copies it.
    CRecordedPair()
    {
        CMACListPair::Hooks& h = pair.GetHooks();
        // The text is the kind, the addresses joined by commas and " +block" if the flag is set,
        // as in "save white 02:00:00:00:00:01 +block". An empty list gives "save white " with the
        // trailing blank, and the expectations compare exactly that.
        h.save = [this](const CMACList& l) {
            std::string macs;
            for (const std::string& m : Macs(l))
                macs += (macs.empty() ? "" : ",") + m;
            events.push_back(std::string(l.m_kind == CMACListPair::WHITE ? "save white " : "save black ") + macs +
                             (l.m_blockOthers ? " +block" : ""));
        };
        h.apply = [this] { events.push_back("apply"); };
        h.error = [this](const wxString& text, const wxString& caption) {
            events.push_back("error " + caption.ToStdString() + ": " + text.ToStdString());
        };
        // One fixed address stands for this PC, so the own-PC refusals do not depend on the
        // network adapters of the machine running the tests.
        h.localMACs = [] { return CMACListPair::Entries{Entry("00:50:56:C0:00:08")}; };
    }
    // Returning the moved vector leaves events empty, so a call yields just what happened since
    // the previous one. Tests also call it and ignore the result to discard what came before the
    // step they check.
    Texts Take() { return std::move(events); }

    CMACListPair pair;
    Texts events;
};
} // namespace

TEST(MACListPair, TypedAddressesMustBeSixUpperCasePairsAndNothingElse)
{
    // The check is strict because an accepted address becomes part of a script that the router
    // runs. Apart from the first, the cases each differ from a good address in one respect: letter
    // case, trailing text, a trailing colon, dashes, a missing digit, nothing at all, a leading
    // blank or a digit that is not hexadecimal.
    const struct
    {
        const char* text;
        bool ok;
    } cases[] = {
        {"00:1B:47:01:AE:CE", true},   {"00:1b:47:01:ae:ce", false},  {"00:1B:47:01:AE:CE:;reboot", false},
        {"00:1B:47:01:AE:CE:", false}, {"00-1B-47-01-AE-CE", false},  {"00:1B:47:01:AE:C", false},
        {"", false},                   {" 00:1B:47:01:AE:CE", false}, {"00:1B:47:01:AE:CG", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMACAddressText(wxString::FromUTF8(c.text)), c.ok) << c.text;
}

TEST(MACListPair, AThreeLineDropWithTwoAddressesMovesThemSavingAndApplyingTheListLeftFirst)
{
    CRecordedPair r;
    CMACEntry scheduled = Entry("00:1B:47:01:AE:CE");
    scheduled.m_schedEnabled = true;
    // Hour 37 is row 1, column 13 of the week grid (1 * 24 + 13). Clearing this single bit marks
    // the entry: if a move rebuilt it from the address alone, the bit would be set again and the
    // later checks would fail.
    scheduled.m_schedule.reset(37);
    CMACList white = List(CMACListPair::WHITE, {"02:00:00:00:00:01"});
    white.m_entries.push_back(scheduled);
    r.pair.Load(white, List(CMACListPair::BLACK, {}));
    r.Take();

    // rows dragged from another program: tab-separated, CR LF, one line without a MAC
    EXPECT_TRUE(r.pair.DropText(CMACListPair::BLACK, "192.168.1.5\t00:1b:47:01:ae:ce\tWireless\r\n"
                                                     "no address here\r\n"
                                                     "02:00:00:00:00:02:;reboot\r\n"));
    // The list that loses an address is saved and applied before the one that gains it, so the
    // router never holds it in both. The lower case address arrives in upper case, and from
    // "02:00:00:00:00:02:;reboot" just the address is taken, although the same text typed in would
    // be refused.
    EXPECT_EQ(r.Take(), (Texts{"save white 02:00:00:00:00:01", "apply",
                               "save black 00:1B:47:01:AE:CE,02:00:00:00:00:02", "apply"}));
    ASSERT_EQ(r.pair.GetList(CMACListPair::BLACK).m_entries.size(), 2u);
    EXPECT_TRUE(r.pair.GetList(CMACListPair::BLACK).m_entries[0].m_schedEnabled) << "the entry moves whole";
    EXPECT_FALSE(r.pair.GetList(CMACListPair::BLACK).m_entries[0].m_schedule.test(37));

    // Back onto the White List: the Black List is saved and applied first.
    EXPECT_TRUE(r.pair.DropText(CMACListPair::WHITE, "00:1B:47:01:AE:CE\n"));
    EXPECT_EQ(r.Take(), (Texts{"save black 02:00:00:00:00:02", "apply",
                               "save white 02:00:00:00:00:01,00:1B:47:01:AE:CE", "apply"}));
    EXPECT_FALSE(r.pair.GetList(CMACListPair::WHITE).m_entries[1].m_schedule.test(37)) << "with its schedule";

    // A drop onto the list that has it already only rewrites the other one.
    EXPECT_TRUE(r.pair.DropText(CMACListPair::WHITE, "00:1B:47:01:AE:CE\n"));
    EXPECT_EQ(r.Take(), (Texts{"save black 02:00:00:00:00:02", "apply"}));
    // True means that the list takes drops, not that something moved: text without an address is
    // accepted and has no effect. A list that is off returns false instead.
    EXPECT_TRUE(r.pair.DropText(CMACListPair::WHITE, "nothing\n"));
    EXPECT_TRUE(r.Take().empty());
}

TEST(MACListPair, BlockAllOthersTurnsTheBlackListOffUntilTheLastWhiteEntryGoes)
{
    CRecordedPair r;
    // Both lists are given the flag on purpose. The White List keeps it and so turns the Black
    // List off, while the Black List loses its own on loading.
    r.pair.Load(List(CMACListPair::WHITE, {"02:00:00:00:00:01"}, true), List(CMACListPair::BLACK, {}, true));
    EXPECT_FALSE(r.pair.IsEnabled(CMACListPair::BLACK)) << "stored with the flag";
    EXPECT_FALSE(r.pair.GetList(CMACListPair::BLACK).m_blockOthers) << "never for the Black List";
    EXPECT_FALSE(r.pair.DropText(CMACListPair::BLACK, "02:00:00:00:00:07\n")) << "a drop on a list that is off";
    EXPECT_TRUE(r.Take().empty());

    r.pair.SetBlockOthers(CMACListPair::WHITE, false);
    EXPECT_TRUE(r.pair.IsEnabled(CMACListPair::BLACK));
    r.pair.SetBlockOthers(CMACListPair::WHITE, true);
    EXPECT_FALSE(r.pair.IsEnabled(CMACListPair::BLACK));
    // Each change of the flag saves and applies the White List once. The Black List is switched on
    // or off without being saved itself.
    EXPECT_EQ(r.Take(), (Texts{"save white 02:00:00:00:00:01", "apply", "save white 02:00:00:00:00:01 +block",
                               "apply"}));
    // Removing row 0 empties the list, and the flag must be cleared before the save, which is why
    // the recorded text has no "+block". Kept with no entries, the flag would block the others
    // with no address let through.
    r.pair.RemoveRows(CMACListPair::WHITE, {0});
    EXPECT_FALSE(r.pair.GetList(CMACListPair::WHITE).m_blockOthers) << "the last entry took the flag";
    EXPECT_TRUE(r.pair.IsEnabled(CMACListPair::BLACK));
    EXPECT_EQ(r.Take(), (Texts{"save white ", "apply"}));
}

TEST(MACListPair, ThisPCAndAddressesOfTheOtherListAreRefusedWithTheirMessage)
{
    const std::string ownPC = "error Error: You are trying to block your own PC! Operation failed.";
    const std::string exists = "error Error: MAC address already exists!";
    // In the first case one address of this PC refuses the whole drop: 02:00:00:00:00:01 stays on
    // the White List although it could have moved, and the message comes once. The White List does
    // take this PC. The last case shows that an edit without a new entry still saves the unchanged
    // list and applies it.
    const struct
    {
        const char* name;
        std::function<void(CMACListPair&)> act;
        Texts events;
    } cases[] = {
        {"this PC dropped on the Black List",
         [](CMACListPair& p) { p.DropText(CMACListPair::BLACK, "02:00:00:00:00:01\n00-50-56-c0-00-08\n00:50:56:c0:00:08"); },
         {ownPC}},
        {"this PC added to the Black List", [](CMACListPair& p) { p.Add(CMACListPair::BLACK, Entry("00:50:56:C0:00:08")); },
         {ownPC}},
        {"this PC on the White List", [](CMACListPair& p) { p.Add(CMACListPair::WHITE, Entry("00:50:56:C0:00:08")); },
         {"save white 02:00:00:00:00:01,00:50:56:C0:00:08", "apply"}},
        {"added twice", [](CMACListPair& p) { p.Add(CMACListPair::WHITE, Entry("02:00:00:00:00:01")); }, {exists}},
        {"added where the other list has it",
         [](CMACListPair& p) { p.Add(CMACListPair::WHITE, Entry("02:00:00:00:00:02")); }, {exists}},
        {"the duplicate check", [](CMACListPair& p) {
             // The first entry is new and the second is on the Black List, so one match among
             // several is enough to fail. The check reports the error itself, and the caller needs
             // only the return value.
             EXPECT_FALSE(p.CheckDuplicates(CMACListPair::WHITE, {Entry("02:00:00:00:00:03"), Entry("02:00:00:00:00:02")}));
         }, {exists}},
        {"edited and cancelled", [](CMACListPair& p) { p.Edit(CMACListPair::WHITE, 0, nullptr); },
         {"save white 02:00:00:00:00:01", "apply"}},
    };
    for (const auto& c : cases)
    {
        // A fresh pair for every case keeps the changes of one from reaching the next, so the
        // cases can be reordered or extended freely.
        CRecordedPair r;
        r.pair.Load(List(CMACListPair::WHITE, {"02:00:00:00:00:01"}), List(CMACListPair::BLACK, {"02:00:00:00:00:02"}));
        c.act(r.pair);
        EXPECT_EQ(r.Take(), c.events) << c.name;
        // The number of events tells the two outcomes apart: a refusal records one error, a change
        // records a save and an apply. After a refusal both lists must be exactly as loaded.
        if (c.events.size() == 1)
        {
            EXPECT_EQ(Macs(r.pair.GetList(CMACListPair::WHITE)), Texts{"02:00:00:00:00:01"}) << c.name;
            EXPECT_EQ(Macs(r.pair.GetList(CMACListPair::BLACK)), Texts{"02:00:00:00:00:02"}) << c.name;
        }
    }
}

TEST(MACListPair, WithoutFilteringOnTheRouterBothListsAreEmptiedAndOffAndNothingIsStored)
{
    CRecordedPair r;
    r.pair.Load(List(CMACListPair::WHITE, {"02:00:00:00:00:01"}, true), List(CMACListPair::BLACK, {"02:00:00:00:00:02"}));
    // Clear empties the lists in memory without calling the save or apply hook, so the stored
    // lists survive. Unlike the block flag, it turns the White List off as well, and a valid
    // address dropped there is refused.
    r.pair.Clear();
    EXPECT_TRUE(r.pair.GetList(CMACListPair::WHITE).m_entries.empty());
    EXPECT_FALSE(r.pair.GetList(CMACListPair::WHITE).m_blockOthers);
    EXPECT_TRUE(r.pair.GetList(CMACListPair::BLACK).m_entries.empty());
    EXPECT_FALSE(r.pair.IsEnabled(CMACListPair::WHITE));
    EXPECT_FALSE(r.pair.IsEnabled(CMACListPair::BLACK));
    EXPECT_FALSE(r.pair.DropText(CMACListPair::WHITE, "02:00:00:00:00:05"));
    EXPECT_TRUE(r.Take().empty());
}

namespace
{
// The shown dialog once the window manager has placed it (the same screen position at
// three polls in a row), so that clicks land where its controls are.
std::function<bool()> DialogPlaced(CMACInputDlg*& dialog)
{
    // The state is shared because std::function may copy the lambda, and all copies must count
    // together. The dialog variable is captured by reference, so the caller's pointer is filled in
    // here and has to outlive the returned function.
    auto last = std::make_shared<std::pair<wxPoint, int>>(wxPoint(-1, -1), 0);
    return [&dialog, last] {
        dialog = guitest::ShownDialog<CMACInputDlg>();
        if (!dialog)
            return false;
        const wxPoint at = dialog->GetScreenPosition();
        // Counts how often the position repeated. Polls that find (100, 50) four times give 0, 1,
        // 2 and 3, and the last of them returns true; a move in between starts again at 0.
        last->second = at == last->first ? last->second + 1 : 0;
        last->first = at;
        return last->second >= 3;
    };
}

bool OkEnabled(CMACInputDlg* dialog)
{
    // The enabled state is set by update-UI handlers, which normally run in idle time. Running
    // them here keeps the answer from being one step behind the text just typed.
    dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    return dialog->FindWindow(wxID_OK)->IsEnabled();
}

void ClickAt(const wxPoint& screen)
{
    // The simulator sends real input that arrives through the event loop, so the effect is not
    // there yet on return. Callers wait for it in the condition of their next step.
    wxUIActionSimulator sim;
    sim.MouseMove(screen);
    sim.MouseClick();
}

void ClickOn(wxWindow* window)
{
    ClickAt(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
}

// The Access page on a window whose fake link is connected to a router that filters by
// MAC; the logic's clock stands at Monday 12:00 UTC (hour of the week 36).
class CMacListsTest : public CMainWndTest
{
protected:
    void SetUp() override
    {
        CMainWndTest::SetUp();
        // The base class can skip the test, and then there is no frame to work with. A skip does
        // not leave this function by itself, hence the return.
        if (IsSkipped())
            return;
        // The schedule is looked up by local hour, so the zone has to be fixed before the logic
        // turns the clock's time into an hour of the week. The tzset call makes the C library take
        // up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        StoreConnection(wxS("192.168.1.1"), 23);
        Make();
        // The lambda reads the member at every call, so a test can change the time by assigning to
        // now.
        frame->GetLogic().SetClock([this] { return now; });
        frame->Start();
        ASSERT_TRUE(last);
        // The answer is only queued on the fake link; ProcessResults lets the logic handle it and
        // become connected. Without a connection the tests would have no scripts to look at.
        last->Result(CMD_ROUTER_MAC, 1);
        frame->GetLogic().ProcessResults();
        ASSERT_TRUE(frame->GetLogic().IsConnected());
        g_routerCaps.mac_filter = true;
    }
    void TearDown() override
    {
        // The clock captures this fixture, so it is taken out while both still exist. The frame is
        // null if the test was skipped before it was made.
        if (frame)
            frame->GetLogic().SetClock(CGUILogic::Clock());
        unsetenv("TZ");
        tzset();
        CMainWndTest::TearDown();
    }

    // The page over the stored lists, shown.
    void MakePage(const CMACList& white, const CMACList& black)
    {
        // The lists go into the settings before the page is built, because the page fills its
        // panels from there.
        frame->GetSettings().SaveMacList(white);
        frame->GetSettings().SaveMacList(black);
        page = new CUsersTab(frame->GetNotebook(), frame->GetLogic(), frame->GetSettings(), app.GetImagesDir());
        frame->GetNotebook()->AddPage(page, wxS("Access"), true);
        // as the window registers it: the logic reports every applied list to the page
        frame->GetLogic().AddTask(CPollingTask(CMD_MAC_FILTER_STATE, CMD_MAC_FILTER_STATE, page));
        page->GetMacLists().GetHooks().error = [this](const wxString& text, const wxString& caption) {
            messages.push_back((caption + wxS(": ") + text).ToStdString());
        };
        page->GetMacLists().GetHooks().localMACs = [] { return CMACListPair::Entries{Entry("00:50:56:C0:00:08")}; };
        ASSERT_TRUE(guitest::ShowAndSettle(frame));
        // Throws away what was sent while the page came up, so that a test's first call returns
        // just the scripts its own actions caused.
        Scripts();
    }
    CPersistenList* Panel(int kind) const { return page->GetMacPanel(kind); }
    Texts Rows(int kind) const
    {
        Texts out;
        CLogCtrl<CPersistenList>* list = Panel(kind)->GetList();
        for (long i = 0; i < list->GetItemCount(); ++i)
            out.push_back(list->GetItemText(i).ToStdString());
        return out;
    }
    Texts Stored(int kind) const { return Macs(frame->GetSettings().LoadMacList(kind)); }
    // The scripts the logic sent since the last call.
    Texts Scripts()
    {
        Texts out;
        // Take empties the whole queue of the link. Commands other than scripts are dropped here
        // too and cannot be looked for afterwards.
        for (const CCommand& c : last->Take())
            if (c.m_code == CMD_RUN_SCRIPT)
                out.push_back(c.m_text.ToStdString());
        return out;
    }
    // Counts over the whole log, not since the last call. A test that applies several times has to
    // remember the earlier count and compare.
    size_t Applied() const
    {
        size_t n = 0;
        for (const std::string& t : LogTexts())
            n += t == "MAC access list applied";
        return n;
    }
    // Matches the rule from the address to the end of its line, so an address that appears with
    // another target does not count. RETURN lets the client through, DROP blocks it.
    static bool Has(const std::string& script, const std::string& mac, const char* target)
    {
        return script.find("--mac-source " + mac + " -j " + target + "\n") != std::string::npos;
    }
    void Select(int kind, long row)
    {
        Panel(kind)->GetList()->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    // Sends the event straight to the control, whether it is enabled or not, so tests check
    // ControlEnabled separately. For Add and Edit the call returns only when the modal dialog has
    // closed.
    void Press(int kind, int id)
    {
        wxCommandEvent event(id == CPersistenList::ID_BLOCK_ALL ? wxEVT_CHECKBOX : wxEVT_BUTTON, id);
        wxWindow* control = Panel(kind)->FindWindow(id);
        if (auto* check = dynamic_cast<wxCheckBox*>(control))
        {
            // SetValue changes the box without sending an event, so the event is built by hand and
            // carries the new state as a real click would.
            check->SetValue(!check->GetValue());
            event.SetInt(check->GetValue());
        }
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }
    bool ControlEnabled(int kind, int id)
    {
        Panel(kind)->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return Panel(kind)->FindWindow(id)->IsEnabled();
    }

    // This is 19723 days and 43200 seconds after the epoch. With Sunday as day 0, (19723 + 4) % 7
    // = 1 is Monday and 43200 s is 12:00, which gives hour 1 * 24 + 12 = 36.
    int64_t now = 1704110400;
    CUsersTab* page = nullptr;
};
} // namespace

TEST_F(CMacListsTest, TextDroppedOnTheBlackListMovesItsAddressesAndTheRouterGetsBothListsInTurn)
{
    MakePage(List(CMACListPair::WHITE, {"02:00:00:00:00:01", "00:1B:47:01:AE:CE"}), List(CMACListPair::BLACK, {}));
    EXPECT_EQ(Panel(CMACListPair::WHITE)->GetId(), 9000);
    EXPECT_EQ(Panel(CMACListPair::BLACK)->GetId(), 9001);
    EXPECT_EQ(Panel(CMACListPair::WHITE)->GetName(), "panel");
    EXPECT_EQ(Rows(CMACListPair::WHITE), (Texts{"02:00:00:00:00:01", "00:1B:47:01:AE:CE"}));
    EXPECT_FALSE(Panel(CMACListPair::BLACK)->FindWindow(CPersistenList::ID_EDIT)) << "Edit on the White List only";
    EXPECT_FALSE(Panel(CMACListPair::BLACK)->FindWindow(CPersistenList::ID_BLOCK_ALL));

    // As a real drop hands it over: the list window's own drop target.
    auto* target = dynamic_cast<wxTextDropTarget*>(Panel(CMACListPair::BLACK)->GetList()->GetDropTarget());
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->OnDropText(10, 10, wxS("00:1b:47:01:ae:ce\r\nsome text\r\n02:00:00:00:00:09 ;reboot\r\n")));
    EXPECT_EQ(Rows(CMACListPair::BLACK), (Texts{"00:1B:47:01:AE:CE", "02:00:00:00:00:09"}));
    EXPECT_EQ(Rows(CMACListPair::WHITE), (Texts{"02:00:00:00:00:01"}));
    EXPECT_EQ(Stored(CMACListPair::BLACK), (Texts{"00:1B:47:01:AE:CE", "02:00:00:00:00:09"}));
    EXPECT_EQ(Stored(CMACListPair::WHITE), (Texts{"02:00:00:00:00:01"}));
    // The White List saved and applied first: the moved address in neither list, then
    // in the Black List.
    const Texts scripts = Scripts();
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_TRUE(Has(scripts[0], "02:00:00:00:00:01", "RETURN")) << scripts[0];
    EXPECT_EQ(scripts[0].find("00:1B:47:01:AE:CE"), std::string::npos) << scripts[0];
    EXPECT_TRUE(Has(scripts[1], "00:1B:47:01:AE:CE", "DROP")) << scripts[1];
    EXPECT_TRUE(Has(scripts[1], "02:00:00:00:00:09", "DROP")) << scripts[1];
    for (const std::string& s : scripts)
        EXPECT_EQ(s.find("reboot"), std::string::npos) << s;
    EXPECT_EQ(Applied(), 2u);
    EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
    // The client list shows the marks the logic's answer brought.
    frame->GetLogic().ProcessResults();
    guitest::ProcessEvents();
    // One address on the White List and two on the Black List; the router has reported no clients,
    // so each row comes from a list alone.
    EXPECT_EQ(page->GetClients().GetAll().size(), 3u) << "list-only rows";
}

TEST_F(CMacListsTest, RowsDraggedWithTheMouseOntoTheOtherListMoveThere)
{
    MakePage(List(CMACListPair::WHITE, {}), List(CMACListPair::BLACK, {"02:00:00:00:00:02", "02:00:00:00:00:03"}));
    CLogCtrl<CPersistenList>* from = Panel(CMACListPair::BLACK)->GetList();
    int drags = 0;
    // Replaces the system's own drag loop, which would hold the mouse until the drop. The runner
    // gets the text the list offers and passes it to the other list's drop target at once.
    from->SetDragRunner([&](wxTextDataObject& data) {
        ++drags;
        auto* target = dynamic_cast<wxTextDropTarget*>(Panel(CMACListPair::WHITE)->GetList()->GetDropTarget());
        EXPECT_TRUE(target->OnDropText(5, 5, data.GetText()));
    });
    wxRect row;
    ASSERT_TRUE(from->GetItemRect(1, row));
    const wxPoint start = from->ClientToScreen(row.GetPosition() + wxPoint(20, row.height / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(start);
    sim.MouseDown();
    // The press has to be handled and the row selected before the pointer moves, otherwise the
    // drag could start with no row to carry.
    ASSERT_TRUE(guitest::WaitFor([&] { return from->GetSelectedItemCount() == 1; }));
    // A drag begins only after the pointer has gone a certain distance, which differs between
    // systems. The pointer therefore climbs in steps of 8 pixels, up to 64, and stops as soon as
    // the runner was called.
    for (int i = 1; i <= 8 && drags == 0; ++i)
    {
        sim.MouseMove(start + wxPoint(0, -8 * i));
        guitest::WaitFor([&] { return drags > 0; }, 200);
    }
    sim.MouseUp();
    ASSERT_EQ(drags, 1);
    guitest::ProcessEvents();
    EXPECT_EQ(Rows(CMACListPair::WHITE), (Texts{"02:00:00:00:00:03"}));
    EXPECT_EQ(Rows(CMACListPair::BLACK), (Texts{"02:00:00:00:00:02"}));
    const Texts scripts = Scripts();
    ASSERT_EQ(scripts.size(), 2u) << "the Black List first, then the White List";
    EXPECT_EQ(scripts[0].find("02:00:00:00:00:03"), std::string::npos);
    EXPECT_TRUE(Has(scripts[1], "02:00:00:00:00:03", "RETURN")) << scripts[1];
}

TEST_F(CMacListsTest, BlockAllOthersDisablesTheBlackListUntilTheLastWhiteEntryIsRemoved)
{
    MakePage(List(CMACListPair::WHITE, {"02:00:00:00:00:01"}), List(CMACListPair::BLACK, {"02:00:00:00:00:02"}));
    EXPECT_TRUE(ControlEnabled(CMACListPair::WHITE, CPersistenList::ID_BLOCK_ALL));
    EXPECT_FALSE(ControlEnabled(CMACListPair::WHITE, CPersistenList::ID_REMOVE)) << "nothing selected";
    Press(CMACListPair::WHITE, CPersistenList::ID_BLOCK_ALL);
    EXPECT_FALSE(Panel(CMACListPair::BLACK)->IsEnabled());
    EXPECT_TRUE(frame->GetSettings().LoadMacList(CMACListPair::WHITE).m_blockOthers);
    Texts scripts = Scripts();
    ASSERT_EQ(scripts.size(), 1u);
    // The two blanks show a rule without an address, the one that blocks everybody not let through
    // before it.
    EXPECT_NE(scripts[0].find("  -j DROP\n"), std::string::npos) << scripts[0];
    EXPECT_EQ(scripts[0].find("02:00:00:00:00:02"), std::string::npos) << "the Black List is not used" << scripts[0];
    auto* blackTarget = dynamic_cast<wxTextDropTarget*>(Panel(CMACListPair::BLACK)->GetList()->GetDropTarget());
    EXPECT_FALSE(blackTarget->OnDropText(5, 5, wxS("02:00:00:00:00:01\n"))) << "a drop on the disabled list";
    EXPECT_EQ(Rows(CMACListPair::WHITE), (Texts{"02:00:00:00:00:01"}));
    EXPECT_TRUE(Scripts().empty());

    Select(CMACListPair::WHITE, 0);
    EXPECT_TRUE(ControlEnabled(CMACListPair::WHITE, CPersistenList::ID_REMOVE));
    EXPECT_TRUE(ControlEnabled(CMACListPair::WHITE, CPersistenList::ID_EDIT));
    Press(CMACListPair::WHITE, CPersistenList::ID_REMOVE);
    EXPECT_TRUE(Rows(CMACListPair::WHITE).empty());
    EXPECT_FALSE(Panel(CMACListPair::WHITE)->GetBlockAllCheck()->GetValue());
    EXPECT_FALSE(ControlEnabled(CMACListPair::WHITE, CPersistenList::ID_BLOCK_ALL)) << "no entries";
    EXPECT_TRUE(Panel(CMACListPair::BLACK)->IsEnabled());
    EXPECT_FALSE(frame->GetSettings().LoadMacList(CMACListPair::WHITE).m_blockOthers);
    // The Black List was not saved here, yet its rules are back: the single script for the White
    // List covers both lists as they now stand.
    scripts = Scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(Has(scripts[0], "02:00:00:00:00:02", "DROP")) << scripts[0];
    EXPECT_TRUE(blackTarget->OnDropText(5, 5, wxS("02:00:00:00:00:01\n")));
    EXPECT_EQ(Rows(CMACListPair::BLACK), (Texts{"02:00:00:00:00:02", "02:00:00:00:00:01"}));
}

TEST_F(CMacListsTest, TheRouterWithoutMacFilteringEmptiesAndDisablesThePanelsButKeepsTheStoredLists)
{
    MakePage(List(CMACListPair::WHITE, {"02:00:00:00:00:01"}, true), List(CMACListPair::BLACK, {"02:00:00:00:00:02"}));
    EXPECT_TRUE(Panel(CMACListPair::WHITE)->GetBlockAllCheck()->GetValue());
    EXPECT_FALSE(Panel(CMACListPair::BLACK)->IsEnabled()) << "blocked by the stored flag";
    // The value 0 is the answer of a router without MAC filtering. It is given directly to the
    // page, the same way the polling task reports.
    CCommandResult r(CMD_MAC_FILTER_STATE, 0);
    r.m_value = 0;
    page->OnResult(r);
    EXPECT_TRUE(Rows(CMACListPair::WHITE).empty());
    EXPECT_TRUE(Rows(CMACListPair::BLACK).empty());
    EXPECT_FALSE(Panel(CMACListPair::WHITE)->IsEnabled());
    EXPECT_FALSE(Panel(CMACListPair::WHITE)->GetBlockAllCheck()->GetValue());
    auto* target = dynamic_cast<wxTextDropTarget*>(Panel(CMACListPair::WHITE)->GetList()->GetDropTarget());
    EXPECT_FALSE(target->OnDropText(5, 5, wxS("02:00:00:00:00:05\n")));
    EXPECT_EQ(Stored(CMACListPair::WHITE), (Texts{"02:00:00:00:00:01"}));
    EXPECT_EQ(Stored(CMACListPair::BLACK), (Texts{"02:00:00:00:00:02"}));
    EXPECT_TRUE(Scripts().empty());
}

TEST_F(CMacListsTest, AddTypedInTheDialogNeedsUpperCaseAndTheGridClickBlocksThisHour)
{
    MakePage(List(CMACListPair::WHITE, {}), List(CMACListPair::BLACK, {}));
    CMACInputDlg* dialog = nullptr;
    wxUIActionSimulator sim;
    bool lowerOk = true, upperOk = false;
    guitest::CSteps steps;
    const auto placed = DialogPlaced(dialog);
    // Keys go to the window that has the focus, so typing waits for the field to have it as well
    // as for the dialog to be in place.
    steps.Then([&] { return placed() && dialog->GetMACField()->HasFocus(); },
               [&] {
                   EXPECT_EQ(dialog->GetTitle(), "Input MAC Address");
                   EXPECT_EQ(dialog->GetName(), "dialog");
                   EXPECT_FALSE(dialog->GetGrid()->IsEnabled()) << "scheduling off";
                   sim.Text("00:1b:47:01:ae:ce");
               });
    steps.Then([&] { return dialog->GetMACField()->GetValue() == "00:1b:47:01:ae:ce"; },
               [&] {
                   lowerOk = OkEnabled(dialog);
                   dialog->GetMACField()->SelectAll();
                   sim.Text("00:1B:47:01:AE:CE");
               });
    steps.Then([&] { return dialog->GetMACField()->GetValue() == "00:1B:47:01:AE:CE"; },
               [&] {
                   upperOk = OkEnabled(dialog);
                   ClickOn(dialog->GetScheduleCheck());
               });
    steps.Then(
        [&] {
            dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
            return dialog->GetGrid()->IsEnabled();
        },
        [&] {
            // Monday (row 1), 12:00 (column 12)
            CSchedulerCtrl* grid = dialog->GetGrid();
            // Cell 36 is row 1, column 12. CellRect is relative to the grid, so the point 9 pixels
            // inside the cell is converted to screen coordinates for the mouse.
            ClickAt(grid->ClientToScreen(CWeekGrid::CellRect(36).GetPosition() + wxPoint(9, 9)));
        });
    steps.Then([&] { return !dialog->GetGrid()->GetGrid().IsOn(36); },
               [&] {
                   if (const char* dir = std::getenv("VELMORA_UI_SHOTS"))
                       guitest::SaveScaledPng(guitest::GrabScreen(dialog->GetScreenRect()), 1,
                                              std::string(dir) + "/macinputdlg.png");
                   ClickOn(dialog->FindWindow(wxID_OK));
               });
    // The steps must be running before Press, which stays inside the modal dialog until a step or
    // the watchdog closes it.
    steps.Start(50);
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (CMACInputDlg* d = guitest::ShownDialog<CMACInputDlg>())
            d->EndModal(wxID_CANCEL);
    });
    // If a condition is never met, the dialog is cancelled after 20 seconds. The test then fails
    // at steps.Done() instead of hanging.
    watchdog.StartOnce(20000);
    Press(CMACListPair::WHITE, CPersistenList::ID_ADD);
    steps.Stop();
    watchdog.Stop();
    ASSERT_TRUE(steps.Done());
    EXPECT_FALSE(lowerOk) << "lower case keeps OK disabled";
    EXPECT_TRUE(upperOk);
    const CMACList white = frame->GetSettings().LoadMacList(CMACListPair::WHITE);
    ASSERT_EQ(Macs(white), Texts{"00:1B:47:01:AE:CE"});
    EXPECT_TRUE(white.m_entries[0].m_schedEnabled);
    // A week has 7 * 24 = 168 hours, and the click took out one.
    EXPECT_EQ(white.m_entries[0].m_schedule.count(), 167u);
    EXPECT_FALSE(white.m_entries[0].m_schedule.test(36));
    const Texts scripts = Scripts();
    ASSERT_EQ(scripts.size(), 1u);
    // Being on the White List does not help in an hour its schedule excludes: the clock stands at
    // hour 36, so the address gets DROP.
    EXPECT_TRUE(Has(scripts[0], "00:1B:47:01:AE:CE", "DROP")) << "blocked in this hour: " << scripts[0];
    frame->GetLogic().ProcessResults();
    guitest::ProcessEvents();
    ASSERT_EQ(page->GetClients().GetAll().size(), 1u);
    EXPECT_EQ(CLanClients::CellText(page->GetClients().GetAll()[0], 6), "Access Blocked");
}

TEST_F(CMacListsTest, EditingAndCancellingStillSavesAndAppliesOnceAndKeepsTheEntry)
{
    CMACList white = List(CMACListPair::WHITE, {"00:1B:47:01:AE:CE"});
    white.m_entries[0].m_schedEnabled = true;
    MakePage(white, List(CMACListPair::BLACK, {}));
    // Cancel has to come first. OK stores hour 36 as off, and a pass after that would turn it on
    // again with its click, so the step waiting for the cell to be off would never go on.
    for (bool ok : {false, true})
    {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        const size_t applied = Applied();
        CMACInputDlg* dialog = nullptr;
        bool macEnabled = true;
        guitest::CSteps steps;
        steps.Then(DialogPlaced(dialog),
                   [&] {
                       macEnabled = dialog->GetMACField()->IsEnabled();
                       EXPECT_EQ(dialog->GetMACField()->GetValue(), "00:1B:47:01:AE:CE");
                       EXPECT_TRUE(dialog->GetScheduleCheck()->GetValue());
                       CSchedulerCtrl* grid = dialog->GetGrid();
                       ClickAt(grid->ClientToScreen(CWeekGrid::CellRect(36).GetPosition() + wxPoint(9, 9)));
                   });
        steps.Then([&] { return !dialog->GetGrid()->GetGrid().IsOn(36); },
                   [&] { ClickOn(dialog->FindWindow(ok ? wxID_OK : wxID_CANCEL)); });
        steps.Start(50);
        wxTimer watchdog;
        watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (CMACInputDlg* d = guitest::ShownDialog<CMACInputDlg>())
                d->EndModal(wxID_CANCEL);
        });
        watchdog.StartOnce(20000);
        Select(CMACListPair::WHITE, 0);
        ASSERT_TRUE(ControlEnabled(CMACListPair::WHITE, CPersistenList::ID_EDIT));
        Press(CMACListPair::WHITE, CPersistenList::ID_EDIT);
        steps.Stop();
        watchdog.Stop();
        ASSERT_TRUE(steps.Done());
        EXPECT_FALSE(macEnabled) << "the address is not edited";
        EXPECT_EQ(Applied(), applied + 1);
        const Texts scripts = Scripts();
        ASSERT_EQ(scripts.size(), 1u);
        const CMACList stored = frame->GetSettings().LoadMacList(CMACListPair::WHITE);
        ASSERT_EQ(Macs(stored), Texts{"00:1B:47:01:AE:CE"});
        // After Cancel the bit is still set and the address gets RETURN; after OK it is cleared
        // and the same address gets DROP, because the clock stands at that very hour.
        EXPECT_EQ(stored.m_entries[0].m_schedule.test(36), !ok);
        EXPECT_TRUE(Has(scripts[0], "00:1B:47:01:AE:CE", ok ? "DROP" : "RETURN")) << scripts[0];
    }
}
