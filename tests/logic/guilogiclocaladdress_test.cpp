// This PC's address on the router's network with the router given by name: the real PC
// in a network namespace whose own hosts file names the router, for the syslog set-up
// script and the target of automatic port-forwarding rules.
#include "logictestutil.h"

#include "peers/netnamespace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace
{
// Two adapters; the router's network is on the second one.
//   vlmr0  10.20.0.5/16
//   vlmr1  192.168.77.10/24
void MakeNetwork()
{
    netns::Ip({"link", "set", "lo", "up"});
    netns::Ip({"link", "add", "vlmr0", "type", "veth", "peer", "name", "vlmr1"});
    for (const char* dev : {"vlmr0", "vlmr1"})
        netns::Ip({"link", "set", dev, "up"});
    netns::Ip({"address", "add", "10.20.0.5/16", "dev", "vlmr0"});
    netns::Ip({"address", "add", "192.168.77.10/24", "dev", "vlmr1"});
}

// A socket listening on every address; its port.
int ListenAnywhere(int& fd)
{
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("cannot listen");
    return ntohs(a.sin_port);
}

// "key=value" lines.
std::map<std::string, std::string> Fields(const std::string& text)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

class LocalAddress : public LogicTest
{
protected:
    void SetUp() override
    {
        const std::string why = netns::WhyUnavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    // A logic on the real PC, connected to the router host, in the namespace: the local
    // address it finds, then (after between) again, the syslog set-up script and the
    // target of an automatic rule, as "key=value" lines with keys starting with prefix.
    std::string Report(const std::string& prefix, const char* routerHost, const std::function<void()>& between)
    {
        std::ostringstream out;
        CGUILogic real(host, [this](wxEvtHandler*) -> ILinkWorker* { return MakeWorker(); }, nullptr,
                       [this] { return now; });
        CConParams params = Params();
        params.m_host = wxString::FromUTF8(routerHost);
        real.CreateLinkToRouter(params);
        Worker().Result(CMD_ROUTER_MAC, 1);
        real.ProcessResults();
        Worker().Take();
        out << prefix << "local=" << real.GetLocalAddress().utf8_str() << "\n";
        between();
        out << prefix << "cached=" << real.GetLocalAddress().utf8_str() << "\n";

        g_routerCaps.syslog_config = true;
        real.ApplyOptimizations();
        for (const CCommand& c : Worker().Take())
            if (c.m_code == CMD_RUN_SCRIPT && c.m_param == 3)
            {
                wxString script = c.m_text;
                script.Replace(wxS("\n"), wxS("|"));
                out << prefix << "syslog=" << script.utf8_str() << "\n";
            }

        int fd = -1;
        const int port = ListenAnywhere(fd);
        real.SetAutoPortForward(true);
        real.AutoPortForward();
        close(fd);
        for (const CPortForwardRule& r : real.GetPortForwardRules())
            if (r.m_automatic && r.m_firstPort == port)
                out << prefix << "target=" << r.m_ip.utf8_str() << "\n";
        real.Stop();
        return out.str();
    }
};
} // namespace

TEST_F(LocalAddress, RouterHostNameResolvesToTheAdapterOnItsNetwork)
{
    std::string reply, error;
    ASSERT_TRUE(netns::Run(
        [this] {
            MakeNetwork();
            netns::UseHostsFile("127.0.0.1 localhost\n192.168.77.1 gw.velmora.test\n");
            // Looked up once per host: a later change of the hosts file moves nothing.
            std::string text = Report("", "gw.velmora.test", [] {
                netns::UseHostsFile("127.0.0.1 localhost\n10.20.0.1 gw.velmora.test\n");
            });
            // A new logic looks the name up anew.
            text += Report("new-", "gw.velmora.test", [] {});
            return text;
        },
        &reply, &error))
        << error;
    std::map<std::string, std::string> got = Fields(reply);
    EXPECT_EQ(got["local"], "192.168.77.10") << reply;
    EXPECT_EQ(got["cached"], "192.168.77.10") << reply;
    EXPECT_EQ(got["syslog"], "killall -9 syslogd|syslogd -R 192.168.77.10:514 -r 4 -l 4&|") << reply;
    EXPECT_EQ(got["target"], "192.168.77.10") << reply;
    EXPECT_EQ(got["new-local"], "10.20.0.5") << reply;
    EXPECT_EQ(got["new-target"], "10.20.0.5") << reply;
}
