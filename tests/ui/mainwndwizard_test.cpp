// The main window with its own connection wizard, driven on the test desktop against the
// scripted router behind busybox telnetd: a first start without a stored connection, and
// the wizard from the menu over a stored one.

#include "mainwndtestutil.h"
#include "wizardscript.h"

#include "dialogs/conparaminputpage.h"
#include "dialogs/routeraddressinputpage.h"
#include "peers/peerrouter.h"
#include "platform/settingsfile.h"
#include "ui/mainwndids.h"

namespace
{
// Drives the main window's own connection wizard from start to finish against a router peer and
// checks what ends up in the configuration and in the title. Both tests queue their steps in a
// CWizardScript, call Begin, make the call that opens the wizard, and call Stop once it returns,
// so the steps run while that call is still in progress. Done then tells whether the whole queue
// was worked off. Both end by waiting for the connected title and reading the stored values back
// through config.
const int kConnectMs = 60000;

using wizardtest::CWizardScript;
using wizardtest::Text;

class CMainWndWizardTest : public CMainWndTest
{
protected:
    void SetUp() override
    {
        CMainWndTest::SetUp();
        // Make looks at this flag when it fills the dialogs and leaves out the canned wizard
        // answer, so it has to be set before a test calls Make.
        realWizard = true;
    }
    bool WaitConnected()
    {
        // The whole title is compared, so a title naming another host or another state runs into
        // the timeout and gives false.
        return guitest::WaitFor([this] { return Title() == "Velmora[Connected to 127.0.0.1]"; }, kConnectMs);
    }
    // The stored value as written, without unprotecting.
    std::string Raw(const char* name)
    {
        wxString value;
        // Reads the entry straight from the configuration, because GetPassword returns the plain
        // text. A missing configuration or entry gives an empty string.
        if (!config.GetConfig() || !config.GetConfig()->Read(wxString::FromAscii(name), value))
            return std::string();
        return std::string(value.utf8_str());
    }
};
} // namespace

TEST_F(CMainWndWizardTest, AFirstStartRunsTheWizardAndConnectsWithWhatItStored)
{
    CPeerRouter router(false, "linux26");
    if (!router.Start())
        GTEST_SKIP() << router.Reason();
    // With false the link factory stays empty and the window uses its real worker. That is why
    // created must still be 0 further down.
    Make(false);
    CWizardScript script;
    script.UntilOpen()
        .Do([&] {
            // The wizard is fetched inside the step because it does not exist yet when the script
            // is put together.
            CConectWizard* w = script.Wizard();
            w->GetAddressPage()->GetHostCtrl()->SetValue(wxS("127.0.0.1"));
            w->GetAddressPage()->GetPortCtrl()->SetValue(wxString::Format("%d", router.Port()));
            script.Next();
        })
        .UntilPage([&] { return script.Wizard()->GetTelnetPage(); }, "telnet page")
        .Do([&] {
            // The logic asks for a connection while the wizard is open: no second wizard.
            frame->GetLogic().RefreshProperty(0);
            frame->ConnectToRouter();
            EXPECT_EQ(CWizardScript::OpenWizards(), 1);
            EXPECT_TRUE(messages.empty()) << messages.front();
            CConParamInputPage* page = script.Wizard()->GetTelnetPage();
            page->GetUserCtrl()->SetValue(router.User());
            page->GetPasswordCtrl()->SetValue(router.Password());
            script.Next();
        });
    script.Begin();
    frame->Start();
    script.Stop();
    EXPECT_TRUE(script.Done()) << "not done: " << script.Pending();
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(created, 0) << "the real link worker";
    ASSERT_TRUE(WaitConnected()) << Title() << "\n" << router.DaemonLog();

    // Stored as the wizard left it, the password protected.
    EXPECT_EQ(config.GetIP(), wxS("127.0.0.1"));
    EXPECT_EQ(config.GetPort(), router.Port());
    EXPECT_EQ(config.GetProto(), CConParams::PROTO_TELNET);
    EXPECT_EQ(config.GetUser(), router.User());
    EXPECT_EQ(config.GetPassword(), router.Password());
    // Nothing was stored beforehand, so this is the wizard's own prompt with a capital L. The
    // other test stores "login" and must get that one back.
    EXPECT_EQ(config.GetLogin(), wxS("Login"));
    EXPECT_EQ(config.GetShell(), wxS("sh"));
    EXPECT_FALSE(config.GetSSHKeys());
    EXPECT_FALSE(config.GetEnableHttpBeforeConnect());
    const std::string raw = Raw("velmora/password");
    // An empty string would pass the search below without proving anything, so the entry must be
    // shown to exist first.
    EXPECT_FALSE(raw.empty());
    EXPECT_EQ(raw.find(std::string(router.Password().utf8_str())), std::string::npos) << raw;
}

TEST_F(CMainWndWizardTest, TheMenuWizardOpensWithTheStoredValuesAndReconnects)
{
    CPeerRouter router(false, "linux26");
    if (!router.Start())
        GTEST_SKIP() << router.Reason();
    // Only the password is wrong. Host, port and user match the peer, so correcting that one field
    // in the wizard is enough to connect.
    StoreConnection(wxS("127.0.0.1"), router.Port(), CConParams::PROTO_TELNET, router.User(), wxS("stored-wrong"));
    Make(false);
    frame->Start();
    // The stored password is wrong: the link fails.
    ASSERT_TRUE(guitest::WaitFor([this] { return Title().rfind("Velmora[Not connected", 0) == 0; }, kConnectMs))
        << Title();

    CWizardScript script;
    script.UntilOpen()
        .Do([&] {
            CRouterAddressInputPage* page = script.Wizard()->GetAddressPage();
            EXPECT_EQ(Text(page->GetHostCtrl()), "127.0.0.1");
            EXPECT_EQ(Text(page->GetPortCtrl()), std::to_string(router.Port()));
            EXPECT_EQ(page->GetProtocol(), CConParams::PROTO_TELNET);
            script.Next();
        })
        .UntilPage([&] { return script.Wizard()->GetTelnetPage(); }, "telnet page")
        .Do([&] {
            CConParamInputPage* page = script.Wizard()->GetTelnetPage();
            EXPECT_EQ(page->GetUserCtrl()->GetValue(), router.User());
            EXPECT_EQ(Text(page->GetPasswordCtrl()), "stored-wrong");
            EXPECT_EQ(Text(page->GetLoginPromptCtrl()), "login");
            EXPECT_FALSE(frame->GetLogic().GetAutoConnect()) << "no reconnect while the wizard is open";
            // The other fields are left as loaded, so the login prompt checked at the end has gone
            // through the wizard unchanged.
            page->GetPasswordCtrl()->SetValue(router.Password());
            script.Next();
        });
    script.Begin();
    // The event is processed within this call, so the wizard has been closed again when Stop runs.
    Command(ID_CONNECTION_WIZARD);
    script.Stop();
    EXPECT_TRUE(script.Done()) << "not done: " << script.Pending();
    // Automatic connecting was off while the wizard was open and must be back on once it closes.
    EXPECT_TRUE(frame->GetLogic().GetAutoConnect());
    ASSERT_TRUE(WaitConnected()) << Title();
    EXPECT_EQ(config.GetPassword(), router.Password());
    EXPECT_EQ(config.GetLogin(), wxS("login"));
    EXPECT_EQ(Raw("velmora/password").find(std::string(router.Password().utf8_str())), std::string::npos);
}
