// The P. Forward options page: the settings of automatic port forwarding shown and
// written back, the port check at OK, the policy radios swapping the lists, and how it
// looks in English and Russian.

#include "dialogs/portforwardoptions.h"

#include "ui/listselectorids.h"
#include "ui/listselectorpanel.h"
#include "optionspagetestutil.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>

#include <string>
#include <vector>

namespace
{
using Names = std::vector<std::string>;

// Drives the options page through its settings: LoadSettings fills the controls from m_store, a
// test changes them, SaveSettings writes them back and Reread shows what was stored. Both lists
// are loaded and saved whichever policy is chosen; the radios decide which of the two panels is
// enabled. The port meets two separate rules, a strict check with a message when the dialog
// validates and a lenient conversion on saving, and they are tested apart. The last tests look at
// the space the texts take, in both languages and with a made-up character width.
class CPortForwardOptionsTest : public COptionsPageTest
{
protected:
    void SetUp() override
    {
        COptionsPageTest::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function, so without this test the
        // page would still be made after a skip.
        if (IsSkipped())
            return;
        m_page = MakePage<CPortForwardOptions>();
    }
    Names Allow()
    {
        Names items;
        m_page->GetAllowList(items);
        return items;
    }
    Names Block()
    {
        Names items;
        m_page->GetBlockList(items);
        return items;
    }
    // Both radios and both panels are looked at, so a half-finished switch matches neither this
    // nor AllExceptShown.
    bool ListedOnlyShown() const
    {
        return m_page->GetListedOnlyRadio()->GetValue() && !m_page->GetAllExceptListedRadio()->GetValue() &&
               m_page->GetAllowPanel()->IsEnabled() && !m_page->GetBlockPanel()->IsEnabled();
    }
    bool AllExceptShown() const
    {
        return !m_page->GetListedOnlyRadio()->GetValue() && m_page->GetAllExceptListedRadio()->GetValue() &&
               !m_page->GetAllowPanel()->IsEnabled() && m_page->GetBlockPanel()->IsEnabled();
    }

    CPortForwardOptions* m_page = nullptr;
};
} // namespace

TEST_F(CPortForwardOptionsTest, TheFirstStartsDefaults)
{
    EXPECT_EQ(m_page->GetName(), "panel");
    EXPECT_EQ(m_page->GetMinimalPortText()->GetId(), 15600);
    EXPECT_EQ(m_page->GetListedOnlyRadio()->GetId(), 13572);
    EXPECT_EQ(m_page->GetAllExceptListedRadio()->GetId(), 13573);
    EXPECT_EQ(m_page->GetListedOnlyRadio()->GetLabel(), "Use \"Listed only\" Policy");
    EXPECT_EQ(m_page->GetAllExceptListedRadio()->GetLabel(), "Use \"All Except listed\" Policy");
    // the captions, perhaps on two lines
    auto caption = [](CListSelectorPanel* panel) {
        wxString text = panel->GetGroupBox()->GetLabel();
        text.Replace(wxS("\n"), wxS(" "));
        return text;
    };
    EXPECT_EQ(caption(m_page->GetAllowPanel()), "Auto port forward listed programs only");
    EXPECT_EQ(caption(m_page->GetBlockPanel()), "Auto port forward all, except listed");
    EXPECT_NE(m_page->GetMinimalPortText()->GetValidator(), nullptr);

    m_page->LoadSettings(m_store);
    EXPECT_EQ(m_page->GetMinimalPortText()->GetValue(), "1024");
    EXPECT_TRUE(AllExceptShown());
    EXPECT_EQ(Allow(), Names());
    EXPECT_EQ(Block(), (Names{"System", "advapi", "vmware-authd.exe"}));

    // OK with no change: the same values, now all of them written
    const wxString before = Stored();
    m_page->SaveSettings(m_store);
    const auto again = Reread();
    EXPECT_EQ(again->GetPFAutoStartPort(), 1024);
    EXPECT_FALSE(again->GetPFAllowPolicy());
    // The default passed is the opposite of the wanted value, so a key that was not written fails
    // the test.
    EXPECT_TRUE(again->GetBool("pf_block_policy", false));
    EXPECT_EQ(again->GetPFAllowList(), Names());
    EXPECT_EQ(again->GetPFBlockList(), (Names{"System", "advapi", "vmware-authd.exe"}));
    EXPECT_NE(Stored(), before);
}

TEST_F(CPortForwardOptionsTest, StoredSetsAreShownAndWrittenBackUnchanged)
{
    // Each flag has its own key, so the store can hold combinations the radios cannot show. With
    // both set the page shows all except listed, with neither it shows listed only.
    const struct
    {
        const char* name;
        int port;
        bool allowPolicy, blockPolicy;
        Names allow, block;
        bool listedOnly; // which radio shows
        const char* shown;
    } cases[] = {
        {"listed only", 65535, true, false, {"emule", "utorrent.exe"}, {"svchost"}, true, "65535"},
        {"all except", 1, false, true, {"a"}, {"b", "c"}, false, "1"},
        {"both flags: the later radio decides", 1024, true, true, {}, {"x"}, false, "1024"},
        {"neither flag: the later radio's partner", 8080, false, false, {"y"}, {}, true, "8080"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_store.SetInt("pf_auto_st", c.port);
        m_store.SetBool("pf_allow_policy", c.allowPolicy);
        m_store.SetBool("pf_block_policy", c.blockPolicy);
        m_store.SetList("pf_allow", c.allow);
        m_store.SetList("pf_block", c.block);
        m_page = MakePage<CPortForwardOptions>();
        m_page->LoadSettings(m_store);
        EXPECT_EQ(m_page->GetMinimalPortText()->GetValue(), c.shown);
        EXPECT_TRUE(c.listedOnly ? ListedOnlyShown() : AllExceptShown());
        EXPECT_EQ(Allow(), c.allow);
        EXPECT_EQ(Block(), c.block);

        // OK with no change: a consistent set leaves the stored file as it was
        const wxString before = Stored();
        m_page->SaveSettings(m_store);
        // Where both flags are equal, saving turns them into one true and one false, so the file
        // is bound to change and only the values are compared.
        if (c.allowPolicy != c.blockPolicy)
        {
            EXPECT_EQ(Stored(), before);
        }
        const auto again = Reread();
        EXPECT_EQ(again->GetPFAutoStartPort(), c.port);
        EXPECT_EQ(again->GetPFAllowPolicy(), c.listedOnly);
        EXPECT_EQ(again->GetBool("pf_block_policy", c.listedOnly), !c.listedOnly);
        EXPECT_EQ(again->GetPFAllowList(), c.allow);
        EXPECT_EQ(again->GetPFBlockList(), c.block);
    }
}

TEST_F(CPortForwardOptionsTest, MinimalPortAsStored)
{
    // Digits at the start are taken and what follows is dropped, so 80x gives 80. Text without a
    // number, a negative one or one too big for 32 bits falls back to 1024, while a smaller one
    // above 65535 is cut to that: 4294967295 gives 65535 but 4294967296 gives 1024. Zero is kept
    // as it is.
    const struct
    {
        const char* text;
        int stored;
    } cases[] = {
        {"1024", 1024}, {"65535", 65535}, {"1", 1},         {"", 1024},          {"70000", 65535},
        {"65536", 65535}, {"4294967295", 65535}, {"4294967296", 1024}, {"99999999999999999999", 1024},
        {"abc", 1024},  {"-5", 1024},     {"80x", 80},      {" 81", 81},         {"0", 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CPortForwardOptions::MinimalPortFromText(wxString::FromUTF8(c.text)), c.stored) << c.text;
        // ChangeValue bypasses the key filter, and SaveSettings runs here without validation, so
        // the conversion alone has to cope with these texts.
        m_page->GetMinimalPortText()->ChangeValue(wxString::FromUTF8(c.text));
        m_page->SaveSettings(m_store);
        EXPECT_EQ(Reread()->GetPFAutoStartPort(), c.stored) << c.text;
    }
    // the page shows what is stored
    m_page->SetMinimalPort(3389);
    EXPECT_EQ(m_page->GetMinimalPortText()->GetValue(), "3389");
}

TEST_F(CPortForwardOptionsTest, OkRefusesAPortOutOfRange)
{
    // the page in a dialog that validates its pages as the options dialog does
    auto* dialog = new wxDialog(nullptr, wxID_ANY, wxS("Options"));
    // Validate otherwise stops at the dialog's direct children, and the port field lies deeper,
    // inside the page.
    dialog->SetExtraStyle(dialog->GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    auto* page = new CPortForwardOptions(dialog);
    page->LoadSettings(m_store);
    std::vector<std::string> shown;
    page->SetMessageBox([&](const wxString& text, const wxString& caption, long style) {
        shown.push_back((caption + ": " + text).utf8_string());
        EXPECT_EQ(style & wxICON_MASK, wxICON_ERROR);
        return wxOK;
    });
    // Stricter than the conversion on saving: an empty text, 0 and 65536 are refused here, though
    // MinimalPortFromText gives a number for them. Blanks around the number are accepted.
    const struct
    {
        const char* text;
        bool ok;
    } cases[] = {
        {"1024", true}, {"1", true},      {"65535", true}, {"443", true}, {" 2048 ", true},  {"", false},   {"0", false},
        {"65536", false}, {"70000", false}, {"abc", false},  {"-1", false}, {"1.5", false}, {"1e3", false},
    };
    for (const auto& c : cases)
    {
        shown.clear();
        page->GetMinimalPortText()->ChangeValue(wxString::FromUTF8(c.text));
        EXPECT_EQ(dialog->Validate(), c.ok) << c.text;
        EXPECT_EQ(shown, c.ok ? std::vector<std::string>() : std::vector<std::string>{"Error: Port value out of range!"})
            << c.text;
    }
    // what passed the check reaches the validator's text as well
    page->GetMinimalPortText()->ChangeValue(wxS("2048"));
    // Validate only checks; TransferDataFromWindow is the second step a dialog takes on OK, and
    // the page has to pass it too before saving.
    EXPECT_TRUE(dialog->Validate());
    EXPECT_TRUE(dialog->TransferDataFromWindow());
    page->SaveSettings(m_store);
    EXPECT_EQ(Reread()->GetPFAutoStartPort(), 2048);
    dialog->Destroy();

    // inside a tree book, as the options dialog holds it, and not the page shown
    auto* sheet = new wxDialog(nullptr, wxID_ANY, wxS("Options"));
    sheet->SetExtraStyle(sheet->GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    auto* book = new wxTreebook(sheet, wxID_ANY);
    book->AddPage(new wxPanel(book), wxS("General"), true);
    page = new CPortForwardOptions(book);
    book->AddPage(page, wxS("P. Forward"));
    page->LoadSettings(m_store);
    page->SetMessageBox([&](const wxString& text, const wxString& caption, long) {
        shown.push_back((caption + ": " + text).utf8_string());
        return wxOK;
    });
    shown.clear();
    EXPECT_TRUE(sheet->Validate());
    // The page is still hidden here, yet a wrong port must make the dialog refuse, and with a
    // single message.
    page->GetMinimalPortText()->ChangeValue(wxS("65536"));
    EXPECT_FALSE(sheet->Validate());
    EXPECT_EQ(shown, std::vector<std::string>{"Error: Port value out of range!"});
    sheet->Destroy();
}

TEST_F(CPortForwardOptionsTest, TheRadiosSwapTheListsAndBothAreSaved)
{
    m_store.SetList("pf_allow", {"emule"});
    m_store.SetList("pf_block", {"System"});
    m_page->LoadSettings(m_store);
    m_page->GetAllowPanel()->SetTextInput([](wxWindow*, wxString& text) {
        text = wxS("skype");
        return true;
    });
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    ASSERT_TRUE(AllExceptShown());

    // a disabled list is deaf: its Add button does nothing
    wxWindow* add = m_page->GetAllowPanel()->FindWindow(ID_LIST_ADD);
    ASSERT_NE(add, nullptr);
    // The same click is repeated after the policy is switched, where it does add skype; this shows
    // that the panel's disabled state and not a missed button kept the list unchanged.
    Click(add, wxPoint(add->GetSize().x / 2, add->GetSize().y / 2));
    EXPECT_EQ(Allow(), Names{"emule"});

    ClickStart(m_page->GetListedOnlyRadio());
    ASSERT_TRUE(guitest::WaitFor([&] { return ListedOnlyShown(); }));
    Click(add, wxPoint(add->GetSize().x / 2, add->GetSize().y / 2));
    ASSERT_TRUE(guitest::WaitFor([&] { return Allow() == Names({"emule", "skype"}); }));
    // the port typed: the field takes digits
    wxTextCtrl* port = m_page->GetMinimalPortText();
    port->SetFocus();
    // Selecting the old text makes the typing replace it. The letters are dropped as they come, so
    // 2a0b00 leaves 2000.
    port->SelectAll();
    wxUIActionSimulator sim;
    sim.Text("2a0b00");
    ASSERT_TRUE(guitest::WaitFor([&] { return port->GetValue() == "2000"; })) << port->GetValue();

    m_page->SaveSettings(m_store);
    auto again = Reread();
    EXPECT_EQ(again->GetPFAutoStartPort(), 2000);
    EXPECT_TRUE(again->GetPFAllowPolicy());
    EXPECT_FALSE(again->GetBool("pf_block_policy", true));
    EXPECT_EQ(again->GetPFAllowList(), (Names{"emule", "skype"}));
    // the disabled list keeps its items and is saved too
    EXPECT_EQ(again->GetPFBlockList(), Names{"System"});

    // Switching back changes the two policy flags only; skype stays in the list that is now
    // disabled and is saved again.
    ClickStart(m_page->GetAllExceptListedRadio());
    ASSERT_TRUE(guitest::WaitFor([&] { return AllExceptShown(); }));
    m_page->SaveSettings(m_store);
    again = Reread();
    EXPECT_FALSE(again->GetPFAllowPolicy());
    EXPECT_TRUE(again->GetBool("pf_block_policy", false));
    EXPECT_EQ(again->GetPFAllowList(), (Names{"emule", "skype"}));
    EXPECT_EQ(again->GetPFBlockList(), Names{"System"});
}

TEST_F(CPortForwardOptionsTest, EnglishAndRussianFitThePageArea)
{
    for (const char* language : {"en", "ru"})
    {
        SCOPED_TRACE(language);
        if (std::string(language) == "ru")
        {
            UseRussian();
            // The labels are set when the page is built, so it is made again after the language
            // switch. The label check then proves that the translation was found, since an English
            // page would pass the size tests unnoticed.
            m_page = MakePage<CPortForwardOptions>();
            EXPECT_NE(m_page->GetListedOnlyRadio()->GetLabel(), "Use \"Listed only\" Policy");
        }
        m_store.SetList("pf_allow", {"emule", "utorrent.exe"});
        m_store.SetInt("pf_auto_st", 65535);
        m_page->LoadSettings(m_store);
        ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
        // the widest port shows whole
        wxTextCtrl* port = m_page->GetMinimalPortText();
        EXPECT_LT(port->GetTextExtent(wxS("65535")).x, port->GetClientSize().x - 8);
        const wxSize need = m_page->GetEffectiveMinSize();
        EXPECT_LE(need.x, kOptionsPageSize.x);
        EXPECT_LE(need.y, kOptionsPageSize.y);
        EXPECT_EQ(LayoutFaults(m_page), std::vector<std::string>());
        // the list captions fit their frames
        for (CListSelectorPanel* panel : {m_page->GetAllowPanel(), m_page->GetBlockPanel()})
        {
            wxStaticBox* box = panel->GetGroupBox();
            // Lines are measured one at a time, since the caption may have been broken in two. The
            // escape character 0 keeps wxSplit from treating a backslash specially.
            for (const wxString& line : wxSplit(box->GetLabel(), '\n', 0))
                EXPECT_LT(box->GetTextExtent(line).x, box->GetSize().x - 16) << line.utf8_string();
        }
        Shot(std::string("portforwardoptions-") + language);
    }
}

TEST(CPortForwardOptionsLayout, ALongListCaptionTakesTwoBalancedLines)
{
    // ten pixels a character
    const auto width = [](const wxString& line) { return static_cast<int>(line.length()) * 10; };
    // At ten pixels a character the 38 characters of the first caption take 380 and fit into 400.
    // In a room of 200 it breaks after "forward", giving 170 and 200 pixels; breaking one word
    // earlier or later would leave a line of 280 or 240. A line as wide as the room still fits. A
    // single word stays whole even when it is too wide, as "short" is at 50 in 40, and "a b" needs
    // 30, so it breaks in a room of 20.
    const struct
    {
        const char* text;
        int room;
        const char* lines;
    } cases[] = {
        {"Auto port forward listed programs only", 400, "Auto port forward listed programs only"},
        {"Auto port forward listed programs only", 200, "Auto port forward\nlisted programs only"},
        {"Auto port forward all, except listed", 200, "Auto port forward\nall, except listed"},
        {"short", 40, "short"},
        {"a b", 20, "a\nb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPortForwardOptions::CaptionLines(c.text, c.room, width).utf8_string(), c.lines) << c.text;
}
