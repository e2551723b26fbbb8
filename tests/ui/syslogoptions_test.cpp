// The SysLog options page: the syslog options and the reactions from the settings and
// back, the rows' action lists with the program chooser, the port check at OK, real
// typing and clicks, and how it looks in English and Russian.

#include "dialogs/syslogoptions.h"

#include "optionspagetestutil.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <stdexcept>
#include <string>

namespace
{
// Builds one reaction from plain UTF-8 literals. Leaving out the program gives it an empty one, as
// the reactions that start nothing have here.
CSysLogAction Action(const char* pattern, int reaction, const char* program = "")
{
    CSysLogAction a;
    a.m_pattern = wxString::FromUTF8(pattern);
    a.m_reaction = reaction;
    a.m_program = wxString::FromUTF8(program);
    return a;
}

// Flattens the reactions into one string, so a single comparison covers ids, patterns, reactions
// and programs, and a failure prints the whole set. Each entry reads id=pattern/reaction/program;
// with the reaction as a number: id 0 with "link down" and REACT_REBOOT gives "0=link down/2/;".
// In the expected texts below 0 is Nothing, 1 Flush, 2 Reboot and 3 Run.
std::string Describe(const CSysLogOptions::ActionMap& actions)
{
    std::string out;
    for (const auto& item : actions)
        out += std::to_string(item.first) + "=" + item.second.m_pattern.utf8_string() + "/" +
               std::to_string(item.second.m_reaction) + "/" + item.second.m_program.utf8_string() + ";";
    return out;
}

// Fixture for the page tests. StoreNonDefaults prepares the settings, Choose replaces the two
// dialogs that would otherwise wait for a user, and Row condenses what one row shows into a
// comparable string.
class CSysLogOptionsTest : public CFittedOptionsPageTest<CSysLogOptions>
{
protected:
    // A set that differs from the defaults in every option.
    void StoreNonDefaults()
    {
        m_store.SetBool("sl_rt_only_opt", true);
        m_store.SetBool("sl_log_mac_blocks", true);
        m_store.SetBool("sl_log_enable_autosave", true);
        m_store.SetString("sl_log_dir", wxS("/var/log/velmora"));
        m_store.SetInt("sl_log_file_limit", 200);
        m_store.SetInt("sl_udp_port", 5140);
        m_store.SetBool("sl_log_autoconf", false);
        m_store.SetInt("sl_log_autoconf_lvl", 6);
        // Each id stands for a different situation: 0 and 2 are ordinary reactions, 1 is left as a
        // gap, 3 holds a reaction the list does not offer, 6 has a pattern but does nothing, and 9
        // lies beyond the rows of the page. Tests compare the whole set, so a change here also
        // changes their expected strings.
        CPropertyStorage::ActionMap actions;
        actions[0] = Action("link down", REACT_REBOOT);
        actions[2] = Action("DHCPACK", REACT_SCRIPT, "/usr/local/bin/lease.sh");
        actions[3] = Action("table full", REACT_FLUSH);
        actions[6] = Action("kernel: *oops*", REACT_NONE);
        actions[9] = Action("never shown", REACT_REBOOT);
        m_store.SetActions(actions);
        m_store.Save();
    }
    // Gives "pattern|action|on" or "pattern|action|off". The last part is the enabled state of the
    // action list, not of the pattern field. An untouched row gives "|Nothing|off".
    std::string Row(int row) const
    {
        const wxComboBox* list = m_page->GetActionList(row);
        return m_page->GetPatternField(row)->GetValue().utf8_string() + "|" + list->GetValue().utf8_string() + "|" +
               (list->IsEnabled() ? "on" : "off");
    }
    // The page's choosers answered: a file for "Run", a folder for "...".
    void Choose(const wxString& file, const wxString& folder = wxString())
    {
        // The answer is captured by value because the page calls the chooser long after this
        // method has returned. The counter also rises for an empty answer, so a test can tell a
        // cancelled dialog from one that was not opened.
        m_page->SetFileChooser([this, file](wxWindow*) {
            ++m_fileChoosers;
            return file;
        });
        // An empty folder, the default, plays the part of a cancelled dialog.
        m_page->SetDirChooser([folder](wxWindow*) { return folder; });
    }
    // How often the file chooser was asked within one test. Calling Choose again does not reset
    // it, so the expected counts add up.
    int m_fileChoosers = 0;
};
} // namespace

// Ids, labels and list entries are checked before LoadSettings, so they have to be there as soon
// as the page is built. Only the values and enabled states come from the settings.
TEST_F(CSysLogOptionsTest, FactorySettingsShowTheOneDefaultReaction)
{
    EXPECT_EQ(m_page->GetName(), "panel");
    EXPECT_EQ(m_page->GetSaveBox()->GetId(), 7778);
    EXPECT_EQ(m_page->GetAutoConfigBox()->GetId(), 7779);
    EXPECT_EQ(m_page->GetDirButton()->GetId(), 7777);
    EXPECT_EQ(m_page->GetDirButton()->GetLabel(), "...");
    EXPECT_EQ(m_page->GetRouterOnlyBox()->GetLabel(), "Receive from router only");
    EXPECT_EQ(m_page->GetMacBlocksBox()->GetLabel(), "Log access attempts from blocked MAC addresses");
    EXPECT_EQ(m_page->GetAutoConfigBox()->GetLabel(), "Auto-configuration");
    // The order matters as well as the texts, because other tests pick by position: entry 13 is
    // "1024". "Unlimited" stands for a stored limit of 0.
    EXPECT_EQ(Entries(m_page->GetSizeList()),
              (std::vector<std::string>{"Unlimited", "1", "10", "50", "100", "200", "300", "400", "500", "600", "700",
                                        "800", "900", "1024"}));
    // The position of an entry is the level number that is stored: "Warning" is entry 4 and is
    // saved as 4, "Informational" is entry 6.
    EXPECT_EQ(Entries(m_page->GetLevelList()),
              (std::vector<std::string>{"Emergency", "Alert", "Critical", "Error", "Warning", "Notice",
                                        "Informational", "Debugging"}));
    for (int row = 0; row < CSysLogOptions::kRows; ++row)
    {
        // Row numbers are added to a base id, one base for the fields and one for the lists: row 3
        // has field 8003 and list 8103.
        EXPECT_EQ(m_page->GetPatternField(row)->GetId(), 8000 + row);
        EXPECT_EQ(m_page->GetActionList(row)->GetId(), 8100 + row);
        EXPECT_EQ(Entries(m_page->GetActionList(row)), (std::vector<std::string>{"Nothing", "Reboot", "Run"}));
    }

    m_page->LoadSettings(m_store);
    // Nothing was stored beforehand, so this reaction comes from the defaults. A row with a
    // pattern has its list enabled, the empty rows after it do not.
    EXPECT_EQ(Row(0), "table full, dropping packet|Reboot|on");
    for (int row = 1; row < CSysLogOptions::kRows; ++row)
        EXPECT_EQ(Row(row), "|Nothing|off") << row;
    EXPECT_EQ(m_page->GetPortField()->GetValue(), "514");
    EXPECT_FALSE(m_page->GetRouterOnlyBox()->GetValue());
    EXPECT_FALSE(m_page->GetMacBlocksBox()->GetValue());
    EXPECT_FALSE(m_page->GetSaveBox()->GetValue());
    // Folder, folder button and size list follow the save box, which is off by default. The level
    // list and its label follow the auto-configuration box in the same way, and that one is on.
    EXPECT_FALSE(m_page->GetSaveFolder()->IsEnabled());
    EXPECT_FALSE(m_page->GetDirButton()->IsEnabled());
    EXPECT_FALSE(m_page->GetSizeList()->IsEnabled());
    EXPECT_EQ(m_page->GetSizeList()->GetValue(), "Unlimited");
    EXPECT_TRUE(m_page->GetAutoConfigBox()->GetValue());
    EXPECT_TRUE(m_page->GetLevelList()->IsEnabled());
    EXPECT_TRUE(m_page->GetLevelLabel()->IsEnabled());
    EXPECT_EQ(m_page->GetLevelList()->GetValue(), "Warning");

    // OK without a change stores what was shown: the default reaction reaches the file
    m_page->SaveSettings(m_store);
    m_store.Save();
    const auto again = Reread();
    EXPECT_EQ(Describe(again->GetActions()), "0=table full, dropping packet/2/;");
    EXPECT_EQ(again->GetSysLogUDPPort(), 514);
    // The fallbacks in these reads differ from the expected values, so a key that was not written
    // fails the check instead of passing by its default.
    EXPECT_TRUE(again->GetBool("sl_log_autoconf", false));
    EXPECT_EQ(again->GetInt("sl_log_autoconf_lvl", -1), 4);
    EXPECT_EQ(again->GetInt("sl_log_file_limit", -1), 0);
}

// A round trip without edits: what the page shows may be less than what is stored, but OK must not
// lose the difference.
TEST_F(CSysLogOptionsTest, AStoredSetIsShownAndStoredBackUnchanged)
{
    StoreNonDefaults();
    // Taken before the page sees the store, so the comparison at the end is with the input and not
    // with something the page has already changed.
    const std::string stored = Describe(m_store.GetActions());
    m_page->LoadSettings(m_store);
    EXPECT_TRUE(m_page->GetRouterOnlyBox()->GetValue());
    EXPECT_TRUE(m_page->GetMacBlocksBox()->GetValue());
    EXPECT_TRUE(m_page->GetSaveBox()->GetValue());
    EXPECT_TRUE(m_page->GetSaveFolder()->IsEnabled());
    EXPECT_TRUE(m_page->GetDirButton()->IsEnabled());
    EXPECT_TRUE(m_page->GetSizeList()->IsEnabled());
    EXPECT_EQ(m_page->GetSaveFolder()->GetValue(), "/var/log/velmora");
    EXPECT_EQ(m_page->GetSizeList()->GetValue(), "200");
    EXPECT_EQ(m_page->GetPortField()->GetValue(), "5140");
    EXPECT_FALSE(m_page->GetAutoConfigBox()->GetValue());
    EXPECT_FALSE(m_page->GetLevelList()->IsEnabled());
    EXPECT_FALSE(m_page->GetLevelLabel()->IsEnabled());
    // Switching auto-configuration off disables the level list but leaves its value in place. The
    // 6 is still shown and is stored again below.
    EXPECT_EQ(m_page->GetLevelList()->GetValue(), "Informational");
    EXPECT_EQ(Row(0), "link down|Reboot|on");
    EXPECT_EQ(Row(1), "|Nothing|off");
    EXPECT_EQ(Row(2), "DHCPACK|/usr/local/bin/lease.sh|on");
    EXPECT_EQ(Row(3), "table full|Nothing|on") << "Flush is not offered: the row shows Nothing";
    EXPECT_EQ(Row(6), "kernel: *oops*|Nothing|on");

    m_page->SaveSettings(m_store);
    m_store.Save();
    const auto again = Reread();
    // Row 3 shows Nothing, which would be 0, yet 1 has to come back. The page therefore has to
    // keep the loaded reaction until the user picks another one, and carry along ids that have no
    // row.
    EXPECT_EQ(Describe(again->GetActions()), stored) << "Flush in row 3 and the unseen id 9 kept";
    EXPECT_TRUE(again->GetBool("sl_rt_only_opt", false));
    EXPECT_TRUE(again->GetBool("sl_log_mac_blocks", false));
    EXPECT_TRUE(again->GetBool("sl_log_enable_autosave", false));
    EXPECT_EQ(again->GetSysLogDir(), "/var/log/velmora");
    EXPECT_EQ(again->GetInt("sl_log_file_limit", 0), 200);
    EXPECT_EQ(again->GetSysLogUDPPort(), 5140);
    EXPECT_FALSE(again->GetBool("sl_log_autoconf", true));
    EXPECT_EQ(again->GetInt("sl_log_autoconf_lvl", 0), 6);
}

// SaveSettings replaces values it has no entry or meaning for by defaults, and reports nothing.
TEST_F(CSysLogOptionsTest, ValuesThePageCannotShowAreStoredAsShown)
{
    // In the first case limit 5 is not in the size list and becomes 0, level 9 is outside 0 to 7
    // and becomes 4, and port 0 becomes 514. An empty port also gives 514, and "515x" is read up
    // to the letter as 515. 70000 passes through because SaveSettings has no upper limit; the
    // range is checked at OK.
    const struct
    {
        const char* name;
        const char* port;
        int limit, level;
        int savedPort, savedLimit, savedLevel;
    } cases[] = {
        {"zero port", "0", 5, 9, 514, 0, 4},
        {"empty port", "", 1024, -1, 514, 1024, 4},
        {"5140", "5140", 1, 0, 5140, 1, 0},
        {"above 65535 as typed", "70000", 10, 7, 70000, 10, 7},
        {"leading number", "515x", 50, 3, 515, 50, 3},
    };
    for (const auto& c : cases)
    {
        // A new page for each case, so nothing typed or selected in the case before is carried
        // over.
        MakePage();
        m_store.SetInt("sl_log_file_limit", c.limit);
        m_store.SetInt("sl_log_autoconf_lvl", c.level);
        m_page->LoadSettings(m_store);
        // ChangeValue sets the text without sending a text event and without key presses. That is
        // how "515x" gets into a field that drops typed letters.
        m_page->GetPortField()->ChangeValue(wxString::FromUTF8(c.port));
        m_page->SaveSettings(m_store);
        const auto again = Reread();
        EXPECT_EQ(again->GetSysLogUDPPort(), c.savedPort) << c.name;
        EXPECT_EQ(again->GetInt("sl_log_file_limit", -1), c.savedLimit) << c.name;
        EXPECT_EQ(again->GetInt("sl_log_autoconf_lvl", -1), c.savedLevel) << c.name;
    }
}

TEST_F(CSysLogOptionsTest, OKKeepsTheDialogOpenForAPortOutOfRange)
{
    // Each pair is the typed text and whether OK may close the dialog. Both ends of 1 to 65535 are
    // covered with their neighbours 0 and 65536. Leading zeros and surrounding blanks are
    // accepted, while signs, fractions and an empty field are refused. The last number does not
    // fit into 32 bits, so it must not wrap round to a valid port.
    ExpectPortCheckAtOK({{"514", true}, {"1", true}, {"65535", true}, {"05140", true}, {" 514 ", true}, {"0", false},
                         {"", false}, {"65536", false}, {"70000", false}, {"-1", false}, {"1.5", false},
                         {"+514", false}, {"99999999999", false}});
}

// The steps build on each other: later parts reuse the rows, the chosen program and the chooser
// count from the earlier ones, so they cannot be reordered on their own.
TEST_F(CSysLogOptionsTest, EachReactionChangeReachesTheStore)
{
    Choose(wxS("/opt/velmora/on link.sh"));
    m_page->LoadSettings(m_store);
    // row 1: a pattern enables the list; Reboot
    m_page->GetPatternField(1)->SetValue(wxS("  DHCPDISCOVER  "));
    // SetValue, unlike ChangeValue, sends a text event, and that event is what enables the list.
    // The pick that follows needs it enabled.
    EXPECT_TRUE(m_page->GetActionList(1)->IsEnabled());
    PickEntry(m_page->GetActionList(1), 1);
    // row 2: Run with a chosen program labels the entry with its path
    m_page->GetPatternField(2)->SetValue(wxS("link up"));
    PickEntry(m_page->GetActionList(2), 2);
    // Picking Run asks for the program at once, not when the settings are saved.
    EXPECT_EQ(m_fileChoosers, 1);
    EXPECT_EQ(Row(2), "link up|/opt/velmora/on link.sh|on");
    // The path replaces the text of the Run entry itself, so the list still has its three entries
    // and position 2 still means Run.
    EXPECT_EQ(m_page->GetActionList(2)->GetString(2), "/opt/velmora/on link.sh");
    // row 0: the default reaction to Nothing
    PickEntry(m_page->GetActionList(0), 0);
    // row 3: a pattern with Nothing is a reaction too
    m_page->GetPatternField(3)->SetValue(wxS("no reaction"));
    m_page->SaveSettings(m_store);
    // The blanks around DHCPDISCOVER are gone, so patterns are stored trimmed. In "3//opt" the
    // first slash is the separator of Describe and the second begins the path.
    EXPECT_EQ(Describe(Reread()->GetActions()),
              "0=table full, dropping packet/0/;1=DHCPDISCOVER/2/;2=link up/3//opt/velmora/on link.sh;"
              "3=no reaction/0/;");

    // Run cancelled: the list shows the previous choice again and the action stays
    Choose(wxString());
    PickEntry(m_page->GetActionList(1), 2);
    // The count went up, so the dialog was asked and its empty answer was taken as a cancel. Row 1
    // must then go back to Reboot and not stay on Run without a program.
    EXPECT_EQ(m_fileChoosers, 2);
    EXPECT_EQ(Row(1), "DHCPDISCOVER|Reboot|on");
    // also over a program chosen before
    PickEntry(m_page->GetActionList(2), 2);
    EXPECT_EQ(Row(2), "link up|/opt/velmora/on link.sh|on");
    // a chooser that fails says so and changes nothing
    m_page->SetFileChooser([](wxWindow*) -> wxString { throw std::runtime_error("no dialog"); });
    // The exception must not leave the event handler. It becomes one error message, and the row
    // falls back as it does after a cancel.
    PickEntry(m_page->GetActionList(3), 2);
    EXPECT_EQ(m_messages, std::vector<std::string>{"Error: Failed!"});
    EXPECT_EQ(Row(3), "no reaction|Nothing|on");
    // a program replaced by Reboot keeps its path unseen; not stored with Reboot
    PickEntry(m_page->GetActionList(2), 1);
    // The page keeps the path in memory beside the new reaction. The stored form below has an
    // empty program for id 2, so the two differ on purpose.
    EXPECT_EQ(m_page->GetActions()[2].m_program, "/opt/velmora/on link.sh");
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Describe(Reread()->GetActions()),
              "0=table full, dropping packet/0/;1=DHCPDISCOVER/2/;2=link up/2/;3=no reaction/0/;");
}

// An emptied row is only hidden from the store and not forgotten by the page, which is why the
// reaction can return when the pattern is typed again.
TEST_F(CSysLogOptionsTest, AClearedPatternDisablesItsRowAndIsNotStored)
{
    StoreNonDefaults();
    m_page->LoadSettings(m_store);
    // A pattern of blanks counts as empty, because patterns are trimmed before they are judged.
    m_page->GetPatternField(0)->SetValue(wxS("   "));
    EXPECT_FALSE(m_page->GetActionList(0)->IsEnabled());
    m_page->GetPatternField(2)->SetValue(wxString());
    EXPECT_FALSE(m_page->GetActionList(2)->IsEnabled());
    // the page keeps the emptied rows; OK drops them
    EXPECT_EQ(m_page->GetActions().size(), 5u);
    m_page->SaveSettings(m_store);
    m_store.Save();
    // neither in the running program's store nor in the file
    EXPECT_EQ(Describe(m_store.GetActions()), "3=table full/1/;6=kernel: *oops*/0/;9=never shown/2/;");
    // Searching the document text as well catches an entry written with an empty pattern that the
    // reading code might skip.
    EXPECT_EQ(m_store.GetDocument().find("pattern=\"\""), std::string::npos) << m_store.GetDocument();
    EXPECT_EQ(Describe(Reread()->GetActions()),
              "3=table full/1/;6=kernel: *oops*/0/;9=never shown/2/;");
    // typed again, the row has its action back
    m_page->GetPatternField(0)->SetValue(wxS("link down"));
    EXPECT_TRUE(m_page->GetActionList(0)->IsEnabled());
    m_page->SaveSettings(m_store);
    // Reaction 2 is back for id 0 although the list was not touched. Row 2 is still empty and
    // stays out.
    EXPECT_EQ(Describe(Reread()->GetActions()),
              "0=link down/2/;3=table full/1/;6=kernel: *oops*/0/;9=never shown/2/;");
}

// Covers the three outcomes of the folder dialog in turn: a folder, a cancel and an exception. The
// last two must leave the first result standing.
TEST_F(CSysLogOptionsTest, TheFolderButtonFillsTheFolder)
{
    m_store.SetBool("sl_log_enable_autosave", true);
    m_page->LoadSettings(m_store);
    Choose(wxString(), wxS("/srv/syslog"));
    // The click is handed straight to the button's event handler. ProcessEvent returns after the
    // handler has run, so the folder can be checked at once and the same event can be sent again.
    wxCommandEvent click(wxEVT_BUTTON, CSysLogOptions::ID_DIR_BUTTON);
    click.SetEventObject(m_page->GetDirButton());
    m_page->GetDirButton()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(m_page->GetLogDir(), "/srv/syslog");
    // cancelled: unchanged
    Choose(wxString(), wxString());
    m_page->GetDirButton()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(m_page->GetLogDir(), "/srv/syslog");
    m_page->SetDirChooser([](wxWindow*) -> wxString { throw std::runtime_error("no dialog"); });
    m_page->GetDirButton()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(m_page->GetLogDir(), "/srv/syslog");
    EXPECT_EQ(m_messages, std::vector<std::string>{"Error: Failed!"});
    // Entry 13 is "1024". The list can be used because autosave was stored as on before the page
    // was loaded.
    PickEntry(m_page->GetSizeList(), 13);
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Reread()->GetSysLogDir(), "/srv/syslog");
    EXPECT_EQ(Reread()->GetInt("sl_log_file_limit", 0), 1024);
}

// Here events come from a simulated mouse and keyboard through the window system, so each result
// arrives later and has to be waited for.
TEST_F(CSysLogOptionsTest, RealTypingAndClicks)
{
    m_page->LoadSettings(m_store);
    // The simulator works in screen coordinates, so the window has to be visible and in its final
    // place before a position is read.
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    wxUIActionSimulator sim;
    auto click = [&](wxWindow* w) {
        // Aims 8 pixels in from the left edge at half height, which hits the box of a check box
        // even where the control is wider than its text.
        sim.MouseMove(w->GetScreenRect().GetLeftTop() + wxPoint(8, w->GetSize().y / 2));
        guitest::ProcessEvents();
        sim.MouseClick();
        guitest::ProcessEvents();
    };
    auto type = [&](wxTextCtrl* field, const char* text) {
        sim.MouseMove(field->GetScreenRect().GetLeftTop() + field->GetSize() / 2);
        guitest::ProcessEvents();
        sim.MouseClick();
        guitest::ProcessEvents();
        // Keys go to whichever window has the focus, so typing before it has moved would fill
        // another field. A failed ASSERT leaves only this lambda, not the test, and the message
        // tells who had the focus instead.
        ASSERT_TRUE(guitest::WaitFor([&] { return wxWindow::FindFocus() == field; }))
            << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName().utf8_string() : "none") << " "
            << field->GetScreenRect().x << "," << field->GetScreenRect().y;
        // With everything selected the typed text replaces the old content; otherwise "1514" would
        // be added to the "514" already there.
        field->SelectAll();
        sim.Text(text);
        guitest::ProcessEvents();
    };
    click(m_page->GetSaveBox());
    ASSERT_TRUE(guitest::WaitFor([&] { return m_page->GetSaveFolder()->IsEnabled(); }));
    EXPECT_TRUE(m_page->GetSizeList()->IsEnabled());
    click(m_page->GetAutoConfigBox());
    // Auto-configuration starts switched on, so this one click turns it off and disables the level
    // list.
    ASSERT_TRUE(guitest::WaitFor([&] { return !m_page->GetLevelList()->IsEnabled(); }));
    click(m_page->GetMacBlocksBox());
    ASSERT_TRUE(guitest::WaitFor([&] { return m_page->GetMacBlocksBox()->GetValue(); }));

    type(m_page->GetPatternField(4), "wan down");
    ASSERT_TRUE(guitest::WaitFor([&] { return m_page->GetActionList(4)->IsEnabled(); }));
    type(m_page->GetPortField(), "1514");
    ASSERT_TRUE(guitest::WaitFor([&] { return m_page->GetPortField()->GetValue() == "1514"; }))
        << m_page->GetPortField()->GetValue();
    // the numeric filter drops letters
    type(m_page->GetSaveFolder(), "/tmp/sl");
    m_page->GetPortField()->SetFocus();
    // With the cursor at the end and nothing selected, letters that got through would show as
    // "1514ab" and could not replace the number.
    m_page->GetPortField()->SetInsertionPointEnd();
    sim.Text("ab");
    guitest::ProcessEvents();
    EXPECT_EQ(m_page->GetPortField()->GetValue(), "1514");

    m_page->SaveSettings(m_store);
    const auto again = Reread();
    EXPECT_TRUE(again->GetBool("sl_log_enable_autosave", false));
    EXPECT_FALSE(again->GetBool("sl_log_autoconf", true));
    EXPECT_TRUE(again->GetBool("sl_log_mac_blocks", false));
    EXPECT_EQ(again->GetSysLogUDPPort(), 1514);
    EXPECT_EQ(again->GetSysLogDir(), "/tmp/sl");
    // Row 4 was given a pattern but no action, so it is stored with 0. The default reaction in row
    // 0 is written with it.
    EXPECT_EQ(Describe(again->GetActions()), "0=table full, dropping packet/2/;4=wan down/0/;");
}

TEST_F(CSysLogOptionsTest, EnglishAndRussianTextsFit)
{
    for (const char* language : {"en", "ru"})
    {
        if (std::string(language) == "ru")
        {
            UseRussian();
            // Shows that the translation is really in use. Without this check a missing catalogue
            // would let the second round measure the English texts again and pass.
            EXPECT_NE(m_page->GetRouterOnlyBox()->GetLabel(), "Receive from router only");
        }
        StoreNonDefaults();
        // Overrides the false from StoreNonDefaults, so the level list and its label are enabled
        // while the layout is measured.
        m_store.SetBool("sl_log_autoconf", true);
        m_page->LoadSettings(m_store);
        ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
        const wxSize size = m_page->GetSize();
        EXPECT_LE(size.x, 480) << language;
        EXPECT_LE(size.y, 420) << language;
        ExpectLaidOutWithoutClipping(m_page, language);
        // the longest entries show whole
        for (wxComboBox* list : {m_page->GetLevelList(), m_page->GetActionList(0), m_page->GetSizeList()})
            for (unsigned i = 0; i < list->GetCount(); ++i)
            {
                if (list == m_page->GetActionList(0) && i == 2)
                    continue; // a path may be long
                // The list must be at least 56 pixels wider than its entry: a text of 100 pixels
                // needs a list of 156. Entries are measured with the font of the list, so the
                // result depends on the language and the desktop.
                EXPECT_LE(list->GetTextExtent(list->GetString(i)).x + 56, list->GetSize().x)
                    << language << ": " << list->GetString(i).utf8_string();
            }
        Shot(std::string("syslogoptions-") + language);
    }
}
