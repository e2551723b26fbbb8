// The Port Forwarding page: its rows, the rule checks and the rule dialog on their own,
// and the page in the main window with the real logic against the scripted router.

#include "pages/portforwardrows.h"
#include "pages/portforwardruleeditdlg.h"
#include "pages/portforwardruleform.h"
#include "pages/portforwardtab.h"

#include "core/filter.h"
#include "peers/peerrouter.h"
#include "ui/logctrl.h"
#include "ui/mainwndtestutil.h"
#include "ui/searchpanel.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Makes a rule for one port: first and last port are both from. A test that needs a range raises
// m_lastPort afterwards, and the flags (automatic, enabled, pending) keep the values a new rule
// starts with.
CPortForwardRule Rule(const char* name, int proto, uint16_t from, const char* ip, uint16_t to)
{
    CPortForwardRule r;
    r.m_name = wxString::FromUTF8(name);
    r.m_proto = proto;
    r.m_firstPort = r.m_lastPort = from;
    r.m_ip = wxString::FromUTF8(ip);
    r.m_targetPort = to;
    return r;
}

// Holds the entries as typed text, so that bad input such as "+80" or "" reaches the form's own
// checks. rangeEnd is stored even when range is false, which lets a test pass an end that the form
// has to ignore.
CPortForwardRuleForm Form(const char* name, const char* from, const char* ip, const char* to, bool range = false,
                          const char* rangeEnd = "")
{
    CPortForwardRuleForm f;
    f.m_name = wxString::FromUTF8(name);
    f.m_proto = CPortForwardRule::PROTO_TCP;
    f.m_fromPort = wxString::FromUTF8(from);
    f.m_targetIP = wxString::FromUTF8(ip);
    f.m_toPort = wxString::FromUTF8(to);
    f.m_range = range;
    f.m_rangeEnd = wxString::FromUTF8(rangeEnd);
    return f;
}

// Reads the rows in their shown order, so the result reflects both the current sort and the
// current filter. Rules that the filter hides are missing from it.
std::vector<std::string> Names(const CPortForwardRows& rows)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < rows.GetVisibleCount(); ++i)
        out.push_back(rows.GetVisible(static_cast<long>(i))->m_name.ToStdString());
    return out;
}

// A filter that refuses no cell, for tests that want every rule visible.
bool AcceptAll(const CListColumn&, const wxString&)
{
    return true;
}
} // namespace

TEST(PortForwardRuleForm, OkNeedsANameTwoPortsAndADottedAddressOverTheWholeText)
{
    // Each case changes one entry of the complete form, so a wrong answer points at a single
    // check. Ports run from 1 to 65535 and have to be compared before they are narrowed to 16
    // bits: 65536 would become 0, and 99999999999 would become 59391, which looks like a valid
    // port.
    const struct
    {
        const char* what;
        CPortForwardRuleForm form;
        bool accepted;
    } cases[] = {
        {"complete", Form("web", "80", "10.0.0.1", "8080"), true},
        {"no name", Form("", "80", "10.0.0.1", "8080"), false},
        {"text after the address", Form("web", "80", "10.0.0.1x", "8080"), false},
        {"three parts", Form("web", "80", "10.0.0", "8080"), false},
        {"a blank before", Form("web", "80", " 10.0.0.1", "8080"), false},
        {"a part above 255", Form("web", "80", "10.0.256.1", "8080"), false},
        {"highest parts", Form("web", "80", "255.249.199.9", "8080"), true},
        {"empty address", Form("web", "80", "", "8080"), false},
        {"from port 0", Form("web", "0", "10.0.0.1", "8080"), false},
        {"from port 65535", Form("web", "65535", "10.0.0.1", "8080"), true},
        {"from port 65536", Form("web", "65536", "10.0.0.1", "8080"), false},
        {"no to port", Form("web", "80", "10.0.0.1", ""), false},
        {"to port 65536", Form("web", "80", "10.0.0.1", "65536"), false},
        {"leading zeros", Form("web", "00080", "10.0.0.1", "8080"), true},
        {"a sign", Form("web", "+80", "10.0.0.1", "8080"), false},
        {"range end 65535", Form("web", "80", "10.0.0.1", "8080", true, "65535"), true},
        {"range end above 65535", Form("web", "80", "10.0.0.1", "8080", true, "65536"), false},
        {"range end far above", Form("web", "80", "10.0.0.1", "8080", true, "99999999999"), false},
        {"range end empty", Form("web", "80", "10.0.0.1", "8080", true, ""), true},
        {"range end below the from port", Form("web", "80", "10.0.0.1", "8080", true, "70"), true},
        {"a hidden range end is not read", Form("web", "80", "10.0.0.1", "8080", false, "70000"), true},
    };
    // A range end below the from port, or an empty one, is accepted here because ApplyTo() raises
    // it to the from port. Only an end above 65535 blocks OK, and only while the range is on.
    for (const auto& c : cases)
        EXPECT_EQ(c.form.CanAccept(), c.accepted) << c.what;
}

TEST(PortForwardRuleForm, TheRangeEndIsNeverBelowTheFromPortAndEmptyIsTheFromPort)
{
    // With from port 100 the last port is the larger of 100 and the typed end: "90" gives 100,
    // "120" gives 120, and an empty end counts as 100. Without the range the typed 120 is ignored
    // and the last port is again 100.
    const struct
    {
        bool range;
        const char* end;
        uint16_t last;
    } cases[] = {{true, "90", 100}, {true, "", 100}, {true, "120", 120}, {false, "120", 100}};
    for (const auto& c : cases)
    {
        CPortForwardRule rule;
        // ApplyTo() parses the texts and writes them into the rule it is given, here a new one, so
        // that each value checked below must come from the form.
        Form("r", "100", "10.0.0.2", "8100", c.range, c.end).ApplyTo(rule);
        EXPECT_EQ(rule.m_firstPort, 100);
        EXPECT_EQ(rule.m_lastPort, c.last) << c.range << " " << c.end;
        EXPECT_EQ(rule.m_targetPort, 8100);
        EXPECT_EQ(rule.m_ip, "10.0.0.2");
        EXPECT_EQ(rule.m_proto, CPortForwardRule::PROTO_TCP);
    }
    CPortForwardRule udp;
    udp.m_proto = CPortForwardRule::PROTO_UDP;
    CPortForwardRuleForm none = Form("r", "100", "10.0.0.2", "8100");
    // Form() sets TCP, so the selection is cleared by hand. With -1 ApplyTo() must leave the
    // rule's own protocol alone rather than store -1.
    none.m_proto = -1;
    none.ApplyTo(udp);
    EXPECT_EQ(udp.m_proto, CPortForwardRule::PROTO_UDP) << "no protocol selected";

    // The fields a rule is shown with: no zero ports, "range" for a range.
    CPortForwardRuleForm fresh = CPortForwardRuleForm::FromRule(CPortForwardRule());
    EXPECT_EQ(fresh.m_fromPort, "");
    EXPECT_EQ(fresh.m_rangeEnd, "");
    EXPECT_EQ(fresh.m_toPort, "");
    EXPECT_FALSE(fresh.m_range);
    CPortForwardRule ranged = Rule("r", 1, 100, "10.0.0.2", 8100);
    // Rule() gives a single port, so the last port is raised here. FromRule() must then turn the
    // range on, since 200 differs from the first port 100.
    ranged.m_lastPort = 200;
    CPortForwardRuleForm shown = CPortForwardRuleForm::FromRule(ranged);
    EXPECT_EQ(shown.m_fromPort, "100");
    EXPECT_EQ(shown.m_rangeEnd, "200");
    EXPECT_TRUE(shown.m_range);
}

TEST(PortForwardRows, ANewRuleMustDifferInNameSourcePortAndTarget)
{
    // Collision() compares a candidate with the rules held here and returns the message to show,
    // or an empty text when there is no conflict. The message for a port conflict names the rule
    // that is in the way.
    CPortForwardRows rows;
    rows.Assign({Rule("web", CPortForwardRule::PROTO_TCP, 80, "10.0.0.5", 8080),
                 Rule("game", CPortForwardRule::PROTO_UDP, 27015, "10.0.0.6", 27015)});
    // The source port conflicts only together with the protocol number, so Any (0) and TCP/IP (1)
    // may share port 80 and even the same target. With nameTest false, as when editing, the rule
    // of the same name is passed over: "web" with unchanged port and target gives no message.
    const struct
    {
        const char* what;
        CPortForwardRule rule;
        bool nameTest;
        const char* message;
    } cases[] = {
        {"same name when adding", Rule("web", 1, 81, "10.0.0.9", 9), true, "Name already exist!!"},
        {"its own name when editing", Rule("web", 1, 80, "10.0.0.5", 8080), false, ""},
        {"same source port and protocol", Rule("www", 1, 80, "10.0.0.9", 9), true,
         "Port forwarding for this source port already exist!! See rule: web"},
        {"Any beside TCP/IP on one port", Rule("any", 0, 80, "10.0.0.5", 8080), true, ""},
        {"same target, port and protocol", Rule("www", 1, 81, "10.0.0.5", 8080), true,
         "Port forwarding to this port already exist!! See rule: web"},
        {"same target port on another address", Rule("www", 1, 81, "10.0.0.50", 8080), true, ""},
        {"inside another rule's range: not compared", Rule("in", 2, 27016, "10.0.0.9", 1), true, ""},
    };
    // "game" is widened to 27015-27030 so that the candidate's port 27016 falls inside it. Only
    // first ports are compared, 27016 against 27015, hence no message. GetAll() is copied, changed
    // and assigned back as a whole.
    std::vector<CPortForwardRule> all = rows.GetAll();
    all[1].m_lastPort = 27030;
    rows.Assign(all);
    for (const auto& c : cases)
        EXPECT_EQ(rows.Collision(c.rule, c.nameTest), c.message) << c.what;
}

TEST(PortForwardRows, CellsAndPicturesFollowTheFlags)
{
    // The range ends at 8090, yet the from port cell shows just 8080.
    CPortForwardRule r = Rule("app:8080", 2, 8080, "192.168.1.10", 80);
    r.m_lastPort = 8090;
    std::vector<std::string> cells;
    // Runs one past the last column on purpose: columns 0 to 6 have text, and column 7 must give
    // an empty cell, the eighth entry of the expected list.
    for (int c = 0; c <= CPortForwardRows::COLUMNS; ++c)
        cells.push_back(CPortForwardRows::CellText(r, c).ToStdString());
    EXPECT_EQ(cells, (std::vector<std::string>{"app:8080", "UDP", "8080", "192.168.1.10", "80", "Manual", "Enabled", ""}));
    EXPECT_EQ(CPortForwardRows::StatusImage(r), CPortForwardRows::IMAGE_ENABLED);
    r.m_automatic = true;
    r.m_enabled = false;
    EXPECT_EQ(CPortForwardRows::CellText(r, 5), "Auto");
    EXPECT_EQ(CPortForwardRows::CellText(r, 6), "Disabled");
    EXPECT_EQ(CPortForwardRows::StatusImage(r), CPortForwardRows::IMAGE_DISABLED);
    // Pending outranks the enabled flag in both text and picture: the rule is still disabled here
    // but shows "In Progress".
    r.m_pending = true;
    EXPECT_EQ(CPortForwardRows::CellText(r, 6), "In Progress");
    EXPECT_EQ(CPortForwardRows::StatusImage(r), CPortForwardRows::IMAGE_PENDING);
    // 7 is no known protocol and must give an empty cell, not a wrong name.
    const int protos[] = {0, 1, 7};
    const char* names[] = {"Any", "TCP/IP", ""};
    for (int i = 0; i < 3; ++i)
    {
        r.m_proto = protos[i];
        EXPECT_EQ(CPortForwardRows::CellText(r, 1), names[i]);
    }
    EXPECT_EQ(CPortForwardRows::TestAddress(8080), "https://velmora.example.org/toolsmenu/pftest?port=8080");
    // ListItem() replaces "#" and each non-ASCII character by "_" and leaves the slashes. The
    // replacement works by character, not by byte: the two-byte letter at either end becomes one
    // "_", so the last part is "_t_".
    EXPECT_EQ(CPortForwardRows::ListItem(wxString::FromUTF8("/opt/a#b/\xc3\xa9t\xc3\xa9")), "/opt/a_b/_t_");
}

TEST(PortForwardRows, TheFirstHeaderClickSortsDescendingAndEachClickReverses)
{
    CPortForwardRows rows;
    // The values are chosen so that the columns order the rules differently; a sort by the wrong
    // column then shows up in the names.
    CPortForwardRule a = Rule("alpha", 1, 300, "10.0.0.9", 1), b = Rule("Beta", 2, 100, "10.0.0.10", 3),
                     c = Rule("gamma", 0, 200, "9.0.0.1", 2);
    b.m_automatic = true;
    c.m_enabled = false;
    rows.Assign({a, b, c});
    rows.Filter(AcceptAll);
    // Before any click the rows are sorted ascending by name. "Beta" leads because a capital B
    // comes before a lower-case a.
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"Beta", "alpha", "gamma"})) << "by name, case-sensitive";
    rows.ClickColumn(0);
    EXPECT_FALSE(rows.IsAscending());
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"gamma", "alpha", "Beta"}));
    // The direction is shared by all columns: each click reverses it, even when it moves to
    // another column. Starting from descending after the click on column 0, the states below
    // therefore alternate, and column 3 is ascending only because column 2 was descending before
    // it.
    const struct
    {
        int column;
        bool ascending;
        std::vector<std::string> names;
    } clicks[] = {
        {2, true, {"Beta", "gamma", "alpha"}},  // from port
        {2, false, {"alpha", "gamma", "Beta"}},
        {3, true, {"Beta", "alpha", "gamma"}},  // the address as text: "10.0.0.10" < "10.0.0.9" < "9..."
        {1, false, {"Beta", "alpha", "gamma"}}, // protocol number
        {4, true, {"alpha", "gamma", "Beta"}},  // to port
        {5, false, {"Beta"}},                   // automatic first (the others in any order)
    };
    rows.ClickColumn(2); // descending, then reversed: ascending
    for (const auto& click : clicks)
    {
        // The click for the first entry was already made above the loop; clicking again would
        // reverse it and shift every later direction.
        if (&click != &clicks[0])
            rows.ClickColumn(click.column);
        EXPECT_EQ(rows.GetSortColumn(), click.column);
        EXPECT_EQ(rows.IsAscending(), click.ascending);
        std::vector<std::string> names = Names(rows);
        // Only as many names as the entry lists are compared. Sorting by column 5 leaves alpha and
        // gamma equal, both manual, so just the leading "Beta" is certain.
        names.resize(click.names.size());
        EXPECT_EQ(names, click.names) << click.column;
    }
    // Ascending order puts false before true, so the one disabled rule comes first.
    rows.ClickColumn(6);
    EXPECT_TRUE(rows.IsAscending());
    EXPECT_EQ(rows.GetVisible(0)->m_name, "gamma") << "disabled before enabled";

    // A filter hides a rule from the rows, not from all rules.
    rows.Filter([](const CListColumn& column, const wxString& cell) { return column.m_position != 0 || cell != "alpha"; });
    // The filter is asked about each cell with its column, and one refused cell hides the row:
    // alpha's other cells were all accepted.
    EXPECT_EQ(rows.GetVisibleCount(), 2u);
    EXPECT_EQ(rows.GetAll().size(), 3u);
    // Replace() finds the rule by name among all rules, so it also reaches alpha while the filter
    // hides it. GetAll() still has alpha at index 0 although the sorted rows began with gamma.
    EXPECT_TRUE(rows.Replace(Rule("alpha", 1, 301, "10.0.0.9", 1)));
    EXPECT_EQ(rows.GetAll()[0].m_firstPort, 301);
    EXPECT_TRUE(rows.Erase(wxS("Beta")));
    // Names are matched case-sensitively, and a name that is not found gives false and removes
    // nothing.
    EXPECT_FALSE(rows.Erase(wxS("beta")));
    EXPECT_EQ(rows.GetAll().size(), 2u);
}

TEST(PortForwardRuleEditDlg, TypedAddressAndPortModeDecideOk)
{
    VELMORA_REQUIRE_DISPLAY();
    // The address is left empty so that OK has to start out disabled; everything else in the rule
    // is valid.
    CPortForwardRule rule = Rule("ssh", CPortForwardRule::PROTO_UDP, 2222, "", 22);
    const std::vector<CPortForwardRule> all;
    // The dialog keeps working on this rule and TransferToRule() writes into it, so the rule must
    // outlive the dialog. A wxWidgets top-level window is made with new and ended with Destroy(),
    // not with delete.
    auto* dialog = new CPortForwardRuleEditDlg(nullptr, rule, all, false);
    EXPECT_EQ(dialog->GetTitle(), "Edit Port Forwarding Rule");
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_FALSE(dialog->GetNameField()->IsEditable()) << "a rule's name stays";
    EXPECT_EQ(dialog->GetProtocolChoice()->GetStringSelection(), "UDP");
    EXPECT_EQ(dialog->GetProtocolChoice()->GetId(), 8205);
    EXPECT_TRUE(dialog->GetSingleRadio()->GetValue());
    EXPECT_FALSE(dialog->IsRangeShown());
    ASSERT_TRUE(guitest::ShowAndSettle(dialog));
    // OK's state comes from update-UI events, which normally arrive in idle time. Forcing them
    // here makes the answer match the present field contents instead of those at the last idle
    // pass.
    auto okEnabled = [&] {
        dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return dialog->FindWindow(wxID_OK)->IsEnabled();
    };
    EXPECT_FALSE(okEnabled()) << "no address";
    dialog->GetTargetIPField()->SetFocus();
    // Simulated keys go to whatever window has the focus, and focus can arrive late, so typing has
    // to wait for it.
    ASSERT_TRUE(guitest::WaitFor([&] { return wxWindow::FindFocus() == dialog->GetTargetIPField(); }));
    wxUIActionSimulator sim;
    sim.Text("10.0.0.1x");
    ASSERT_TRUE(guitest::WaitFor([&] { return dialog->GetTargetIPField()->GetValue() == "10.0.0.1x"; }));
    EXPECT_FALSE(okEnabled()) << "10.0.0.1x";
    sim.Char(WXK_BACK);
    ASSERT_TRUE(guitest::WaitFor([&] { return dialog->GetTargetIPField()->GetValue() == "10.0.0.1"; }));
    EXPECT_TRUE(okEnabled());
    // ChangeValue() sends no text event. OK must still follow, because its state is worked out
    // from the fields whenever the UI is updated.
    dialog->GetTargetIPField()->ChangeValue(wxS("10.0.0"));
    EXPECT_FALSE(okEnabled()) << "10.0.0";
    dialog->GetTargetIPField()->ChangeValue(wxS("10.0.0.1"));

    // The port fields take digits only.
    dialog->GetToPortField()->SetFocus();
    // Selects the old "22" so that the typed text replaces it. The "a" of "2a3" is dropped by the
    // field, which leaves "23".
    dialog->GetToPortField()->SelectAll();
    ASSERT_TRUE(guitest::WaitFor([&] { return wxWindow::FindFocus() == dialog->GetToPortField(); }));
    sim.Text("2a3");
    ASSERT_TRUE(guitest::WaitFor([&] { return dialog->GetToPortField()->GetValue() == "23"; }))
        << dialog->GetToPortField()->GetValue();

    // A click on "range" shows the range end; above 65535 it keeps OK disabled.
    sim.MouseMove(dialog->GetRangeRadio()->GetScreenRect().GetLeftTop() + wxPoint(6, 6));
    sim.MouseClick();
    ASSERT_TRUE(guitest::WaitFor([&] { return dialog->GetRangeRadio()->GetValue() && dialog->IsRangeShown(); }));
    dialog->GetRangeEndField()->ChangeValue(wxS("65536"));
    EXPECT_FALSE(okEnabled()) << "range end 65536";
    // 2300 lies above the from port 2222, so it is taken as it stands and returns below as the
    // last port.
    dialog->GetRangeEndField()->ChangeValue(wxS("2300"));
    EXPECT_TRUE(okEnabled());
    // A picture is saved only when the environment variable names a directory; an ordinary run
    // skips this.
    if (const char* dir = std::getenv("VELMORA_UI_SHOTS"))
        guitest::SaveScaledPng(guitest::GrabScreen(dialog->GetScreenRect()), 1, std::string(dir) + "/pfruledlg.png");
    // Copies the fields into the rule given to the constructor. The protocol was not touched in
    // the dialog and must come back as UDP.
    dialog->TransferToRule();
    EXPECT_EQ(rule.m_ip, "10.0.0.1");
    EXPECT_EQ(rule.m_lastPort, 2300);
    EXPECT_EQ(rule.m_targetPort, 23);
    EXPECT_EQ(rule.m_proto, CPortForwardRule::PROTO_UDP);
    dialog->Destroy();
}

namespace
{
// The long limit for waits that depend on the router, such as the connection and the arrival of
// commands. The waits end as soon as their condition holds.
const int kConnectMs = 60000;

// Counts the occurrences of a text.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Runs the page in a real main window. Its message box, rule dialog and popup menu are replaced by
// functions that record what was asked and answer from a prepared list. Tests act on the page and
// then compare three places: the rows shown, the rules held by the logic, and the text received by
// the router.
class CPortForwardPageTest : public CMainWndTest
{
protected:
    // The window connected to the scripted router with its Port Forwarding page; null
    // (with skipReason) without the router.
    CPortForwardTab* Start()
    {
        if (!router.Start())
        {
            skipReason = router.Reason();
            return nullptr;
        }
        // The connection is stored before the window is made and started; no later step here tells
        // the window which router to use.
        StoreConnection(wxS("127.0.0.1"), router.Port(), router.Proto(), router.User(), router.Password());
        Make(false);
        frame->Start();
        CPortForwardTab* page = nullptr;
        // The page is looked up again at each poll and kept in the outer variable, so it is at
        // hand after the wait. The wait ends only when the page exists and the logic is connected.
        guitest::WaitFor(
            [&] {
                page = dynamic_cast<CPortForwardTab*>(frame->GetPage(CMainWnd::PAGE_PORT_FORWARD));
                return page && frame->GetLogic().IsConnected();
            },
            kConnectMs);
        if (page)
        {
            // Set before the page is handed to the test, so that no action there opens a modal box
            // that nobody would answer.
            page->SetDialogs(PageDialogs());
            wxAuiNotebook* book = frame->GetNotebook();
            book->SetSelection(static_cast<size_t>(book->GetPageIndex(page)));
        }
        return page;
    }
    // The functions returned here capture the fixture and write into its members, so they may only
    // be called while the fixture lives.
    CPortForwardTab::Dialogs PageDialogs()
    {
        CPortForwardTab::Dialogs d;
        // Records a message as "caption: text" and answers OK, so tests can compare the whole
        // wording, as in "Error: Name already exist!!".
        d.message = [this](const wxString& text, const wxString& caption, long) {
            messages.push_back((caption + wxS(": ") + text).ToStdString());
            return wxOK;
        };
        d.rule = [this](CPortForwardRuleEditDlg& dialog) {
            // Counts every showing, including those cancelled for lack of an answer. A refused
            // rule brings the dialog up again, so an empty list has to mean Cancel; otherwise
            // adding or editing would go on asking.
            ++dialogs;
            if (answers.empty())
                return int(wxID_CANCEL);
            // The answer is copied out before it is erased, since a reference to the first element
            // would dangle. Taking it off first also leaves the list in order if the answer runs a
            // modal loop.
            const auto answer = answers.front();
            answers.erase(answers.begin());
            return answer(dialog);
        };
        // Records each entry as "id label" and chooses nothing. A test that wants an entry sends
        // its menu command to the page itself.
        d.popupMenu = [this](wxMenu& menu, const wxPoint&) {
            std::vector<std::string> items;
            for (const wxMenuItem* item : menu.GetMenuItems())
                items.push_back(std::to_string(item->GetId()) + " " + item->GetItemLabelText().ToStdString());
            popups.push_back(items);
        };
        return d;
    }
    // A dialog answer: the fields filled, then OK.
    static std::function<int(CPortForwardRuleEditDlg&)> Fill(const char* name, int protoItem, const char* from,
                                                             const char* ip, const char* to, const char* rangeEnd = nullptr)
    {
        // The pointers are captured, not the texts, so callers pass string literals that outlive
        // the answer. A null rangeEnd means a single port, while "" means a range whose end is
        // left empty.
        return [=](CPortForwardRuleEditDlg& dialog) {
            // The name can be typed only for a new rule; when editing, the field is read-only and
            // the given name is ignored.
            if (dialog.GetNameField()->IsEditable())
                dialog.GetNameField()->ChangeValue(wxString::FromUTF8(name));
            dialog.GetProtocolChoice()->SetSelection(protoItem);
            dialog.GetFromPortField()->ChangeValue(wxString::FromUTF8(from));
            dialog.GetTargetIPField()->ChangeValue(wxString::FromUTF8(ip));
            dialog.GetToPortField()->ChangeValue(wxString::FromUTF8(to));
            dialog.GetRangeRadio()->SetValue(rangeEnd != nullptr);
            dialog.GetSingleRadio()->SetValue(rangeEnd == nullptr);
            dialog.GetRangeEndField()->ChangeValue(wxString::FromUTF8(rangeEnd ? rangeEnd : ""));
            // Gives OK only when the dialog itself would allow it, so invalid entries end as
            // Cancel just as they would behind a disabled button.
            return dialog.CanAccept() ? int(wxID_OK) : int(wxID_CANCEL);
        };
    }
    // Sets the state of every row, not just the named ones, so an earlier selection is replaced.
    // Names that are not in the list are ignored.
    void Select(CPortForwardTab* page, const std::vector<std::string>& names)
    {
        CLogCtrl<CPortForwardTab>* list = page->GetList();
        for (long row = 0; row < list->GetItemCount(); ++row)
        {
            const bool on = std::find(names.begin(), names.end(), page->GetItemText(row, 0).ToStdString()) != names.end();
            list->SetItemState(row, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        }
    }
    // The page's update-UI answer: enabled, and the label it gives.
    std::pair<bool, std::string> PageUi(CPortForwardTab* page, int id)
    {
        // Asks the page directly rather than through a button. GetSetEnabled() separates a real
        // answer from silence: an id for which no handler set a state reads as disabled.
        wxUpdateUIEvent event(id);
        event.SetEventObject(page);
        page->ProcessWindowEvent(event);
        return {event.GetSetEnabled() && event.GetEnabled(), event.GetText().ToStdString()};
    }
    const CPortForwardRule* LogicRule(const char* name)
    {
        // The rules are copied into a member so that the returned pointer stays valid after the
        // call. The next call replaces that copy, so a pointer must not be kept across two calls.
        logicRules = frame->GetLogic().GetPortForwardRules();
        for (const CPortForwardRule& r : logicRules)
            if (r.m_name == wxString::FromUTF8(name))
                return &r;
        return nullptr;
    }
    // The manual rules shown (the programs listening on this machine have rules too).
    std::vector<std::string> Shown(CPortForwardTab* page)
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < page->GetVisibleRowCount(); ++i)
            if (page->GetItemText(static_cast<long>(i), 5) == "Manual")
                out.push_back(page->GetItemText(static_cast<long>(i), 0).ToStdString());
        return out;
    }
    long RowOf(CPortForwardTab* page, const std::string& name)
    {
        // Gives -1 when the rule is missing or hidden by the filter. A row number holds only until
        // the list is sorted or refilled, so callers look it up again each time.
        for (size_t i = 0; i < page->GetVisibleRowCount(); ++i)
            if (page->GetItemText(static_cast<long>(i), 0) == name)
                return static_cast<long>(i);
        return -1;
    }
    // The whole chains the router received, each from its first line to its last.
    std::vector<std::string> Chains()
    {
        const std::string received = router.Received();
        const std::string first = "iptables -t nat -N velmonat", ret = " -j RETURN";
        std::vector<std::string> out;
        for (size_t at = received.find(first); at != std::string::npos;)
        {
            // A chain runs from one "-N velmonat" line up to the next one, or to the end of the
            // received text for the last.
            const size_t next = received.find(first, at + 1);
            const std::string chain = received.substr(at, next == std::string::npos ? std::string::npos : next - at);
            // the filter chain's RETURN after the nat chain's
            const size_t natEnd = chain.find(ret);
            // Two RETURN lines are needed: the first ends the nat chain, the second the filter
            // chain. A chain of which only the nat half has arrived is left out, so a waiting test
            // does not judge it too early.
            if (natEnd != std::string::npos && chain.find(ret, natEnd + 1) != std::string::npos)
                out.push_back(chain);
            at = next;
        }
        return out;
    }
    // Waits until the router has received the text n times.
    bool Received(const std::string& what, size_t n = 1)
    {
        // Compares with "at least", because the received text may gain further matches between two
        // polls.
        return guitest::WaitFor([&] { return Count(router.Received(), what) >= n; }, kConnectMs);
    }

    CPeerRouter router{false, "linux26"};
    std::string skipReason;
    int dialogs = 0;
    // Used up from the front, one for each showing of the rule dialog.
    std::vector<std::function<int(CPortForwardRuleEditDlg&)>> answers;
    std::vector<std::vector<std::string>> popups;
    // Backs the pointers returned by LogicRule().
    std::vector<CPortForwardRule> logicRules;
};
} // namespace

TEST_F(CPortForwardPageTest, RulesMadeInTheDialogAreCheckedAndTheirChainReachesTheRouter)
{
    {
        // The filter is saved before the window is made so that the page finds it when it loads
        // its filter set. The inner block ends this storage object before the window is started.
        CPropertyStorage store(&config, nullptr);
        store.Load();
        CFilter f;
        f.m_name = wxS("No hidden");
        // Column 0 is the name, so the filter hides exactly the rule called "hidden".
        f.m_rules.push_back(CFilterRule(0, CFilterRule::RULE_NOT_EQUAL, wxS("hidden")));
        // Set 4 is the one the page reports below as its own; under another number the filter
        // would not appear in the page's list.
        store.SaveFilters(4, {f});
    }
    CPortForwardTab* page = Start();
    if (!page)
        GTEST_SKIP() << skipReason;
    EXPECT_EQ(page->GetName(), "panel");
    EXPECT_EQ(page->GetList()->GetId(), 8200);
    EXPECT_EQ(page->GetList()->GetColumnCount(), 7);
    EXPECT_EQ(page->GetList()->GetColumnWidth(0), 150);
    EXPECT_EQ(page->GetFilterSetId(), 4);
    EXPECT_EQ(page->GetHelpTopic(), 5);
    EXPECT_EQ(page->GetImageCount(), 3);
    EXPECT_TRUE(PageUi(page, CPortForwardTab::ID_ADD).first);
    EXPECT_FALSE(PageUi(page, CPortForwardTab::ID_EDIT).first) << "no selection";

    // Added, then a second one with the same name: refused, the dialog shown again with
    // the entries, corrected.
    answers = {Fill("web", 1, "8080", "10.0.0.5", "80")};
    page->AddRule();
    ASSERT_TRUE(LogicRule("web"));
    // (shown modally the second time, its OK button clicked)
    answers = {Fill("web", 2, "53", "10.0.0.6", "53"), [](CPortForwardRuleEditDlg& dialog) {
                   // ShowModal() returns only when the dialog closes, so the click is queued first
                   // and runs inside the modal loop.
                   dialog.CallAfter([&dialog] {
                       EXPECT_EQ(dialog.GetFromPortField()->GetValue(), "53") << "the entries stay";
                       dialog.GetNameField()->ChangeValue(wxS("dns"));
                       wxWindow* ok = dialog.FindWindow(wxID_OK);
                       // The button can be clicked only once it is on screen and the new name has
                       // passed the update-UI check.
                       guitest::WaitFor([&] {
                           dialog.UpdateWindowUI(wxUPDATE_UI_RECURSE);
                           return ok->IsShownOnScreen() && ok->IsEnabled();
                       });
                       wxUIActionSimulator sim;
                       sim.MouseMove(ok->GetScreenRect().GetPosition() + wxPoint(ok->GetSize().x / 2, ok->GetSize().y / 2));
                       sim.MouseClick();
                       if (!guitest::WaitFor([&] { return dialog.GetReturnCode() == wxID_OK; }))
                       {
                           ADD_FAILURE() << "the click did not reach OK";
                           // Closes the dialog after a missed click; without this the modal loop
                           // would never end and the test would hang instead of failing.
                           dialog.EndModal(wxID_CANCEL);
                       }
                   });
                   return dialog.ShowModal();
               }};
    page->AddRule();
    EXPECT_EQ(messages, (std::vector<std::string>{"Error: Name already exist!!"}));
    // One showing for "web" and two for the second rule: the refused entry and the one renamed to
    // "dns".
    EXPECT_EQ(dialogs, 3);
    ASSERT_TRUE(LogicRule("dns"));
    EXPECT_EQ(LogicRule("dns")->m_proto, CPortForwardRule::PROTO_UDP);
    // "Any" beside "TCP/IP" on port 8080; range end 90 is 100; an empty one the from port.
    messages.clear();
    answers = {Fill("any8080", 0, "8080", "10.0.0.7", "81"), Fill("hundred", 1, "100", "10.0.0.8", "100", "90"),
               Fill("hidden", 1, "200", "10.0.0.9", "200", "")};
    page->AddRule();
    page->AddRule();
    page->AddRule();
    EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
    ASSERT_TRUE(LogicRule("any8080") && LogicRule("hundred") && LogicRule("hidden"));
    EXPECT_EQ(LogicRule("hundred")->m_lastPort, 100);
    EXPECT_EQ(LogicRule("hidden")->m_lastPort, 200);
    // The five rules made so far: web, dns, any8080, hundred and hidden.
    EXPECT_EQ(frame->GetSettings().LoadPortForward().size(), 5u) << "stored";

    // Edited: its own name is no collision; another rule's port is.
    Select(page, {"web"});
    answers = {Fill("web", 1, "8081", "10.0.0.5", "80")};
    page->EditRule();
    EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
    EXPECT_EQ(LogicRule("web")->m_firstPort, 8081);
    Select(page, {"web"});
    // Port 100 with TCP/IP belongs to "hundred". After the message the dialog is asked for again,
    // finds no answer left and is cancelled, so "web" keeps 8081.
    answers = {Fill("web", 1, "100", "10.0.0.5", "80")};
    page->EditRule();
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Error: Port forwarding for this source port already exist!! See rule: hundred"}));
    EXPECT_EQ(LogicRule("web")->m_firstPort, 8081) << "cancelled after the message";

    // Test: disabled as soon as one selected rule is UDP; opens the test of each port.
    Select(page, {"web", "any8080"});
    // Any counts as testable along with TCP/IP; only UDP in the selection turns the button off.
    EXPECT_TRUE(PageUi(page, CPortForwardTab::ID_TEST).first);
    Select(page, {"web", "dns"});
    EXPECT_FALSE(PageUi(page, CPortForwardTab::ID_TEST).first);
    Select(page, {"web", "any8080"});
    // The event goes straight to the page, and one address is opened per selected rule in row
    // order: any8080 with 8080, then web with its edited port 8081.
    wxCommandEvent click(wxEVT_BUTTON, CPortForwardTab::ID_TEST);
    page->ProcessWindowEvent(click);
    EXPECT_EQ(app.opened, (std::vector<std::string>{"https://velmora.example.org/toolsmenu/pftest?port=8080",
                                                    "https://velmora.example.org/toolsmenu/pftest?port=8081"}))
        << "rows sorted by name";

    // The filter hides "hidden" from the list; every change still hands it to the logic.
    wxComboBox* filters = dynamic_cast<wxComboBox*>(page->GetSearchPanel()->FindWindow(CSearchPanel::ID_FILTER_SELECT));
    ASSERT_NE(filters, nullptr);
    const int item = filters->FindString(wxS("No hidden"));
    ASSERT_NE(item, wxNOT_FOUND);
    filters->SetSelection(item);
    // SetSelection() sends no event, so the choice is announced by hand; otherwise the page would
    // keep its old filter.
    wxCommandEvent choose(wxEVT_COMBOBOX, CSearchPanel::ID_FILTER_SELECT);
    choose.SetEventObject(filters);
    choose.SetInt(item);
    filters->GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(Shown(page), (std::vector<std::string>{"any8080", "dns", "hundred", "web"}));
    Select(page, {"dns"});
    // The page hands over its full rule list, not just the visible rows. Built from the rows
    // alone, the new list would lose "hidden" together with "dns".
    page->RemoveRules();
    EXPECT_FALSE(LogicRule("dns"));
    ASSERT_TRUE(LogicRule("hidden")) << "filtered, not removed";

    // Enable switches the rule off; the label follows the first selected rule.
    Select(page, {"web"});
    // The label names the action, not the state: an enabled rule offers "Disable".
    EXPECT_EQ(PageUi(page, CPortForwardTab::ID_ENABLE), std::make_pair(true, std::string("Disable")));
    page->ToggleRules();
    EXPECT_FALSE(LogicRule("web")->m_enabled);
    EXPECT_EQ(PageUi(page, CPortForwardTab::ID_ENABLE), std::make_pair(true, std::string("Enable")));

    // The chain of the last change reaches the router: the rules in it, web (disabled)
    // and dns (removed) left out, both kinds of "Any".
    auto final = [](const std::string& chain) {
        // A rule becomes "first:last" even for a single port, as in 200:200, and an Any rule needs
        // one line for tcp and one for udp. The two targets tested at the end must be absent,
        // which sets this chain apart from those of earlier changes.
        for (const char* line : {" -p tcp --dport 200:200 -j DNAT --to 10.0.0.9:200",
                                 " -p tcp --dport 100:100 -j DNAT --to 10.0.0.8:100",
                                 " -p tcp --dport 8080:8080 -j DNAT --to 10.0.0.7:81",
                                 " -p udp --dport 8080:8080 -j DNAT --to 10.0.0.7:81"})
            if (chain.find(line) == std::string::npos)
                return false;
        return chain.find("--to 10.0.0.5:80") == std::string::npos && chain.find("--to 10.0.0.6:53") == std::string::npos;
    };
    ASSERT_TRUE(guitest::WaitFor(
        [&] {
            // Each change may leave a chain of its own in the received text, so one matching chain
            // among them is enough.
            const std::vector<std::string> chains = Chains();
            return std::any_of(chains.begin(), chains.end(), final);
        },
        kConnectMs))
        << router.Received();
    EXPECT_TRUE(Received(" -p tcp --dport 8081:8081 -j DNAT --to 10.0.0.5:80")) << "web before it was disabled";
    // The status cell reads "In Progress" while a change is pending, so the test waits for the
    // final word. The row is looked up at each poll because the list can change meanwhile.
    ASSERT_TRUE(guitest::WaitFor([&] { return page->GetItemText(RowOf(page, "web"), 6) == "Disabled"; }, kConnectMs))
        << "applied";
    EXPECT_TRUE(Logged("Port Forward rules applied"));
    EXPECT_EQ(page->GetItemColumnImage(RowOf(page, "web"), 0), CPortForwardRows::IMAGE_DISABLED);
    // Only the first column carries the status picture; the others give -1, meaning none.
    EXPECT_EQ(page->GetItemColumnImage(RowOf(page, "web"), 1), -1);

    // A header click sorts by name descending: the first of the list is now the last.
    const std::vector<std::string> ascending = Shown(page);
    // The sort has not been touched yet, so the first click must give the exact reverse of the
    // rows shown, and the second must restore them.
    wxListEvent header(wxEVT_LIST_COL_CLICK, CPortForwardTab::ID_LIST);
    header.m_col = 0;
    header.SetEventObject(page->GetList());
    page->GetList()->GetEventHandler()->ProcessEvent(header);
    EXPECT_EQ(Shown(page), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
    page->GetList()->GetEventHandler()->ProcessEvent(header);
    EXPECT_EQ(Shown(page), ascending);

    // Shown with its rules for the pictures.
    if (const char* dir = std::getenv("VELMORA_UI_SHOTS"))
        if (guitest::ShowAndSettle(frame))
            guitest::SaveScaledPng(guitest::GrabScreen(frame->GetScreenRect()), 1, std::string(dir) + "/pfpage.png");
}

TEST_F(CPortForwardPageTest, AListeningSocketBecomesAnAutomaticRuleWhoseProgramThePageListsAndTheAutoBoxIsStored)
{
    {
        CPropertyStorage store(&config, nullptr);
        store.Load();
        // Stored as off so that the box starts unchecked and one click turns it on, whatever the
        // default is.
        store.SetBool("pf_auto", false);
    }
    CPortForwardTab* page = Start();
    if (!page)
        GTEST_SKIP() << skipReason;
    CGUILogic& logic = frame->GetLogic();
    // Automatic forwarding on from the page's box: stored, and the logic's.
    EXPECT_FALSE(page->GetAutoBox()->GetValue());
    wxUIActionSimulator sim;
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    wxCheckBox* box = page->GetAutoBox();
    // Aims 8 pixels in from the left at half height, which falls on the check mark.
    sim.MouseMove(box->GetScreenRect().GetLeftTop() + wxPoint(8, box->GetSize().y / 2));
    sim.MouseClick();
    ASSERT_TRUE(guitest::WaitFor([&] { return logic.GetAutoPortForward(); }));
    EXPECT_TRUE(frame->GetSettings().GetBool("pf_auto", false));
    // The list is set to a known content that lacks the test program, so its rule must start
    // enabled.
    frame->GetSettings().SetPFBlockList({"System"});

    // A socket of this test on every address.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The zeroed structure leaves the port at 0, which makes the system pick a free one, so the
    // test cannot clash with a port in use.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    socklen_t len = sizeof a;
    // Reads back the port the system chose; it is in network byte order until ntohs().
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const unsigned port = ntohs(a.sin_port);
    // Automatic rules are named "program:port", with the program being this test's own executable.
    const std::string name = "velmora_ui_tests:" + std::to_string(port);
    // Runs one automatic pass directly instead of waiting for the next tick.
    logic.AutoPortForward();
    auto row = [&] { return RowOf(page, name); };
    ASSERT_GE(row(), 0) << testing::PrintToString(Shown(page));
    EXPECT_EQ(page->GetItemText(row(), 5), "Auto");
    EXPECT_EQ(page->GetItemText(row(), 2), std::to_string(port));
    const CPortForwardRule* rule = LogicRule(name.c_str());
    ASSERT_TRUE(rule);
    EXPECT_TRUE(rule->m_enabled) << "not on the block list";

    // The program menu of a right click, then its Block entry: the program on the list,
    // the rule off at the next tick.
    Select(page, {name});
    wxListEvent right(wxEVT_LIST_ITEM_RIGHT_CLICK, CPortForwardTab::ID_LIST);
    // The event is made by hand and must carry the row that was clicked.
    right.m_itemIndex = row();
    right.SetEventObject(page->GetList());
    page->GetList()->GetEventHandler()->ProcessEvent(right);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], (std::vector<std::string>{"8214 Add program to Allow list", "8215 Add program to Block list"}));
    // The recorded menu chose nothing, so its command is sent here. It acts on the program, so the
    // block list gets the name without the port.
    wxCommandEvent block(wxEVT_MENU, CPortForwardTab::ID_BLOCK_PROGRAM);
    page->ProcessWindowEvent(block);
    EXPECT_EQ(frame->GetSettings().GetPFBlockList(), (CPropertyStorage::TextList{"System", "velmora_ui_tests"}));
    logic.AutoPortForward();
    // Blocking changes only the list; the rule is switched off by the pass just made.
    EXPECT_FALSE(LogicRule(name.c_str())->m_enabled);
    // Not compared with "Disabled", because the cell may still read "In Progress" while the change
    // is on its way to the router.
    EXPECT_NE(page->GetItemText(row(), 6), "Enabled");

    // Under the allow policy: the Allow entry lets it through.
    frame->GetSettings().SetBool("pf_allow_policy", true);
    logic.AutoPortForward();
    EXPECT_FALSE(LogicRule(name.c_str())->m_enabled) << "not allowed yet";
    Select(page, {name});
    wxCommandEvent allow(wxEVT_MENU, CPortForwardTab::ID_ALLOW_PROGRAM);
    page->ProcessWindowEvent(allow);
    EXPECT_EQ(frame->GetSettings().GetPFAllowList(), (CPropertyStorage::TextList{"velmora_ui_tests"}));
    logic.AutoPortForward();
    EXPECT_TRUE(LogicRule(name.c_str())->m_enabled);

    // The program stops listening: marked for removal (red row), then gone.
    close(fd);
    // Removal takes two passes. The first finds the socket gone and only sets m_remove, so the row
    // is still there; the second drops the rule and RowOf() gives -1.
    logic.AutoPortForward();
    ASSERT_GE(row(), 0);
    EXPECT_TRUE(LogicRule(name.c_str())->m_remove);
    logic.AutoPortForward();
    EXPECT_LT(row(), 0);
}
