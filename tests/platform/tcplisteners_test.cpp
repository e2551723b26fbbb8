#include "platform/tcplisteners.h"

#include "peers/testutil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char TCP_HEADER[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
const char TCP6_HEADER[] =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n";

std::string Line(const std::string& local, const std::string& remote, const std::string& state, const std::string& inode)
{
    return "   0: " + local + " " + remote + " " + state +
           " 00000000:00000000 00:00000000 00000000     0        0 " + inode + " 1 0000000000000000 100 0 0 10 0\n";
}

struct Want
{
    std::string address;
    uint16_t port;
    uint64_t inode;
};

std::vector<Want> Summary(const std::vector<CTcpListener>& ls)
{
    std::vector<Want> out;
    for (const CTcpListener& l : ls)
        out.push_back({l.m_address, l.m_port, l.m_inode});
    return out;
}

bool operator==(const Want& a, const Want& b)
{
    return a.address == b.address && a.port == b.port && a.inode == b.inode;
}

std::ostream& operator<<(std::ostream& o, const Want& w)
{
    return o << w.address << ":" << w.port << "#" << w.inode;
}
} // namespace

TEST(TcpListeners, ListenStateLinesOfTheIPv4Table)
{
    const std::string remote = "00000000:0000";
    struct Case
    {
        const char* what;
        std::string line;
        std::vector<Want> want;
    } cases[] = {
        {"all addresses", Line("00000000:1F90", remote, "0A", "4242"), {{"0.0.0.0", 8080, 4242}}},
        {"loopback", Line("0100007F:0016", remote, "0A", "17"), {{"127.0.0.1", 22, 17}}},
        {"lower-case hex", Line("0a01a8c0:ffff", remote, "0A", "1"), {{"192.168.1.10", 65535, 1}}},
        {"established", Line("0A01A8C0:0016", "0101A8C0:C350", "01", "99"), {}},
        {"inode 0", Line("00000000:1F90", remote, "0A", "0"), {}},
        {"inode too large", Line("00000000:1F90", remote, "0A", "99999999999999999999"), {}},
        {"inode not a number", Line("00000000:1F90", remote, "0A", "12a"), {}},
        {"short address", Line("0000000:1F90", remote, "0A", "5"), {}},
        {"no port", Line("00000000", remote, "0A", "5"), {}},
        {"not hex", Line("0000000X:1F90", remote, "0A", "5"), {}},
        {"no slot", "00000000:1F90 00000000:0000 0A 0 0 0 0 0 5\n", {}},
        {"cut line", "   0: 00000000:1F90 00000000:0000 0A\n", {}},
        {"junk", std::string("\0\xff\xfe:\n", 5), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Summary(ParseTcpListeners(TCP_HEADER + c.line, false)), c.want) << c.what;
}

TEST(TcpListeners, ListenStateLinesOfTheIPv6Table)
{
    const std::string remote = "00000000000000000000000000000000:0000";
    struct Case
    {
        const char* what;
        std::string line;
        std::vector<Want> want;
    } cases[] = {
        {"all addresses", Line("00000000000000000000000000000000:0050", remote, "0A", "9"), {{"::", 80, 9}}},
        {"loopback", Line("00000000000000000000000001000000:0050", remote, "0A", "9"), {{"::1", 80, 9}}},
        {"mapped IPv4", Line("0000000000000000FFFF00000A01A8C0:0050", remote, "0A", "9"),
         {{"::ffff:192.168.1.10", 80, 9}}},
        {"IPv4 width", Line("00000000:0050", "00000000:0000", "0A", "9"), {}},
        {"closing", Line("00000000000000000000000000000000:0050", remote, "06", "9"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Summary(ParseTcpListeners(TCP6_HEADER + c.line, true)), c.want) << c.what;
}

// A made-up /proc tree: the tables, processes with socket links and executables.
class TcpListenersProc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = testutil::MakeTempDir("proc");
        mkdir((m_root + "/net").c_str(), 0755);
    }
    void TearDown() override { testutil::RemoveTree(m_root); }

    void Process(const std::string& pid, const std::vector<std::string>& fdTargets, const std::string& exe)
    {
        const std::string dir = m_root + "/" + pid;
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/fd").c_str(), 0755);
        for (size_t i = 0; i < fdTargets.size(); ++i)
            ASSERT_EQ(symlink(fdTargets[i].c_str(), (dir + "/fd/" + std::to_string(i)).c_str()), 0);
        if (!exe.empty())
        {
            ASSERT_EQ(symlink(exe.c_str(), (dir + "/exe").c_str()), 0);
        }
    }

    std::string m_root;
};

TEST_F(TcpListenersProc, OwnersAreFoundAndUnreadableProcessesSkipped)
{
    testutil::WriteFile(m_root + "/net/tcp", std::string(TCP_HEADER) +
                                                 Line("00000000:0050", "00000000:0000", "0A", "100") +
                                                 Line("0100007F:0051", "00000000:0000", "0A", "101") +
                                                 Line("00000000:0052", "00000000:0000", "0A", "102") +
                                                 Line("00000000:0053", "00000000:0000", "0A", "103"));
    testutil::WriteFile(m_root + "/net/tcp6", std::string(TCP6_HEADER) +
                                                  Line("00000000000000000000000000000000:0050",
                                                       "00000000000000000000000000000000:0000", "0A", "200"));
    // 10 holds 102 but its executable cannot be read; 11 holds it too and can be.
    Process("10", {"socket:[102]", "pipe:[100]"}, "");
    Process("11", {"socket:[102]", "/dev/null", "socket:[100]", "socket:[200]"}, "/usr/bin/web server");
    Process("12", {"socket:[101]", "socket:[1x]", "socket:[]", "socket:[101"}, "/opt/bin/local");
    // Only fd links, no fd folder at all, and folders that are not processes.
    mkdir((m_root + "/13").c_str(), 0755);
    mkdir((m_root + "/self").c_str(), 0755);
    mkdir((m_root + "/12a").c_str(), 0755);

    struct Owner
    {
        uint16_t port;
        bool v6;
        pid_t pid;
        std::string exe;
    };
    std::vector<Owner> got;
    for (const CTcpListener& l : ListTcpListeners(m_root))
        got.push_back({l.m_port, l.m_v6, l.m_pid, l.m_exePath});
    const std::vector<Owner> want = {
        {80, false, 11, "/usr/bin/web server"}, {81, false, 12, "/opt/bin/local"}, {82, false, 11, "/usr/bin/web server"},
        {83, false, -1, ""}, {80, true, 11, "/usr/bin/web server"},
    };
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ(got[i].port, want[i].port) << i;
        EXPECT_EQ(got[i].v6, want[i].v6) << i;
        EXPECT_EQ(got[i].pid, want[i].pid) << i;
        EXPECT_EQ(got[i].exe, want[i].exe) << i;
    }
}

TEST_F(TcpListenersProc, MissingOrDamagedTablesGiveNothing)
{
    EXPECT_TRUE(ListTcpListeners(m_root).empty());
    EXPECT_TRUE(ListTcpListeners(m_root + "/absent").empty());
    testutil::WriteFile(m_root + "/net/tcp", std::string(4096, '\xff'));
    mkdir((m_root + "/net/tcp6").c_str(), 0755);
    EXPECT_TRUE(ListTcpListeners(m_root).empty());
}
