// What the connection wizard proposes and checks, without windows: the address page's
// first values (also with a real default gateway inside a network namespace), the checks
// of the entered values, and the texts of a failed login test.

#include "core/conparams.h"
#include "core/localpc.h"
#include "core/rtexception.h"
#include "dialogs/wizardinput.h"
#include "dialogs/wizardtip.h"
#include "peers/netnamespace.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Gives the UTF-8 bytes, so results compare with plain char literals and failure messages show
// readable text.
std::string Narrow(const wxString& s)
{
    return std::string(s.utf8_str());
}

// Sets just the address, port and protocol; the other fields keep what a fresh CConParams has. The
// host is read as UTF-8.
CConParams Record(const char* host, uint16_t port, int proto)
{
    CConParams p;
    p.m_host = wxString::FromUTF8(host);
    p.m_port = port;
    p.m_proto = proto;
    return p;
}
} // namespace

TEST(WizardInputTest, AddressPageStartsWithTheRecordOrTheGatewayAndTheProtocolsPort)
{
    // Stands in for the query of the PC's gateway, so the expected host does not depend on the
    // machine that runs the test. The namespace test passes the real GetDefaultGateway in the same
    // place.
    const auto gateway = [] { return std::string("192.168.77.1"); };
    const struct
    {
        CConParams record;
        int proto;
        const char* host;
        const char* port;
    } cases[] = {
        {Record("10.0.0.1", 2323, CConParams::PROTO_TELNET), 0, "10.0.0.1", "2323"},
        {Record("router.lan", 22, CConParams::PROTO_SSH), 1, "router.lan", "22"},
        {Record("", 23, CConParams::PROTO_TELNET), 0, "192.168.77.1", "23"},
        {Record("", 0, CConParams::PROTO_TELNET), 0, "192.168.77.1", "23"},
        {Record("", 0, CConParams::PROTO_SSH), 1, "192.168.77.1", "22"},
        {Record("10.0.0.1", 65535, CConParams::PROTO_SSH), 1, "10.0.0.1", "65535"},
        // an unknown protocol number shows as telnet
        {Record("10.0.0.1", 0, 7), 0, "10.0.0.1", "23"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.record.m_host) + ":" + std::to_string(c.record.m_port));
        const CWizardInput::AddressValues v = CWizardInput::InitialAddress(c.record, gateway);
        EXPECT_EQ(v.proto, c.proto);
        EXPECT_EQ(Narrow(v.host), c.host);
        EXPECT_EQ(Narrow(v.port), c.port);
    }
    // A fresh record (no address, port 23) on a PC without a gateway: nothing proposed.
    const CWizardInput::AddressValues none = CWizardInput::InitialAddress(CConParams(), [] { return std::string(); });
    // An empty answer from the gateway query leaves the field empty; it is not an error.
    EXPECT_EQ(Narrow(none.host), "");
    EXPECT_EQ(Narrow(none.port), "23");
}

TEST(WizardInputTest, AddressChecksEmptyFieldsFirstThenThePortRange)
{
    // Blanks around both values are cut before the checks, and the host is looked at first, so a
    // blank host with port "abc" reports the host. The port must be plain ASCII digits from 1 to
    // 65535: "00022" is stored as 22, while "+23", "2 3" and a digit of another script are out of
    // range.
    const struct
    {
        const char* host;
        const char* port;
        CWizardInput::Field field;
        const char* message;
        // For rows that fail these are the values the record had before the call, an empty host
        // and port 0.
        const char* storedHost;
        unsigned storedPort;
    } cases[] = {
        {"192.168.1.1", "23", CWizardInput::FIELD_NONE, "", "192.168.1.1", 23},
        {"  192.168.1.1\t", " 2323 ", CWizardInput::FIELD_NONE, "", "192.168.1.1", 2323},
        {"router", "1", CWizardInput::FIELD_NONE, "", "router", 1},
        {"router", "65535", CWizardInput::FIELD_NONE, "", "router", 65535},
        {"router", "00022", CWizardInput::FIELD_NONE, "", "router", 22},
        {"", "23", CWizardInput::FIELD_HOST, "Empty field!", "", 0},
        {"   ", "23", CWizardInput::FIELD_HOST, "Empty field!", "", 0},
        {"   ", "abc", CWizardInput::FIELD_HOST, "Empty field!", "", 0},
        {"router", "", CWizardInput::FIELD_PORT, "Empty field!", "", 0},
        {"router", "   ", CWizardInput::FIELD_PORT, "Empty field!", "", 0},
        {"router", "0", CWizardInput::FIELD_PORT, "Port value out of range!", "", 0},
        {"router", "65536", CWizardInput::FIELD_PORT, "Port value out of range!", "", 0},
        {"router", "123456", CWizardInput::FIELD_PORT, "Port value out of range!", "", 0},
        {"router", "abc", CWizardInput::FIELD_PORT, "Port value out of range!", "", 0},
        {"router", "-1", CWizardInput::FIELD_PORT, "Port value out of range!", "", 0},
        {"router", "+23", CWizardInput::FIELD_PORT, "Port value out of range!", "", 0},
        {"router", "2 3", CWizardInput::FIELD_PORT, "Port value out of range!", "", 0},
        {"router", "\xd9\xa3", CWizardInput::FIELD_PORT, "Port value out of range!", "", 0}, // Arabic-Indic 3
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("[") + c.host + "] [" + c.port + "]");
        CConParams params; // host empty, port 23, telnet
        // The default port is 23, the same as in the first row. Starting from 0 shows that the
        // port was really stored.
        params.m_port = 0;
        // SSH is passed because a fresh record is telnet, so the last check of the loop can tell a
        // stored protocol from an untouched one.
        const CWizardInput::Problem p = CWizardInput::TakeAddress(
            CConParams::PROTO_SSH, wxString::FromUTF8(c.host), wxString::FromUTF8(c.port), params);
        EXPECT_EQ(p.field, c.field);
        EXPECT_EQ(Narrow(p.message), c.message);
        EXPECT_EQ(p.Ok(), c.field == CWizardInput::FIELD_NONE);
        // Nothing is stored from wrong values.
        EXPECT_EQ(Narrow(params.m_host), c.storedHost);
        EXPECT_EQ(params.m_port, c.storedPort);
        // The protocol is itself valid in each row, yet it must be held back too when the host or
        // the port is wrong: the record changes as a whole or not at all.
        EXPECT_EQ(params.m_proto, p.Ok() ? CConParams::PROTO_SSH : CConParams::PROTO_TELNET);
    }
}

TEST(WizardInputTest, PortTextFollowsTheProtocol)
{
    // These texts are the same ports that the address page proposes for a record with port 0.
    EXPECT_EQ(Narrow(CWizardInput::PortText(CConParams::PROTO_TELNET)), "23");
    EXPECT_EQ(Narrow(CWizardInput::PortText(CConParams::PROTO_SSH)), "22");
}

TEST(WizardInputTest, EnablerNeedsItsRequestAndKeysNeedBothFiles)
{
    // The request matters only while m_sendHttpRequest is on: with it off, both the default
    // request and an empty one pass.
    CConParams telnet;
    EXPECT_TRUE(CWizardInput::CheckTelnet(telnet).Ok()) << "off, with the default request";
    telnet.m_httpRequest.clear();
    EXPECT_TRUE(CWizardInput::CheckTelnet(telnet).Ok()) << "off, without a request";
    // From here on the request is required, and one of blanks alone counts as empty.
    telnet.m_sendHttpRequest = true;
    for (const char* request : {"", "  "})
    {
        telnet.m_httpRequest = request;
        const CWizardInput::Problem p = CWizardInput::CheckTelnet(telnet);
        EXPECT_EQ(p.field, CWizardInput::FIELD_HTTP_REQUEST) << "[" << request << "]";
        EXPECT_EQ(Narrow(p.message), "Empty field!");
    }
    telnet.m_httpRequest = wxS("/setup.cgi?todo=debug");
    EXPECT_TRUE(CWizardInput::CheckTelnet(telnet).Ok());

    // The paths count only when keys are switched on. With both missing the public key is
    // reported, as it is checked first. The test makes no such files: a path that is not empty is
    // enough here.
    const struct
    {
        bool keys;
        const char* pub;
        const char* prv;
        CWizardInput::Field field;
    } cases[] = {
        {false, "", "", CWizardInput::FIELD_NONE},
        {true, "/k/id.pub", "/k/id", CWizardInput::FIELD_NONE},
        {true, "", "/k/id", CWizardInput::FIELD_PUBLIC_KEY},
        {true, "/k/id.pub", "", CWizardInput::FIELD_PRIVATE_KEY},
        {true, "", "", CWizardInput::FIELD_PUBLIC_KEY},
    };
    for (const auto& c : cases)
    {
        CConParams ssh;
        ssh.m_useSSHKeys = c.keys;
        ssh.m_pubKeyPath = c.pub;
        ssh.m_prvKeyPath = c.prv;
        const CWizardInput::Problem p = CWizardInput::CheckSsh(ssh);
        EXPECT_EQ(p.field, c.field) << c.keys << " [" << c.pub << "] [" << c.prv << "]";
        // Both key fields share one message, so only the field in the result tells the page which
        // of them is meant.
        EXPECT_EQ(Narrow(p.message), c.field == CWizardInput::FIELD_NONE ? "" : "Empty field!");
    }
}

TEST(WizardInputTest, LoginFailureMessagesByCode)
{
    // Codes without a text of their own fall through to "System error: " and the number. The rows
    // for RTE_SOCKET and RTE_NO_PROCESSOR therefore also fix the values 2 and 15: renumbering the
    // codes breaks them.
    const struct
    {
        int code;
        const char* message;
    } cases[] = {
        {RTE_SETUP, "Your router is not compatible. Please, send router model to developer for investigation."},
        {RTE_LOGIN, "Wrong username or password."},
        {RTE_CONNECT, "Unable to connect to host!\nCheck host address or port and try again."},
        {RTE_SSH_SESSION, "Unable to start SSH session!\nCheck host address or port and try again."},
        {RTE_SSH_KEYS_UNSUPPORTED, "SSH keys authentication not supported by remote host."},
        {RTE_SSH_KEYS_UNDEFINED, "SSH keys not defined.Use connection wizard to setup path to key files."},
        {RTE_SSH_KEYS_FAILED, "SSH keys authentication failed."},
        {RTE_SOCKET, "System error: 2"},
        {RTE_NO_PROCESSOR, "System error: 15"},
        {0, "System error: 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(CWizardInput::LoginFailureMessage(c.code)), c.message) << c.code;
}

TEST(WizardInputTest, HostKeyQuestionNamesTheRouterAndBothFingerprints)
{
    const std::string known = "aa:bb:cc", seen = "dd:ee:ff";
    const std::string q = Narrow(CWizardInput::HostKeyQuestion("10.0.0.1:22", known, seen));
    // Positions are kept, not just hits, to compare the order. The three assertions must come
    // before that comparison: npos is the largest size_t, so a missing second fingerprint would
    // otherwise pass as standing after the first.
    const size_t router = q.find("10.0.0.1:22"), first = q.find(known), second = q.find(seen);
    ASSERT_NE(router, std::string::npos) << q;
    ASSERT_NE(first, std::string::npos) << q;
    ASSERT_NE(second, std::string::npos) << q;
    EXPECT_LT(first, second) << "the stored key first";
    EXPECT_NE(q.find("Replace the stored key"), std::string::npos) << q;
}

TEST(WizardInputTest, TipPanelPage)
{
    // The whole page is compared, so any change of the markup shows here. The tip's trailing blank
    // is kept.
    EXPECT_EQ(Narrow(CWizardTip::Html(wxS("#F0F1F2"), wxS("Connection Tips"), wxS("Tip text. "))),
              "<html><body bgcolor=\"#F0F1F2\"><font size='2'><center><b>Connection Tips</b></center><p>Tip text. "
              "</font></body></html>");
}

// The PC's default gateway as the address page proposes it, in a namespace whose one
// Ethernet adapter (a veth pair) has a default route.
TEST(WizardInputNamespaceTest, ProposesTheGatewayOfTheEthernetAdapter)
{
    // Not every system lets a test make a network namespace; the test is then skipped with the
    // reason.
    const std::string why = netns::WhyUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    // Sets up the adapter, asks for the first values inside the namespace and gives them back as
    // "host|port". If the run fails, the error text is reported here.
    const auto inNamespace = [](bool withRoute) {
        std::string reply, error;
        const bool ran = netns::Run(
            [withRoute] {
                netns::Ip({"link", "set", "lo", "up"});
                // A veth pair is two adapters joined to each other, so no hardware is needed. Only
                // vlmw0 gets an address; vlmw1 is the far end.
                netns::Ip({"link", "add", "vlmw0", "address", "02:00:00:0c:00:01", "type", "veth", "peer", "name",
                           "vlmw1"});
                netns::Ip({"link", "set", "vlmw0", "up"});
                // The far end must be up as well, or vlmw0 has no carrier.
                netns::Ip({"link", "set", "vlmw1", "up"});
                netns::Ip({"address", "add", "192.168.77.10/24", "dev", "vlmw0"});
                if (withRoute)
                    netns::Ip({"route", "add", "default", "via", "192.168.77.1", "dev", "vlmw0"});
                // The fresh record has no host, so the gateway is really asked for; its port 23
                // stays.
                const CWizardInput::AddressValues v = CWizardInput::InitialAddress(CConParams(), GetDefaultGateway);
                return Narrow(v.host) + "|" + Narrow(v.port);
            },
            &reply, &error);
        EXPECT_TRUE(ran) << error;
        return reply;
    };
    EXPECT_EQ(inNamespace(true), "192.168.77.1|23");
    // The adapter and its address are there, but without a default route no host is proposed.
    EXPECT_EQ(inNamespace(false), "|23");
}
