#include "core/localpc.h"

#include "core/rtexception.h"
#include "peers/netnamespace.h"
#include "peers/testutil.h"
#include "platform/xdgautostart.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

namespace
{
// Reports from the namespace child: records of named fields, length-prefixed.
class Report
{
public:
    void Add(const std::vector<std::string>& fields)
    {
        m_text += std::to_string(fields.size()) + "\n";
        for (const std::string& f : fields)
            m_text += std::to_string(f.size()) + "\n" + f;
    }
    const std::string& Text() const { return m_text; }

    // The records, each with its fields; false when the text is damaged.
    static bool Parse(const std::string& text, std::vector<std::vector<std::string>>* records)
    {
        std::istringstream in(text);
        size_t count;
        while (in >> count)
        {
            std::vector<std::string> rec;
            for (size_t i = 0; i < count; ++i)
            {
                size_t len;
                if (!(in >> len) || in.get() != '\n')
                    return false;
                std::string f(len, '\0');
                if (!in.read(&f[0], static_cast<std::streamsize>(len)))
                    return false;
                rec.push_back(f);
            }
            records->push_back(rec);
        }
        return in.eof();
    }

private:
    std::string m_text;
};

std::vector<std::vector<std::string>> Select(const std::vector<std::vector<std::string>>& records, const std::string& key)
{
    std::vector<std::vector<std::string>> out;
    for (const auto& r : records)
        if (!r.empty() && r[0] == key)
            out.emplace_back(r.begin() + 1, r.end());
    return out;
}

// Interfaces in index order: lo, then pair A, then pair B.
//   vlma0  02:00:00:0a:00:01  10.20.0.5/16, 10.20.9.9/16, 10.30.0.7/24 (label vlma0:1)
//   vlma1  no IPv4 address (an unplugged adapter)
//   vlmb0  02:00:00:0b:00:01  192.168.77.10/24, default route via 192.168.77.1
//   vlmb1  no IPv4 address
void MakeNetwork()
{
    using netns::Ip;
    Ip({"link", "set", "lo", "up"});
    Ip({"link", "add", "vlma0", "address", "02:00:00:0a:00:01", "type", "veth", "peer", "name", "vlma1",
        "address", "02:00:00:0a:00:02"});
    Ip({"link", "add", "vlmb0", "address", "02:00:00:0b:00:01", "type", "veth", "peer", "name", "vlmb1",
        "address", "02:00:00:0b:00:02"});
    for (const char* dev : {"vlma0", "vlma1", "vlmb0", "vlmb1"})
        Ip({"link", "set", dev, "up"});
    Ip({"address", "add", "10.20.0.5/16", "dev", "vlma0"});
    Ip({"address", "add", "10.20.9.9/16", "dev", "vlma0"});
    Ip({"address", "add", "10.30.0.7/24", "dev", "vlma0", "label", "vlma0:1"});
    Ip({"address", "add", "192.168.77.10/24", "dev", "vlmb0"});
    Ip({"route", "add", "10.99.0.0/16", "via", "10.20.0.1", "dev", "vlma0"});
    Ip({"route", "add", "default", "via", "192.168.77.1", "dev", "vlmb0"});
}

// A listening IPv4 or IPv6 TCP socket of this process; -1 on failure.
int Listen(const char* address, uint16_t port)
{
    bool v6 = std::string(address).find(':') != std::string::npos;
    int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int bound;
    if (v6)
    {
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        inet_pton(AF_INET6, address, &a.sin6_addr);
        bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    else
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, address, &a.sin_addr);
        bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (bound != 0 || listen(fd, 4) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

std::string Narrow(const wxString& s)
{
    return std::string(s.utf8_str());
}

class LocalPCNamespace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why = netns::WhyUnavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    // Runs body after MakeNetwork inside a fresh namespace; the records it reported.
    std::vector<std::vector<std::string>> InNamespace(const std::function<void(Report&)>& body)
    {
        std::string reply, error;
        bool ran = netns::Run(
            [&] {
                MakeNetwork();
                Report r;
                body(r);
                return r.Text();
            },
            &reply, &error);
        EXPECT_TRUE(ran) << error;
        std::vector<std::vector<std::string>> records;
        EXPECT_TRUE(Report::Parse(reply, &records));
        return records;
    }
};

const char* const ROUTERS[] = {"192.168.77.1", "192.168.77.254", "10.20.200.1", "10.30.0.1", "10.99.0.1",
                               "192.168.78.1", "127.0.0.1", "10.20.0.5", "router.local", "", "10.20.0.1 "};
} // namespace

TEST_F(LocalPCNamespace, AdaptersGatewayAndLocalAddresses)
{
    auto records = InNamespace([](Report& r) {
        r.Add({"gateway", GetDefaultGateway()});
        for (const std::string& ip : GetLocalIPs())
            r.Add({"ip", ip});
        for (const CMACEntry& m : GetLocalMACs())
            r.Add({"mac", m.m_mac, m.m_schedEnabled ? "scheduled" : "always", std::to_string(m.m_schedule.count())});
        for (const char* router : ROUTERS)
            r.Add({"ipfor", router, Narrow(GetLocalIPFor(wxString::FromUTF8(router)))});
    });

    EXPECT_EQ(Select(records, "gateway"), (std::vector<std::vector<std::string>>{{"192.168.77.1"}}));
    EXPECT_EQ(Select(records, "ip"), (std::vector<std::vector<std::string>>{{"10.20.0.5"}, {"192.168.77.10"}}));
    EXPECT_EQ(Select(records, "mac"), (std::vector<std::vector<std::string>>{{"02:00:00:0A:00:01", "always", "168"},
                                                                             {"02:00:00:0B:00:01", "always", "168"}}));
    const std::map<std::string, std::string> want = {
        {"192.168.77.1", "192.168.77.10"}, {"192.168.77.254", "192.168.77.10"},
        {"10.20.200.1", "10.20.0.5"},      {"10.30.0.1", "10.30.0.7"},
        {"10.99.0.1", ""},                 {"192.168.78.1", ""},
        {"127.0.0.1", ""},                 {"10.20.0.5", "10.20.0.5"},
        {"router.local", ""},              {"", ""},
        {"10.20.0.1 ", ""},
    };
    auto ipFor = Select(records, "ipfor");
    ASSERT_EQ(ipFor.size(), want.size());
    for (const auto& r : ipFor)
        EXPECT_EQ(r[1], want.at(r[0])) << "router " << r[0];
}

TEST_F(LocalPCNamespace, NoEthernetAdapterGivesEmptyResults)
{
    std::string reply, error;
    ASSERT_TRUE(netns::Run(
        [] {
            netns::Ip({"link", "set", "lo", "up"});
            Report r;
            r.Add({"gateway", GetDefaultGateway()});
            r.Add({"ips", std::to_string(GetLocalIPs().size())});
            r.Add({"macs", std::to_string(GetLocalMACs().size())});
            r.Add({"ipfor", Narrow(GetLocalIPFor(wxS("127.0.0.1")))});
            return r.Text();
        },
        &reply, &error))
        << error;
    std::vector<std::vector<std::string>> records;
    ASSERT_TRUE(Report::Parse(reply, &records));
    EXPECT_EQ(records, (std::vector<std::vector<std::string>>{{"gateway", ""}, {"ips", "0"}, {"macs", "0"}, {"ipfor", ""}}));
}

TEST_F(LocalPCNamespace, ListeningSocketsOfThisTestAreFoundWithTheirProgram)
{
    auto records = InNamespace([](Report& r) {
        struct
        {
            const char* address;
            uint16_t port;
        } sockets[] = {{"0.0.0.0", 7001}, {"127.0.0.1", 7002}, {"192.168.77.10", 7003},
                       {"::", 7004},      {"::1", 7005},       {"10.20.0.5", 7006}};
        std::vector<int> fds;
        for (const auto& s : sockets)
        {
            int fd = Listen(s.address, s.port);
            if (fd < 0)
                throw std::runtime_error(std::string("cannot listen on ") + s.address);
            fds.push_back(fd);
        }
        for (const char* router : {"192.168.77.1", "10.20.0.1", "router.local"})
            for (const CListeningProgram& p : GetListeningPrograms(wxString::FromUTF8(router)))
                r.Add({"listen", router, p.m_found ? "found" : "-", Narrow(p.m_localIP), std::to_string(p.m_port),
                       Narrow(p.m_moduleName), Narrow(p.m_programPort)});
        for (int fd : fds)
            close(fd);
    });

    const std::string exe = CurrentExecutablePath();
    const std::string module = exe.substr(exe.rfind('/') + 1);
    auto rec = [&](const char* router, const char* local, uint16_t port) {
        return std::vector<std::string>{router, "found", local, std::to_string(port), module,
                                        module + ":" + std::to_string(port)};
    };
    auto got = Select(records, "listen");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{
                       rec("10.20.0.1", "10.20.0.5", 7001),
                       rec("10.20.0.1", "10.20.0.5", 7004),
                       rec("10.20.0.1", "10.20.0.5", 7006),
                       rec("192.168.77.1", "192.168.77.10", 7001),
                       rec("192.168.77.1", "192.168.77.10", 7003),
                       rec("192.168.77.1", "192.168.77.10", 7004),
                       rec("router.local", "", 7001),
                       rec("router.local", "", 7004),
                   }));
}

TEST_F(LocalPCNamespace, IpCommandOutputIsCaptured)
{
    auto records = InNamespace([](Report& r) {
        r.Add({"address", Narrow(GetIpconfigOutput())});
        r.Add({"route", Narrow(GetRoutePrintOutput())});
    });
    auto address = Select(records, "address");
    auto route = Select(records, "route");
    ASSERT_EQ(address.size(), 1u);
    ASSERT_EQ(route.size(), 1u);
    for (const char* part : {"vlma0@vlma1", "link/ether 02:00:00:0a:00:01", "inet 10.20.0.5/16",
                             "inet 10.30.0.7/24 scope global vlma0:1", "vlmb1@vlmb0", "inet 192.168.77.10/24"})
        EXPECT_NE(address[0][0].find(part), std::string::npos) << part;
    EXPECT_NE(route[0][0].find("default via 192.168.77.1 dev vlmb0"), std::string::npos) << route[0][0];
    EXPECT_NE(route[0][0].find("10.99.0.0/16 via 10.20.0.1 dev vlma0"), std::string::npos) << route[0][0];
    for (const std::string& out : {address[0][0], route[0][0]})
    {
        EXPECT_FALSE(out.empty());
        EXPECT_NE(out.back(), '\n');
        EXPECT_EQ(out.find('\r'), std::string::npos);
    }
}

TEST_F(LocalPCNamespace, OnlyOneCommandRunsAtATime)
{
    auto records = InNamespace([](Report& r) {
        int nested = 0;
        SetCommandIdleHandler([&] {
            if (nested++ != 0)
                return;
            for (auto command : {&GetIpconfigOutput, &GetRoutePrintOutput})
            {
                try
                {
                    command();
                    r.Add({"nested", "ran"});
                }
                catch (const CRTException& e)
                {
                    r.Add({"nested", "refused", std::to_string(e.GetReason())});
                }
            }
        });
        r.Add({"first", GetIpconfigOutput().empty() ? "empty" : "output"});
        // The busy mark goes also when the command fails.
        SetCommandIdleHandler([] { throw std::runtime_error("event handler failed"); });
        try
        {
            GetIpconfigOutput();
            r.Add({"failing", "returned"});
        }
        catch (const std::runtime_error&)
        {
            r.Add({"failing", "threw"});
        }
        SetCommandIdleHandler(std::function<void()>());
        r.Add({"after", GetRoutePrintOutput().empty() ? "empty" : "output"});
    });
    EXPECT_EQ(records, (std::vector<std::vector<std::string>>{{"nested", "refused", std::to_string(RTE_SOCKET)},
                                                               {"nested", "refused", std::to_string(RTE_SOCKET)},
                                                               {"first", "output"},
                                                               {"failing", "threw"},
                                                               {"after", "output"}}));
}

namespace
{
class ScopedConfigHome
{
public:
    ScopedConfigHome()
    {
        m_dir = testutil::MakeTempDir("xdg");
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_old = old, m_had = true;
        Point(m_dir);
    }
    ~ScopedConfigHome()
    {
        if (m_had)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        testutil::RemoveTree(m_dir);
    }
    void Point(const std::string& dir) { setenv("XDG_CONFIG_HOME", dir.c_str(), 1); }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir, m_old;
    bool m_had = false;
};
} // namespace

TEST(LocalPCAutostart, EntryIsWrittenReadAndRemoved)
{
    ScopedConfigHome home;
    const std::string path = home.Dir() + "/autostart/velmora.desktop";
    EXPECT_FALSE(IsAutostartEnabled());
    EXPECT_TRUE(SetAutostart(false));
    struct stat st;
    EXPECT_NE(stat((home.Dir() + "/autostart").c_str(), &st), 0) << "switching off made a folder";

    ASSERT_TRUE(SetAutostart(true));
    EXPECT_TRUE(IsAutostartEnabled());
    std::string exec;
    ASSERT_TRUE(ReadDesktopEntryExec(path, &exec));
    std::vector<std::string> args;
    ASSERT_TRUE(SplitExecValue(exec, &args));
    EXPECT_EQ(args, (std::vector<std::string>{CurrentExecutablePath(), "--s"}));
    EXPECT_NE(testutil::ReadFile(path).find("\nName=Velmora\n"), std::string::npos);

    EXPECT_TRUE(SetAutostart(true));
    EXPECT_TRUE(IsAutostartEnabled());
    EXPECT_TRUE(SetAutostart(false));
    EXPECT_FALSE(IsAutostartEnabled());
    EXPECT_NE(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(SetAutostart(false));
}

TEST(LocalPCAutostart, UnusablePlacesChangeNothing)
{
    ScopedConfigHome home;
    testutil::WriteFile(home.Dir() + "/file", "x");
    home.Point(home.Dir() + "/file");
    EXPECT_FALSE(SetAutostart(true));
    EXPECT_FALSE(IsAutostartEnabled());
    EXPECT_EQ(testutil::ReadFile(home.Dir() + "/file"), "x");

    home.Point(home.Dir());
    testutil::WriteFile(home.Dir() + "/autostart/velmora.desktop", "[Desktop Entry]\nExec=\"unterminated\n");
    EXPECT_FALSE(IsAutostartEnabled());
}
