// The Notification options page: the mail settings from the settings and back, the
// password only in protected form, the port check at OK, the kept send interval, real
// typing, and how it looks in English and Russian.

#include "dialogs/notifyoptions.h"

#include "optionspagetestutil.h"
#include "peers/testutil.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>

namespace
{
// Checks the mail notification page by passing settings through it in both directions: values go
// into m_store, LoadSettings shows them, the controls are changed, SaveSettings writes them, and
// Reread gives a store to compare with. The helper here fills m_store with values that differ from
// the factory ones the tests check, so a field that was not loaded stands out. Further tests cover
// the port check at OK, a password that cannot be opened, real key strokes and the layout in two
// languages.
class CNotifyOptionsTest : public CFittedOptionsPageTest<CNotifyOptions>
{
protected:
    // Changes the store only. The page shows these values after the next LoadSettings.
    void StoreNonDefaults()
    {
        m_store.SetString("smtp_srv", wxS("mail.example.test"));
        m_store.SetInt("smtp_srv_port", 587);
        m_store.SetString("smtp_user", wxS("owner"));
        // The password has a setter of its own because it is stored in protected form, unlike the
        // plain strings around it.
        m_store.SetSMTPPassword(wxS("Gr33n-tea!"));
        m_store.SetString("smtp_from", wxS("router@example.test"));
        m_store.SetString("smtp_to", wxS("owner@example.test"));
        m_store.SetBool("smtp_app_log", true);
        m_store.SetBool("smtp_sys_log", true);
        // The level is the position in the priority list counted from 0, so 5 shows as "Notice".
        // The interval below is in seconds, so 60 shows as "Once per minute".
        m_store.SetInt("smtp_save_syslog_level", 5);
        m_store.SetInt("smtp_send_int", 60);
    }
};
} // namespace

// Looks at the page before any LoadSettings, so these are the constructor's values: interval entry
// 0 and no priority. Loading the factory settings changes both, to "Once per hour" and "Error".
TEST_F(CNotifyOptionsTest, TheControlsAsBuilt)
{
    EXPECT_EQ(m_page->GetName(), "panel");
    EXPECT_EQ(m_page->GetIntervalList()->GetId(), 12001);
    EXPECT_EQ(m_page->GetServerField()->GetId(), 12002);
    EXPECT_EQ(m_page->GetPortField()->GetId(), 12003);
    EXPECT_EQ(m_page->GetUserField()->GetId(), 12004);
    EXPECT_EQ(m_page->GetPasswordField()->GetId(), 12005);
    EXPECT_EQ(m_page->GetFromField()->GetId(), 12006);
    EXPECT_EQ(m_page->GetToField()->GetId(), 12007);
    EXPECT_TRUE(m_page->GetPasswordField()->HasFlag(wxTE_PASSWORD));
    EXPECT_FALSE(m_page->GetServerField()->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(m_page->GetPortField()->GetValue(), "25");
    EXPECT_EQ(m_page->GetAppLogBox()->GetLabel(), "Send application Log");
    EXPECT_EQ(m_page->GetSysLogBox()->GetLabel(), "Send Syslog, priority:");
    EXPECT_EQ(Entries(m_page->GetIntervalList()),
              (std::vector<std::string>{"Immediate", "Once per minute", "Once per hour"}));
    EXPECT_EQ(m_page->GetIntervalList()->GetSelection(), 0);
    EXPECT_EQ(Entries(m_page->GetPriorityList()),
              (std::vector<std::string>{"Emergency", "Alert", "Critical", "Error", "Warning", "Notice",
                                        "Informational", "Debug"}));
    EXPECT_EQ(m_page->GetPriorityList()->GetSelection(), wxNOT_FOUND);
}

TEST_F(CNotifyOptionsTest, FactorySettingsAreShownAndStoredBack)
{
    m_page->LoadSettings(m_store);
    EXPECT_EQ(m_page->GetServer(), "");
    EXPECT_EQ(m_page->GetPortField()->GetValue(), "25");
    EXPECT_EQ(m_page->GetPassword(), "");
    EXPECT_FALSE(m_page->GetAppLogBox()->GetValue());
    EXPECT_FALSE(m_page->GetSysLogBox()->GetValue());
    EXPECT_EQ(m_page->GetPriorityList()->GetValue(), "Error");
    EXPECT_EQ(m_page->GetIntervalList()->GetValue(), "Once per hour");
    m_page->SaveSettings(m_store);
    const auto again = Reread();
    // The fallback 0 differs from the expected 25, so a key that was never written fails the check
    // instead of passing by way of its default.
    EXPECT_EQ(again->GetInt("smtp_srv_port", 0), 25);
    EXPECT_EQ(again->GetInt("smtp_save_syslog_level", 0), 3);
    EXPECT_EQ(again->GetSMTPSendInterval(), 3600);
    EXPECT_EQ(again->GetSMTPPassword(), "");
}

TEST_F(CNotifyOptionsTest, AStoredSetIsShownAndStoredBackWithThePasswordProtected)
{
    StoreNonDefaults();
    m_page->LoadSettings(m_store);
    EXPECT_EQ(m_page->GetServer(), "mail.example.test");
    EXPECT_EQ(m_page->GetPortField()->GetValue(), "587");
    EXPECT_EQ(m_page->GetUser(), "owner");
    EXPECT_EQ(m_page->GetPassword(), "Gr33n-tea!");
    EXPECT_EQ(m_page->GetFrom(), "router@example.test");
    EXPECT_EQ(m_page->GetTo(), "owner@example.test");
    EXPECT_TRUE(m_page->GetAppLogBox()->GetValue());
    EXPECT_TRUE(m_page->GetSysLogBox()->GetValue());
    EXPECT_EQ(m_page->GetPriorityList()->GetValue(), "Notice");
    EXPECT_EQ(m_page->GetIntervalList()->GetValue(), "Once per minute");

    // every field changed, then OK
    m_page->GetServerField()->SetValue(wxS("127.0.0.1"));
    m_page->GetPortField()->SetValue(wxS("2525"));
    m_page->GetUserField()->SetValue(wxS("mailer"));
    m_page->GetPasswordField()->SetValue(wxS("S3cond secret"));
    m_page->GetFromField()->SetValue(wxS("velmora@example.test"));
    m_page->GetToField()->SetValue(wxS("admin@example.test"));
    m_page->GetAppLogBox()->SetValue(false);
    // Entry 7 is "Debug" and is stored as 7. For the interval the entry's seconds are stored, not
    // its position; entry 0 means 0 seconds.
    PickEntry(m_page->GetPriorityList(), 7);
    PickEntry(m_page->GetIntervalList(), 0);
    m_page->SaveSettings(m_store);
    const auto again = Reread();
    EXPECT_EQ(again->GetSMTPServer(), "127.0.0.1");
    EXPECT_EQ(again->GetInt("smtp_srv_port", 0), 2525);
    EXPECT_EQ(again->GetSMTPUser(), "mailer");
    EXPECT_EQ(again->GetSMTPPassword(), "S3cond secret");
    EXPECT_EQ(again->GetSMTPFrom(), "velmora@example.test");
    EXPECT_EQ(again->GetSMTPTo(), "admin@example.test");
    // The fallback is the opposite of the expected value here and in the next line, so a missing
    // key cannot pass.
    EXPECT_FALSE(again->GetBool("smtp_app_log", true));
    EXPECT_TRUE(again->GetBool("smtp_sys_log", false));
    EXPECT_EQ(again->GetInt("smtp_save_syslog_level", 0), 7);
    EXPECT_EQ(again->GetSMTPSendInterval(), 0);
    // no password in clear anywhere in the settings folder
    const std::string files = m_folder.AllFiles();
    // Proves that the collected text really holds the saved settings. Without it the searches
    // below would also succeed on an empty folder.
    EXPECT_NE(files.find("127.0.0.1"), std::string::npos) << "the settings were written";
    EXPECT_EQ(files.find("S3cond"), std::string::npos);
    // The replaced password must not be left behind either.
    EXPECT_EQ(files.find("Gr33n"), std::string::npos);
    EXPECT_EQ(m_store.GetDocument().find("S3cond"), std::string::npos);
}

TEST_F(CNotifyOptionsTest, PortAndIntervalEdgeCases)
{
    // SaveSettings keeps the low 16 bits of the number and stores 25 when they are 0. So 70000
    // becomes 70000 - 65536 = 4464, while 65536 leaves 0 and is stored as 25. An empty field also
    // gives 25.
    const struct
    {
        const char* port;
        int saved;
    } ports[] = {{"0", 25}, {"", 25}, {"587", 587}, {"65536", 25}, {"70000", 4464}, {"25x", 25}};
    for (const auto& c : ports)
    {
        m_page->LoadSettings(m_store);
        // Setting the text from code gets letters into the field that typing would not, which is
        // how "25x" reaches SaveSettings.
        m_page->GetPortField()->ChangeValue(wxString::FromUTF8(c.port));
        m_page->SaveSettings(m_store);
        EXPECT_EQ(Reread()->GetInt("smtp_srv_port", -1), c.saved) << c.port;
    }
    // a stored port above 16 bits shows its low bits
    m_store.SetInt("smtp_srv_port", 70000);
    m_page->LoadSettings(m_store);
    EXPECT_EQ(m_page->GetPortField()->GetValue(), "4464");

    // an interval no entry offers is kept until the user picks one
    MakePage();
    // 7200 matches none of the offered 0, 60 and 3600 seconds. The list falls back to showing
    // "Immediate", yet saving must not turn the stored value into 0.
    m_store.SetInt("smtp_send_int", 7200);
    // Level 9 lies past the last entry, 7. Unlike the interval it is not kept: nothing is
    // selected, and saving stores 3, "Error".
    m_store.SetInt("smtp_save_syslog_level", 9);
    m_page->LoadSettings(m_store);
    EXPECT_EQ(m_page->GetIntervalList()->GetValue(), "Immediate");
    EXPECT_EQ(m_page->GetPriorityList()->GetSelection(), wxNOT_FOUND);
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Reread()->GetSMTPSendInterval(), 7200);
    EXPECT_EQ(Reread()->GetInt("smtp_save_syslog_level", -1), 3);
    // A pick by the user ends the keeping of the old interval, so the chosen entry's 60 seconds
    // are stored.
    PickEntry(m_page->GetIntervalList(), 1);
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Reread()->GetSMTPSendInterval(), 60);
    // "Immediate" is also what the page showed for the unknown interval. Picked on purpose, it has
    // to be stored as 0.
    PickEntry(m_page->GetIntervalList(), 0);
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Reread()->GetSMTPSendInterval(), 0);
}

TEST_F(CNotifyOptionsTest, OKKeepsTheDialogOpenForAPortOutOfRange)
{
    // Each pair is a port text and whether OK accepts it: 1 to 65535 pass, even with a leading
    // blank. OK is stricter than SaveSettings, which would store 25 for an empty field and 4464
    // for 70000.
    ExpectPortCheckAtOK({{"25", true}, {"1", true}, {"65535", true}, {" 25", true}, {"0", false}, {"", false},
                         {"65536", false}, {"70000", false}, {"-25", false}, {"2.5", false}});
}

// A stored password that no longer opens: the rest of the page loads, and OK keeps the
// stored one unless a new one is typed.
TEST_F(CNotifyOptionsTest, AnUnreadablePasswordLeavesTheRestOfThePage)
{
    StoreNonDefaults();
    const std::string keyFile = m_folder.dir + "/home/tovin/tovin.key";
    // The key is overwritten after the password was protected with it, so the stored text stays in
    // place but can no longer be opened.
    testutil::WriteFile(keyFile, "not a key", 0600);
    // Checks the precondition: if the password could still be read, the rest of the test would
    // show nothing.
    ASSERT_ANY_THROW(m_store.GetSMTPPassword());
    // Taken before loading, so the comparison after saving covers the stored password too. The
    // field is empty at that point, and saving it as an empty password would change the document.
    const std::string document = m_store.GetDocument();
    m_page->LoadSettings(m_store);
    EXPECT_TRUE(m_page->IsPasswordUnreadable());
    EXPECT_EQ(m_page->GetPassword(), "");
    EXPECT_EQ(m_page->GetTo(), "owner@example.test");
    EXPECT_EQ(m_page->GetIntervalList()->GetValue(), "Once per minute");
    m_page->SaveSettings(m_store);
    EXPECT_EQ(m_store.GetDocument(), document) << "nothing changed, nothing rewritten";
    // a typed password cannot be protected with the damaged key: the rest is stored
    m_page->GetPasswordField()->SetValue(wxS("new one"));
    m_page->GetToField()->SetValue(wxS("other@example.test"));
    // The exception reaches the caller, but the new recipient is stored all the same, as the next
    // check shows.
    EXPECT_ANY_THROW(m_page->SaveSettings(m_store));
    EXPECT_EQ(Reread()->GetSMTPTo(), "other@example.test");
    EXPECT_EQ(m_folder.AllFiles().find("new one"), std::string::npos);
}

TEST_F(CNotifyOptionsTest, RealTypingIntoTheMaskedField)
{
    m_page->LoadSettings(m_store);
    // The simulator works with the real pointer and keyboard, so the page must be on screen before
    // its coordinates are used.
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    wxUIActionSimulator sim;
    wxTextCtrl* field = m_page->GetPasswordField();
    // Aims 10 pixels in from the left edge at half height, which is inside the text field.
    sim.MouseMove(field->GetScreenRect().GetLeftTop() + wxPoint(10, field->GetSize().y / 2));
    guitest::ProcessEvents();
    sim.MouseClick();
    // Simulated keys go to whichever window has the focus, so typing must wait until the click has
    // taken effect.
    ASSERT_TRUE(guitest::WaitFor([&] { return wxWindow::FindFocus() == field; }));
    sim.Text("typed pw");
    ASSERT_TRUE(guitest::WaitFor([&] { return field->GetValue() == "typed pw"; })) << field->GetValue();
    // the numeric filter of the port drops letters
    m_page->GetPortField()->SetFocus();
    // The cursor goes behind the "25" already there, so "x1" with the letter dropped gives "251".
    // From the start of the field it would give "125".
    m_page->GetPortField()->SetInsertionPointEnd();
    sim.Text("x1");
    ASSERT_TRUE(guitest::WaitFor([&] { return m_page->GetPortField()->GetValue() == "251"; }))
        << m_page->GetPortField()->GetValue();
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Reread()->GetSMTPPassword(), "typed pw");
    EXPECT_EQ(Reread()->GetInt("smtp_srv_port", 0), 251);
    EXPECT_EQ(m_folder.AllFiles().find("typed pw"), std::string::npos);
}

TEST_F(CNotifyOptionsTest, EnglishAndRussianTextsFit)
{
    // English has to come first, because nothing in the loop switches back from Russian.
    for (const char* language : {"en", "ru"})
    {
        if (std::string(language) == "ru")
        {
            UseRussian();
            // A label still in English would mean that no translation is in use, and the Russian
            // pass would only measure the English texts again.
            EXPECT_NE(m_page->GetAppLogBox()->GetLabel(), "Send application Log");
        }
        StoreNonDefaults();
        // Level 6 selects "Informational", the longest of the English priority names, in place of
        // the 5 stored by the helper.
        m_store.SetInt("smtp_save_syslog_level", 6);
        m_page->LoadSettings(m_store);
        ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
        const wxSize size = m_page->GetSize();
        EXPECT_LE(size.x, 480) << language;
        EXPECT_LE(size.y, 420) << language;
        ExpectLaidOutWithoutClipping(m_page, language);
        // Measures the unselected entries of both lists as well. The text width plus 56 must fit
        // the box, so an entry 100 pixels wide needs a box of at least 156.
        for (wxComboBox* list : {m_page->GetIntervalList(), m_page->GetPriorityList()})
            for (unsigned i = 0; i < list->GetCount(); ++i)
                EXPECT_LE(list->GetTextExtent(list->GetString(i)).x + 56, list->GetSize().x)
                    << language << ": " << list->GetString(i).utf8_string();
        Shot(std::string("notifyoptions-") + language);
    }
}
