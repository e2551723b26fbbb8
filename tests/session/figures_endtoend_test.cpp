// The figures the pages show, end to end: the real link worker logged into the scripted
// router behind busybox telnetd (and once behind sshd), each figure compared with the
// number its fixture file holds. The expected values are read off the fixture files.

#include "drivertestutil.h"
#include "linuxfixture.h"
#include "workertestutil.h"
#include "core/xmldoc.h"
#include "peers/sshdpeer.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/linktorouter.h"
#include "session/memhostkeystore.h"
#include "session/routercaps.h"
#include "session/rsshsocket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace drivertest;
using namespace linuxfixture;

namespace
{
typedef std::vector<std::vector<std::string>> Rows;

// The named attributes of every "entry" child of the root.
Rows Entries(const std::string& xml, const char* root, const std::vector<const char*>& names)
{
    Rows out;
    CXMLDoc doc;
    if (!doc.Parse(xml) || !doc.FindElement(root))
        return out;
    while (doc.FindChildElement("entry"))
    {
        std::vector<std::string> row;
        for (const char* n : names)
            row.push_back(doc.GetChildAttribute(n));
        out.push_back(row);
    }
    return out;
}

std::string Stat(const std::string& xml, const char* name)
{
    return ChildAttribute(xml, "stat", name);
}

std::string Status(const std::string& xml, const char* name)
{
    return ChildAttribute(xml, "status", name);
}

// One session of the real link worker against a fixture router. Every batch of
// requests ends with a kernel-version request (every processor answers it), so its
// result marks the end of the batch.
class CFigureSession
{
public:
    explicit CFigureSession(const std::string& fixture, bool ssh = false)
    {
        if (ssh)
        {
            CRouterShellOptions o;
            o.fixture = fixture;
            m_sshd = std::make_unique<CSshdPeer>(CSshdPeer::Auth::Password, o);
        }
        else
            m_telnet = std::make_unique<FixtureRouter>(fixture);
    }
    ~CFigureSession()
    {
        m_worker.reset();
        if (m_sshd)
            CRSSHSocket::SetHostKeyStore(nullptr);
    }

    // Starts the router and the worker with the first batch; false with why when the
    // daemon cannot run here.
    bool Start(const std::vector<CCommand>& batch, std::string& why)
    {
        CConParams p;
        if (m_sshd)
        {
            if (!m_sshd->Start())
            {
                why = m_sshd->Reason();
                return false;
            }
            CRSSHSocket::SetHostKeyStore(&m_keys);
            p.m_host = wxS("127.0.0.1");
            p.m_proto = CConParams::PROTO_SSH;
            p.m_port = static_cast<uint16_t>(m_sshd->Port());
            p.m_user = m_sshd->User();
            p.m_password = m_sshd->Password();
        }
        else
        {
            if (!m_telnet->Start(why))
                return false;
            p = m_telnet->Params();
        }
        m_worker = std::make_unique<CLinkToRouter>(&m_sink);
        Push(batch);
        m_worker->Start(p);
        return Wait();
    }
    // Serves one more batch on the same session.
    bool Serve(const std::vector<CCommand>& batch)
    {
        Push(batch);
        return Wait();
    }
    void AddFile(const std::string& path, const std::string& data)
    {
        if (m_sshd)
            m_sshd->AddFile(path, data);
        else
            m_telnet->Peer().AddFile(path, data);
    }

    // The result of a request (code and param), null when none came.
    const CCommandResult* Result(int code, int param) const
    {
        for (const CCommandResult& r : m_sink.results)
            if (r.m_code == code && r.m_param == param)
                return &r;
        return nullptr;
    }
    // The kernel-version result that ended batch n (the first is 1).
    const CCommandResult* BatchEnd(int n) const { return Result(CMD_KERNEL_VERSION, kMarkerBase + n); }
    // The record the main window fills from the start-up results.
    CRouterCaps Caps() const
    {
        CRouterCaps caps;
        for (const CCommandResult& r : m_sink.results)
        {
            if (r.m_code == CMD_CAPABILITIES)
                ParseShellCaps(r.m_text, caps);
            else if (r.m_code == CMD_ADSL_UI)
                ParseADSLUICaps(r.m_text, caps);
            else if (r.m_code == CMD_WIRELESS_UI)
                ParseWirelessUICaps(r.m_text, caps);
        }
        return caps;
    }
    // Why a batch came to no end: the worker's exit code and what the router said.
    std::string Failure() const
    {
        if (!m_sink.exited)
            return "no end of the batch in time";
        return "worker ended with " + std::to_string(m_sink.exitCode) + ": " + m_worker->GetLastText();
    }

private:
    void Push(const std::vector<CCommand>& batch)
    {
        for (const CCommand& c : batch)
            m_worker->PushCommand(c);
        m_worker->PushCommand(CCommand(CMD_KERNEL_VERSION, kMarkerBase + ++m_marker));
    }
    bool Wait()
    {
        const int n = m_marker;
        return m_sink.WaitFor(*m_worker, [&] { return BatchEnd(n) || m_sink.exited; }) && !m_sink.exited;
    }

    static const int kMarkerBase = 9000;
    std::unique_ptr<FixtureRouter> m_telnet;
    std::unique_ptr<CSshdPeer> m_sshd;
    CMemHostKeyStore m_keys;
    CEventSink m_sink;
    std::unique_ptr<CLinkToRouter> m_worker;
    int m_marker = 0;
};

void ExpectLinuxCaps(const CRouterCaps& caps, bool adsl, bool wireless)
{
    EXPECT_EQ(caps.router_name, "Linux");
    EXPECT_FALSE(caps.script_format_xml);
    const bool flags[] = {caps.mac_filter,    caps.ping,          caps.port_forward, caps.bandwidth, caps.con_list,
                          caps.TCPNAT_settings, caps.proc_kill,   caps.syslog_config, caps.kernel_mod,
                          caps.nat_usage,     caps.mem_usage,     caps.cpu_usage,    caps.rt_usage};
    for (size_t i = 0; i < std::size(flags); ++i)
        EXPECT_TRUE(flags[i]) << i;
    EXPECT_EQ(caps.ADSL, adsl);
    EXPECT_EQ(caps.wireless, wireless);
}

// ---------------------------------------------------------------- Linux routers

// What a Linux fixture's files hold.
struct LinuxFigures
{
    const char* fixture;
    int natMax, natUsed, memTotal, memUsed, routeMax, routeUsed;
    Rows interfaces; // name, received bytes, sent bytes
    Rows arp;        // ip, mac
    const char* wan; // null: the WAN address is not checked here
    std::vector<uint32_t> natTimeouts;
    std::string laterStat; // /proc/stat a while later
    int cpuTotal, cpuBusy; // its differences to the fixture's /proc/stat
    const char* pingSummary; // the last line of the router's ping, for the RTT graph
};

const LinuxFigures kLinux24 = {
    "linux24",
    2048,          // ip_conntrack_max
    37,            // slabinfo 1.1: ip_conntrack, active objects
    14392,         // MemTotal kB
    14392 - 2284,  // MemTotal - MemFree
    4096,          // route/max_size
    21,            // ip_dst_cache, active objects
    {{"lo", "5928", "5928"},
     {"eth0", "1283905573", "1761232041"},
     {"eth1", "438240", "531102"},
     {"br0", "158702348", "1802003455"},
     {"ppp0", "1165321440", "72611523"},
     {"wl0", "4103228", "8310394"}},
    {{"192.168.1.100", "00:0C:6E:D4:12:9A"},
     {"192.168.1.103", "00:16:CB:A0:3F:01"},
     {"198.51.100.1", "00:00:00:00:00:00"}},
    "198.51.100.23", // default route on ppp0, its "inet addr:"
    // generic and close are missing: their presets 600 and 10 stay
    {600, 432000, 120, 60, 120, 120, 10, 43200, 30, 30, 180, 2048},
    "cpu  81873 0 57146 3464027\ncpu0 81873 0 57146 3464027\npage 18770 41350\nswap 1 0\n"
    "intr 3790210 3603046 0 0 1 181262 0 0 0 0 0 0 0 0 0 0 0\ndisk_io: \nctxt 1593355\n"
    "btime 1112441880\nprocesses 12350\n",
    // user +300, nice 0, system +100, idle +600
    1000, 400,
    "round-trip min/avg/max = 23.9/24.5/25.1 ms",
};

const LinuxFigures kLinux26 = {
    "linux26",
    4096,
    143,           // slabinfo 2.1: the ip_conntrack row, not ip_conntrack_expect before it
    30200,
    30200 - 6548,
    8192,
    52,
    {{"lo", "2340", "2340"},
     {"eth1", "2871203116", "211930448"},
     {"br0", "96457213", "1638275004"},
     {"wl0", "88120331", "1702201992"}},
    {{"192.168.10.20", "00:1B:63:C4:7E:10"}, {"203.0.113.1", "00:25:9C:01:02:03"}},
    "203.0.113.77", // default route on eth1, its net-tools 2.x "inet" line
    {600, 7440, 120, 60, 120, 120, 10, 60, 30, 30, 180, 4096},
    "cpu  20833 5 41367 2312885 112 4330 18215 0\ncpu0 20833 5 41367 2312885 112 4330 18215 0\n"
    "intr 2958330 2397101 0 0 0 0 0 0 561229\nctxt 4472208\nbtime 1244044982\nprocesses 5640\n"
    "procs_running 1\nprocs_blocked 0\n",
    // user +100, nice +5, system +100, idle +900 (the later columns are not read)
    1105, 205,
    "round-trip min/avg/max = 11.871/12.109/12.402 ms",
};

// Starts a figure session in a test body (or a void helper): skips without the peers,
// fails when the session did not get through its requests.
#define START_SESSION_OR_SKIP(session, ...)                                                        \
    do                                                                                             \
    {                                                                                              \
        std::string why_;                                                                          \
        if (!(session).Start(__VA_ARGS__, why_))                                                   \
        {                                                                                          \
            if (!why_.empty())                                                                     \
                GTEST_SKIP() << why_;                                                              \
            FAIL() << (session).Failure();                                                         \
        }                                                                                          \
    } while (false)

void CheckLinuxFigures(const LinuxFigures& e, bool ssh)
{
    CFigureSession session(e.fixture, ssh);
    std::vector<CCommand> batch;
    for (int code : {CMD_NAT_MAX, CMD_NAT_USED, CMD_MEM_TOTAL, CMD_MEM_USED, CMD_ROUTE_MAX, CMD_ROUTE_USED,
                     CMD_CPU_USAGE, CMD_IF_STATS, CMD_ARP_TABLE, CMD_IFCONFIG, CMD_ROUTE_TABLE, CMD_WAN_IP,
                     CMD_NF_TIMEOUTS, CMD_ADSL_STATS, CMD_WIRELESS_STATUS})
        batch.push_back(CCommand(code, 1));
    batch.push_back(CCommand(CMD_RUN_COMMAND, 1, wxS("/bin/ping -c 3 192.0.2.1")));
    START_SESSION_OR_SKIP(session, batch);
    ExpectLinuxCaps(session.Caps(), false, false);
    EXPECT_FALSE(session.Result(CMD_ADSL_STATS, 1));
    EXPECT_FALSE(session.Result(CMD_WIRELESS_STATUS, 1));

    const struct { int code; int value; } numbers[] = {
        {CMD_NAT_MAX, e.natMax},     {CMD_NAT_USED, e.natUsed},     {CMD_MEM_TOTAL, e.memTotal},
        {CMD_MEM_USED, e.memUsed},   {CMD_ROUTE_MAX, e.routeMax},   {CMD_ROUTE_USED, e.routeUsed},
    };
    for (const auto& n : numbers)
    {
        const CCommandResult* r = session.Result(n.code, 1);
        ASSERT_TRUE(r) << n.code;
        EXPECT_EQ(r->m_value, n.value) << n.code;
    }

    // the first request reads twice in a row: nothing moved in between
    const CCommandResult* cpu = session.Result(CMD_CPU_USAGE, 1);
    ASSERT_TRUE(cpu);
    EXPECT_EQ(std::make_pair(cpu->m_value, cpu->m_value2), std::make_pair(1, 0));

    const CCommandResult* dev = session.Result(CMD_IF_STATS, 1);
    ASSERT_TRUE(dev);
    EXPECT_EQ(Entries(dev->m_xml, "intstat", {"name", "recv", "transm"}), e.interfaces);

    const CCommandResult* arp = session.Result(CMD_ARP_TABLE, 1);
    ASSERT_TRUE(arp);
    EXPECT_EQ(Entries(arp->m_xml, "arp", {"ip", "mac"}), e.arp);

    const CCommandResult* ifconfig = session.Result(CMD_IFCONFIG, 1);
    ASSERT_TRUE(ifconfig);
    EXPECT_EQ(SkipLineEnds(ifconfig->m_text), SkipLineEnds(AsRead(Fixture(e.fixture, "out/ifconfig.txt"))));
    const CCommandResult* routes = session.Result(CMD_ROUTE_TABLE, 1);
    ASSERT_TRUE(routes);
    EXPECT_EQ(routes->m_text, RouterFile(e.fixture, "/proc/net/route"));
    const CCommandResult* version = session.BatchEnd(1);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->m_text, RouterFile(e.fixture, "/proc/version"));

    if (e.wan)
    {
        const CCommandResult* wan = session.Result(CMD_WAN_IP, 1);
        ASSERT_TRUE(wan);
        EXPECT_EQ(wan->m_text, e.wan);
    }

    const CCommandResult* ping = session.Result(CMD_RUN_COMMAND, 1);
    ASSERT_TRUE(ping);
    EXPECT_TRUE(Contains(ping->m_text, "\r\n3 packets transmitted, 3 packets received, 0% packet loss\r\n"));
    EXPECT_TRUE(Contains(ping->m_text, std::string("\r\n") + e.pingSummary)) << ping->m_text;

    const CCommandResult* nat = session.Result(CMD_NF_TIMEOUTS, 1);
    ASSERT_TRUE(nat);
    for (size_t i = 0; i < CNatParams::COUNT; ++i)
        EXPECT_EQ(nat->m_natParams.GetValue(i), e.natTimeouts[i]) << CNatParams::GetSettingName(i);

    // the second sample: the counters moved on
    session.AddFile("/proc/stat", e.laterStat);
    ASSERT_TRUE(session.Serve({CCommand(CMD_CPU_USAGE, 2)})) << session.Failure();
    cpu = session.Result(CMD_CPU_USAGE, 2);
    ASSERT_TRUE(cpu);
    EXPECT_EQ(cpu->m_value, e.cpuTotal);
    EXPECT_EQ(cpu->m_value2, e.cpuBusy);
}
} // namespace

TEST(FiguresEndToEnd, Linux24OverTelnet)
{
    CheckLinuxFigures(kLinux24, false);
}

TEST(FiguresEndToEnd, Linux24OverSsh)
{
    CheckLinuxFigures(kLinux24, true);
}

TEST(FiguresEndToEnd, Linux26OverTelnet)
{
    CheckLinuxFigures(kLinux26, false);
}

// Over SSH: default route on eth1, whose ifconfig line reads
// "        inet 203.0.113.77  netmask 255.255.255.0  broadcast 203.0.113.255".
TEST(FiguresEndToEnd, Linux26WanAddressFromTheNetTools2Ifconfig)
{
    CFigureSession session("linux26", true);
    START_SESSION_OR_SKIP(session, {CCommand(CMD_WAN_IP, 1)});
    const CCommandResult* wan = session.Result(CMD_WAN_IP, 1);
    ASSERT_TRUE(wan);
    EXPECT_EQ(wan->m_text, "203.0.113.77");
}

// ---------------------------------------------------------------- ADSL modems

namespace
{
typedef std::vector<std::pair<const char*, const char*>> Figures;

void ExpectStat(const std::string& xml, const Figures& figures)
{
    for (const auto& f : figures)
        EXPECT_EQ(Stat(xml, f.first), f.second) << f.first;
}

// The AR7 line of adsl-ar7 (avsar_modem_stats): the table's figures as printed; the
// error counters are the interleaved and the fast path added up.
const Figures kAR7Line = {
    {"uconrate", "448"}, {"dconrate", "8000"}, {"dattn", "33.5"}, {"uattn", "19.5"},
    {"dsnr", "9.0"}, {"usnr", "14"}, {"isup", "true"}, {"mode", "G.DMT"}, // Trained Mode 3
    {"selected_mode", "1"}, {"trellis", "1"}, {"bitswap", "1"}, {"dsc_cnt", "2"},
    {"los_err", "2"}, {"sef_err", "1"}, {"init_err", "4"},
    {"u_crc_err", "4"},     // 3 + 1
    {"u_fec_err", "0"}, {"u_ncd_err", "0"}, {"u_lcd_err", "0"},
    {"u_hec_err", "2"},     // 0 + 2
    {"d_crc_err", "27"},    // 27 + 0
    {"d_fec_err", "1455"},  // 1450 + 5
    {"d_ncd_err", "1"},     // 1 + 0
    {"d_lcd_err", "1"},     // 0 + 1
    {"d_hec_err", "12"},    // 12 + 0
};

// The tone lists of adsl-ar7: the bit table's tokens are "%02x", the SNR tokens "%04x"
// divided by 85.04.
void ExpectAR7Tones(const std::string& xml)
{
    const auto up = Tones(xml, "u_bits");
    std::vector<std::string> upValues;
    for (const auto& t : up)
        upValues.push_back(t.second);
    EXPECT_EQ(upValues, (std::vector<std::string>{"0", "0", "0", "0", "0", "0", "2", "3", "4", "5", "6",
                                                  "7", "7", "8", "8", "8", "8", "8", "8", "8", "8", "8",
                                                  "8", "7", "7", "6", "5", "5", "4", "3", "2", "0"}));
    const auto down = Tones(xml, "d_bits");
    EXPECT_EQ(down.size(), 256u);
    const std::pair<const char*, const char*> bits[] = {
        {"0", "0"},    {"37", "0"},   {"38", "14"},  {"53", "14"},  {"54", "13"}, // 0e, 0d
        {"70", "12"},  {"86", "11"},  {"96", "0"},   {"98", "11"},  {"102", "10"}, // 0c, 0b, 0a
        {"118", "9"},  {"150", "7"},  {"200", "4"},  {"255", "1"},
    };
    for (const auto& b : bits)
        EXPECT_EQ(ToneValue(down, b.first), b.second) << "d_bits " << b.first;
    const auto snr = Tones(xml, "snr_bits1");
    EXPECT_EQ(snr.size(), 256u);
    const std::pair<const char*, const char*> margins[] = {
        {"0", "0"},
        {"38", "47"},  // 0ff1 = 4081, / 85.04 = 47.99
        {"40", "80"},  // 1ab3 = 6835, / 85.04 = 80.37
        {"96", "0"},
        {"98", "37"},  // 0c8e = 3214, / 85.04 = 37.79
        {"254", "11"}, // 03bf = 959, / 85.04 = 11.28
        {"255", "0"},  // ff00 is negative
    };
    for (const auto& m : margins)
        EXPECT_EQ(ToneValue(snr, m.first), m.second) << "snr " << m.first;
}
} // namespace

TEST(FiguresEndToEnd, GenericModemLine)
{
    CFigureSession session("adsl-prog");
    START_SESSION_OR_SKIP(session, {CCommand(CMD_ADSL_STATS, 1)});
    ExpectLinuxCaps(session.Caps(), true, false);
    const CCommandResult* r = session.Result(CMD_ADSL_STATS, 1);
    ASSERT_TRUE(r);
    EXPECT_TRUE(Contains(r->m_text, "Training Status:\tShowtime"));
    // "adslctl info --stats": down and up columns; decimals cut to their whole part
    ExpectStat(r->m_xml, {
        {"status", "No Defect"}, {"mode", "G.DMT"}, {"channel", "Interleave"}, {"trellis", "ON"},
        {"link_pw_state", "L0"}, {"training_status", "Showtime"}, {"isup", "true"},
        {"dsnr", "12"}, {"usnr", "14"},       // 12.1, 14.5
        {"dattn", "31"}, {"uattn", "17"},     // 31.5, 17.0
        {"dpower", "17"}, {"upower", "12"},   // 17.9, 12.3
        {"dconrate", "7616"}, {"uconrate", "800"}, {"dmaxrate", "9388"}, {"umaxrate", "1012"},
        {"d_hec_err", "41"}, {"u_hec_err", "3"}, {"d_ocd_err", "7"}, {"d_lcd_err", "0"}, {"u_lcd_err", "0"},
        {"d_sfe_err", "14"}, {"u_sfe_err", "2"},
        // the "Total time" section
        {"crc_err", "14"}, {"esec_err", "9"}, {"los_err", "1"}, {"lof_err", "0"},
    });
    // "info --Bits": rows 0 to 30 upstream (tone 0 left out), the rest downstream
    const auto up = Tones(r->m_xml, "u_bits");
    std::vector<std::string> upValues;
    for (const auto& t : up)
        upValues.push_back(t.first + "=" + t.second);
    EXPECT_EQ(upValues, (std::vector<std::string>{
                            "1=0",   "2=0",   "3=0",   "4=0",   "5=0",   "6=0",   "7=2",   "8=4",
                            "9=6",   "10=7",  "11=8",  "12=8",  "13=9",  "14=9",  "15=9",  "16=10",
                            "17=10", "18=10", "19=11", "20=11", "21=11", "22=10", "23=10", "24=9",
                            "25=9",  "26=8",  "27=8",  "28=7",  "29=6",  "30=4"}));
    const auto down = Tones(r->m_xml, "d_bits");
    EXPECT_EQ(down.size(), 225u); // tones 31 to 255
    const std::pair<const char*, const char*> bits[] = {
        {"31", "2"}, {"37", "0"}, {"38", "14"}, {"54", "13"}, {"96", "0"}, {"98", "11"}, {"255", "1"}};
    for (const auto& b : bits)
        EXPECT_EQ(ToneValue(down, b.first), b.second) << "d_bits " << b.first;
    const auto snr = Tones(r->m_xml, "snr_bits1");
    EXPECT_EQ(snr.size(), 255u); // tones 1 to 255
    const std::pair<const char*, const char*> margins[] = {
        {"1", "0.0000"}, {"33", "46.0000"}, {"34", "45.8125"}, {"254", "4.0000"},
        {"255", "0"}, // -0.2500
    };
    for (const auto& m : margins)
        EXPECT_EQ(ToneValue(snr, m.first), m.second) << "snr " << m.first;
}

TEST(FiguresEndToEnd, AR7ModemLine)
{
    CFigureSession session("adsl-ar7");
    START_SESSION_OR_SKIP(session, {CCommand(CMD_ADSL_STATS, 1), CCommand(CMD_WIRELESS_STATUS, 1)});
    ExpectLinuxCaps(session.Caps(), true, false);
    EXPECT_FALSE(session.Result(CMD_WIRELESS_STATUS, 1));
    const CCommandResult* r = session.Result(CMD_ADSL_STATS, 1);
    ASSERT_TRUE(r);
    EXPECT_TRUE(Contains(r->m_text, "AR7 DSL Modem Statistics:"));
    ExpectStat(r->m_xml, kAR7Line);
    ExpectAR7Tones(r->m_xml);
}

// ---------------------------------------------------------------- wireless access points

TEST(FiguresEndToEnd, AR7ModemAndStationTable)
{
    CFigureSession session("wireless-ar7");
    START_SESSION_OR_SKIP(session, {CCommand(CMD_ADSL_STATS, 1), CCommand(CMD_WIRELESS_STATUS, 1)});
    ExpectLinuxCaps(session.Caps(), true, true);
    const CCommandResult* adsl = session.Result(CMD_ADSL_STATS, 1);
    ASSERT_TRUE(adsl);
    ExpectStat(adsl->m_xml, kAR7Line);
    ExpectAR7Tones(adsl->m_xml);

    const CCommandResult* w = session.Result(CMD_WIRELESS_STATUS, 1);
    ASSERT_TRUE(w);
    EXPECT_FALSE(HasChild(w->m_xml, "status"));
    const std::vector<Station> stations = Stations(w->m_xml);
    ASSERT_EQ(stations.size(), 3u);
    // Mac with '-' as written, upper case as the ARP table's (the LAN-clients page
    // compares the texts); signal: RateAcx as a rate in 500-kbit/s units
    const struct { const char* mac; const char* state; const char* signal; } expected[] = {
        {"00:11:22:33:44:55", "ASSOCIATED", "72"},     // 400: 36 Mbit/s
        {"00:0F:B5:3C:12:AB", "ASSOCIATED", "108"},    // 1000: 54 Mbit/s, written 00-0f-b5-3c-12-ab
        {"00:13:CE:7A:01:FE", "AUTHENTICATED", "0"},   // 0
    };
    for (size_t i = 0; i < stations.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(stations[i].mac, expected[i].mac);
        EXPECT_EQ(stations[i]["state"], expected[i].state);
        EXPECT_EQ(stations[i]["signal"], expected[i].signal);
    }
}

namespace
{
// The station figures of the "wl" tools; not the tx counter.
struct StationFigures
{
    const char* mac;
    Figures attributes;
};

void ExpectStations(const std::string& xml, const std::vector<StationFigures>& expected)
{
    const std::vector<Station> stations = Stations(xml);
    ASSERT_EQ(stations.size(), expected.size());
    for (size_t i = 0; i < stations.size(); ++i)
    {
        SCOPED_TRACE(expected[i].mac);
        EXPECT_EQ(stations[i].mac, expected[i].mac);
        for (const auto& a : expected[i].attributes)
            EXPECT_EQ(stations[i][a.first], a.second) << a.first;
    }
}

void ExpectStatus(const std::string& xml, const Figures& figures)
{
    for (const auto& f : figures)
        EXPECT_EQ(Status(xml, f.first), f.second) << f.first;
}
} // namespace

TEST(FiguresEndToEnd, WlAccessPoint)
{
    CFigureSession session("wireless-wl");
    START_SESSION_OR_SKIP(session, {CCommand(CMD_WIRELESS_STATUS, 1), CCommand(CMD_IF_STATS, 1)});
    ExpectLinuxCaps(session.Caps(), false, true);
    const CCommandResult* w = session.Result(CMD_WIRELESS_STATUS, 1);
    ASSERT_TRUE(w);
    ExpectStatus(w->m_xml, {
        {"SSID", "Velmora-AP"}, {"Mode", "Managed"}, {"Channel", "6"}, {"BSSID", "00:90:4C:5A:6B:7C"},
        {"Capability", "ESS ShortSlot"}, {"radio", "on"}, // 0x0000
        {"rate", "54 Mbps"}, {"noise", "-92"}, {"isup", "1"}, {"pwr_percent", "100"},
        {"txpwr", "19 dBm (79 qdBm)"}, {"wepstatus", "0"}, {"wsec", "4"}, {"wpa_auth", "0x80 WPA2-PSK"},
    });
    ExpectStations(w->m_xml, {
        {"00:90:4B:1C:2D:3E",
         {{"rateset", "[ 1 2 5.5 6 9 11 12 18 24 36 48 54 ]"}, {"idle", "2 seconds"},
          {"in_network", "4711 seconds"}, {"state", "AUTHENTICATED ASSOCIATED AUTHORIZED"},
          {"tx_failures", "12"}, {"rx_ucast", "94571"}, {"rx_mbcast", "73"},
          {"tx_rate", "65000 kbps"}, {"rx_rate", "58500 kbps"},
          {"signal", "32"}}}, // rssi -60 - noise -92
        {"00:1E:C2:AB:CD:EF",
         {{"in_network", "12 seconds"}, {"state", "AUTHENTICATED ASSOCIATED"}, {"rx_ucast", "17"},
          {"rx_mbcast", "2"}, {"tx_rate", "1000 kbps"}, {"rx_rate", "1000 kbps"},
          {"signal", "<none>"}}}, // rssi 0
    });
    const CCommandResult* dev = session.Result(CMD_IF_STATS, 1);
    ASSERT_TRUE(dev);
    EXPECT_EQ(Entries(dev->m_xml, "intstat", {"name", "recv", "transm"}),
              (Rows{{"lo", "1200", "1200"},
                    {"eth0", "98765432", "12345678"},
                    {"eth1", "0", "0"},
                    {"wl0", "4567890", "34567890"},
                    {"br0", "3456789", "23456789"}}));
}

TEST(FiguresEndToEnd, WlctlAccessPoint)
{
    CFigureSession session("wireless-wlctl");
    START_SESSION_OR_SKIP(session, {CCommand(CMD_WIRELESS_STATUS, 1)});
    ExpectLinuxCaps(session.Caps(), false, true);
    const CCommandResult* w = session.Result(CMD_WIRELESS_STATUS, 1);
    ASSERT_TRUE(w);
    ExpectStatus(w->m_xml, {
        {"SSID", "Velmora Office"}, {"Channel", "11"}, {"Capability", "ESS WEP ShortSlot"},
        {"radio", "off"}, // 0x0001
        {"rate", "54 Mbps"}, {"noise", "-88"}, {"isup", "1"}, {"txpwr", "16 dBm (64 qdBm)"},
        {"wepstatus", "1"}, {"wsec", "1"}, {"wpa_auth", "0x00 Disabled"},
    });
    ExpectStations(w->m_xml, {
        {"00:21:6A:44:55:66",
         {{"rateset", "[ 1 2 5.5 6 9 11 12 18 24 36 48 54 ]"}, {"idle", "5 seconds"},
          {"in_network", "903 seconds"}, {"state", "AUTHENTICATED ASSOCIATED AUTHORIZED"},
          {"tx_failures", "4"}, {"rx_ucast", "9034"}, {"rx_mbcast", "11"},
          {"tx_rate", "54000 kbps"}, {"rx_rate", "48000 kbps"},
          {"signal", "17"}}}, // rssi -71 - noise -88
    });
}

// ---------------------------------------------------------------- Vigor

TEST(FiguresEndToEnd, VigorRouter)
{
    CFigureSession session("vigor");
    const std::vector<CCommand> batch = {
        CCommand(CMD_CONN_LIST, 1), CCommand(CMD_WAN_IP, 1),    CCommand(CMD_ROUTER_MAC, 1),
        CCommand(CMD_IF_STATS, 1),  CCommand(CMD_ADSL_STATS, 1), CCommand(CMD_WIRELESS_STATUS, 1)};
    START_SESSION_OR_SKIP(session, batch);
    const CRouterCaps caps = session.Caps();
    EXPECT_EQ(caps.router_name, "Vigor");
    EXPECT_TRUE(caps.script_format_xml);
    EXPECT_TRUE(caps.mac_filter && caps.ping && caps.port_forward && caps.bandwidth && caps.con_list &&
                caps.syslog_config);
    EXPECT_FALSE(caps.TCPNAT_settings || caps.proc_kill || caps.kernel_mod || caps.nat_usage || caps.mem_usage ||
                 caps.cpu_usage || caps.rt_usage || caps.ADSL || caps.wireless);
    // no interface counters, modem or access point on this shell
    EXPECT_FALSE(session.Result(CMD_IF_STATS, 1));
    EXPECT_FALSE(session.Result(CMD_ADSL_STATS, 1));
    EXPECT_FALSE(session.Result(CMD_WIRELESS_STATUS, 1));

    // "show nat", three pages: the eleven sessions; the ICMP one has no protocol name
    // here, the free slot (protocol 0) is no session
    const CCommandResult* con = session.Result(CMD_CONN_LIST, 1);
    ASSERT_TRUE(con) << session.Failure();
    EXPECT_EQ(Entries(con->m_xml, "conlist", {"proto", "dst_port", "src_ip", "src_port"}),
              (Rows{{"tcp", "443", "192.168.1.10", "51514"},
                    {"tcp", "80", "192.168.1.10", "51520"},
                    {"udp", "53", "192.168.1.23", "40123"},
                    {"tcp", "993", "192.168.1.35", "60211"},
                    {"udp", "123", "192.168.1.23", "123"},
                    {"tcp", "22", "192.168.1.40", "52008"},
                    {"unknown", "8", "192.168.1.50", "1024"},
                    {"tcp", "5223", "192.168.1.35", "60230"},
                    {"udp", "3478", "192.168.1.61", "50000"},
                    {"tcp", "8080", "192.168.1.61", "49822"},
                    {"tcp", "443", "192.168.1.72", "55001"}}));

    // "ip dhcp status": the DHCP client's WAN address
    const CCommandResult* wan = session.Result(CMD_WAN_IP, 1);
    ASSERT_TRUE(wan);
    EXPECT_EQ(wan->m_text, "203.0.113.45");
    // "sys iface": the LAN interface's address
    const CCommandResult* mac = session.Result(CMD_ROUTER_MAC, 1);
    ASSERT_TRUE(mac);
    EXPECT_EQ(mac->m_text, "02-1A-2B-3C-4D-5E");
    EXPECT_EQ(mac->m_value, 1);
    const CCommandResult* version = session.BatchEnd(1);
    ASSERT_TRUE(version);
    EXPECT_TRUE(Contains(version->m_text, "Router Model    : Vigor 2300T\r\n"));
    EXPECT_TRUE(Contains(version->m_text, "Firmware Version: 3.7.9.1 (build 20230214)"));
}
