/*
 * Drives the router command processors against real daemons and scripted fake links, and checks
 * the results they hand back. Each router test starts a daemon, connects a link to it, obtains a
 * processor for that link and sends it command codes through one helper, which also checks that
 * the result carries the request's code and parameter. The link must be connected before the
 * factory is called, because the factory picks a processor by probing the shell. What the router
 * received and the link's transcript then show how an answer was obtained, for instance whether a
 * pager was answered or the command sent again.
 */
#include "core/conparams.h"
#include "core/xmldoc.h"
#include "fakelink.h"
#include "peers/peerrouter.h"
#include "peers/telnetdpeer.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/linuxshellcmdprocessor.h"
#include "session/telnetlink.h"
#include "session/vigorshellcmdprocessor.h"
#include "sockettestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
// The flag starts as false, so a processor that leaves it alone counts as not having handled the
// command.
struct Served
{
    bool handled = false;
    CCommandResult result;
};

// The code and parameter must come back in the result even when the command is not handled. These
// are EXPECT checks, so a mismatch is recorded and the caller still gets its result.
Served Serve(CShellCmdProcessor& p, int code, int param = 0)
{
    Served s;
    p.Process(CCommand(code, param), s.result, s.handled);
    EXPECT_EQ(s.result.m_code, code);
    EXPECT_EQ(s.result.m_param, param);
    return s;
}

struct Entry
{
    std::string proto, dstPort, srcIp, srcPort;
    bool hasDstIp;
};

// Text that does not parse and a document without a conlist both give an empty list, so callers
// check the size before they index.
std::vector<Entry> Entries(const std::string& xml)
{
    std::vector<Entry> out;
    CXMLDoc doc;
    if (!doc.Parse(xml) || !doc.FindElement("conlist"))
        return out;
    doc.EnterElement();
    while (doc.FindElement("entry"))
        out.push_back({doc.GetAttribute("proto"), doc.GetAttribute("dst_port"), doc.GetAttribute("src_ip"),
                       doc.GetAttribute("src_port"), !doc.GetAttribute("dst_ip").empty()});
    return out;
}

// A Vigor router behind a real daemon, and a logged-in link to it.
class VigorRouter
{
public:
    VigorRouter(bool ssh, const std::string& fixture) : m_router(ssh, Shell(ssh, fixture)) {}

    // Returns false with the reason in why if the router cannot be started, and the tests then
    // skip. True speaks for the router only; the outcome of the login shows in the link's prompt
    // and transcript.
    bool Start(std::string& why)
    {
        if (!m_router.Start(why))
            return false;
        CConParams p = m_router.Params();
        p.m_loginPrompt = wxS("Account");
        link.Connect(p);
        return true;
    }
    std::string Received() const { return m_router.Received(); }

    CTelnetLink link;

private:
    // Static because it runs in the initializer list, before m_router exists. Over ssh the shell's
    // own login is switched off.
    static CRouterShellOptions Shell(bool ssh, const std::string& fixture)
    {
        CRouterShellOptions o = CRouterShellOptions::Vigor(fixture);
        o.password = "vigor-pw";
        if (ssh)
            o.login = CRouterShellOptions::Login::None;
        return o;
    }

    CPeerRouter m_router;
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The parameter selects the transport: true is ssh, false is telnet.
class VigorProcessor : public testing::TestWithParam<bool>
{
};
} // namespace

TEST_P(VigorProcessor, AnswersItsRequestsOnARealShell)
{
    VigorRouter router(GetParam(), "vigor");
    std::string why;
    if (!router.Start(why))
        GTEST_SKIP() << why;
    EXPECT_EQ(router.link.GetPromptChar(), '>');

    std::unique_ptr<CShellCmdProcessor> p = CShellCmdProcessor::Create(router.link);
    ASSERT_TRUE(dynamic_cast<CVigorShellCmdProcessor*>(p.get())) << router.link.GetTranscript();

    // The parameter is 5 rather than the default 0, so the helper's check shows that it is really
    // carried over and not just left at zero.
    Served conns = Serve(*p, CMD_CONN_LIST, 5);
    ASSERT_TRUE(conns.handled);
    const std::vector<Entry> entries = Entries(conns.result.m_xml);
    // Has to be an ASSERT, since the lines below index up to entry 10.
    ASSERT_EQ(entries.size(), 11u) << conns.result.m_xml;
    EXPECT_EQ(entries[0].proto, "tcp");
    EXPECT_EQ(entries[0].dstPort, "443");
    EXPECT_EQ(entries[0].srcIp, "192.168.1.10");
    EXPECT_EQ(entries[0].srcPort, "51514");
    EXPECT_EQ(entries[2].proto, "udp");
    EXPECT_EQ(entries[6].proto, "unknown"); // the ICMP row
    EXPECT_EQ(entries[10].srcIp, "192.168.1.72"); // third page
    EXPECT_FALSE(entries[0].hasDstIp);
    EXPECT_EQ(conns.result.m_xml.find("MORE"), std::string::npos);
    // The rows span three pages but the command was sent once, so the later pages came from
    // answering the pager.
    EXPECT_EQ(Count(router.Received(), "show nat"), 1u);

    Served wan = Serve(*p, CMD_WAN_IP);
    EXPECT_TRUE(wan.handled);
    EXPECT_EQ(wan.result.m_text, "203.0.113.45");

    Served mac = Serve(*p, CMD_ROUTER_MAC);
    EXPECT_TRUE(mac.handled);
    EXPECT_EQ(mac.result.m_text, "02-1A-2B-3C-4D-5E");
    EXPECT_EQ(mac.result.m_value, 1);

    Served version = Serve(*p, CMD_KERNEL_VERSION);
    EXPECT_TRUE(version.handled);
    EXPECT_NE(version.result.m_text.find("Vigor 2300T"), std::string::npos);

    for (int code : {CMD_RUN_SCRIPT, CMD_IF_STATS, CMD_NAT_MAX, CMD_ARP_TABLE})
        EXPECT_FALSE(Serve(*p, code).handled) << code;
}

TEST_P(VigorProcessor, PagedInterfaceListIsReadToItsEndBeforeTheNextCommand)
{
    VigorRouter router(GetParam(), "vigor-iface-paged");
    std::string why;
    if (!router.Start(why))
        GTEST_SKIP() << why;
    // Built directly instead of through the factory, whose echo probe this shell answers with an
    // error.
    CVigorShellCmdProcessor p(router.link);
    const size_t unknown = Count(router.link.GetTranscript(), "Unknown command"); // the login's "sh"
    Served mac = Serve(p, CMD_ROUTER_MAC);
    EXPECT_TRUE(mac.handled);
    EXPECT_EQ(mac.result.m_text, "02-1A-2B-3C-4D-5E");
    EXPECT_EQ(mac.result.m_value, 1);
    // The pager got its blank; the next command line reaches the shell, not the pager.
    Served wan = Serve(p, CMD_WAN_IP);
    EXPECT_EQ(wan.result.m_text, "203.0.113.45") << router.link.GetTranscript();
    // A single listing is enough when the MAC is found; a second one is requested only if the
    // first shows none.
    EXPECT_EQ(Count(router.Received(), "sys iface"), 1u);
    EXPECT_EQ(Count(router.link.GetTranscript(), "Unknown command"), unknown) << router.link.GetTranscript();
}

INSTANTIATE_TEST_SUITE_P(Transports, VigorProcessor, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Ssh" : "Telnet"; });

TEST(VigorProcessorMac, WithoutAMacLineTheResultIsEmptyAfterTwoTries)
{
    VigorRouter router(false, "vigor-nomac");
    std::string why;
    if (!router.Start(why))
        GTEST_SKIP() << why;
    CVigorShellCmdProcessor p(router.link);
    Served mac = Serve(p, CMD_ROUTER_MAC);
    EXPECT_TRUE(mac.handled);
    EXPECT_EQ(mac.result.m_text, "");
    EXPECT_EQ(mac.result.m_value, 0);
    EXPECT_EQ(Count(router.Received(), "sys iface"), 2u);
}

// Every reply ends in a pager prompt, so only the processor's own limit ends the loop. The command
// itself brings page 1 and 999 blanks bring the rest; with one row on each page that makes 1000
// entries.
TEST(VigorProcessorPager, AnEndlessPagerIsGivenUpAfterAThousandPages)
{
    CFakeLink link;
    link.Connect(CConParams());
    const std::string page = "\r\n    1  TCP  80  192.168.1.10:5000\r\n--- MORE --- (q)uit >\r";
    link.Set("show nat", page);
    link.Set("raw: ", page);
    CVigorShellCmdProcessor p(link);
    Served conns = Serve(p, CMD_CONN_LIST);
    EXPECT_TRUE(conns.handled);
    EXPECT_EQ(Entries(conns.result.m_xml).size(), 1000u);
    const auto sent = link.Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "raw: "), 999);
}

// The link is never connected, so the document has to be produced without asking the router. The
// comparison covers attribute order and the closing line break.
TEST(VigorProcessorCaps, CapabilityDocument)
{
    CFakeLink link;
    CVigorShellCmdProcessor p(link);
    EXPECT_EQ(p.GetCapabilities(),
              "<shell name=\"Vigor\" script_format=\"xml\" mac_filter=\"enable\" ping=\"enable\" "
              "port_forward=\"enable\" bandwidth=\"enable\" con_list=\"enable\" TCPNAT_settings=\"disable\" "
              "proc_kill=\"disable\" syslog_config=\"enable\" kernel_mod=\"disable\" nat_usage=\"disable\" "
              "mem_usage=\"disable\" cpu_usage=\"disable\" rt_usage=\"disable\"/>\r\n");
}

// In the second case the marker starts at offset 14, after four line break characters and ten
// digits, and the shell is not accepted. In the last case the exception has to be caught inside
// the factory and turned into a null pointer; if it escaped, the test would fail.
TEST(ProcessorFactory, RecognisesTheShell)
{
    const struct
    {
        const char* what;
        std::function<void(CFakeLink&)> setup;
        const char* kind;
    } cases[] = {
        {"busybox echoes the marker", MakeLinux, "linux"},
        {"marker further than ten characters in", [](CFakeLink& l) { MakeLinux(l); l.Set("echo 5A17C0DE93B4", "\r\n\r\n0123456789"
                                                                                                  "5A17C0DE93B4"); }, "none"},
        {"echo error quoting the command", MakeVigor, "vigor"},
        {"neither", [](CFakeLink& l) { l.Set("sys version", "% Unknown command"); }, "none"},
        {"socket failure while probing",
         [](CFakeLink& l) { l.SetHandler("echo 5A17C0DE93B4", []() -> std::string { throw CRTException(RTE_SOCKET); }); },
         "none"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFakeLink link;
        link.Connect(CConParams());
        c.setup(link);
        std::unique_ptr<CShellCmdProcessor> p = CShellCmdProcessor::Create(link);
        // Null is tested first because the casts also give null for it, which would make "no
        // processor" look like "other".
        const char* kind = !p                                                   ? "none"
                           : dynamic_cast<CLinuxShellCmdProcessor*>(p.get())  ? "linux"
                           : dynamic_cast<CVigorShellCmdProcessor*>(p.get())  ? "vigor"
                                                                               : "other";
        EXPECT_STREQ(kind, c.kind);
    }
}

TEST(ProcessorFactory, BusyboxShellBehindTelnetdIsLinux)
{
    CRouterShellOptions o;
    o.login = CRouterShellOptions::Login::LoginPassword;
    o.password = "pw-linux";
    CTelnetdPeer peer(o);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    CTelnetLink link;
    CConParams p;
    p.m_host = wxS("127.0.0.1");
    p.m_port = static_cast<uint16_t>(peer.Port());
    p.m_password = wxS("pw-linux");
    link.Connect(p);
    std::unique_ptr<CShellCmdProcessor> proc = CShellCmdProcessor::Create(link);
    // The cast pointer is only borrowed: proc owns the object and must outlive it.
    auto* linux = dynamic_cast<CLinuxShellCmdProcessor*>(proc.get());
    ASSERT_TRUE(linux) << link.GetTranscript();
    EXPECT_TRUE(linux->HasGrep());
}
