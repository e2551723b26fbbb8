/*
 * Runs CRSSHSocket against a real sshd on the loopback address and checks logins by their error
 * code, the shell traffic and the host key check. A test that needs a router starts a CSshdPeer,
 * or skips when it cannot run, turns its port and account into connection parameters and passes
 * them to Open, which calls Connect and then Login and turns an exception into its reason code.
 * The host keys met on the way go to a store owned by the fixture, registered with the socket
 * class for the length of one test. The peer's logs tell what reached the server, for instance
 * whether a password was tried at all.
 */
#include "core/conparams.h"
#include "peers/sshdpeer.h"
#include "peers/testutil.h"
#include "session/hostkeychangedexception.h"
#include "session/memhostkeystore.h"
#include "session/routertext.h"
#include "session/rsshsocket.h"
#include "sockettestutil.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The trailing space counts: replies are compared up to and including it, and its length enters
// the size check of the long reply.
const std::string kPrompt = "router# ";

// Password login to a peer. The tests call it only after the peer has started, when its port is
// known.
CConParams ParamsFor(const CSshdPeer& peer)
{
    CConParams p;
    p.m_host = wxS("127.0.0.1");
    p.m_port = static_cast<uint16_t>(peer.Port());
    p.m_proto = CConParams::PROTO_SSH;
    p.m_user = peer.User();
    p.m_password = peer.Password();
    return p;
}

// The public key is expected beside the private one, as key + ".pub". The password is cleared so
// that a successful login cannot be owed to it.
CConParams KeyParams(const CSshdPeer& peer, const std::string& key, const std::string& phrase = "")
{
    CConParams p = ParamsFor(peer);
    p.m_password.clear();
    p.m_useSSHKeys = true;
    p.m_prvKeyPath = wxString::FromUTF8(key);
    p.m_pubKeyPath = wxString::FromUTF8(key + ".pub");
    p.m_passphrase = wxString::FromUTF8(phrase);
    return p;
}

// Gives a test a host key store of its own, so a key learned in one test cannot count as known or
// changed in another.
class SshSocket : public testing::Test
{
protected:
    // The socket class gets a pointer to a member of this fixture, so TearDown has to withdraw it
    // before the member is destroyed.
    void SetUp() override { CRSSHSocket::SetHostKeyStore(&m_keys); }
    void TearDown() override { CRSSHSocket::SetHostKeyStore(nullptr); }

    // Starts a peer or skips the test when this machine cannot run one.
    bool StartPeer(CSshdPeer& peer)
    {
        if (peer.Start())
            return true;
        // GTEST_SKIP leaves only the function it stands in, so the reason is kept here and the
        // skip is done in the test body.
        m_skip = peer.Reason();
        return false;
    }

    // Connects and logs in; the error code, 0 on success.
    int Open(CRSSHSocket& s, const CConParams& p, wxString* text = nullptr)
    {
        try
        {
            // Connect already compares the host key, so a changed key throws here, before Login
            // hands over any credentials.
            s.Connect(ToRouterText(p.m_host), p.m_port);
            s.Login(p);
        }
        catch (const CRTException& e)
        {
            // Filled only on failure; after a success the caller's text is as it was.
            if (text)
                *text = e.GetText();
            return e.GetReason();
        }
        return 0;
    }

    CMemHostKeyStore m_keys;
    std::string m_skip;
};
} // namespace

TEST_F(SshSocket, PasswordLoginRunsTheShellOnATerminal)
{
    CSshdPeer peer;
    if (!StartPeer(peer))
        GTEST_SKIP() << m_skip;
    CRSSHSocket s;
    ASSERT_EQ(Open(s, ParamsFor(peer)), 0) << peer.SshdLog();
    // The line end for SSH is a bare LF; the terminal turns it into CR LF in the echo, as the
    // reply below shows.
    EXPECT_EQ(s.GetLineEnd(), wxString("\n"));
    EXPECT_NE(ReadUntil(s, kPrompt, 5000).find(kPrompt), std::string::npos);
    SendText(s, "echo hi\n");
    // The terminal's echo of the command comes first, then its output, then the next prompt.
    EXPECT_EQ(ReadUntil(s, kPrompt, 3000), "echo hi\r\nhi\r\n" + kPrompt);
    EXPECT_NE(peer.ReceivedLog().find("echo hi\n"), std::string::npos);
}

TEST_F(SshSocket, WrongPasswordIsALoginError)
{
    // Both ways of sending a password must end in the same error code.
    for (auto auth : {CSshdPeer::Auth::Password, CSshdPeer::Auth::KeyboardInteractive})
    {
        CSshdPeer peer(auth);
        if (!StartPeer(peer))
            GTEST_SKIP() << m_skip;
        CConParams p = ParamsFor(peer);
        p.m_password = wxS("not-the-password");
        CRSSHSocket s;
        EXPECT_EQ(Open(s, p), RTE_LOGIN) << peer.SshdLog();
    }
}

TEST_F(SshSocket, KeyboardInteractiveLogin)
{
    CSshdPeer peer(CSshdPeer::Auth::KeyboardInteractive);
    if (!StartPeer(peer))
        GTEST_SKIP() << m_skip;
    CRSSHSocket s;
    ASSERT_EQ(Open(s, ParamsFor(peer)), 0) << peer.SshdLog();
    SendText(s, "echo kbd\n");
    // The echoed command line also ends in "kbd\r\n". Only the output is followed directly by the
    // prompt, so the search takes both together.
    EXPECT_NE(ReadUntil(s, "kbd\r\n" + kPrompt, 5000).find("kbd\r\n" + kPrompt), std::string::npos);
}

TEST(SshKeyboardInteractive, AnswersOnlyASinglePrompt)
{
    char* text = nullptr;
    unsigned int len = 0;
    // On success the answer is allocated for the caller, who releases it with free; its length
    // comes separately.
    ASSERT_TRUE(CRSSHSocket::AnswerPrompts(1, "pw", &text, &len));
    EXPECT_EQ(std::string(text, len), "pw");
    std::free(text);
    // Reset so that the last check can show that refused calls leave the pointer alone.
    text = nullptr;
    EXPECT_FALSE(CRSSHSocket::AnswerPrompts(2, "pw", &text, &len));
    EXPECT_FALSE(CRSSHSocket::AnswerPrompts(0, "pw", &text, &len));
    EXPECT_EQ(text, nullptr);
}

TEST_F(SshSocket, KeyFiles)
{
    CSshdPeer peer(CSshdPeer::Auth::PublicKey);
    if (!StartPeer(peer))
        GTEST_SKIP() << m_skip;
    // One peer serves all cases. A key the server turns down and a wrong passphrase give the same
    // code, while a missing path, private or public, has a code of its own.
    const struct { const char* what; CConParams params; int reason; } cases[] = {
        {"ed25519", KeyParams(peer, peer.Ed25519Key()), 0},
        {"ecdsa with passphrase", KeyParams(peer, peer.EcdsaKey(), CSshdPeer::EcdsaPassphrase()), 0},
        {"ecdsa, wrong passphrase", KeyParams(peer, peer.EcdsaKey(), "wrong"), RTE_SSH_KEYS_FAILED},
        {"key not authorized", KeyParams(peer, peer.UnknownKey()), RTE_SSH_KEYS_FAILED},
        {"rsa refused by the server's algorithms", KeyParams(peer, peer.RsaKey()), RTE_SSH_KEYS_FAILED},
        {"no private key path", [&] { CConParams p = KeyParams(peer, peer.Ed25519Key()); p.m_prvKeyPath.clear(); return p; }(),
         RTE_SSH_KEYS_UNDEFINED},
        {"no public key path", [&] { CConParams p = KeyParams(peer, peer.Ed25519Key()); p.m_pubKeyPath.clear(); return p; }(),
         RTE_SSH_KEYS_UNDEFINED},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRSSHSocket s;
        wxString text;
        EXPECT_EQ(Open(s, c.params, &text), c.reason) << text << "\n" << peer.SshdLog();
        if (c.reason == RTE_SSH_KEYS_FAILED)
        {
            EXPECT_TRUE(text.Contains("did not accept the SSH key")) << text;
        }
        if (c.reason == 0)
        {
            SendText(s, "echo key\n");
            EXPECT_NE(ReadUntil(s, "key\r\n" + kPrompt, 5000).find("key\r\n" + kPrompt), std::string::npos);
        }
    }
}

TEST_F(SshSocket, MethodsTheServerDoesNotOffer)
{
    {
        // keys chosen, "publickey" not offered
        CSshdPeer peer(CSshdPeer::Auth::KeyboardInteractive);
        if (!StartPeer(peer))
            GTEST_SKIP() << m_skip;
        CRSSHSocket s;
        EXPECT_EQ(Open(s, KeyParams(peer, peer.Ed25519Key())), RTE_SSH_KEYS_UNSUPPORTED);
    }
    {
        // only "publickey" offered, no keys chosen: no password is tried
        CSshdPeer peer(CSshdPeer::Auth::PublicKey);
        if (!StartPeer(peer))
            GTEST_SKIP() << m_skip;
        CRSSHSocket s;
        EXPECT_EQ(Open(s, ParamsFor(peer)), RTE_SETUP);
        // The log would name the method had a password been sent, so its absence shows that Login
        // gave up before trying one.
        EXPECT_EQ(peer.SshdLog().find("password"), std::string::npos) << peer.SshdLog();
    }
}

TEST_F(SshSocket, ChangedHostKeyIsRefusedBeforeAuthentication)
{
    CSshdPeer peer;
    if (!StartPeer(peer))
        GTEST_SKIP() << m_skip;
    // The store files a key under "host:port", which is also how the exception names the router.
    const std::string router = "127.0.0.1:" + std::to_string(peer.Port());
    {
        // The first connection meets an unknown key, which is accepted and stored.
        CRSSHSocket s;
        ASSERT_EQ(Open(s, ParamsFor(peer)), 0) << peer.SshdLog();
    }
    std::string first;
    ASSERT_TRUE(m_keys.Find(router, first));
    // 40 hex digits and 19 colons between the pairs make 59.
    EXPECT_EQ(first.size(), 59u); // 20 bytes as hex pairs with colons

    ASSERT_TRUE(peer.RegenerateHostKeys()) << peer.Reason();
    // The first login left its own "Accepted" in the log, so only what is written from here on is
    // searched below.
    const size_t logBefore = peer.SshdLog().size();
    CRSSHSocket s;
    wxString text;
    EXPECT_EQ(Open(s, ParamsFor(peer), &text), RTE_SSH_SESSION);
    EXPECT_TRUE(text.Contains("host key changed")) << text;
    // The exception tells which router and both fingerprints, for the user to decide.
    CRSSHSocket again;
    // Calls Connect directly, because Open would reduce the exception to its code and text.
    try
    {
        again.Connect("127.0.0.1", static_cast<uint16_t>(peer.Port()));
        ADD_FAILURE() << "the changed key was accepted";
    }
    catch (const CHostKeyChangedException& e)
    {
        EXPECT_EQ(e.GetReason(), RTE_SSH_SESSION);
        EXPECT_EQ(e.GetRouter(), router);
        EXPECT_EQ(e.GetKnown(), first);
        EXPECT_EQ(e.GetSeen().size(), 59u);
        EXPECT_NE(e.GetSeen(), first);
        EXPECT_TRUE(e.GetText().Contains(wxString(e.GetSeen()))) << e.GetText();
    }
    const std::string after = peer.SshdLog().substr(logBefore);
    EXPECT_EQ(after.find("Accepted"), std::string::npos) << after;
    EXPECT_EQ(after.find("Failed password"), std::string::npos) << after;
    std::string still;
    ASSERT_TRUE(m_keys.Find(router, still));
    // A refusal must not replace the stored key, or the next connection would accept the new one
    // unasked.
    EXPECT_EQ(still, first);
}

TEST_F(SshSocket, RoutersOnOneAddressWithOtherPortsKeepTheirOwnKeys)
{
    CSshdPeer a, b;
    if (!StartPeer(a) || !StartPeer(b))
        GTEST_SKIP() << m_skip;
    // Going back to the first peer shows that the second did not overwrite its key; with keys
    // filed by address alone, the second connection would already look like a changed key.
    for (CSshdPeer* peer : {&a, &b, &a})
    {
        CRSSHSocket s;
        EXPECT_EQ(Open(s, ParamsFor(*peer)), 0) << peer->SshdLog();
    }
}

TEST_F(SshSocket, TenMegabyteReplyArrivesWholeAndNothingLeaks)
{
    CSshdPeer peer;
    if (!StartPeer(peer))
        GTEST_SKIP() << m_skip;
    CRSSHSocket s;
    ASSERT_EQ(Open(s, ParamsFor(peer)), 0) << peer.SshdLog();
    // Takes the first prompt off the stream, so that the reply below starts with the echo.
    ReadUntil(s, kPrompt, 5000);

    const int lines = 158900;
    const std::string expected = testutil::BigReplyText(lines);
    const std::string command = "bigreply " + std::to_string(lines);
    SendText(s, command + "\n");
    std::string reply = ReadUntil(s, "\r\n" + kPrompt, 60000);
    const std::string echo = command + "\r\n";
    ASSERT_EQ(reply.size(), echo.size() + expected.size() + kPrompt.size());
    EXPECT_EQ(reply.compare(0, echo.size(), echo), 0);
    // EXPECT_TRUE instead of EXPECT_EQ keeps a failure from printing megabytes of text.
    EXPECT_TRUE(reply.compare(echo.size(), expected.size(), expected) == 0) << "reply body differs";

    // An exact match here shows that no byte of the long reply was left behind.
    SendText(s, "echo next\n");
    EXPECT_EQ(ReadUntil(s, kPrompt, 3000), "echo next\r\nnext\r\n" + kPrompt);
}

TEST_F(SshSocket, SilentRouterGivesEmptyReceivesAndCloseReleasesTheSession)
{
    CSshdPeer peer;
    if (!StartPeer(peer))
        GTEST_SKIP() << m_skip;
    CRSSHSocket s;
    ASSERT_EQ(Open(s, ParamsFor(peer)), 0) << peer.SshdLog();
    ReadUntil(s, kPrompt, 5000);
    char buf[64];
    // Silence is no error: Recv returns 0. After Close the same call throws.
    EXPECT_EQ(s.Recv(buf, sizeof buf), 0);
    EXPECT_FALSE(s.WaitReadable(50));
    EXPECT_EQ(s.Close(), 0);
    EXPECT_EQ(ReasonOf([&] { s.Send("x", 1); }), RTE_SOCKET);
    EXPECT_EQ(ReasonOf([&] { s.Recv(buf, sizeof buf); }), RTE_SOCKET);
}

TEST_F(SshSocket, SendOrRecvBeforeLoginIsRefused)
{
    CRSSHSocket s;
    char buf[8];
    EXPECT_EQ(ReasonOf([&] { s.Send("x", 1); }), RTE_SOCKET);
    EXPECT_EQ(ReasonOf([&] { s.Recv(buf, sizeof buf); }), RTE_SOCKET);
    // Login without a connection is reported as a setup error, not as a socket error like the two
    // calls above.
    EXPECT_EQ(ReasonOf([&] { s.Login(CConParams()); }), RTE_SETUP);
}

TEST_F(SshSocket, PasswordIsTriedAloneWhenKeyboardInteractiveIsAlsoOffered)
{
    CSshdPeer peer(CSshdPeer::Auth::All);
    if (!StartPeer(peer))
        GTEST_SKIP() << m_skip;
    CConParams p = ParamsFor(peer);
    p.m_password = wxS("not-the-password");
    CRSSHSocket s;
    EXPECT_EQ(Open(s, p), RTE_LOGIN);
    const std::string log = peer.SshdLog();
    // Shows that the password really was tried, so the missing keyboard-interactive entry means
    // there was no second attempt with it.
    EXPECT_NE(log.find("Failed password"), std::string::npos) << log;
    EXPECT_EQ(log.find("keyboard-interactive"), std::string::npos) << log;
}
