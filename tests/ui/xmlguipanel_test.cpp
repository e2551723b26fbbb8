// The settings panel on a test frame, built from the ADSL drivers' own descriptions and
// from made-up ones: its controls and ids, what it stores and sends on the user's
// changes and buttons, the stored set after every rebuild, typed values, and pictures.

#include "ui/xmlguipanel.h"

#include "xmlguitestutil.h"

#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <memory>
#include <map>
#include <string>
#include <vector>

using namespace xmlguitest;

namespace
{
// Puts a CXMLGUIPanel on a frame, gives it a description and then statistics, acts as the user
// would, and compares what the recording executor noted with what is expected. The usual order is
// SetDescription, UpdateValues, then Toggle, Select, Press or TypeInto; these helpers find a
// control through its item in the panel's model, so the description has to be built first. Stored
// sets land in the executor's stored list, sent ones in executed, and loads counts how often the
// startup set was asked for, which also tells how often the panel was built. Several tests also
// run a set through DriverCommands with the same description, so that the panel and the driver
// side must agree on the commands.
typedef std::vector<std::string> Texts;

// Pictures for a person to look at go to $VELMORA_UI_SHOTS when it is set.
void SaveForViewing(wxWindow* window, const std::string& name)
{
    // An unset or empty variable makes this do nothing, so ordinary runs write no files. The
    // picture is taken from the screen, so the window has to be shown and settled before the call.
    const char* dir = std::getenv("VELMORA_UI_SHOTS");
    if (dir && *dir)
    {
        EXPECT_TRUE(guitest::SaveScaledPng(guitest::GrabScreen(window->GetScreenRect()), 1,
                                           std::string(dir) + "/" + name + ".png"));
    }
}

// Owns the executor and reaches the panel through a plain pointer: the frame is the panel's parent
// and deletes it. The tests read the results from m_executor.
class CXMLGUIPanelTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        // The base set-up may skip the test. Returning here leaves m_frame null, which TearDown
        // checks for.
        if (IsSkipped())
            return;
        m_frame = new wxFrame(nullptr, wxID_ANY, wxS("Settings"), wxPoint(20, 20), wxSize(620, 560));
        m_panel = new CXMLGUIPanel(m_frame, &m_executor);
        // As on the ADSL page: the room above is the graphs', the panel takes its height.
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 1 above and 0 below: spare height goes to the empty panel, and the settings
        // panel gets just its minimum height. Pictures checks this.
        sizer->Add(new wxPanel(m_frame), 1, wxEXPAND);
        sizer->Add(m_panel, 0, wxEXPAND);
        m_frame->SetSizer(sizer);
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->Destroy();
        CGuiTest::TearDown();
    }

    // The real drivers' descriptions and statistics; skips without the fixture routers.
    bool Real(const char* fixture, RealModem& modem)
    {
        // A skip has to be issued in the test body, since GTEST_SKIP returns from the function it
        // stands in. So this keeps the reason in m_skip and returns false, and the caller skips.
        std::string why;
        if (FromFixture(fixture, modem, why))
            return true;
        m_skip = why;
        return false;
    }

    // Turns an item id into its position in the model, which is also the index GetControl takes.
    // An unknown id records a failure and returns the item count, which is no item's index.
    size_t Item(const std::string& id) const
    {
        const auto& items = m_panel->GetModel().GetItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].id == id)
                return i;
        ADD_FAILURE() << "no item " << id;
        return items.size();
    }
    template <typename T>
    T* Control(const std::string& id) const
    {
        // The cast checks the kind of control as well. EXPECT is used because ASSERT cannot stand
        // in a function that returns a value; on a wrong kind the failure is recorded and null
        // returned.
        T* control = dynamic_cast<T*>(m_panel->GetControl(Item(id)));
        EXPECT_TRUE(control) << id;
        return control;
    }

    // What a click does: the new state, then the control's event.
    void Toggle(const std::string& id)
    {
        auto* box = Control<wxCheckBox>(id);
        // wxCheckBox::SetValue sends no event, so the panel would not notice this alone; the event
        // below is what makes it a change by the user.
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        // A real click carries the new state in the event too, where a handler may read it through
        // IsChecked.
        event.SetInt(box->GetValue() ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
    }
    void Select(const std::string& id)
    {
        auto* radio = Control<wxRadioButton>(id);
        // Selecting one radio button clears the others of its group, again without an event.
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        event.SetEventObject(radio);
        event.SetInt(1);
        radio->GetEventHandler()->ProcessEvent(event);
    }
    void Press(const std::string& id)
    {
        auto* button = Control<wxButton>(id);
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        // ProcessEvent runs the handler before it returns, so the executor can be read right after
        // Press.
        button->GetEventHandler()->ProcessEvent(event);
    }
    // Ids come in the order of the description, with check boxes and radio buttons mixed, whatever
    // order they were changed in. Fields and buttons give nothing.
    Texts Checked() const
    {
        Texts out;
        const auto& items = m_panel->GetModel().GetItems();
        for (size_t i = 0; i < items.size(); ++i)
        {
            wxWindow* w = m_panel->GetControl(i);
            if (auto* c = dynamic_cast<wxCheckBox*>(w); c && c->GetValue())
                out.push_back(items[i].id);
            if (auto* r = dynamic_cast<wxRadioButton*>(w); r && r->GetValue())
                out.push_back(items[i].id);
        }
        return out;
    }
    std::string Shown(const std::string& id) const
    {
        return Control<wxTextCtrl>(id)->GetValue().ToStdString();
    }

    // Clicks into a field and types (the toolkit's own key handling and the field's
    // validator see every key).
    void TypeInto(const std::string& id, const std::string& text)
    {
        wxTextCtrl* field = Control<wxTextCtrl>(id);
        // A failed ASSERT here leaves TypeInto only; the test itself goes on.
        ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
        // Scrolling comes before the screen position is read, because it moves the field and the
        // click would land elsewhere.
        m_panel->Scroll(0, 0);
        wxUIActionSimulator sim;
        sim.MouseMove(field->GetScreenRect().GetPosition() + field->GetSize() / 2);
        guitest::ProcessEvents();
        sim.MouseClick();
        ASSERT_TRUE(guitest::WaitFor([&] { return field->HasFocus(); })) << id;
        // In wxWidgets (-1, -1) selects the whole text, so Delete empties the field. Without it a
        // text from an earlier case would stay in front: the same description is not built again,
        // and "5e" would still be there when "120" is typed.
        field->SetSelection(-1, -1);
        sim.Char(WXK_DELETE);
        guitest::ProcessEvents();
        sim.Text(text.c_str());
        // The condition never holds, so this just runs the event loop for 300 ms and lets the
        // simulated keys arrive before the field is read. The result is ignored on purpose.
        guitest::WaitFor([&] { return false; }, 300);
    }

    std::string m_skip;
    wxFrame* m_frame = nullptr;
    CXMLGUIPanel* m_panel = nullptr;
    // Its address is given to the panel in SetUp. Its startup member is what the panel loads as
    // the stored set, so a test sets it before the description that should restore it.
    CRecordingExecutor m_executor;
};

// A made-up description of every kind, with a line at the top and in a block.
const char kMadeUp[] =
    "<adslui>"
    "<block name=\"Mode\" block_id=\"m\">"
    "<ui type=\"radio\" id=\"r1\" name=\"One\" stat_id=\"1\" value_from=\"sel\" value_to=\"mode %s\"/>"
    "<ui type=\"radio\" id=\"r2\" name=\"Two\" stat_id=\"2\" value_from=\"sel\" value_to=\"mode %s\"/>"
    "<ui type=\"line\"/>"
    "<ui type=\"check\" id=\"c\" name=\"Check\" desc=\"A box\" value_from=\"c\" value_to_on=\"c on\" "
    "value_to_off=\"c off\"/>"
    "<ui type=\"button\" id=\"apply\" name=\"Apply\" btn_apply_block=\"m\"/></block>"
    "<ui type=\"line\"/>"
    "<ui type=\"input\" id=\"lvl\" name=\"Level\" input_type=\"str\" value_from=\"lvl\" value_to=\"level %s\"/>"
    "<ui type=\"input\" id=\"n\" name=\"Number\" input_type=\"dec\" value_from=\"n\" value_to=\"n %d\"/>"
    "<ui type=\"button\" id=\"up\" name=\"Up\" value_to=\"connection --up\"/>"
    "<ui type=\"button\" id=\"none\" name=\"Nothing\" btn_apply_block=\"nowhere\"/>"
    "</adslui>";
} // namespace

TEST_F(CXMLGUIPanelTest, TheRealDescriptionsBuildTheirControlsWithTheirIds)
{
    RealModem generic, ar7;
    // Both modems are needed, because the second description must replace the first for the
    // rebuild to be seen.
    if (!Real("adsl-prog", generic) || !Real("adsl-ar7", ar7))
        GTEST_SKIP() << m_skip;
    EXPECT_EQ(m_panel->GetName(), "panel");
    EXPECT_TRUE(m_panel->HasFlag(wxTAB_TRAVERSAL));
    ASSERT_EQ(m_panel->GetStartupBox(), m_panel->FindWindow(CXMLGUIPanel::ID_XMLGUI_STARTUP));
    EXPECT_EQ(m_panel->GetStartupBox()->GetId(), 19000);
    EXPECT_EQ(m_panel->GetStartupBox()->GetLabel(), "Apply at Startup");

    // A weak reference turns null when its window is deleted, so the old controls can be checked
    // after the rebuild without touching freed memory.
    std::vector<wxWeakRef<wxWindow>> before;
    for (const RealModem* modem : {&generic, &ar7})
    {
        // The order matters: AR7 comes last and is still the current description for the checks
        // after the loop.
        m_panel->SetDescription(true, modem->description);
        const auto& items = m_panel->GetModel().GetItems();
        ASSERT_EQ(items.size(), modem == &generic ? 18u : 22u);
        for (const wxWeakRef<wxWindow>& w : before)
            EXPECT_FALSE(w) << "a rebuild deletes every control of the description before";
        // Filled again below with the new frames and item controls, for the next round and for the
        // check that an unchanged description keeps them.
        before.clear();
        // 3 framed blocks and the start-up box, nothing else
        Texts captions;
        for (wxWindow* child : m_panel->GetChildren())
        {
            // The start-up box belongs to the panel and not to the description, so it lives
            // through a rebuild and must not be among the windows expected to vanish.
            if (child != m_panel->GetStartupBox())
                before.emplace_back(child);
            if (auto* box = dynamic_cast<wxStaticBox*>(child))
                captions.push_back(box->GetLabel().ToStdString());
            else
                EXPECT_EQ(child, m_panel->GetStartupBox());
        }
        EXPECT_EQ(captions, modem == &generic ? (Texts{"Modulation:", "Actions:", "Capability:"})
                                              : (Texts{"Modulation:", "Actions:", "Settings:"}));
        for (size_t i = 0; i < items.size(); ++i)
        {
            SCOPED_TRACE(items[i].id);
            wxWindow* w = m_panel->GetControl(i);
            ASSERT_TRUE(w);
            before.emplace_back(w);
            // Ids follow the item index: 18 items take 19002 to 19019, and 22 items take 19002 to
            // 19023.
            EXPECT_EQ(w->GetId(), 19002 + static_cast<int>(i));
            EXPECT_EQ(m_panel->FindWindow(19002 + static_cast<int>(i)), w);
            const std::string& type = items[i].type;
            if (type == "radio")
            {
                EXPECT_TRUE(dynamic_cast<wxRadioButton*>(w));
                // wxRB_GROUP starts a new group. On a later button it would split the choice, and
                // two modes could be selected at once.
                EXPECT_EQ(w->HasFlag(wxRB_GROUP), i == 0) << "one group, started by its first button";
            }
            else if (type == "check")
                EXPECT_TRUE(dynamic_cast<wxCheckBox*>(w));
            else if (type == "button")
                EXPECT_TRUE(dynamic_cast<wxButton*>(w));
            else
                EXPECT_TRUE(dynamic_cast<wxTextCtrl*>(w));
            // A field's name is shown by a text beside it, so the field itself has no label to
            // compare.
            if (type != "input")
            {
                EXPECT_EQ(w->GetLabel().utf8_string(), items[i].name);
            }
            EXPECT_EQ(w->GetToolTipText().utf8_string(), items[i].desc);
            EXPECT_TRUE(dynamic_cast<wxStaticBox*>(w->GetParent())) << "inside its block's frame";
        }
        // The id after the last item, such as 19020 for 18 items, must be free; a window found
        // there would be a leftover or one too many.
        EXPECT_FALSE(m_panel->FindWindow(19002 + static_cast<int>(items.size())));
    }
    // Two builds, two loads: the stored set is asked for once per build.
    EXPECT_EQ(m_executor.loads, 2);
    // the same description again builds nothing
    m_panel->SetDescription(true, ar7.description);
    EXPECT_EQ(m_executor.loads, 2);
    for (const wxWeakRef<wxWindow>& w : before)
        EXPECT_TRUE(w);
    // the AR7 fields' captions
    auto* idepth = Control<wxTextCtrl>("idepth");
    // Relies on the caption being created just before its field, which also is what makes screen
    // readers and mnemonics on some platforms pair the two.
    auto* label = dynamic_cast<wxStaticText*>(idepth->GetPrevSibling());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->GetLabel(), "Interleaver Depth");
    EXPECT_TRUE(m_executor.stored.empty()) << "building stores nothing";
    EXPECT_TRUE(m_executor.executed.empty());
}

TEST_F(CXMLGUIPanelTest, StatisticsFillTheControlsWithoutMarkingThePanel)
{
    RealModem generic;
    if (!Real("adsl-prog", generic))
        GTEST_SKIP() << m_skip;
    // Given before it is shown: the first statistics build it.
    m_panel->SetDescription(false, generic.description);
    // With false the description is only kept: no items yet, and the start-up box is the single
    // child.
    EXPECT_TRUE(m_panel->GetModel().GetItems().empty());
    EXPECT_EQ(m_panel->GetChildren().size(), 1u);
    m_panel->UpdateValues(generic.statistics);
    EXPECT_EQ(m_executor.loads, 1);
    EXPECT_EQ(Checked(), (Texts{"d"}));
    // the next show builds nothing again
    m_panel->SetDescription(true, generic.description);
    // Showing the panel must not build it a second time, or the values already filled in would be
    // lost.
    EXPECT_EQ(m_executor.loads, 1);
    EXPECT_EQ(Checked(), (Texts{"d"}));

    m_panel->SetDescription(true, kMadeUp);
    // Both radios read the attribute sel, and its value 2 equals the stat_id of r2, so r2 is
    // selected. The value ON in capitals checks the box.
    m_panel->UpdateValues("<adsl><stat sel=\"2\" c=\"ON\" lvl=\"1.5e-3\" n=\"42\"/></adsl>");
    EXPECT_EQ(Checked(), (Texts{"r2", "c"}));
    EXPECT_EQ(Shown("lvl"), "1.5e-3");
    EXPECT_EQ(Shown("n"), "42");
    // This matters most for the fields: wxTextCtrl::SetValue sends a text event while ChangeValue
    // does not, and an event here would look like typing and hold off later statistics.
    EXPECT_FALSE(m_panel->IsModified()) << "values are shown without the events of a change";
    EXPECT_TRUE(m_executor.stored.empty());
}

TEST_F(CXMLGUIPanelTest, ChangesStoreTheWholeSetAndHoldOffStatisticsUntilAButtonSends)
{
    RealModem generic;
    if (!Real("adsl-prog", generic))
        GTEST_SKIP() << m_skip;
    m_panel->SetDescription(true, generic.description);
    m_panel->UpdateValues(generic.statistics);

    // A check box with on and off commands.
    Toggle("sra");
    ASSERT_EQ(m_executor.stored.size(), 1u);
    EXPECT_TRUE(m_panel->IsModified());
    // One toggle stores the commands of the other controls too: unchecked boxes with an off
    // command give it, while the unchecked p has none and is left out.
    EXPECT_EQ(Commands(ReadSet(m_executor.stored.back())),
              (Texts{"--mod d", "--bitswap off", "--sra on", "--trellis off", "--sesdrop off"}));
    Toggle("sra");
    EXPECT_EQ(Commands(ReadSet(m_executor.stored.back())),
              (Texts{"--mod d", "--bitswap off", "--sra off", "--trellis off", "--sesdrop off"}));
    EXPECT_TRUE(m_executor.executed.empty()) << "a change sends nothing";

    // New statistics wait while the change is not sent.
    std::string adsl2plus = generic.statistics;
    // The text replaced below, mode="G.DMT" with its quotes, is 12 characters long, which is the
    // count given to replace. The ASSERT guards against a fixture without it, as replace throws on
    // npos.
    const size_t at = adsl2plus.find("mode=\"G.DMT\"");
    ASSERT_NE(at, std::string::npos);
    adsl2plus.replace(at, 12, "mode=\"ADSL2+\"");
    Toggle("p");
    m_panel->UpdateValues(adsl2plus);
    // The statistics name ADSL2+, yet d stays checked: the unsent change to p blocks them.
    // Otherwise p would be cleared or kept by chance while the user is still choosing.
    EXPECT_EQ(Checked(), (Texts{"d", "p"}));

    // The block's button stores and sends its block.
    Press("apply_mode");
    ASSERT_EQ(m_executor.executed.size(), 1u);
    // Just the items of the button's own block. The boxes sra, bitswap and the others, which a
    // plain change does store, are absent here.
    EXPECT_EQ(ReadSet(m_executor.executed.back()),
              (std::vector<ExecItem>{{"d", "true", "--mod d"}, {"p", "true", "--mod p"}}));
    // The stored text is the very text sent, so after a block button the stored set holds that
    // block alone.
    EXPECT_EQ(m_executor.stored.back(), m_executor.executed.back());
    EXPECT_EQ(DriverCommands(generic.description, m_executor.executed.back()), (Texts{"--mod d", "--mod p"}));
    EXPECT_FALSE(m_panel->IsModified());
    // Sending cleared the modified state, so the same statistics that were ignored above now take
    // effect: d gives way to 2.
    m_panel->UpdateValues(adsl2plus);
    EXPECT_EQ(Checked(), (Texts{"2", "p"})) << "\"ADSL2+\" begins with ADSL2's name";

    // "Apply All" sends every block; a button of its own sends only its command.
    Press("apply_all");
    EXPECT_EQ(Commands(ReadSet(m_executor.executed.back())),
              (Texts{"--mod 2", "--mod p", "--bitswap off", "--sra off", "--trellis off", "--sesdrop off"}));
    const size_t stored = m_executor.stored.size();
    Press("start");
    // The item has the button's id and an empty value, since a button has no state to record.
    EXPECT_EQ(ReadSet(m_executor.executed.back()), (std::vector<ExecItem>{{"start", "", "connection --up"}}));
    EXPECT_EQ(m_executor.stored.size(), stored) << "a single command is not stored";
    EXPECT_EQ(DriverCommands(generic.description, m_executor.executed.back()), (Texts{"connection --up"}));
}

TEST_F(CXMLGUIPanelTest, ApplyAtStartupStoresTheWholeSetAtOnce)
{
    RealModem ar7;
    if (!Real("adsl-ar7", ar7))
        GTEST_SKIP() << m_skip;
    m_panel->SetDescription(true, ar7.description);
    m_panel->UpdateValues(ar7.statistics);
    // The clicks below are real ones from the mouse, so the frame has to be on the screen.
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    wxCheckBox* box = m_panel->GetStartupBox();
    // The box starts unchecked, so the first click stores "true" and the second "false".
    for (const char* expected : {"true", "false"})
    {
        SCOPED_TRACE(expected);
        const size_t before = m_executor.stored.size();
        // a real click
        m_panel->Scroll(0, m_panel->GetVirtualSize().y);
        guitest::ProcessEvents();
        wxUIActionSimulator sim;
        // Aims 8 pixels from the left edge, at the check mark, since the control may be wider than
        // its text.
        sim.MouseMove(box->GetScreenRect().GetPosition() + wxPoint(8, box->GetSize().y / 2));
        guitest::ProcessEvents();
        sim.MouseClick();
        ASSERT_TRUE(guitest::WaitFor([&] { return m_executor.stored.size() == before + 1; }));
        // The wait ends at the first store. Running the events once more gives a second, unwanted
        // store the chance to show up before the count is checked.
        guitest::ProcessEvents();
        EXPECT_EQ(m_executor.stored.size(), before + 1) << "one store for the whole set";
        std::string startup;
        const std::vector<ExecItem> items = ReadSet(m_executor.stored.back(), &startup);
        EXPECT_EQ(startup, expected);
        EXPECT_EQ(Commands(items), (Texts{"echo tmode1> /proc/sys/dev/dslmod",
                                          "echo \"losalarmoff\"> /proc/sys/dev/dslmod",
                                          "echo \"trellison\" > /proc/sys/dev/dslmod",
                                          "echo \"bitswapon\" > /proc/sys/dev/dslmod",
                                          "echo \"gainctloff\"> /proc/sys/dev/dslmod"}));
        EXPECT_EQ(DriverCommands(ar7.description, m_executor.stored.back()), Commands(items));
    }
    EXPECT_TRUE(m_executor.executed.empty());
}

TEST_F(CXMLGUIPanelTest, MadeUpDescriptionButtonsAndRadios)
{
    m_panel->SetDescription(true, kMadeUp);
    // two lines: one in the block, one at the top
    int lines = 0;
    // Direct children give only the top line. The other has the block's frame as its parent, so
    // the next loop looks inside the frames.
    for (wxWindow* child : m_panel->GetChildren())
        lines += dynamic_cast<wxStaticLine*>(child) != nullptr;
    for (wxWindow* child : m_panel->GetChildren())
        if (auto* box = dynamic_cast<wxStaticBox*>(child))
            for (wxWindow* inner : box->GetChildren())
                lines += dynamic_cast<wxStaticLine*>(inner) != nullptr;
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(Control<wxRadioButton>("r1")->GetId(), 19002);
    // Counting without the line: r1 19002, r2 19003, c 19004, apply 19005, lvl 19006.
    EXPECT_EQ(Control<wxCheckBox>("c")->GetId(), 19004) << "lines take no id";
    EXPECT_EQ(Control<wxTextCtrl>("lvl")->GetId(), 19006);

    // An unselected radio gives no item, the selected one does.
    EXPECT_EQ(Checked(), (Texts{"r1"}));
    Select("r2");
    EXPECT_EQ(Checked(), (Texts{"r2"}));
    // The empty fields lvl and n give no item either, while the unchecked box does, because it has
    // an off command.
    EXPECT_EQ(ReadSet(m_executor.stored.back()),
              (std::vector<ExecItem>{{"r2", "true", "mode r2"}, {"c", "false", "c off"}}));
    Press("apply");
    EXPECT_EQ(ReadSet(m_executor.executed.back()),
              (std::vector<ExecItem>{{"r2", "true", "mode r2"}, {"c", "false", "c off"}}));
    // A block button whose block gives nothing sends and stores nothing.
    const size_t stored = m_executor.stored.size(), executed = m_executor.executed.size();
    Press("none");
    EXPECT_EQ(m_executor.stored.size(), stored);
    EXPECT_EQ(m_executor.executed.size(), executed);
    Press("up");
    EXPECT_EQ(ReadSet(m_executor.executed.back()), (std::vector<ExecItem>{{"up", "", "connection --up"}}));
    EXPECT_EQ(DriverCommands(kMadeUp, m_executor.executed.back()), (Texts{"connection --up"}));
}

TEST_F(CXMLGUIPanelTest, TheStoredSetIsLoadedAgainAfterEveryRebuild)
{
    RealModem generic, ar7;
    if (!Real("adsl-prog", generic) || !Real("adsl-ar7", ar7))
        GTEST_SKIP() << m_skip;
    // Mixes ids of both descriptions with one that neither has, so each build must pick out its
    // own: p, sra and snr for the first, tmode3 for the second.
    m_executor.startup = drivertest::ExecSet({{"sra", "true", "--sra on"},
                                              {"snr", "100", "--snr 100"},
                                              {"p", "true", "--mod p"},
                                              {"nosuch", "true", "x"},
                                              {"tmode3", "true", "echo tmode3> /proc/sys/dev/dslmod"}});
    m_panel->SetDescription(true, generic.description);
    EXPECT_EQ(m_executor.loads, 1);
    // The set lists sra before p; the result follows the description.
    EXPECT_EQ(Checked(), (Texts{"p", "sra"}));
    EXPECT_EQ(Shown("snr"), "100");
    EXPECT_TRUE(m_panel->GetStartupBox()->GetValue());
    EXPECT_FALSE(m_panel->IsModified());
    EXPECT_TRUE(m_executor.stored.empty()) << "loading is no change of the user";

    // Another description: only its own ids are restored.
    m_panel->SetDescription(true, ar7.description);
    EXPECT_EQ(m_executor.loads, 2);
    EXPECT_EQ(Checked(), (Texts{"tmode3"}));
    // ids that match nothing change nothing
    m_executor.startup = drivertest::ExecSet({{"sra", "true", "--sra on"}, {"", "", ""}}, "false");
    m_panel->SetDescription(true, kMadeUp);
    EXPECT_EQ(m_executor.loads, 3);
    // No radio was restored, so the group keeps its first button, as in a fresh build.
    EXPECT_EQ(Checked(), (Texts{"r1"}));
    EXPECT_EQ(Shown("n"), "");
    EXPECT_FALSE(m_panel->GetStartupBox()->GetValue());
    // a stored set that does not parse restores nothing
    m_executor.startup = "<exec startup=\"true\"><exec_item id=\"sra\" value=\"true\">--sra on";
    m_panel->SetDescription(true, generic.description);
    EXPECT_EQ(m_executor.loads, 4);
    EXPECT_TRUE(Checked().empty());
    EXPECT_FALSE(m_panel->GetStartupBox()->GetValue());
    EXPECT_TRUE(m_executor.stored.empty());
}

TEST_F(CXMLGUIPanelTest, ADescriptionOfLinesOnly)
{
    const std::string lines = "<adslui><ui type=\"line\"/><ui type=\"line\"/><block name=\"B\"><ui type=\"line\"/>"
                              "</block></adslui>";
    m_panel->SetDescription(true, lines);
    // Lines are not items, so the model is empty although the panel is built. An empty model must
    // therefore not be taken as a sign that a build is still due.
    EXPECT_TRUE(m_panel->GetModel().GetItems().empty());
    std::vector<wxWeakRef<wxWindow>> children;
    for (wxWindow* child : m_panel->GetChildren())
        children.emplace_back(child);
    // The line inside the block is a child of the frame and is not counted here.
    EXPECT_EQ(children.size(), 4u); // two lines, the frame, the start-up box
    // Two different statistics in a row, so that neither the first nor a changed one starts
    // another build.
    m_panel->UpdateValues("<adsl><stat mode=\"G.DMT\"/></adsl>");
    m_panel->UpdateValues("<adsl><stat mode=\"ADSL2\"/></adsl>");
    EXPECT_EQ(m_executor.loads, 1) << "statistics do not build it again";
    EXPECT_EQ(m_panel->GetChildren().size(), 4u);
    for (const wxWeakRef<wxWindow>& w : children)
        EXPECT_TRUE(w);
    EXPECT_TRUE(m_executor.stored.empty());
    // a description that does not parse builds nothing
    m_panel->SetDescription(true, "<adslui><ui type=\"check\" id=\"a\"");
    // The old lines and frame are gone as well, leaving the start-up box.
    EXPECT_EQ(m_panel->GetChildren().size(), 1u);
}

TEST_F(CXMLGUIPanelTest, HostileValuesTypedIntoTheFieldsGiveNoCommand)
{
    RealModem generic, ar7;
    if (!Real("adsl-prog", generic) || !Real("adsl-ar7", ar7))
        GTEST_SKIP() << m_skip;
    // Typed text passes two checks. The field drops characters: from "5;reboot" it keeps 5 and the
    // e, and "5e" is no number, so no command. What it lets through may still be refused:
    // "99999999999" is all digits but does not fit 32 bits. A value of -1 is accepted for gainv
    // and written as 32-bit hex, ffffffff.
    const struct
    {
        const RealModem* modem;
        const char* field;
        const char* typed;
        const char* shown; // what the field admits of it
        const char* command;
    } cases[] = {
        {&generic, "snr", "5;reboot", "5e", ""},
        {&generic, "snr", "99999999999", "99999999999", ""},
        {&generic, "snr", "120", "120", "--snr 120"},
        {&ar7, "idepth", "8;rm", "8", "echo idepth8 > /proc/sys/dev/dslmod"},
        {&ar7, "idepth", "1.5", "1.5", ""},
        {&ar7, "gainv", "-1", "-1", "echo gainvffffffff > /proc/sys/dev/dslmod"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        m_panel->SetDescription(true, c.modem->description);
        TypeInto(c.field, c.typed);
        EXPECT_EQ(Shown(c.field), c.shown);
        // Typing alone stores the set; no button is pressed here.
        ASSERT_FALSE(m_executor.stored.empty());
        const std::string set = m_executor.stored.back();
        // Stays empty when the set has no item for the field, which is what the rows with an empty
        // command expect.
        std::string command;
        for (const ExecItem& i : ReadSet(set))
            if (i.id == c.field)
                command = i.command;
        EXPECT_EQ(command, c.command);
        // The driver side must accept the same commands from the stored set, neither dropping one
        // nor adding any.
        EXPECT_EQ(DriverCommands(c.modem->description, set), Commands(ReadSet(set)));
    }
    // Text put in by other means than keys (a paste) is not filtered by the field: the
    // set still has no command for it.
    m_panel->SetDescription(true, kMadeUp);
    for (const char* pasted : {"1`reboot`", "1 && halt", "1\necho x"})
    {
        // SetValue sends a text event, so the panel handles this as a change and stores a set,
        // unlike ChangeValue.
        Control<wxTextCtrl>("lvl")->SetValue(wxString::FromUTF8(pasted));
        Control<wxTextCtrl>("n")->SetValue(wxString::FromUTF8(pasted));
        // Read after both fields are changed, so the last set reflects the two of them.
        const std::string set = m_executor.stored.back();
        for (const ExecItem& i : ReadSet(set))
            EXPECT_TRUE(i.id != "lvl" && i.id != "n") << pasted << ": " << set;
        EXPECT_EQ(DriverCommands(kMadeUp, set), Commands(ReadSet(set)));
    }
    Control<wxTextCtrl>("lvl")->SetValue(wxString::FromUTF8("\xef\xbc\x95")); // a wide digit
    // A digit outside ASCII gives no command either. What remains is the default radio and the off
    // command of the unchecked box.
    EXPECT_EQ(Commands(ReadSet(m_executor.stored.back())), (Texts{"mode r1", "c off"}));
}

namespace
{
// The panel's controls: each at least its best size, inside its parent, none over
// another of the same parent.
void ExpectNothingClippedOrOverlapping(wxWindow* parent)
{
    std::vector<wxWindow*> shown;
    // Hidden children may keep an old position and size, so they are left out.
    for (wxWindow* child : parent->GetChildren())
        if (child->IsShown())
            shown.push_back(child);
    // Child rectangles are relative to the parent's client area, so they can be compared with it
    // directly.
    const wxSize room = parent->GetClientSize();
    for (size_t i = 0; i < shown.size(); ++i)
    {
        wxWindow* w = shown[i];
        const std::string what = (w->GetClassInfo()->GetClassName() + wxString(" ") + w->GetLabel()).utf8_string();
        const wxRect r = w->GetRect();
        const wxSize best = w->GetBestSize();
        // (an input field is given its width)
        if (!dynamic_cast<wxTextCtrl*>(w))
        {
            EXPECT_GE(r.width, best.x) << what;
        }
        EXPECT_GE(r.height, best.y) << what;
        if (dynamic_cast<wxStaticBox*>(w))
        {
            // The frame's caption is measured too, since a long one would be cut at the frame's
            // edge.
            EXPECT_GE(r.width, w->GetTextExtent(w->GetLabel()).x) << what;
        }
        EXPECT_TRUE(wxRect(room).Contains(r)) << what;
        // Starting at i + 1 compares each pair once and never a window with itself.
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(r.Intersects(shown[j]->GetRect()))
                << what << " and " << shown[j]->GetLabel().utf8_string();
        // Controls of a block are children of its frame, so they are checked against the frame and
        // each other by the same rules.
        if (dynamic_cast<wxStaticBox*>(w))
            ExpectNothingClippedOrOverlapping(w);
    }
}
} // namespace

// Both real descriptions at the width the ADSL page gives the panel in the main window
// and on a narrower one, in English and Russian.
TEST_F(CXMLGUIPanelTest, Pictures)
{
    for (const bool russian : {false, true})
    {
        SCOPED_TRACE(russian ? "ru" : "en");
        wxLogNull quiet;
        // Declared outside the if so that the locale stays in force until the end of the round;
        // inside it, English would be back before the descriptions are made.
        std::unique_ptr<wxLocale> locale;
        if (russian)
        {
            locale = guitest::RussianLocale();
            ASSERT_TRUE(locale);
            // a panel made under the catalog
            m_frame->DestroyChildren();
            m_panel = new CXMLGUIPanel(m_frame, &m_executor);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(new wxPanel(m_frame), 1, wxEXPAND);
            sizer->Add(m_panel, 0, wxEXPAND);
            // Replaces the sizer from SetUp, which wxWidgets deletes.
            m_frame->SetSizer(sizer);
        }
        // the drivers write their texts in the language of the moment
        RealModem generic, ar7;
        if (!Real("adsl-prog", generic) || !Real("adsl-ar7", ar7))
            GTEST_SKIP() << m_skip;
        // Proves that the language took effect: the English caption must be found in the first
        // round and be missing in the second.
        EXPECT_EQ(generic.description.find("Modulation:") == std::string::npos, russian);
        for (const RealModem* modem : {&generic, &ar7})
        {
            // At 460 the description is the same as at 620, so the controls are not built again
            // and the existing ones have to adapt to the narrower frame.
            for (const int width : {620, 460})
            {
                SCOPED_TRACE(width);
                m_frame->SetSize(wxSize(width, 900));
                m_panel->SetDescription(true, modem->description);
                m_panel->UpdateValues(modem->statistics);
                ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
                m_frame->Layout();
                guitest::ProcessEvents();
                // A minimum width above the client width would mean that part of the content can
                // be reached only by scrolling sideways.
                EXPECT_LE(m_panel->GetMinSize().x, m_panel->GetClientSize().x);
                EXPECT_EQ(m_panel->GetSize().y, m_panel->GetMinSize().y) << "the page gives it its height";
                ExpectNothingClippedOrOverlapping(m_panel);
                // Gives names such as xmlgui-ar7-460-ru, different for each modem, width and
                // language, so that no picture overwrites another.
                SaveForViewing(m_frame, std::string("xmlgui-") + (modem == &generic ? "generic" : "ar7") + "-" +
                                            std::to_string(width) + (russian ? "-ru" : ""));
            }
        }
    }
}
