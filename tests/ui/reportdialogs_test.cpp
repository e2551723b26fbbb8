// The two reports to the maker: their "mailto:" links, the compatibility report and the
// connection-problem report on the test desktop (typing, the send buttons, the copy,
// the transcript's look), the desktop's handler through a stand-in xdg-open, a real
// failed login's transcript, and the report from the main window's Help menu.

#include "ui/reportmail.h"
#include "ui/reportwindow.h"
#include "ui/telnetwindow.h"

#include "mainwndtestutil.h"

#include "core/conparams.h"
#include "core/rtexception.h"
#include "peers/childprocess.h"
#include "peers/peerrouter.h"
#include "peers/testutil.h"
#include "session/routertext.h"
#include "session/telnetlink.h"
#include "ui/guitest.h"
#include "ui/mainwndids.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Prefix of every expected link. The tests append the subject and "&body=" with the text already
// percent-encoded: a space is %20, a colon %3A and a full stop %2E, while a hyphen stays as it is,
// as in RT-N16.
const std::string kMailTo = "mailto:support@velmora.example.org?subject=";

// Literals with bytes beyond ASCII have to be decoded as UTF-8 by name, since wxString's plain
// conversion from char* follows the current locale.
wxString U8(const char* text)
{
    return wxString::FromUTF8(text);
}

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// The send button's state as the idle update-UI sets it.
bool SendEnabled(wxDialog* dialog)
{
    // Both report dialogs give their send button the id 12500. A dialog without that button counts
    // as disabled here.
    wxWindow* send = dialog->FindWindow(12500);
    if (!send)
        return false;
    // Runs the update-UI handlers of the dialog and its children at once, so the answer reflects
    // the fields as they are now and needs no idle time.
    dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    return send->IsEnabled();
}

// Hands the button event straight to the control, so it also works on a dialog that was never
// shown, and the handler has finished when this returns. It doesn't look at the enabled state, and
// the id must exist in the dialog because the result of FindWindow is dereferenced.
void Click(wxDialog* dialog, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog->FindWindow(id));
    dialog->FindWindow(id)->ProcessWindowEvent(event);
}

// Types into a control with real key presses.
void Type(wxTextCtrl* control, const char* text)
{
    // Simulated keys go to whatever window has the focus, so the focus must have arrived before
    // the first one is sent.
    control->SetFocus();
    guitest::WaitFor([control] { return wxWindow::FindFocus() == control; }, 2000);
    wxUIActionSimulator sim;
    sim.Text(text);
    // Compares the whole value, so the control has to be empty before the typing starts. A timeout
    // isn't reported here; it shows in the caller's next expectation.
    guitest::WaitFor([control, text] { return control->GetValue() == text; }, 3000);
}

// Gives an empty string when the file can't be opened.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
} // namespace

TEST(ReportMailTest, CompatibilityLinks)
{
    struct Case
    {
        const char* what;
        reportmail::Compatibility report;
        std::string link;
    };
    // The fields run: problems, manufacturer, model, wireless, ADSL, user, password. A flag
    // becomes "Built-in" or "None", an empty password leaves nothing after "DefPassw%3A", and a
    // line feed in the problems becomes %0D%0A.
    const Case cases[] = {
        {"lines of problems, wireless built in",
         {U8("Line one\nLine two"), U8("ASUS"), U8("RT-N16"), true, false, U8("admin"), wxString()},
         kMailTo +
             "router%20compatibility%2E%20Manufacturer%3AASUS%20Model%3ART-N16%20Wireless%3ABuilt-in%20"
             "ADSL%3ANone%20DefUser%3Aadmin%20DefPassw%3A&body=Line%20one%0D%0ALine%20two"},
        {"characters beyond ASCII and the link's own marks in the fields",
         {U8("\xD0\x9D\xD0\xB5\xD1\x82"), U8("\xC3\x84on"), U8("A&B=1?"), false, true, U8("root"), U8("p w")},
         kMailTo +
             "router%20compatibility%2E%20Manufacturer%3A%C3%84on%20Model%3AA%26B%3D1%3F%20Wireless%3ANone%20"
             "ADSL%3ABuilt-in%20DefUser%3Aroot%20DefPassw%3Ap%20w&body=%D0%9D%D0%B5%D1%82"},
    };
    // The second case shows why fields are encoded: a bare "&" in the model would end the subject
    // and start a new mailto field, so "A&B=1?" must arrive as A%26B%3D1%3F. Letters beyond ASCII
    // are encoded byte by byte from UTF-8, so U+00C4 gives %C3%84.
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(reportmail::CompatibilityLink(c.report)), c.link) << c.what;
}

TEST(ReportMailTest, ConnectionProblemLinks)
{
    struct Case
    {
        int kind, code;
        std::string subjectEnd;
    };
    // Kind 0 is written as Telnet, kinds 1 and 2 both as SSH. The code is put in as a plain
    // decimal number, and a negative one keeps its sign.
    const Case cases[] = {
        {0, RTE_CONNECT, "Type%3ATelnet%20Error%3A10"},
        {1, RTE_LOGIN, "Type%3ASSH%20Error%3A4"},
        {2, -1, "Type%3ASSH%20Error%3A-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(reportmail::ConnectionProblemLink(c.kind, c.code, U8("D-Link"), U8("DSL-2500U"),
                                                         U8("login: admin\nLogin incorrect"))),
                  kMailTo + "router%20connection%20problem%2E%20Manufacturer%3AD-Link%20Model%3ADSL-2500U%20" +
                      c.subjectEnd + "&body=login%3A%20admin%0D%0ALogin%20incorrect")
            << c.kind << " " << c.code;
}

TEST(ReportMailTest, TranscriptLineEndsBecomeOneLineFeed)
{
    // CR LF and CR CR LF each collapse to one line feed, and a CR with no line feed after it
    // becomes one too, even as the last character. Two line feeds in a row stay two, so blank
    // lines survive.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"\r\nrouter login: admin\r\nPassword: ", "\nrouter login: admin\nPassword: "},
        {"Password: \r\r\nLogin incorrect", "Password: \nLogin incorrect"},
        {"--- MORE ---\r            \rnext", "--- MORE ---\n            \nnext"},
        {"a\n\nb\r", "a\n\nb\n"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(reportmail::TranscriptText(U8(c.in))), c.out) << c.in;
}

// Tests hand their dialogs to Keep, and TearDown destroys them, which also covers a test that an
// ASSERT ends early. Openers set by the tests collect the links in "opened" instead of starting a
// mail program.
class ReportWindowTest : public CGuiTest
{
protected:
    void TearDown() override
    {
        // Destroy puts a top-level window on wxWidgets' pending-delete list; a plain delete could
        // pull it away from under events still queued for it.
        for (wxDialog* d : dialogs)
            d->Destroy();
        CGuiTest::TearDown();
    }
    // Returns the pointer with its own type, so it can wrap the construction directly.
    template <typename T> T* Keep(T* dialog)
    {
        dialogs.push_back(dialog);
        return dialog;
    }

    std::vector<wxDialog*> dialogs;
    std::vector<std::string> opened;
};

TEST_F(ReportWindowTest, CompatibilityReportIsBuiltAsTheFormSays)
{
    wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    CReportWindow* report = Keep(new CReportWindow(parent, U8("root")));
    EXPECT_EQ(report->GetParent(), parent);
    EXPECT_EQ(report->GetTitle(), "My router is compatible with Velmora");
    // "dialog", like "text", "check" and "button" below, is the default window name wxWidgets
    // gives that kind of control.
    EXPECT_EQ(report->GetName(), "dialog");
    EXPECT_TRUE(report->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(report->HasFlag(wxMAXIMIZE_BOX));
    EXPECT_EQ(report->GetProblemsCtrl()->GetValue(), "No problems found");
    EXPECT_TRUE(report->GetProblemsCtrl()->IsMultiLine());
    EXPECT_EQ(report->GetProblemsCtrl()->GetName(), "text");
    EXPECT_EQ(report->GetDefaultUserCtrl()->GetValue(), "root");
    EXPECT_TRUE(report->GetDefaultPasswordCtrl()->IsEmpty());
    EXPECT_EQ(report->GetWirelessCtrl()->GetName(), "check");
    // The boxes carry no label of their own; their questions are separate static texts, checked in
    // the list below.
    EXPECT_TRUE(report->GetWirelessCtrl()->GetLabel().empty());
    EXPECT_FALSE(report->GetWirelessCtrl()->GetValue() || report->GetADSLCtrl()->GetValue());
    ASSERT_NE(report->FindWindow(12500), nullptr);
    EXPECT_EQ(report->FindWindow(12500)->GetLabel(), "Send report to developer");
    EXPECT_EQ(report->FindWindow(12500)->GetName(), "button");
    EXPECT_NE(report->FindWindow(wxID_CANCEL), nullptr);

    // The texts in their order.
    std::vector<std::string> labels;
    // Children come in the order they were created, so adding, removing or reordering a text in
    // the dialog changes this list.
    for (wxWindow* child : report->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            labels.push_back(Utf8(text->GetLabel()));
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "To improve quality of Velmora, please, send this report to developer.\nYour report will "
                          "help to better support your router in the future releases.",
                          "Found problems, compatibility issues:", "Router manufacturer:", "Router model:",
                          "Built-in Wireless?", "Built-in ADSL Modem?", "*Default user name:", "*Default password:",
                          "*Leave blanc, if you use non default user name or password"}));
    parent->Destroy();
    // The dialog is a child of the frame and goes with it. Left in the list, it would get a second
    // Destroy from TearDown.
    dialogs.clear();
}

TEST_F(ReportWindowTest, SendNeedsMakerAndModelAndOpensTheLinkOfTheFields)
{
    CReportWindow* report = Keep(new CReportWindow(nullptr, U8("admin")));
    // Takes the place of the desktop's mail handler and records the link.
    report->SetOpener([this](const wxString& link) {
        opened.push_back(Utf8(link));
        return true;
    });
    // Key presses and mouse clicks need a dialog that is really on the screen.
    ASSERT_TRUE(guitest::ShowAndSettle(report));
    // When the variable names a directory, a picture of the dialog is saved there; no expectation
    // depends on it.
    if (const char* dir = std::getenv("VELMORA_UI_SHOTS"))
        guitest::SaveScaledPng(guitest::GrabScreen(report->GetScreenRect()), 1, std::string(dir) + "/reportwindow.png");
    EXPECT_FALSE(SendEnabled(report)) << "nothing typed";
    Type(report->GetManufacturerCtrl(), "ASUS");
    EXPECT_FALSE(SendEnabled(report)) << "no model";
    // Emptied both to test the model alone and because Type expects an empty control.
    report->GetManufacturerCtrl()->Clear();
    Type(report->GetModelCtrl(), "RT-N16");
    EXPECT_FALSE(SendEnabled(report)) << "no manufacturer";
    Type(report->GetManufacturerCtrl(), "ASUS");
    // Unlike the checks above, this one doesn't force an update through SendEnabled, so the event
    // loop's own idle handling has to enable the button.
    EXPECT_TRUE(guitest::WaitFor([&] { return report->FindWindow(12500)->IsEnabled(); }))
        << "the idle update enables the button";

    // ChangeValue sets the text without sending a text event, unlike SetValue.
    report->GetProblemsCtrl()->ChangeValue(U8("Line one\nLine two"));
    report->GetWirelessCtrl()->SetValue(true);
    // A real click on the button.
    wxUIActionSimulator sim;
    // Aims ten pixels inside the button's top left corner, then lets the pointer's movement be
    // processed before the press.
    sim.MouseMove(report->FindWindow(12500)->GetScreenRect().GetPosition() + wxPoint(10, 10));
    guitest::ProcessEvents();
    sim.MouseClick();
    ASSERT_TRUE(guitest::WaitFor([this] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], kMailTo +
                             "router%20compatibility%2E%20Manufacturer%3AASUS%20Model%3ART-N16%20Wireless%3ABuilt-in%20"
                             "ADSL%3ANone%20DefUser%3Aadmin%20DefPassw%3A&body=Line%20one%0D%0ALine%20two");
    // GetMailLink builds the same link that the button sends, so other tests can check it without
    // sending.
    EXPECT_EQ(opened[0], Utf8(report->GetMailLink()));
    EXPECT_TRUE(report->IsShown()) << "the report stays open after the send";
}

namespace
{
// A transcript as the link keeps it: the router's CR LF line ends, the echo's leading one.
const char kTranscript[] = "\r\nrouter login: admin\r\nPassword: \r\nLogin incorrect\r\nrouter login: ";
} // namespace

TEST_F(ReportWindowTest, ConnectionProblemReportSendsTheTranscriptWithTheLinkKindAndCode)
{
    struct Case
    {
        int kind, code;
        std::string subjectEnd;
    };
    // Keep holds the first window until TearDown, so both are alive during the second round.
    for (const Case& c : {Case{0, RTE_CONNECT, "Type%3ATelnet%20Error%3A10"}, Case{1, RTE_LOGIN, "Type%3ASSH%20Error%3A4"}})
    {
        SCOPED_TRACE(c.kind);
        CTelnetWindow* window = Keep(new CTelnetWindow(c.kind, c.code, U8("Connection problem"), U8(kTranscript)));
        window->SetOpener([this](const wxString& link) {
            opened.push_back(Utf8(link));
            return true;
        });
        EXPECT_EQ(window->GetParent(), nullptr);
        EXPECT_EQ(window->GetTitle(), "Connection problem");
        EXPECT_EQ(window->GetName(), "dialog");
        EXPECT_TRUE(window->GetTranscriptCtrl()->IsMultiLine());
        EXPECT_FALSE(window->GetTranscriptCtrl()->IsEditable());
        EXPECT_EQ(window->FindWindow(12500)->GetLabel(), "Send Log to developer");
        EXPECT_EQ(window->FindWindow(12501)->GetLabel(), "Copy");
        EXPECT_NE(window->FindWindow(wxID_OK), nullptr);

        EXPECT_FALSE(SendEnabled(window));
        window->GetManufacturerCtrl()->ChangeValue(U8("D-Link"));
        EXPECT_FALSE(SendEnabled(window));
        window->GetModelCtrl()->ChangeValue(U8("DSL-2500U"));
        EXPECT_TRUE(SendEnabled(window));
        // Emptying a field after both were filled must disable the button again, so its state
        // follows the fields in both directions.
        window->GetManufacturerCtrl()->Clear();
        EXPECT_FALSE(SendEnabled(window));
        window->GetManufacturerCtrl()->ChangeValue(U8("D-Link"));

        // The list is shared by the rounds, and the size check below counts only this round's
        // link.
        opened.clear();
        Click(window, 12500);
        ASSERT_EQ(opened.size(), 1u);
        // The transcript goes out untrimmed: the leading line end and the space after the last
        // prompt are both in the body. Each CR LF is first reduced to a line feed for display and
        // becomes exactly one %0D%0A in the link.
        EXPECT_EQ(opened[0], kMailTo + "router%20connection%20problem%2E%20Manufacturer%3AD-Link%20Model%3ADSL-2500U%20" +
                                 c.subjectEnd +
                                 "&body=%0D%0Arouter%20login%3A%20admin%0D%0APassword%3A%20%0D%0ALogin%20incorrect"
                                 "%0D%0Arouter%20login%3A%20");
    }
}

TEST_F(ReportWindowTest, TranscriptIsGreenOnBlackInATeletypeFontAndCopiesWhole)
{
    CTelnetWindow* window = Keep(new CTelnetWindow(0, RTE_LOGIN, U8("Connection problem"), U8(kTranscript)));
    wxTextCtrl* text = window->GetTranscriptCtrl();
    // Built with the same function the window's text has to match; the conversion itself is pinned
    // down by the table test above.
    const wxString shown = reportmail::TranscriptText(U8(kTranscript));
    EXPECT_EQ(text->GetValue(), shown);
    wxTextAttr style;
    // The shown text starts with a line feed, so position 3 lies within "router" on the second
    // line.
    ASSERT_TRUE(text->GetStyle(3, style));
    EXPECT_EQ(style.GetTextColour(), wxColour(0, 255, 0));
    EXPECT_EQ(style.GetBackgroundColour(), *wxBLACK);
    EXPECT_TRUE(style.GetFont().IsFixedWidth()) << Utf8(style.GetFont().GetNativeFontInfoDesc());
    EXPECT_EQ(style.GetFont().GetPointSize(), 10);
    EXPECT_EQ(style.GetFont().GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(style.GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);

    // On the screen: black behind the whole text, its letters pure green.
    ASSERT_TRUE(guitest::ShowAndSettle(window));
    // Scrolls to the start so that the grabbed picture has text in it.
    text->ShowPosition(0);
    guitest::ProcessEvents();
    const wxImage shot = guitest::GrabScreen(text->GetScreenRect());
    ASSERT_TRUE(shot.IsOk());
    if (const char* dir = std::getenv("VELMORA_UI_SHOTS"))
        guitest::SaveScaledPng(guitest::GrabScreen(window->GetScreenRect()), 1, std::string(dir) + "/telnetwindow.png");
    // Pixels in between, such as the dark green (0, 128, 0) at a smoothed letter edge, fall in
    // none of the three counts. Only noticeable red or blue, above 64, makes a pixel "other".
    int black = 0, green = 0, other = 0;
    // Inside the control's frame.
    for (int y = 4; y < shot.GetHeight() - 4; ++y)
        for (int x = 4; x < shot.GetWidth() - 4; ++x)
        {
            const unsigned r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
            if (r == 0 && g == 0 && b == 0)
                ++black;
            else if (r == 0 && b == 0 && g == 255)
                ++green;
            else if (r > 64 || b > 64)
                ++other;
        }
    // Four pixels are left out on every side, hence the 8. For a control of 400 by 200 that makes
    // 392 * 192 = 75264 pixels: more than 56448 must be black and fewer than 752 may be "other".
    const int all = (shot.GetWidth() - 8) * (shot.GetHeight() - 8);
    EXPECT_GT(black, all * 3 / 4) << black << " of " << all;
    EXPECT_GT(green, 50);
    EXPECT_LT(other, all / 100) << "nothing but black and shades of green";

    // Copy: the whole transcript on the clipboard.
    {
        // Other text is put there first, so a Copy that did nothing couldn't pass on what an
        // earlier run left behind. The clipboard takes ownership of the data object, and the block
        // closes it again before the button's handler needs to open it.
        wxClipboardLocker lock;
        ASSERT_TRUE(!!lock);
        wxTheClipboard->SetData(new wxTextDataObject(wxS("something else")));
    }
    Click(window, 12501);
    wxTextDataObject data;
    {
        wxClipboardLocker lock;
        ASSERT_TRUE(!!lock);
        ASSERT_TRUE(wxTheClipboard->GetData(data));
    }
    // Nothing was selected, so Copy takes the whole text and not a selection.
    EXPECT_EQ(data.GetText(), shown);
}

TEST_F(ReportWindowTest, TheDesktopHandlerGetsTheMailLinkThroughXdgOpen)
{
    // A desktop with a mail program of its own takes the link itself.
    std::string gio;
    // With a handler registered, the link would go to that program and the script below would
    // never run.
    if (CChildProcess::Run({"/usr/bin/gio", "mime", "x-scheme-handler/mailto"}, &gio, 10000) == 0 &&
        gio.find("Default application") != std::string::npos)
        GTEST_SKIP() << "the desktop has a mail program: " << gio;
    const std::string dir = testutil::MakeTempDir("xdgopen");
    // The script writes its argument count and first argument to a temporary name and then renames
    // it. A rename within one directory is atomic, so once "args" exists it is complete.
    testutil::WriteFile(dir + "/xdg-open",
                        "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + dir + "/args.tmp' && mv '" + dir +
                            "/args.tmp' '" + dir + "/args'\n",
                        0755);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    // The directory goes in front of the old path instead of replacing it, because the script
    // itself needs mv.
    setenv("PATH", (dir + ":" + savedPath).c_str(), 1);

    // No opener is set here, so the click takes the window's own route to the desktop.
    CTelnetWindow* window = Keep(new CTelnetWindow(1, RTE_LOGIN, U8("Connection problem"),
                                                   U8("Password: \r\nPermission denied \xC3\xA4 & more")));
    window->GetManufacturerCtrl()->ChangeValue(U8("Zyxel"));
    window->GetModelCtrl()->ChangeValue(U8("P-660"));
    Click(window, 12500);
    const bool ran = guitest::WaitFor([&] { return access((dir + "/args").c_str(), F_OK) == 0; }, 10000);
    // The path is restored only after the wait, as the handler may be looked up after the click
    // returns, and before the ASSERT, which would leave the test with the changed path in place.
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(ran) << "xdg-open was not run";
    // The leading "1|" shows that the link arrived as a single argument, with its "&" not taken by
    // a shell.
    EXPECT_EQ(ReadFile(dir + "/args"),
              "1|" + kMailTo +
                  "router%20connection%20problem%2E%20Manufacturer%3AZyxel%20Model%3AP-660%20Type%3ASSH%20Error%3A4"
                  "&body=Password%3A%20%0D%0APermission%20denied%20%C3%A4%20%26%20more");
    testutil::RemoveTree(dir);
}

TEST_F(ReportWindowTest, AFailedLoginsTranscriptNeverHoldsThePassword)
{
    CRouterShellOptions shell;
    shell.login = CRouterShellOptions::Login::LoginPassword;
    // The router prints what is typed at its password prompt.
    shell.passwordEcho = CRouterShellOptions::PasswordEcho::Plain;
    shell.password = "linux-pw";
    CPeerRouter router(false, shell);
    if (!router.Start())
        GTEST_SKIP() << router.Reason();
    const std::string wrong = "Wrong-Secret-42";
    CConParams params = router.Params();
    // The rest of the parameters stay as the router gave them, so the password is the only cause
    // of the failure.
    params.m_password = wxString::FromUTF8(wrong);
    CTelnetLink link;
    int code = 0;
    try
    {
        link.Connect(params);
    }
    catch (const CRTException& e)
    {
        code = e.GetReason();
    }
    // If Connect didn't throw, the code is still 0 and the test stops here.
    ASSERT_EQ(code, RTE_LOGIN) << link.GetTranscript();
    // Without this, a password that was never sent would make the checks for its absence pass for
    // nothing.
    ASSERT_NE(router.Received().find(wrong), std::string::npos) << "the password went to the router";

    CTelnetWindow* window =
        Keep(new CTelnetWindow(0, code, U8("Connection problem"), FromRouterText(link.GetTranscript())));
    window->GetManufacturerCtrl()->ChangeValue(U8("Linksys"));
    window->GetModelCtrl()->ChangeValue(U8("WRT54GL"));
    const std::string shown = Utf8(window->GetTranscriptCtrl()->GetValue());
    const std::string mail = Utf8(window->GetMailLink());
    // The router's answer must still be there; an empty transcript would satisfy the absence
    // checks too.
    EXPECT_NE(shown.find("Login incorrect"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(wrong), std::string::npos) << shown;
    // The first eight characters are searched for as well, to catch a password that was only
    // partly removed.
    EXPECT_EQ(shown.find("Wrong-Se"), std::string::npos) << shown;
    EXPECT_NE(mail.find("Login%20incorrect"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Type%3ATelnet%20Error%3A4&body="), std::string::npos) << mail;
    // The password has only letters, digits and hyphens, which the encoding leaves alone, so a
    // plain search works in the link too.
    EXPECT_EQ(mail.find(wrong), std::string::npos) << mail;
    EXPECT_EQ(mail.find("Wrong-Se"), std::string::npos) << mail;
}

TEST_F(CMainWndTest, AddToCompatibleListShowsTheReportForTheStoredUserAndSendsThroughTheApplication)
{
    Make();
    // No connection stored: no user name, no report.
    Command(ID_ADD_COMPATIBLE);
    EXPECT_EQ(reports, 0);

    StoreConnection(wxS("10.0.0.1"), 23, CConParams::PROTO_TELNET, wxS("root"));
    std::string user;
    wxWindow* parent = nullptr;
    // The hook gets the report that the menu command creates, fills it in and sends it. User and
    // parent are copied out so they can be checked after the command has returned.
    onReport = [&](CReportWindow& report) {
        user = Utf8(report.GetDefaultUserCtrl()->GetValue());
        parent = report.GetParent();
        report.GetManufacturerCtrl()->ChangeValue(U8("Netgear"));
        report.GetModelCtrl()->ChangeValue(U8("DG834G"));
        report.GetADSLCtrl()->SetValue(true);
        Click(&report, 12500);
        return int(wxID_CANCEL);
    };
    // Cleared so that the size check below counts only the link from this command.
    app.opened.clear();
    Command(ID_ADD_COMPATIBLE);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(user, "root");
    EXPECT_EQ(parent, frame.get());
    // The hook sets no opener on the report, so the link has to arrive through the application
    // object.
    ASSERT_EQ(app.opened.size(), 1u);
    // Only the ADSL box was ticked and the problems text was left alone, so the link carries
    // "None" for wireless and the dialog's default body, with the user name of the stored
    // connection.
    EXPECT_EQ(app.opened[0], kMailTo +
                                 "router%20compatibility%2E%20Manufacturer%3ANetgear%20Model%3ADG834G%20Wireless%3A"
                                 "None%20ADSL%3ABuilt-in%20DefUser%3Aroot%20DefPassw%3A&body=No%20problems%20found");
}
