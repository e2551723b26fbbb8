// The list editors: the modal dialog and the framed panel of a settings page, their
// Add and Remove, and a dialog that edits a copy of the caller's list.

#include "ui/listselector.h"
#include "ui/listselectorids.h"
#include "ui/listselectorpanel.h"

#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Texts;

// Moves the real pointer to the middle of the window, so the window must be on screen. The click
// comes back through the event loop, and its effect is there only once that loop has run; callers
// wait for it.
void ClickOn(wxWindow* window)
{
    wxUIActionSimulator sim;
    sim.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
    sim.MouseClick();
}

// A picture of a shown window for a person to look at, in $VELMORA_UI_SHOTS when set.
void SaveForViewing(wxWindow* window, const std::string& name)
{
    const char* dir = std::getenv("VELMORA_UI_SHOTS");
    // Without the variable, or with an empty one, no picture is taken. When it is set, a picture
    // that can't be saved fails the test.
    if (dir && *dir)
    {
        EXPECT_TRUE(guitest::SaveScaledPng(guitest::GrabScreen(window->GetScreenRect()), 1,
                                           std::string(dir) + "/" + name + ".png"));
    }
}

bool RemoveEnabled(wxWindow* editor)
{
    // Button states normally follow in idle time, and no event loop runs in these tests. Sending
    // the update events by hand, to the children as well, brings Remove up to date before it is
    // read.
    editor->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    return editor->FindWindow(ID_LIST_REMOVE)->IsEnabled();
}

// Hands a button event straight to the button's handler, from where it travels up to the editor as
// a command event does. The handler has finished when this returns, and a disabled button doesn't
// stop it, so Remove can be tried without a selection.
void Click(wxWindow* editor, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(editor->FindWindow(id));
    editor->FindWindow(id)->GetEventHandler()->ProcessEvent(event);
}

// One user action on an editor: "+TEXT" adds TEXT, "+" adds an empty text, "cancel"
// cancels the input, "select N", "remove".
struct Action
{
    std::string what;
};

class ListSelectorTest : public CGuiTest
{
protected:
    void TearDown() override
    {
        // Stays null in tests that use only a dialog. Destroy() queues a top-level window for
        // deletion, and its panels go with it.
        if (m_frame)
            m_frame->Destroy();
        CGuiTest::TearDown();
    }

    // Acts on an editor whose text input answers with the "+" texts.
    template <typename Editor>
    void Run(Editor* editor, const std::vector<Action>& actions)
    {
        std::string answer;
        bool cancel = false;
        // Stands in for the modal input box. It reads answer and cancel by reference, so both must
        // be set before Click() runs the Add handler; returning false means the user cancelled.
        editor->SetTextInput([&](wxWindow* parent, wxString& text) {
            EXPECT_EQ(parent, static_cast<wxWindow*>(editor)) << "asked over the editor";
            text = wxString::FromUTF8(answer);
            return !cancel;
        });
        for (const Action& a : actions)
        {
            if (a.what == "cancel" || a.what[0] == '+')
            {
                cancel = a.what == "cancel";
                answer = cancel ? std::string() : a.what.substr(1);
                Click(editor, ID_LIST_ADD);
            }
            else if (a.what == "remove")
                Click(editor, ID_LIST_REMOVE);
            else
                editor->GetListBox()->SetSelection(std::stoi(a.what.substr(7)));
        }
        // The input refers to locals of Run(), so it has to be taken out before they go out of
        // scope.
        editor->SetTextInput(nullptr);
    }

    wxFrame* m_frame = nullptr;
};

// Each case runs on a dialog and on a panel, which must end alike. In the last one "+b" is added
// at index 1 and selected, the first "remove" deletes it and leaves no selection, and the second
// finds nothing to delete, so "a" stays.
const struct
{
    const char* what;
    Texts start;
    std::vector<Action> actions;
    Texts items;
    int selection;
} kCases[] = {
    {"the same name twice is listed twice", {}, {{"+dnsmasq"}, {"+dnsmasq"}}, {"dnsmasq", "dnsmasq"}, 1},
    {"an added text is selected at the end", {"pppd", "udhcpd"}, {{"+telnetd"}}, {"pppd", "udhcpd", "telnetd"}, 2},
    {"an empty text adds nothing", {"pppd"}, {{"+"}}, {"pppd"}, wxNOT_FOUND},
    {"a cancelled input adds nothing", {"pppd"}, {{"cancel"}}, {"pppd"}, wxNOT_FOUND},
    {"the selected entry goes", {"a", "b", "c"}, {{"select 1"}, {"remove"}}, {"a", "c"}, wxNOT_FOUND},
    {"without a selection Remove does nothing", {"a", "b"}, {{"remove"}}, {"a", "b"}, wxNOT_FOUND},
    {"added then removed", {"a"}, {{"+b"}, {"remove"}, {"remove"}}, {"a"}, wxNOT_FOUND},
};
} // namespace

TEST_F(ListSelectorTest, TheDialogShowsTheCallersTextsWithAddRemoveOKAndCancel)
{
    CListSelector dialog({"pppd", "udhcpd"}, wxS("Unused programs list"));
    EXPECT_EQ(dialog.GetTitle(), "Unused programs list");
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.GetParent(), nullptr);
    wxListBox* box = dialog.GetListBox();
    EXPECT_EQ(box->GetId(), ID_LIST_BOX);
    EXPECT_EQ(box->GetName(), "listBox");
    ASSERT_EQ(box->GetCount(), 2u);
    EXPECT_EQ(box->GetString(0), "pppd");
    EXPECT_EQ(box->GetString(1), "udhcpd");
    auto* add = dynamic_cast<wxButton*>(dialog.FindWindow(ID_LIST_ADD));
    auto* remove = dynamic_cast<wxButton*>(dialog.FindWindow(ID_LIST_REMOVE));
    // The casts give null for a missing window as well as for one of another class, so the test
    // stops here before using them.
    ASSERT_TRUE(add && remove);
    EXPECT_EQ(add->GetLabel(), "Add");
    EXPECT_EQ(remove->GetLabel(), "Remove");
    ASSERT_TRUE(dialog.FindWindow(wxID_OK) && dialog.FindWindow(wxID_CANCEL));

    // The list over the row of Add (40 + 15 pixels in) and Remove (as far from the right),
    // the OK and Cancel buttons below.
    const wxRect list = box->GetRect(), a = add->GetRect(), r = remove->GetRect();
    // The dialog is not shown in this test, so its layout must already be in place after
    // construction for these positions to hold.
    const int width = dialog.GetClientSize().x;
    EXPECT_EQ(list.x, 10);
    EXPECT_EQ(list.width, width - 20);
    EXPECT_EQ(a.x, 55);
    EXPECT_EQ(r.GetRight() + 1, width - 55);
    // Below the list come its own border of 10 pixels and the 15 around the button; the 1 steps
    // past the last row of the list.
    EXPECT_EQ(a.y, list.GetBottom() + 1 + 10 + 15);
    EXPECT_GT(dialog.FindWindow(wxID_OK)->GetRect().y, a.GetBottom());
}

TEST_F(ListSelectorTest, AddAndRemoveInTheDialogAndThePanel)
{
    m_frame = new wxFrame(nullptr, wxID_ANY, wxS("Options"));
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        CListSelector dialog(c.start, wxS("Unused programs list"));
        Run(&dialog, c.actions);
        EXPECT_EQ(dialog.GetItems(), c.items);
        EXPECT_EQ(dialog.GetListBox()->GetSelection(), c.selection);
        // Checked after the selection itself, as Remove has to be enabled exactly when an entry is
        // selected.
        EXPECT_EQ(RemoveEnabled(&dialog), c.selection != wxNOT_FOUND) << "Remove only with a selection";

        // Made with new because the frame owns its children; a panel on the stack would be deleted
        // twice.
        auto* panel = new CListSelectorPanel(m_frame, wxS("Forward"));
        panel->SetItems(c.start);
        Run(panel, c.actions);
        Texts items;
        panel->GetItems(items);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(panel->GetListBox()->GetSelection(), c.selection);
        EXPECT_EQ(RemoveEnabled(panel), c.selection != wxNOT_FOUND);
        // A child window is deleted at once by Destroy(), so the panels of earlier cases don't
        // pile up in the frame.
        panel->Destroy();
    }
}

TEST_F(ListSelectorTest, ThePanelGivesBackTheTextsItWasGivenInTheirOrder)
{
    m_frame = new wxFrame(nullptr, wxID_ANY, wxS("Options"));
    auto* panel = new CListSelectorPanel(m_frame, wxS("Never forward"));
    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_TRUE(panel->HasFlag(wxTAB_TRAVERSAL));
    EXPECT_EQ(panel->GetGroupBox()->GetLabel(), "Never forward");
    EXPECT_EQ(panel->GetGroupBox()->GetName(), "groupBox");
    EXPECT_EQ(panel->GetListBox()->GetId(), ID_LIST_BOX);
    EXPECT_EQ(panel->GetListBox()->GetName(), "listBox");
    EXPECT_EQ(panel->FindWindow(ID_LIST_ADD)->GetLabel(), "Add");
    EXPECT_EQ(panel->FindWindow(ID_LIST_REMOVE)->GetLabel(), "Remove");

    // The old entry shows that GetItems() replaces what the vector holds instead of adding to it.
    Texts items = {"left over"};
    panel->GetItems(items);
    EXPECT_TRUE(items.empty());
    // Unsorted and with "smbd" twice, so a panel that sorted its texts or merged equal ones would
    // fail.
    panel->SetItems({"nmbd", "smbd", "afpd", "smbd"});
    panel->GetItems(items);
    EXPECT_EQ(items, (Texts{"nmbd", "smbd", "afpd", "smbd"}));
    panel->SetItems({"transmission-daemon"});
    panel->GetItems(items);
    EXPECT_EQ(items, (Texts{"transmission-daemon"})) << "the old texts are gone";

    m_frame->SetClientSize(panel->GetBestSize() + wxSize(120, 80));
    panel->SetSize(m_frame->GetClientSize());
    // The picture is taken from the screen, so the frame must be shown and drawn first.
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    SaveForViewing(m_frame, "list-selector-panel");
}

TEST_F(ListSelectorTest, CancelAfterTypingAndRemovingLeavesTheCallersListAndOKHandsOverTheEdit)
{
    Texts programs = {"pppd", "udhcpd"};
    // Cancel comes first: it must leave programs as it was, so the OK round starts from the same
    // two texts and both rounds expect the same edit.
    for (const bool ok : {false, true})
    {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CListSelector dialog(programs, wxS("Unused programs list"));
        wxListBox* box = dialog.GetListBox();
        // With the mouse and keys: Add, "telnetd" typed into "Input Text", the first entry
        // selected and removed, then Cancel or OK.
        guitest::CSteps script;
        // Each step pairs a condition with an action and waits for the effect of the one before,
        // since simulated clicks and keys arrive later. The steps run inside ShowModal() and must
        // be set up before it blocks.
        script.Then([&] { return dialog.IsShownOnScreen(); }, [&] { ClickOn(dialog.FindWindow(ID_LIST_ADD)); });
        script.Then([] { return guitest::ShownDialog<wxTextEntryDialog>() != nullptr; },
                    [] {
                        wxTextEntryDialog* entry = guitest::ShownDialog<wxTextEntryDialog>();
                        EXPECT_EQ(entry->GetTitle(), "Input Text");
                        EXPECT_EQ(entry->GetValue(), "");
                        wxUIActionSimulator sim;
                        sim.Text("telnetd");
                        sim.Char(WXK_RETURN);
                    });
        // The third entry alone isn't enough: while the input box is still open it is modal and
        // would keep the click from reaching Remove.
        script.Then([&] { return box->GetCount() == 3 && !guitest::ShownDialog<wxTextEntryDialog>(); },
                    [&] {
                        // Both rounds look the same at this point, so one picture will do.
                        if (!ok)
                            SaveForViewing(&dialog, "list-selector");
                        box->SetSelection(0);
                        ClickOn(dialog.FindWindow(ID_LIST_REMOVE));
                    });
        script.Then([&] { return box->GetCount() == 2; },
                    [&] { ClickOn(dialog.FindWindow(ok ? wxID_OK : wxID_CANCEL)); });
        script.Start(50);
        // (a dialog that never ends is closed, and the test fails below)
        wxTimer watchdog;
        watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // The input box runs its own modal loop inside that of the dialog, so it is ended
            // first; otherwise ShowModal() of the dialog could not return. wxID_ABORT is neither
            // OK nor Cancel and marks the timeout of 20 seconds.
            if (wxTextEntryDialog* entry = guitest::ShownDialog<wxTextEntryDialog>())
                entry->EndModal(wxID_CANCEL);
            dialog.EndModal(wxID_ABORT);
        });
        watchdog.StartOnce(20000);

        // As the caller: the edited texts replace its list after OK only.
        const int answer = dialog.ShowModal();
        // Both are stopped before the assertion, which may leave the test, so neither acts on a
        // dialog that has ended.
        script.Stop();
        watchdog.Stop();
        ASSERT_NE(answer, wxID_ABORT) << "the dialog did not end";
        EXPECT_EQ(answer, ok ? wxID_OK : wxID_CANCEL);
        // The dialog keeps its edited copy after Cancel too: "telnetd" is added as the third
        // entry, then "pppd" at index 0 goes. Whether the edit counts is up to the caller.
        EXPECT_EQ(dialog.GetItems(), (Texts{"udhcpd", "telnetd"}));
        if (answer == wxID_OK)
            programs = dialog.GetItems();
        EXPECT_EQ(programs, ok ? (Texts{"udhcpd", "telnetd"}) : (Texts{"pppd", "udhcpd"}));
    }
}
