// The connection wizard driven on the test desktop against the scripted router behind
// busybox telnetd and OpenSSH: the values it returns, the login test and its failures,
// a changed host key, and the checks of the entered values.

#include "wizardscript.h"

#include "core/conparams.h"
#include "core/localpc.h"
#include "core/rtexception.h"
#include "dialogs/conparaminputpage.h"
#include "dialogs/routeraddressinputpage.h"
#include "dialogs/sshparaminputpage.h"
#include "dialogs/wizardinput.h"
#include "peers/peerrouter.h"
#include "peers/refusedport.h"
#include "peers/scriptedserver.h"
#include "peers/sshdpeer.h"
#include "session/memhostkeystore.h"
#include "session/rsshsocket.h"
#include "session/telnetlink.h"

#include <wx/msgdlg.h>

#include <deque>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using wizardtest::Check;
using wizardtest::Choose;
using wizardtest::Click;
using wizardtest::CWizardScript;
using wizardtest::HasFocus;
using wizardtest::SaveShot;
using wizardtest::Text;

namespace
{
// The same fixture name goes to the telnet routers directly and to the others through LinuxShell,
// so changing it changes the router behind every test that logs in.
const char* const kFixture = "linux26";
// Joined by literal concatenation, so VELMORA_BUILD_DIR has to be defined as a string literal,
// without a trailing slash of its own being needed.
const char* const kImages = VELMORA_BUILD_DIR "/images/";

// The buffer from utf8_str lives only to the end of the return statement, so the text is copied
// into the std::string there.
std::string Narrow(const wxString& s)
{
    return std::string(s.utf8_str());
}

// Inverse of Narrow for valid UTF-8. wxString::FromUTF8 gives an empty string for bytes that are
// not valid UTF-8, so a bad test value would show up as an empty field.
wxString Wide(const std::string& s)
{
    return wxString::FromUTF8(s);
}

// Every field of the record, for comparing whole records.
std::vector<std::string> Fields(const CConParams& p)
{
    // Numbers and flags are turned into text so that two records compare as plain vectors and a
    // failure prints the differing element. A field added to CConParams has to be added here too,
    // or the "record is unchanged" checks will not notice it changing.
    return {Narrow(p.m_loginPrompt), Narrow(p.m_shell),       Narrow(p.m_user),
            Narrow(p.m_password),    Narrow(p.m_host),        std::to_string(p.m_port),
            std::to_string(p.m_proto), p.m_useSSHKeys ? "keys" : "no keys", Narrow(p.m_pubKeyPath),
            Narrow(p.m_prvKeyPath),  Narrow(p.m_passphrase),  Narrow(p.m_httpRequest),
            p.m_sendHttpRequest ? "http" : "no http", Narrow(p.m_adslStartup), Narrow(p.m_wirelessStartup)};
}

CConParams SshParams(const CSshdPeer& peer)
{
    CConParams p;
    p.m_host = wxS("127.0.0.1");
    p.m_port = static_cast<uint16_t>(peer.Port());
    p.m_proto = CConParams::PROTO_SSH;
    p.m_user = peer.User();
    p.m_password = peer.Password();
    return p;
}

// Sets nothing but the fixture; the other options keep their defaults. It returns by value, so a
// test can change its own copy, as the wrong-password test does for telnet.
CRouterShellOptions LinuxShell()
{
    CRouterShellOptions o;
    o.fixture = kFixture;
    return o;
}

// Fixture whose hooks stand in for the wizard's windows: what the wizard shows is recorded in the
// vectors, and what a user would answer is taken from the deques. GoogleTest makes a new fixture
// object for each test, so all of this starts empty there, but it carries over between several Run
// calls inside one test. Tests that loop therefore clear the recorders themselves.
class CConectWizardTest : public CGuiTest
{
protected:
    // The store is set through a static function, so it applies to sockets the wizard creates
    // itself and the test never sees.
    void SetUp() override
    {
        CGuiTest::SetUp();
        CRSSHSocket::SetHostKeyStore(&keys);
    }
    // The store pointer has to be taken back here, because keys is destroyed with the fixture and
    // the static setting would otherwise outlive it. The order mirrors SetUp: own state first,
    // base class last.
    void TearDown() override
    {
        CRSSHSocket::SetHostKeyStore(nullptr);
        CGuiTest::TearDown();
    }

    // One call of the problem hook, with its texts converted so that they can be searched and
    // printed.
    struct Problem
    {
        // The tests expect 0 after a failed telnet login and 1 after a failed SSH one.
        int kind;
        // One of the RTE_ reasons, such as RTE_LOGIN. It describes the failed attempt and is
        // separate from the code Run returns, which tells how the wizard ended.
        int code;
        std::string message;
        // The session text handed to the user, which must not contain the typed password.
        std::string transcript;
    };

    // Runs a wizard on the record with the steps build adds; 0 after Finish, otherwise
    // the code it threw.
    int Run(CConParams& params, const std::function<void(CConectWizard&, CWizardScript&)>& build)
    {
        // The wizard and the script both live in this frame until the wizard has closed. That is
        // what allows the queued steps to keep references to them after build has returned.
        CConectWizard wizard(nullptr, wxString::FromUTF8(kImages));
        CConectWizard::Hooks hooks;
        // Caption and text are stored as one string, so an error box captioned "Error" with the
        // text "Empty field!" is compared as "Error: Empty field!". Text and style are pushed
        // together, which keeps messages and styles at matching indexes.
        hooks.message = [this](const wxString& text, const wxString& caption, long style) {
            messages.push_back(Narrow(caption + wxS(": ") + text));
            styles.push_back(style);
            // Enough for plain error boxes. wxOK is neither wxYES nor wxNO, so a test that expects
            // a question has to queue its answer.
            int answer = wxOK;
            if (!answers.empty())
            {
                answer = answers.front();
                answers.pop_front();
            }
            return answer;
        };
        // Only records and returns at once, so the script goes on without a window to close.
        hooks.problem = [this](int kind, int code, const wxString& message, const wxString& transcript) {
            problems.push_back({kind, code, Narrow(message), Narrow(transcript)});
        };
        // With no path queued the result is an empty string, which is also how a test plays a
        // cancelled chooser. The second argument is ignored.
        hooks.chooseFile = [this](const wxString& title, const wxString&) {
            chooserTitles.push_back(Narrow(title));
            std::string path;
            if (!files.empty())
            {
                path = files.front();
                files.pop_front();
            }
            return Wide(path);
        };
        // With httpPort at 0 the hook stays unset and the wizard makes its own link. Otherwise
        // each link it asks for is a telnet link whose HTTP request goes to the test's web server.
        // The lambda reads httpPort when a link is made, not when the hook is set.
        if (httpPort)
            hooks.link = [this] {
                auto link = std::make_unique<CTelnetLink>();
                link->SetHttpPort(static_cast<uint16_t>(httpPort));
                // The explicit conversion makes the lambda return the interface type; ownership
                // passes to the caller.
                return std::unique_ptr<ILink>(std::move(link));
            };
        wizard.SetHooks(hooks);
        CWizardScript script(&wizard);
        // Queued ahead of the steps from build, so the first of those already finds the wizard
        // open.
        script.UntilOpen();
        // Only queues steps. They run later, while wizard.Run below is busy, so code placed in
        // build outside a step runs before the wizard is shown.
        build(wizard, script);
        // Has to come before wizard.Run, which does not return until the wizard is closed, and it
        // is the script that closes it.
        script.Begin();
        // Stays 0 only when wizard.Run returns normally; leaving by Cancel arrives as an exception
        // with RTE_CANCELLED.
        int code = 0;
        try
        {
            wizard.Run(params);
        }
        catch (const CRTException& e)
        {
            // Only the program's own exceptions become a code. Others leave Run and fail the test.
            code = e.GetReason();
        }
        // Reached after Finish and after a caught exception alike, so no step can fire on a wizard
        // that has already ended.
        script.Stop();
        // A wizard that closes too early could still give the expected code; the steps left over
        // make the test fail and name where it stopped.
        EXPECT_TRUE(script.Done()) << "not done: " << script.Pending();
        return code;
    }

    // Address page: the values, then Next.
    static void EnterAddress(CConectWizard& w, CWizardScript& s, const std::string& host, int port)
    {
        // Sets the values in the controls directly and leaves the protocol as it is. A caller that
        // wants another protocol has to choose it first, because choosing one rewrites the port
        // field.
        CRouterAddressInputPage* page = w.GetAddressPage();
        page->GetHostCtrl()->SetValue(Wide(host));
        page->GetPortCtrl()->SetValue(wxString::Format("%d", port));
        s.Next();
    }

    // Shared by all Run calls of a test, so a host key accepted in the first login is already
    // known in the second.
    CMemHostKeyStore keys;
    std::vector<std::string> messages;
    // Matches messages index by index, as long as a test that reads it clears both together.
    std::vector<long> styles;
    // One entry is used up by each message, plain error boxes included, so the order has to follow
    // all messages and not just the questions.
    std::deque<int> answers;
    // Filled by the problem hook. Steps wait for it to become non-empty to learn that a login test
    // has failed.
    std::vector<Problem> problems;
    std::vector<std::string> chooserTitles;
    // One path for each click on a browse button, in click order; an empty entry means cancelled.
    std::deque<std::string> files;
    // Has to be set before Run, which looks at it when it sets up the hooks.
    int httpPort = 0;
};
} // namespace

// Both passes share one router and one web server. The plain pass has to come first: it expects
// that the web server has seen no connection at all, which would no longer hold after the advanced
// pass has sent its request.
TEST_F(CConectWizardTest, TelnetWithAndWithoutTheAdvancedRowsLogsInAndReturnsTheValues)
{
    CScriptedServer web;
    // Waits for the blank line that ends an HTTP request, answers with a two-byte body to match
    // Content-Length: 2, then closes the connection.
    web.ExpectText("\r\n\r\n").Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok").Close();
    ASSERT_TRUE(web.Start());
    httpPort = web.Port();
    CPeerRouter router(false, kFixture);
    if (!router.Start())
        GTEST_SKIP() << router.Reason();

    for (bool advanced : {false, true})
    {
        SCOPED_TRACE(advanced ? "advanced" : "plain");
        // The recorders keep their contents between passes, and the checks after Run expect them
        // empty.
        messages.clear();
        problems.clear();
        CConParams params;
        const int code = Run(params, [&](CConectWizard& w, CWizardScript& s) {
            s.Do([&] { EnterAddress(w, s, "127.0.0.1", router.Port()); })
                .UntilPage([&] { return w.GetTelnetPage(); }, "telnet page")
                .Do([&] {
                    CConParamInputPage* page = w.GetTelnetPage();
                    EXPECT_FALSE(page->IsAdvancedShown()) << "advanced settings start off";
                    // The controls are of different classes; naming the element type wxWindow*
                    // lets one loop go over them all.
                    for (wxWindow* row : std::vector<wxWindow*>{page->GetEnablerCheck(), page->GetRequestCtrl(),
                                                                page->GetLoginPromptCtrl(), page->GetShellCtrl()})
                        EXPECT_FALSE(row->IsShown());
                    EXPECT_TRUE(page->GetUserCtrl()->IsShown());
                    EXPECT_TRUE(page->GetPasswordCtrl()->IsShown());
                    EXPECT_EQ(Text(page->GetUserCtrl()), "admin") << "the record's user";
                    EXPECT_EQ(Text(page->GetPasswordCtrl()), "") << "no built-in password";
                    page->GetUserCtrl()->SetValue(router.User());
                    page->GetPasswordCtrl()->SetValue(router.Password());
                    if (advanced)
                    {
                        // The rows are checked straight after this call, so the page has to show
                        // them while handling the click and not some time later.
                        Check(page->GetAdvancedCheck(), true);
                        for (wxWindow* row : std::vector<wxWindow*>{page->GetEnablerCheck(), page->GetRequestCtrl(),
                                                                    page->GetLoginPromptCtrl(), page->GetShellCtrl()})
                            EXPECT_TRUE(row->IsShown());
                        EXPECT_EQ(Text(page->GetLoginPromptCtrl()), "Login");
                        EXPECT_EQ(Text(page->GetShellCtrl()), "sh");
                        EXPECT_EQ(Text(page->GetRequestCtrl()), "/setup.cgi?todo=debug");
                        // Each value differs from the default checked just above, so finding it in
                        // the record afterwards proves that the page wrote it back.
                        page->GetLoginPromptCtrl()->SetValue(wxS("router login"));
                        page->GetShellCtrl()->SetValue(wxS("echo wizard-shell"));
                        Check(page->GetEnablerCheck(), true);
                        page->GetRequestCtrl()->SetValue(wxS("/setup.cgi?todo=debug&from=wizard"));
                    }
                })
                .Until([&] { return w.GetTelnetPage()->GetPasswordCtrl()->IsShownOnScreen(); }, "laid out")
                .Do([&] {
                    // The shot is taken before Next, because Next starts the login test and may
                    // close the wizard.
                    SaveShot(&w, advanced ? "wizard-telnet-advanced" : "wizard-telnet");
                    s.Next();
                });
        });
        EXPECT_EQ(code, 0);
        // The streamed part is evaluated only when the check fails, so front() is never called on
        // an empty vector. The same holds for the problems below.
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_TRUE(problems.empty()) << problems.front().message << "\n" << problems.front().transcript;
        EXPECT_EQ(Narrow(params.m_host), "127.0.0.1");
        EXPECT_EQ(params.m_port, router.Port());
        EXPECT_EQ(params.m_proto, CConParams::PROTO_TELNET);
        EXPECT_EQ(params.m_user, router.User());
        EXPECT_EQ(params.m_password, router.Password());
        // The plain pass never shows the row, so the record has to keep its default here.
        EXPECT_EQ(Narrow(params.m_loginPrompt), advanced ? "router login" : "Login");
        EXPECT_EQ(Narrow(params.m_shell), advanced ? "echo wizard-shell" : "sh");
        EXPECT_EQ(params.m_sendHttpRequest, advanced);
        if (advanced)
        {
            EXPECT_EQ(Narrow(params.m_httpRequest), "/setup.cgi?todo=debug&from=wizard");
            // A position of 0 means that the request line is the very first thing sent, with the
            // path unchanged, including the & in it.
            EXPECT_EQ(web.Received().find("GET /setup.cgi?todo=debug&from=wizard HTTP/1.0\r\n"), 0u) << web.Received();
            // The record alone would not show that the entered shell command was used; this finds
            // it in what the router received.
            EXPECT_NE(router.Received().find("echo wizard-shell"), std::string::npos) << router.Received();
        }
        else
            EXPECT_EQ(web.Connections(), 0u) << "no enabler request";
    }
}

// Three different passwords are in play: the stored one in the caller's record, the wrong one
// typed on the page, and the router's own. This lets each check tell whose value ended up where.
TEST_F(CConectWizardTest, WrongPasswordShowsTheProblemWindowWithoutThePasswordAndStaysOnThePage)
{
    const std::string wrong = "Wrong-Secret-4711";
    for (bool ssh : {false, true})
    {
        SCOPED_TRACE(ssh ? "ssh" : "telnet");
        CRouterShellOptions shell = LinuxShell();
        if (!ssh)
        {
            shell.login = CRouterShellOptions::Login::LoginPassword;
            // Matches neither "stored-pw" nor the wrong password, so the telnet login cannot
            // succeed by accident.
            shell.password = "linux-pw";
            // the router echoes what is typed: the transcript would show it
            shell.passwordEcho = CRouterShellOptions::PasswordEcho::Plain;
        }
        CPeerRouter router(ssh, shell);
        if (!router.Start())
        {
            std::cout << "skipped: " << router.Reason() << "\n";
            // Goes on to the other protocol. GTEST_SKIP would return from the whole test and drop
            // it.
            continue;
        }
        problems.clear();
        messages.clear();
        CConParams params;
        params.m_host = wxS("127.0.0.1");
        params.m_port = static_cast<uint16_t>(router.Port());
        params.m_proto = router.Proto();
        params.m_user = router.User();
        params.m_password = wxS("stored-pw");
        // Taken before the wizard opens, to compare with the record after Cancel.
        const std::vector<std::string> before = Fields(params);
        // The two pages are different classes, so one branch is cast to the common base to give
        // the conditional expression a single type.
        const auto paramPage = [&](CConectWizard& w) -> wxWizardPage* {
            return ssh ? static_cast<wxWizardPage*>(w.GetSshPage()) : w.GetTelnetPage();
        };
        const auto userCtrl = [&](CConectWizard& w) {
            return ssh ? w.GetSshPage()->GetUserCtrl() : w.GetTelnetPage()->GetUserCtrl();
        };
        const auto passwordCtrl = [&](CConectWizard& w) {
            return ssh ? w.GetSshPage()->GetPasswordCtrl() : w.GetTelnetPage()->GetPasswordCtrl();
        };
        const int code = Run(params, [&](CConectWizard& w, CWizardScript& s) {
            s.Do([&] {
                 // The record already names the protocol, so the address page has to open with it
                 // and Next leads to the matching parameter page.
                 EXPECT_EQ(w.GetAddressPage()->GetProtocol(), router.Proto());
                 s.Next();
             })
                .UntilPage([&] { return paramPage(w); }, "parameter page")
                .Do([&] {
                    EXPECT_EQ(userCtrl(w)->GetValue(), router.User());
                    EXPECT_EQ(Text(passwordCtrl(w)), "stored-pw");
                    passwordCtrl(w)->SetValue(Wide(wrong));
                    s.Next();
                })
                .Until([&] { return !problems.empty(); }, "the problem window")
                .Do([&] {
                    // A failed login test must not turn the page or reset its fields, so that the
                    // user can correct the password and try again.
                    EXPECT_EQ(w.GetCurrentPage(), paramPage(w)) << "stays on the page";
                    EXPECT_EQ(userCtrl(w)->GetValue(), router.User()) << "values kept";
                    EXPECT_EQ(Text(passwordCtrl(w)), wrong);
                    // The working record holds what was tried.
                    EXPECT_EQ(Narrow(w.GetConParams().m_password), wrong);
                    // Ends the wizard after the failed attempt. Run therefore returns
                    // RTE_CANCELLED, while RTE_LOGIN appears only in the recorded problem.
                    s.Cancel();
                });
        });
        EXPECT_EQ(code, RTE_CANCELLED);
        // The wizard's working record held the wrong password a moment ago; after Cancel none of
        // it may have reached the caller.
        EXPECT_EQ(Fields(params), before) << "the caller's record is unchanged";
        EXPECT_TRUE(messages.empty());
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].kind, ssh ? 1 : 0);
        EXPECT_EQ(problems[0].code, RTE_LOGIN);
        EXPECT_EQ(problems[0].message, "Wrong username or password.");
        EXPECT_EQ(problems[0].transcript.find(wrong), std::string::npos) << problems[0].transcript;
        if (!ssh)
        {
            EXPECT_NE(problems[0].transcript.find("login:"), std::string::npos) << problems[0].transcript;
            // This finds a run of eight or more asterisks, so it does not tie the mask to the 17
            // characters of the typed password.
            EXPECT_NE(problems[0].transcript.find("********"), std::string::npos) << "the echo, masked";
            // Without this, a transcript free of the password could simply mean that it was never
            // sent.
            EXPECT_NE(router.Received().find(wrong), std::string::npos) << "the router got it";
        }
    }
}

// Two logins on the same record, peer and key store. The second starts from what the first left
// behind: address, protocol and user in the record, and the host key in the store.
TEST_F(CConectWizardTest, SshWithPasswordAndWithKeyFiles)
{
    CSshdPeer peer(CSshdPeer::Auth::Password, LinuxShell());
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    // The name under which the store keeps the peer's key, host and port joined by a colon.
    const std::string router = "127.0.0.1:" + std::to_string(peer.Port());

    // Password: the protocol chosen on the address page, which proposes port 22.
    CConParams params;
    params.m_user = peer.User();
    int code = Run(params, [&](CConectWizard& w, CWizardScript& s) {
        s.Do([&] {
             CRouterAddressInputPage* page = w.GetAddressPage();
             EXPECT_EQ(page->GetProtocol(), CConParams::PROTO_TELNET);
             EXPECT_EQ(Text(page->GetPortCtrl()), "23");
             // Entry 1 of the list is SSH and entry 0 is telnet. Going to SSH, back and to SSH
             // again shows that the proposed port follows in both directions: 23, 22, 23, 22.
             Choose(page->GetProtocolCtrl(), 1);
             EXPECT_EQ(page->GetProtocol(), CConParams::PROTO_SSH);
             EXPECT_EQ(Text(page->GetPortCtrl()), "22");
             Choose(page->GetProtocolCtrl(), 0);
             EXPECT_EQ(Text(page->GetPortCtrl()), "23");
             Choose(page->GetProtocolCtrl(), 1);
             SaveShot(&w, "wizard-address");
             // Comes after the last protocol choice, which would otherwise put 22 over the peer's
             // port.
             EnterAddress(w, s, "127.0.0.1", peer.Port());
         })
            .UntilPage([&] { return w.GetSshPage(); }, "SSH page")
            .Do([&] {
                CSSHParamInputPage* page = w.GetSshPage();
                EXPECT_FALSE(page->IsUsingKeys());
                EXPECT_TRUE(page->GetPasswordCtrl()->IsShown());
                EXPECT_FALSE(page->GetPublicKeyCtrl()->IsShown());
                page->GetPasswordCtrl()->SetValue(peer.Password());
                SaveShot(&w, "wizard-ssh-password");
                s.Next();
            });
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(problems.empty()) << problems.front().message << "\n" << problems.front().transcript;
    EXPECT_EQ(params.m_proto, CConParams::PROTO_SSH);
    EXPECT_EQ(params.m_port, peer.Port());
    EXPECT_EQ(params.m_password, peer.Password());
    EXPECT_FALSE(params.m_useSSHKeys);
    std::string fingerprint;
    // Only the presence of the entry is checked; the fingerprint itself depends on the peer's key.
    EXPECT_TRUE(keys.Find(router, fingerprint)) << "the first key is remembered";

    // Key files over the record just made: the wizard opens with it.
    const std::string key = peer.Ed25519Key();
    // In the order of the two browse clicks below: the public key first, then the private key.
    files = {key + ".pub", key};
    code = Run(params, [&](CConectWizard& w, CWizardScript& s) {
        s.Do([&] {
             CRouterAddressInputPage* page = w.GetAddressPage();
             EXPECT_EQ(page->GetProtocol(), CConParams::PROTO_SSH);
             EXPECT_EQ(Text(page->GetHostCtrl()), "127.0.0.1");
             EXPECT_EQ(Text(page->GetPortCtrl()), std::to_string(peer.Port()));
             s.Next();
         })
            .UntilPage([&] { return w.GetSshPage(); }, "SSH page")
            .Do([&] {
                CSSHParamInputPage* page = w.GetSshPage();
                EXPECT_EQ(page->GetUserCtrl()->GetValue(), peer.User());
                // The key group has a user field of its own, and it is filled from the record even
                // while the password group is the visible one.
                EXPECT_EQ(page->GetKeyUserCtrl()->GetValue(), peer.User());
                Check(page->GetUseKeysCheck(), true);
                EXPECT_FALSE(page->GetPasswordCtrl()->IsShown());
                EXPECT_TRUE(page->GetPublicKeyCtrl()->IsShown());
                EXPECT_TRUE(page->GetPublicKeyCtrl()->HasFlag(wxTE_READONLY));
                // The chooser hook answers at once, so the paths can be checked right after the
                // clicks.
                Click(w.FindWindow(CConectWizard::ID_PUBLIC_KEY_BROWSE));
                Click(w.FindWindow(CConectWizard::ID_PRIVATE_KEY_BROWSE));
                EXPECT_EQ(Text(page->GetPublicKeyCtrl()), key + ".pub");
                EXPECT_EQ(Text(page->GetPrivateKeyCtrl()), key);
                // the password group's password is not what logs in now
                page->GetPasswordCtrl()->SetValue(wxS("not-the-password"));
            })
            .Until([&] { return w.GetSshPage()->GetPassphraseCtrl()->IsShownOnScreen(); }, "laid out")
            .Do([&] {
                SaveShot(&w, "wizard-ssh-keys");
                s.Next();
            });
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(problems.empty()) << problems.front().message << "\n" << problems.front().transcript;
    // One title for each browse click; a third entry would mean that a chooser opened unasked.
    EXPECT_EQ(chooserTitles, (std::vector<std::string>{"Choose a file", "Choose a file"}));
    EXPECT_TRUE(params.m_useSSHKeys);
    EXPECT_EQ(Narrow(params.m_pubKeyPath), key + ".pub");
    EXPECT_EQ(Narrow(params.m_prvKeyPath), key);
    EXPECT_EQ(params.m_user, peer.User());
    // The record shows only what was entered. The server's own log proves that the login was made
    // with the key and not with a password.
    const std::string log = peer.SshdLog();
    EXPECT_NE(log.find("Accepted publickey"), std::string::npos) << log;
}

// Two login attempts from the same page, the first answered No and the second Yes.
TEST_F(CConectWizardTest, ChangedHostKeyIsReplacedOnlyWhenTheUserSaysYes)
{
    CSshdPeer peer(CSshdPeer::Auth::Password, LinuxShell());
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    const std::string router = "127.0.0.1:" + std::to_string(peer.Port());
    // Has the same shape as a real fingerprint, 20 hex pairs, but does not belong to the peer's
    // key.
    const std::string stored = "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff:00:11:22:33";
    // Planted before the login, so the peer's real key looks like a changed one.
    keys.Remember(router, stored);

    CConParams params = SshParams(peer);
    // The first attempt gets No and the second Yes; each attempt asks once.
    answers = {wxNO, wxYES};
    const int code = Run(params, [&](CConectWizard& w, CWizardScript& s) {
        s.Do([&] { s.Next(); })
            .UntilPage([&] { return w.GetSshPage(); }, "SSH page")
            .Do([&] { s.Next(); })
            .Until([&] { return !problems.empty(); }, "No: the problem window")
            .Do([&] {
                // Guards the accesses to the first message and style below.
                ASSERT_EQ(messages.size(), 1u);
                // rfind with position 0 looks only at the start of the text, so this is a "begins
                // with" test.
                EXPECT_EQ(messages[0].rfind("Warning: ", 0), 0u) << messages[0];
                EXPECT_NE(messages[0].find(router), std::string::npos) << messages[0];
                EXPECT_NE(messages[0].find(stored), std::string::npos) << messages[0];
                // The mask leaves other bits, such as an icon, out of the comparison. What matters
                // is that this is a yes/no question with No as the default, so a careless Enter
                // does not replace the key.
                EXPECT_EQ(styles[0] & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
                // Refusing the key is reported as a session that could not start, not as a wrong
                // password.
                EXPECT_EQ(problems[0].code, RTE_SSH_SESSION);
                EXPECT_EQ(problems[0].kind, 1);
                EXPECT_EQ(problems[0].message, "Unable to start SSH session!\nCheck host address or port and try again.");
                std::string now;
                EXPECT_TRUE(keys.Find(router, now));
                EXPECT_EQ(now, stored) << "No keeps the stored key";
                EXPECT_EQ(w.GetCurrentPage(), w.GetSshPage());
                // Tries again from the same page with the same values; this time the queued answer
                // is Yes.
                s.Next();
            });
    });
    EXPECT_EQ(code, 0) << "Yes: the login goes on with the new key";
    // Two questions for two attempts, and still just the one problem from the first.
    ASSERT_EQ(messages.size(), 2u);
    ASSERT_EQ(problems.size(), 1u);
    std::string now;
    ASSERT_TRUE(keys.Find(router, now));
    EXPECT_NE(now, stored);
    // 20 pairs of two digits with 19 colons between them: 40 + 19 = 59.
    EXPECT_EQ(now.size(), 59u);
    EXPECT_NE(messages[1].find(now), std::string::npos) << "the new fingerprint was shown: " << messages[1];
    // The first warning, too, has to show the key the peer offered, so the user can compare both
    // before saying No.
    EXPECT_NE(messages[0].find(now), std::string::npos) << messages[0];
}

TEST_F(CConectWizardTest, InputChecksKeepTheUserOnThePageAndCancelLeavesTheRecord)
{
    // Something that answers the address probe, and a port that refuses it.
    CScriptedServer answering;
    // Has to accept connections so that the address page lets the script through to the next
    // pages. It is not a router, and this test never gets as far as a login.
    answering.Send("router login: ");
    ASSERT_TRUE(answering.Start());
    CRefusedPort refused;

    CConParams params;
    // Values unlike the defaults, so an overwritten or reset record would show in the comparison.
    // This host is never contacted, because every Next comes after the address has been replaced.
    params.m_host = wxS("10.9.8.7");
    params.m_port = 2323;
    params.m_user = wxS("root");
    params.m_password = wxS("orig-pw");
    const std::vector<std::string> before = Fields(params);

    // Cancel on the first page.
    int code = Run(params, [&](CConectWizard&, CWizardScript& s) { s.Do([&] { s.Cancel(); }); });
    EXPECT_EQ(code, RTE_CANCELLED);
    EXPECT_EQ(Fields(params), before);

    // Each row is a host and port to enter, the one message expected, and the field that should
    // get the focus. Blanks count as empty. 0 and 65536 lie just outside 1 to 65535, and text that
    // is no number gets the range message as well.
    const struct
    {
        const char* host;
        // A std::string because the last row's port is known only at run time.
        std::string port;
        const char* message;
        // When both are false, as in the row with the refused port, the focus is not checked.
        bool focusHost, focusPort;
    } addressCases[] = {
        {"   ", "23", "Error: Empty field!", true, false},
        {"", "23", "Error: Empty field!", true, false},
        {"127.0.0.1", "", "Error: Empty field!", false, true},
        {"127.0.0.1", "   ", "Error: Empty field!", false, true},
        {"127.0.0.1", "0", "Error: Port value out of range!", false, true},
        {"127.0.0.1", "65536", "Error: Port value out of range!", false, true},
        {"127.0.0.1", "abc", "Error: Port value out of range!", false, true},
        {"127.0.0.1", std::to_string(refused.Port()),
         "Error: Unable to connect to host!\nCheck host address or port and try again.", false, false},
    };
    code = Run(params, [&](CConectWizard& w, CWizardScript& s) {
        s.Do([&] {
            EXPECT_EQ(Text(w.GetAddressPage()->GetHostCtrl()), "10.9.8.7");
            EXPECT_EQ(Text(w.GetAddressPage()->GetPortCtrl()), "2323");
        });
        // c refers to an element of the table in the test body, which outlives the wizard. Looping
        // by value would leave the queued steps with references to a dead variable.
        for (const auto& c : addressCases)
        {
            s.Do([&] {
                 messages.clear();
                 styles.clear();
                 // the focus somewhere else first
                 w.GetAddressPage()->GetProtocolCtrl()->SetFocus();
                 w.GetAddressPage()->GetHostCtrl()->SetValue(c.host);
                 // Setting the value from code puts even "abc" into the field, which typing would
                 // not, so the check behind Next is tested on its own.
                 w.GetAddressPage()->GetPortCtrl()->SetValue(c.port);
                 s.Next();
                 // The message hook is called within Next, so the result is there without waiting.
                 // Comparing the whole vector also rules out a second message.
                 EXPECT_EQ(messages, std::vector<std::string>{c.message}) << "[" << c.host << "] [" << c.port << "]";
                 ASSERT_EQ(styles.size(), 1u);
                 EXPECT_EQ(styles[0], wxOK | wxICON_EXCLAMATION);
                 EXPECT_EQ(w.GetCurrentPage(), w.GetAddressPage());
             })
                .Until(
                    [&] {
                        // The focus arrives through the event loop, so it is waited for. Each half
                        // counts only if its flag is set; with both flags off the condition is
                        // true at once.
                        return (!c.focusHost || HasFocus(w.GetAddressPage()->GetHostCtrl())) &&
                               (!c.focusPort || HasFocus(w.GetAddressPage()->GetPortCtrl()));
                    },
                    std::string("the focus for [") + c.host + "] [" + c.port + "]");
        }
        // Back from the telnet page with empty fields: no checks, no login test.
        s.Do([&] {
             messages.clear();
             EnterAddress(w, s, "127.0.0.1", answering.Port());
         })
            .UntilPage([&] { return w.GetTelnetPage(); }, "telnet page")
            .Do([&] {
                CConParamInputPage* telnet = w.GetTelnetPage();
                // Both fields are emptied so that any check made on the way back would produce a
                // message.
                telnet->GetUserCtrl()->SetValue(wxString());
                telnet->GetPasswordCtrl()->SetValue(wxString());
                s.Back();
            })
            .UntilPage([&] { return w.GetAddressPage(); }, "address page again")
            .Do([&] {
                EXPECT_TRUE(messages.empty());
                EXPECT_TRUE(problems.empty());
                s.Next();
            })
            .UntilPage([&] { return w.GetTelnetPage(); }, "telnet page again")
            // The enabler on without its request: the hidden row comes back with the focus.
            .Do([&] {
                CConParamInputPage* telnet = w.GetTelnetPage();
                EXPECT_EQ(Text(telnet->GetUserCtrl()), "") << "what was typed stays";
                // The enabler can be reached only while the advanced rows are shown, so they are
                // opened, the request is emptied, and they are hidden again before Next.
                Check(telnet->GetAdvancedCheck(), true);
                Check(telnet->GetEnablerCheck(), true);
                telnet->GetRequestCtrl()->SetValue(wxString());
                Check(telnet->GetAdvancedCheck(), false);
                s.Next();
                // User and password are still empty as well, yet there is exactly one message, and
                // the focus goes to the request.
                EXPECT_EQ(messages, std::vector<std::string>{"Error: Empty field!"});
                EXPECT_TRUE(telnet->IsAdvancedShown());
                EXPECT_TRUE(telnet->GetRequestCtrl()->IsShown());
                EXPECT_TRUE(problems.empty()) << "no login test";
            })
            .Until([&] { return HasFocus(w.GetTelnetPage()->GetRequestCtrl()); }, "the focus in the request")
            // Over to SSH: the port follows the protocol.
            .Do([&] { s.Back(); })
            .UntilPage([&] { return w.GetAddressPage(); }, "address page for SSH")
            .Do([&] {
                Choose(w.GetAddressPage()->GetProtocolCtrl(), 1);
                EXPECT_EQ(Text(w.GetAddressPage()->GetPortCtrl()), "22");
                // Choosing SSH has just put 22 into the field, so the answering server's port has
                // to be entered again for the address check to succeed.
                w.GetAddressPage()->GetPortCtrl()->SetValue(wxString::Format("%d", answering.Port()));
                s.Next();
            })
            .UntilPage([&] { return w.GetSshPage(); }, "SSH page")
            .Do([&] {
                messages.clear();
                CSSHParamInputPage* ssh = w.GetSshPage();
                // Both key paths are empty now. The public key is reported first, and the private
                // key only once the public one is filled in.
                Check(ssh->GetUseKeysCheck(), true);
                s.Next();
                EXPECT_EQ(messages, std::vector<std::string>{"Error: Empty field!"});
            })
            .Until([&] { return HasFocus(w.GetSshPage()->GetPublicKeyCtrl()); }, "the focus in the public key")
            .Do([&] {
                messages.clear();
                CSSHParamInputPage* ssh = w.GetSshPage();
                // A chooser that fails, one cancelled, then a file.
                files = {"/nonexistent/velmora/key.pub", "", testutil::TestsPath("fixtures/README.md")};
                Click(w.FindWindow(CConectWizard::ID_PUBLIC_KEY_BROWSE));
                // A file that cannot be used gives a message and leaves the field empty.
                EXPECT_EQ(messages, std::vector<std::string>{"Error: Failed!"});
                EXPECT_EQ(Text(ssh->GetPublicKeyCtrl()), "");
                Click(w.FindWindow(CConectWizard::ID_PUBLIC_KEY_BROWSE));
                // messages was not cleared after the failed choice, so a size of 1 means that
                // nothing was added.
                EXPECT_EQ(messages.size(), 1u) << "cancelled: no message";
                EXPECT_EQ(Text(ssh->GetPublicKeyCtrl()), "");
                Click(w.FindWindow(CConectWizard::ID_PUBLIC_KEY_BROWSE));
                // A plain text file is accepted here, as choosing a file does not check that it
                // holds a key.
                EXPECT_EQ(Text(ssh->GetPublicKeyCtrl()), testutil::TestsPath("fixtures/README.md"));
                messages.clear();
                // Puts the focus on a field that is already filled, so finding it in the private
                // key afterwards shows that the check moved it.
                ssh->GetPublicKeyCtrl()->SetFocus();
                s.Next();
                EXPECT_EQ(messages, std::vector<std::string>{"Error: Empty field!"});
            })
            .Until([&] { return HasFocus(w.GetSshPage()->GetPrivateKeyCtrl()); }, "the focus in the private key")
            .Do([&] {
                EXPECT_TRUE(problems.empty()) << "no login test";
                EXPECT_EQ(w.GetCurrentPage(), w.GetSshPage());
                // Ends the long run by Cancel, after every page has been changed, for the
                // comparison with the untouched record below.
                s.Cancel();
            });
    });
    EXPECT_EQ(code, RTE_CANCELLED);
    EXPECT_EQ(Fields(params), before) << "the caller's record is unchanged";
}

// Typed and clicked as a user would, on a fresh record: the address page proposes the
// PC's default gateway (whatever this machine has) and the port field takes digits only.
TEST_F(CConectWizardTest, RealTypingAndClicksThroughATelnetLogin)
{
    CPeerRouter router(false, kFixture);
    if (!router.Start())
        GTEST_SKIP() << router.Reason();
    // The port is typed with letters mixed in: 2345, for example, is typed as x2q345 and must
    // arrive in the field as 2345.
    const std::string port = std::to_string(router.Port());
    // Sends real mouse and keyboard events to the desktop, and keys go to whichever window has the
    // focus. Each typing step therefore waits for the focus first, and the next step waits for the
    // text to arrive.
    wxUIActionSimulator sim;
    // A click can be lost while a page is still settling, so the steps that need the focus repeat
    // this through Retry until the field has it.
    const auto clickInto = [&](wxWindow* w) {
        sim.MouseMove(wizardtest::Centre(w));
        sim.MouseClick();
    };
    // Ctrl+A selects what the field proposes, so the typed text replaces it. The password is typed
    // without this, into a field that is empty for a fresh record.
    const auto typeOver = [&](const std::string& text) {
        sim.Char('a', wxMOD_CONTROL);
        sim.Text(text.c_str());
    };
    CConParams params;
    const int code = Run(params, [&](CConectWizard& w, CWizardScript& s) {
        s.Do([&] {
             // Computed with the same function from a default record, so the expected value
             // follows the machine the test runs on.
             EXPECT_EQ(w.GetAddressPage()->GetHostCtrl()->GetValue(), CWizardInput::InitialAddress(CConParams(), GetDefaultGateway).host);
             EXPECT_EQ(Text(w.GetAddressPage()->GetPortCtrl()), "23");
         })
            .Retry([&] { clickInto(w.GetAddressPage()->GetHostCtrl()); },
                   [&] { return HasFocus(w.GetAddressPage()->GetHostCtrl()); }, "the focus in the address")
            .Do([&] { typeOver("127.0.0.1"); })
            .Until([&] { return Text(w.GetAddressPage()->GetHostCtrl()) == "127.0.0.1"; }, "the address typed")
            .Retry([&] { clickInto(w.GetAddressPage()->GetPortCtrl()); },
                   [&] { return HasFocus(w.GetAddressPage()->GetPortCtrl()); }, "the focus in the port")
            // letters do not get in
            .Do([&] { typeOver("x" + port.substr(0, 1) + "q" + port.substr(1)); })
            .Until([&] { return Text(w.GetAddressPage()->GetPortCtrl()) == port; }, "the port typed")
            .Do([&] { clickInto(s.Button(wxID_FORWARD)); })
            .UntilPage([&] { return w.GetTelnetPage(); }, "telnet page")
            .Retry([&] { clickInto(w.GetTelnetPage()->GetUserCtrl()); },
                   [&] { return HasFocus(w.GetTelnetPage()->GetUserCtrl()); }, "the focus in the user")
            .Do([&] { typeOver(Narrow(router.User())); })
            .Until([&] { return w.GetTelnetPage()->GetUserCtrl()->GetValue() == router.User(); }, "the user typed")
            .Do([&] { sim.Char(WXK_TAB); })
            .Until([&] { return HasFocus(w.GetTelnetPage()->GetPasswordCtrl()); }, "Tab to the password")
            .Do([&] { sim.Text(Narrow(router.Password()).c_str()); })
            .Until([&] { return w.GetTelnetPage()->GetPasswordCtrl()->GetValue() == router.Password(); },
                   "the password typed")
            .Do([&] { clickInto(s.Button(wxID_FORWARD)); });
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(problems.empty()) << problems.front().message << "\n" << problems.front().transcript;
    // Shows that typed input reaches the record just as values set from code do in the other
    // tests.
    EXPECT_EQ(Narrow(params.m_host), "127.0.0.1");
    EXPECT_EQ(std::to_string(params.m_port), port);
    EXPECT_EQ(params.m_user, router.User());
    EXPECT_EQ(params.m_password, router.Password());
}
