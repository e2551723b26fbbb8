/*
 * Checks the scripts and queries the GUI logic sends to change a router, and how it judges the
 * results. Tests set capabilities and settings, connect, trigger the logic directly or through a
 * worker result, and compare the queued commands with literal text or with a generator on the same
 * config. Results are fed in through the worker and take effect in Pass(); the tag of a script
 * ties its result to the right judgement. The tests on hours set the fixture's `now`, with local
 * time held at UTC, because schedules are indexed by local hour of the week.
 */
#include "logictestutil.h"

#include "core/maclist.h"
#include "peers/childprocess.h"
#include "peers/testutil.h"
#include "session/scriptgenerator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// Tuesday 2027-01-19 13:59:59 UTC.
const int64_t kTuesday135959 = 1800367199;

// Local time is UTC while a test runs.
class UtcClock
{
public:
    UtcClock()
    {
        // An unset TZ and an empty one mean different things, so m_had records which it was. The
        // value is copied before setenv(), which may invalidate the pointer from getenv().
        const char* tz = std::getenv("TZ");
        m_had = tz != nullptr;
        if (tz)
            m_old = tz;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed variable; the destructor does the same after
        // restoring it.
        tzset();
    }
    ~UtcClock()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

// Holds the clock guard for the length of each test, and helpers for the expected scripts and for
// files in the test's own folder.
class RouterChanges : public LogicTest
{
protected:
    // Builds as the logic does, with the chain seed the logic stored.
    CScriptGenerator Generator(bool xml = false)
    {
        CScriptGenerator g(&config);
        g.SetXmlFormat(xml);
        return g;
    }
    // Writes the bytes unchanged, so a test can supply CR LF line ends or text that is not UTF-8.
    std::string TempFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder.dir + "/" + name;
        testutil::WriteFile(path, bytes);
        return path;
    }

    UtcClock utc;
};

std::string Text(const CCommand& c)
{
    return c.m_text.ToStdString(wxConvUTF8);
}
} // namespace

TEST_F(RouterChanges, OptimisationsGoOutInTheirOrder)
{
    // Capabilities and settings are complete before connecting, as the optimisations read them
    // when CMD_INIT_DONE arrives.
    CRouterCaps& caps = g_routerCaps;
    caps.proc_kill = caps.kernel_mod = caps.syslog_config = caps.TCPNAT_settings = caps.port_forward =
        caps.mac_filter = true;
    settings.SetList("proc_list", {"tr69c", "tr64"});
    settings.SetList("mod_list", {"ip_nat_sip"});
    // Port and level reappear in the syslogd line below: 5140 after the PC's address, and 6 as
    // both -r and -l.
    settings.SetInt("sl_udp_port", 5140);
    settings.SetInt("sl_log_autoconf_lvl", 6);
    for (const char* key : {"e_nat_opt", "e_tcp_opt", "e_icmp_opt", "e_p2p_opt", "e_www_opt"})
        settings.SetBool(key, true);
    settings.SetBool("e_startup_script_opt", true);
    // The single byte e9 is not valid UTF-8, yet it has to arrive as é, and each CR LF has to
    // become a plain LF.
    settings.SetString("e_startup_script_file",
                       wxString::FromUTF8(TempFile("start.sh", "echo one\r\necho caf\xe9\r\n")));
    Connected();
    CRecordingBind& macPage = NewBind();
    logic.AddTask(CPollingTask(CMD_MAC_FILTER_STATE, CMD_MAC_FILTER_STATE, &macPage));

    // This answer is what starts the optimisations; nothing here calls ApplyOptimizations().
    Worker().Result(CMD_INIT_DONE);
    Pass();

    const CScriptGenerator g = Generator();
    const CMACList white(CMACList::WHITE_LIST), black(CMACList::BLACK_LIST);
    // In the order sent; urgent, so ahead of the polls, and in that order.
    const std::vector<std::pair<int, wxString>> sent = {
        {0, wxS("killall -9 tr69c\nkillall -9 tr64\n")},
        {0, wxS("rmmod -a\nrmmod ip_nat_sip\n")},
        {3, wxS("killall -9 syslogd\nsyslogd -R 192.168.1.10:5140 -r 6 -l 6&\n")},
        {0, g.GetNatOptScript()},
        {0, g.GetTcpOptScript()},
        {0, g.GetIcmpOptScript()},
        {0, g.GetP2POptScript()},
        {0, g.GetWWWOptScript()},
        {1, g.BuildPortForwardScript({})},
        {0, g.BuildMacFilterScript(white, black, false)},
        {0, wxString(L"echo one\necho caf\u00e9\n")},
    };
    const std::vector<CCommand> queue = Worker().Take();
    // Guards the indexing below: the scripts and the three queries behind them must be there.
    // Further commands may follow.
    ASSERT_GE(queue.size(), sent.size() + 3);
    for (size_t i = 0; i < sent.size(); ++i)
    {
        const CCommand& c = queue[i];
        EXPECT_EQ(c.m_code, CMD_RUN_SCRIPT) << i;
        EXPECT_EQ(c.m_param, sent[i].first) << i;
        EXPECT_EQ(c.m_text, sent[i].second) << i;
    }
    EXPECT_EQ(queue[sent.size()].m_code, CMD_ROUTER_MAC);
    EXPECT_EQ(queue[sent.size() + 1].m_code, CMD_NF_TIMEOUTS);
    EXPECT_EQ(queue[sent.size() + 2].m_code, CMD_KERNEL_VERSION);

    const std::vector<std::string> logged = LogTexts();
    const std::vector<std::string> expected = {
        "Unused program removed",  "Unused kernel modules unloaded", "NAT settings optimized",
        "TCP settings optimized",  "ICMP settings optimized",        "P2P settings optimized",
        "WWW/FTP settings optimized", "MAC access list applied",     "Router Startup Script sent",
    };
    // Only the end of the log is compared, as connecting adds entries of its own. Syslog and port
    // forwarding are missing from the list because their entries wait for the script results.
    ASSERT_GE(logged.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(logged.end() - expected.size(), logged.end()), expected);
    ASSERT_EQ(macPage.results.size(), 1u);
    EXPECT_EQ(macPage.results[0].m_code, CMD_MAC_FILTER_STATE);
    EXPECT_EQ(macPage.results[0].m_value, 1);
}

// The settings ask for changes, but without the capabilities they are ignored. CMD_NF_TIMEOUTS,
// seen in the test above, is not queried here either.
TEST_F(RouterChanges, WithoutCapabilitiesOnlyTheQueriesGoOut)
{
    settings.SetBool("e_nat_opt", true);
    settings.SetList("proc_list", {"tr69c"});
    Connected();
    logic.ApplyOptimizations();
    EXPECT_EQ(FakeCodes(last), std::vector<int>({CMD_ROUTER_MAC, CMD_KERNEL_VERSION}));
    EXPECT_EQ(LogTexts(), std::vector<std::string>({"Router connection established"}));
}

TEST_F(RouterChanges, XmlRoutersGetTheXmlForms)
{
    g_routerCaps.TCPNAT_settings = g_routerCaps.mac_filter = g_routerCaps.proc_kill = true;
    settings.SetBool("e_tcp_opt", true);
    settings.SetList("proc_list", {"tr69c"});
    Connected();
    // The router's answer switches the script format to XML and names the capabilities again.
    Worker().Result(CMD_CAPABILITIES, 0,
                    "<shell name=\"Linux\" script_format=\"xml\" TCPNAT_settings=\"enable\" mac_filter=\"enable\" "
                    "proc_kill=\"enable\"/>");
    Pass();
    // Drops what has been queued up to now, so only the scripts of the explicit call below are
    // counted.
    Worker().Take();
    logic.ApplyOptimizations();
    const CScriptGenerator g = Generator(true);
    const std::vector<CCommand> scripts = Scripts();
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0].m_text, g.BuildProcKillScript({"tr69c"}));
    EXPECT_EQ(scripts[1].m_text, g.GetTcpOptScript());
    EXPECT_EQ(scripts[2].m_text, g.BuildMacFilterXml(CMACList(0), CMACList(1), false));
    // The checks above compare generator with generator; this literal one shows that the result
    // really is XML.
    EXPECT_NE(Text(scripts[1]).find("<script type=\"TCPNAT_settings\""), std::string::npos) << Text(scripts[1]);
}

// With e_advanced_opt on, the user's own list is sent instead of the NAT and TCP presets.
TEST_F(RouterChanges, CustomSettingsListTakesThePlaceOfThePresets)
{
    struct Case
    {
        CPropertyStorage::AdvancedList list;
        bool natSize;
        const char* expectedScript; // empty: none
        const char* log;
    };
    // With e_nat_sz_opt on, ip_conntrack_max is left out of the script. In the first case that
    // leaves nothing to send, which is reported like an empty list; in the third only
    // tcp_fin_timeout remains.
    const Case cases[] = {
        {{{wxS("ip_conntrack_max"), wxS("8192")}}, true, "", "Error. Custom optimization settings is empty"},
        {{}, false, "", "Error. Custom optimization settings is empty"},
        {{{wxS("ip_conntrack_max"), wxS("8192")}, {wxS("tcp_fin_timeout"), wxS("30")}},
         true,
         "echo \"30\">/proc/sys/net/ipv4/tcp_fin_timeout\n",
         "Custom optimization settings sent to route"},
        {{{wxS("ip_conntrack_max"), wxS("8192")}},
         false,
         "echo \"8192\">/proc/sys/net/ipv4/netfilter/ip_conntrack_max\n",
         "Custom optimization settings sent to route"},
    };
    g_routerCaps.TCPNAT_settings = true;
    // The NAT preset is switched on too, so the last check can show that it stays out.
    settings.SetBool("e_nat_opt", true);
    settings.SetBool("e_advanced_opt", true);
    Connected();
    for (const Case& c : cases)
    {
        settings.SaveAdvancedList(c.list);
        settings.SetBool("e_nat_sz_opt", c.natSize);
        // The log grows over the cases and messages recur, so the test looks at the increase and
        // not at the total.
        const size_t before = CountLogged(c.log);
        logic.ApplyOptimizations();
        const std::vector<CCommand> scripts = Scripts();
        if (*c.expectedScript)
        {
            ASSERT_EQ(scripts.size(), 1u);
            EXPECT_EQ(Text(scripts[0]), c.expectedScript);
        }
        else
        {
            EXPECT_TRUE(scripts.empty());
        }
        EXPECT_EQ(CountLogged(c.log), before + 1);
    }
    EXPECT_EQ(CountLogged("NAT settings optimized"), 0u);
}

TEST_F(RouterChanges, StartupScriptThatCannotBeReadOrIsEmptyFails)
{
    settings.SetBool("e_startup_script_opt", true);
    Connected();
    // The last path is the folder itself: it exists but cannot be read as a script.
    for (const std::string& path : {folder.dir + "/missing.sh", TempFile("empty.sh", ""), folder.dir})
    {
        settings.SetString("e_startup_script_file", wxString::FromUTF8(path));
        const size_t before = CountLogged("Router Startup Script failed");
        logic.ApplyOptimizations();
        EXPECT_TRUE(Scripts().empty()) << path;
        EXPECT_EQ(CountLogged("Router Startup Script failed"), before + 1) << path;
    }
    EXPECT_EQ(CountLogged("Router Startup Script sent"), 0u);
}

TEST_F(RouterChanges, SyslogSetupAndItsJudgements)
{
    g_routerCaps.syslog_config = true;
    Connected();

    // Without a local address there is nothing to put after -R, so the setup fails before a script
    // is built.
    pc.localIP.clear();
    logic.ApplyOptimizations();
    EXPECT_TRUE(Scripts().empty());
    EXPECT_EQ(CountLogged("Syslog server auto-configuration failed"), 1u);

    pc.localIP = wxS("192.168.1.10");
    logic.ApplyOptimizations();
    const std::vector<CCommand> scripts = Scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].m_param, 3);
    // With no port or level set by this test, 514 and 4 are used.
    EXPECT_EQ(Text(scripts[0]), "killall -9 syslogd\nsyslogd -R 192.168.1.10:514 -r 4 -l 4&\n");

    // A failing killall only means that no syslogd was running, so the setup still counts as
    // finished. A syslogd that is not found, as in the next result, is a failure.
    Worker().Result(CMD_RUN_SCRIPT, 0, "killall -9 syslogd\r\nkillall: syslogd: No such file or directory\r\n", 0, 3);
    Pass();
    EXPECT_EQ(CountLogged("Syslog server auto-configuration finished"), 1u);
    Worker().Result(CMD_RUN_SCRIPT, 0, "sh: syslogd: not found\r\n", 0, 3);
    Pass();
    EXPECT_EQ(CountLogged("Syslog server auto-configuration failed"), 2u);
    // The same text with tag 0 belongs to some other script and must not add a second failure
    // entry.
    Worker().Result(CMD_RUN_SCRIPT, 0, "sh: syslogd: not found\r\n", 0, 0);
    Pass();
    EXPECT_EQ(CountLogged("Syslog server auto-configuration failed"), 2u) << "judged for its tag only";

    settings.SetBool("sl_log_autoconf", false);
    logic.ApplyOptimizations();
    EXPECT_TRUE(Scripts().empty());
}

// Feeds in one result per case and checks each possible effect, so a judgement that fires for the
// wrong text shows up too.
TEST_F(RouterChanges, ScriptResultJudgements)
{
    struct Case
    {
        const char* text;
        int tag;
        bool macFailed;
        bool processList;
        bool forwardApplied;
    };
    // The match is exact: `mac' with a leading backtick reports the missing module, 'mac' with
    // straight quotes does not. A missing killall leads to a query for the process list, and an
    // empty answer with tag 1 counts as applied.
    const Case cases[] = {
        {"iptables: Couldn't find match `mac'\r\n", 0, true, false, false},
        {"iptables: Couldn't find match 'mac'\r\n", 0, false, false, false},
        {"killall: No such file or directory\r\n", 0, false, true, false},
        {"", 1, false, false, true},
        {"anything else", 0, false, false, false},
    };
    Connected();
    CRecordingBind& macPage = NewBind();
    logic.AddTask(CPollingTask(CMD_MAC_FILTER_STATE, CMD_MAC_FILTER_STATE, &macPage));
    for (const Case& c : cases)
    {
        macPage.results.clear();
        const size_t macLogged =
            CountLogged("Block mac address failed: Router doesn't have required 'mac' module");
        const size_t applied = CountLogged("Port Forward rules applied");
        // Opens a progress display that the result below has to close whatever its text. Take()
        // removes the script this queued.
        logic.SendExecXml(wxS("<exec/>"), true);
        Worker().Take();
        const int closed = host.progressClosed;
        Worker().Result(CMD_RUN_SCRIPT, 0, c.text, 0, c.tag);
        Pass();
        EXPECT_EQ(host.progressClosed, closed + 1) << c.text;
        EXPECT_EQ(macPage.results.size(), c.macFailed ? 1u : 0u) << c.text;
        if (c.macFailed)
        {
            EXPECT_EQ(macPage.results[0].m_code, CMD_MAC_FILTER_STATE);
            EXPECT_EQ(macPage.results[0].m_value, 0);
        }
        EXPECT_EQ(CountLogged("Block mac address failed: Router doesn't have required 'mac' module"),
                  macLogged + (c.macFailed ? 1 : 0))
            << c.text;
        // The process list is the first step of killing programs by pid when killall is missing.
        EXPECT_EQ(FakeCodes(last), c.processList ? std::vector<int>({CMD_PROCESS_LIST}) : std::vector<int>())
            << c.text;
        EXPECT_EQ(CountLogged("Port Forward rules applied"), applied + (c.forwardApplied ? 1 : 0)) << c.text;
    }
}

// The logic has to find pid and command in differing ps layouts, where columns can be absent or
// blank.
TEST_F(RouterChanges, ProgramsAreKilledByPidFromBusyboxPs)
{
    struct Case
    {
        const char* name;
        std::string ps;
        const char* script;
    };
    // A list entry matches as part of the first word of the command, and case counts. So "/bin/sh
    // -c tr69c" and "/bin/TR64" are spared, while the bracketed [tr64] matches.
    // "/usr/bin/tr69c-tr64" contains two entries and gets two kill lines, which is why 160 appears
    // twice. A '|' in a command line does not disturb the rows after it.
    const Case cases[] = {
        {"busybox 1.00",
         "\r\n"
         "  PID  Uid     VmSize Stat Command\r\n"
         "    1 root        284 S   init\r\n"
         "    2 root            SW  [keventd]\r\n"
         "   58 root        312 S   /sbin/syslogd -m 0\r\n"
         "  130 root        500 S   /usr/bin/tr69c -d\r\n"
         "  131 root        480 S   tr64\r\n"
         "  140 admin       700 S   /usr/sbin/siproxd --config /etc/siproxd.conf\r\n"
         "  150 root        300 S   /bin/sh -c tr69c\r\n"
         "  160 root        420 S   /usr/bin/tr69c-tr64\r\n"
         "  200 root        296 R   ps\r\n",
         "kill -s 9 130\nkill -s 9 131\nkill -s 9 140\nkill -s 9 160\nkill -s 9 160\n"},
        {"busybox 1.19",
         "  PID USER       VSZ STAT COMMAND\n"
         "    1 root      1444 S    init\n"
         "  412 root      1024 S    /bin/tr69c\n"
         "  413 root      1024 S    /bin/TR64\n",
         "kill -s 9 412\n"},
        {"busybox with a TIME column",
         "PID   USER     TIME  COMMAND\n"
         "    1 root      0:01 init\n"
         "  412 root      1:02 /bin/tr69c -d\n"
         "  413 root     12:30 [tr64]\n",
         "kill -s 9 412\nkill -s 9 413\n"},
        {"busybox with three columns",
         "PID   USER     COMMAND\n"
         "    1 root     init\n"
         "    2 root     [kthreadd]\n"
         "  977 1000     siproxd -c /etc/siproxd.conf\n",
         "kill -s 9 977\n"},
        {"a pipe in a command line",
         "  PID USER       VSZ STAT COMMAND\n"
         "    1 root      1444 S    init\n"
         "  300 root      1024 S    /bin/sh -c cat /var/log|logger\n"
         "  412 root      1024 S    /bin/tr69c\n"
         "  500 root      1024 S    /bin/sh -c ps|grep x\n",
         "kill -s 9 412\n"},
        {"no processes of the list", "  PID  Uid     VmSize Stat Command\n    1 root   284 S   init\n", ""},
        {"no table", "sh: ps: not found\r\n", ""},
    };
    settings.SetList("proc_list", {"tr69c", "tr64", "siproxd"});
    Connected();
    for (const Case& c : cases)
    {
        // The list is handed in without having been asked for; the logic acts on it all the same.
        Worker().Result(CMD_PROCESS_LIST, 0, c.ps);
        Pass();
        const std::vector<CCommand> scripts = Scripts();
        if (*c.script)
        {
            ASSERT_EQ(scripts.size(), 1u) << c.name;
            EXPECT_EQ(scripts[0].m_param, 0);
            EXPECT_EQ(Text(scripts[0]), c.script) << c.name;
        }
        else
        {
            EXPECT_TRUE(scripts.empty()) << c.name;
        }
    }

    // Uses a table that gave five kill lines above, so the empty queue is due to the switch alone.
    settings.SetBool("e_proc_kill", false);
    Worker().Result(CMD_PROCESS_LIST, 0, cases[0].ps);
    Pass();
    EXPECT_TRUE(Scripts().empty()) << "switched off";
}

// Follows the fallback from end to end: killall fails, the process list is queried, and its answer
// gives the kill by pid.
TEST_F(RouterChanges, RouterWithoutKillallHasItsProgramsKilledByPid)
{
    g_routerCaps.proc_kill = true;
    settings.SetList("proc_list", {"tr69c"});
    Connected();
    logic.ApplyOptimizations();
    const std::vector<CCommand> scripts = Scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(Text(scripts[0]), "killall -9 tr69c\n");
    Worker().Result(CMD_RUN_SCRIPT, 0, "killall -9 tr69c\r\nkillall: No such file or directory\r\n");
    Pass();
    EXPECT_EQ(FakeCodes(last), std::vector<int>({CMD_PROCESS_LIST}));
    Worker().Result(CMD_PROCESS_LIST, 0, "  PID  Uid     VmSize Stat Command\n   77 root   500 S   tr69c\n");
    Pass();
    const std::vector<CCommand> kill = Scripts();
    ASSERT_EQ(kill.size(), 1u);
    EXPECT_EQ(Text(kill[0]), "kill -s 9 77\n");
}

// A process of this test, listed by a real busybox ps in its plain and its long layout,
// is killed by the script the logic sends for it.
TEST_F(RouterChanges, ProcessListedByRealBusyboxPsIsKilledByPid)
{
    const std::string busybox = "/usr/bin/busybox";
    if (access(busybox.c_str(), X_OK) != 0)
        GTEST_SKIP() << "busybox is not installed";
    // The test's own pid makes the marker unique, so the script cannot match processes of another
    // run.
    const std::string marker = "velmoprobe" + std::to_string(getpid());
    const std::string dir = folder.dir + "/" + marker;
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    // Busybox chooses its applet by the name it is started under, so the link must be called
    // sleep. The marker sits in the folder name and reaches the ps output through the path of the
    // command.
    ASSERT_EQ(symlink(busybox.c_str(), (dir + "/sleep").c_str()), 0);
    settings.SetList("proc_list", {"siproxd", marker});
    Connected();
    const std::vector<std::vector<std::string>> layouts = {{busybox, "ps"},
                                                           {busybox, "ps", "-o", "pid,user,vsz,stat,args"}};
    for (const std::vector<std::string>& ps : layouts)
    {
        SCOPED_TRACE(ps.back());
        // A new child for each layout, since the script of the round before has killed the last
        // one.
        CChildProcess child;
        std::string error;
        ASSERT_TRUE(child.Start({dir + "/sleep", "60"}, std::string(), &error)) << error;
        const std::string cmdline = "/proc/" + std::to_string(child.Pid()) + "/cmdline";
        // Until the child has executed sleep, its command line is not yet the one with the marker,
        // and ps could miss it. The wait ends after about 5 seconds (500 times 10 ms).
        for (int i = 0; i < 500 && testutil::ReadFile(cmdline).find(marker) == std::string::npos; ++i)
            testutil::SleepMs(10);
        std::string output;
        ASSERT_EQ(CChildProcess::Run(ps, &output), 0);
        Worker().Result(CMD_PROCESS_LIST, 0, output);
        Pass();
        const std::vector<CCommand> scripts = Scripts();
        ASSERT_EQ(scripts.size(), 1u) << output;
        const std::string kill = Text(scripts[0]);
        EXPECT_EQ(kill, "kill -s 9 " + std::to_string(child.Pid()) + "\n") << output;
        // Runs the script as a router's shell would, then allows the child up to about 5 seconds
        // to end.
        ASSERT_EQ(CChildProcess::Run({busybox, "sh", "-c", kill}), 0);
        for (int i = 0; i < 500 && child.Running(); ++i)
            testutil::SleepMs(10);
        EXPECT_FALSE(child.Running());
    }
}

TEST_F(RouterChanges, MacListIsSentAgainAtTheFirstTickOfEveryHour)
{
    g_routerCaps.mac_filter = true;
    CMACList white(CMACList::WHITE_LIST);
    CMACEntry client(true);
    client.m_mac = "00:1B:47:01:AE:CE";
    client.m_schedEnabled = true;
    // The index is day times 24 plus hour, with Sunday as day 0: 2 * 24 + 14 = 62. A cleared bit
    // blocks the client for that hour.
    client.m_schedule.set(2 * 24 + 14, false); // blocked on Tuesdays 14:00-14:59
    white.m_entries.push_back(client);
    settings.SaveMacList(white);
    Connected();
    CRecordingBind& macPage = NewBind();
    logic.AddTask(CPollingTask(CMD_MAC_FILTER_STATE, CMD_MAC_FILTER_STATE, &macPage));

    // 13:59:50, in an hour that is still allowed, so the client's line ends in RETURN. This call
    // also fixes the hour from which the next change is measured.
    now = kTuesday135959 - 9;
    logic.ApplyMacAccessList(true);
    std::vector<CCommand> scripts = Scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(Text(scripts[0]).find("--mac-source 00:1B:47:01:AE:CE -j RETURN\n"), std::string::npos);
    EXPECT_EQ(CountLogged("MAC access list applied"), 1u);

    now = kTuesday135959;
    logic.Notify();
    EXPECT_TRUE(Scripts().empty()) << "same hour";

    // 14:00:09, the first tick in the new hour. Only the hour has changed, so the renewed script
    // comes from the schedule.
    now = kTuesday135959 + 10;
    logic.Notify();
    scripts = Scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].m_param, 0);
    EXPECT_NE(Text(scripts[0]).find("--mac-source 00:1B:47:01:AE:CE -j DROP\n"), std::string::npos)
        << "rebuilt for the new hour";
    EXPECT_EQ(CountLogged("MAC access list applied"), 1u) << "no entry for the hourly renewal";
    // The page hears of both the explicit and the hourly sending, although only the first is
    // logged.
    ASSERT_EQ(macPage.results.size(), 2u);
    EXPECT_EQ(macPage.results[1].m_value, 1);

    // 14:00:19: the list has already gone out in this hour and must not be sent again.
    now += 10;
    logic.Notify();
    EXPECT_TRUE(Scripts().empty());
}

// Without mac_filter neither the explicit call nor the tick sends the list, and no success is
// logged.
TEST_F(RouterChanges, MacListNeedsTheCapability)
{
    Connected();
    logic.ApplyMacAccessList(true);
    logic.Notify();
    EXPECT_TRUE(Scripts().empty());
    EXPECT_EQ(CountLogged("MAC access list applied"), 0u);
}

TEST_F(RouterChanges, ScheduledRebootAtMarkedHours)
{
    // A week is 168 characters, one per hour from Sunday 0h. Tuesday 14h is index 62.
    const std::string all(168, '1');
    std::string tuesday14(168, '0');
    tuesday14[2 * 24 + 14] = '1';
    struct Case
    {
        const char* name;
        bool enabled;
        bool store;
        std::string week;
        std::vector<int64_t> offsets; // from Tuesday 13:59:59
        std::vector<bool> reboots;
    };
    // In "every hour" 1800 falls into a new marked hour (14:29:59) but comes too soon after the
    // reboot at 0; 3601 (15:00:00) is late enough. For Tuesday 14h, offset 1 is 14:00:00 and
    // reboots, 600 is the same hour and does not, and 3601 lies past it. A week of the wrong
    // length is ignored as a whole.
    const Case cases[] = {
        {"every hour", true, true, all, {0, 1800, 3601, 3700, 7300}, {true, false, true, false, true}},
        {"Tuesday 14h", true, true, tuesday14, {0, 1, 600, 3601, 3602}, {false, true, false, false, false}},
        {"switched off", false, true, all, {0, 3601}, {false, false}},
        {"167 characters", true, true, std::string(167, '1'), {0, 3601}, {false, false}},
        {"no week stored", true, false, std::string(), {0, 3601}, {false, false}},
    };
    int64_t week = 0; // each case a week later, well after the reboots of the one before
    for (const Case& c : cases)
    {
        settings.SetBool("sched_reboot_enbl", c.enabled);
        settings.SetStringA("sched_reboot", c.store ? c.week : std::string());
        Connected();
        logic.ApplyOptimizations();
        for (size_t i = 0; i < c.offsets.size(); ++i)
        {
            now = kTuesday135959 + week + c.offsets[i];
            const size_t before = CountLogged("Rebooted by scheduler");
            // Empties the queue, so a reboot found below was sent by this call of the scheduler.
            Worker().Take();
            logic.RunScheduler(false);
            bool rebootSent = false;
            // Looks through the whole queue, because other scripts may have been sent along with
            // the reboot.
            for (const CCommand& s : Scripts())
                rebootSent = rebootSent || s.m_text == CGUILogic::GetRebootCommand();
            EXPECT_EQ(rebootSent, c.reboots[i]) << c.name << " at " << c.offsets[i];
            EXPECT_EQ(CountLogged("Rebooted by scheduler"), before + (c.reboots[i] ? 1 : 0)) << c.name;
        }
        // Ends the link so that the next case connects afresh. Moving on by whole weeks keeps the
        // weekday and hour of the offsets.
        logic.DestroyLinkToRouter(0);
        week += 7 * 86400;
    }
}

TEST_F(RouterChanges, HourOfTheWeekFollowsTheLogicsClock)
{
    now = kTuesday135959;
    // 13:59:59 on day 2 is hour 61, and one second later it is 62.
    EXPECT_EQ(logic.GetHourOfWeek(), 2 * 24 + 13);
    now += 1;
    EXPECT_EQ(logic.GetHourOfWeek(), 2 * 24 + 14);
    // Four days and nine hours after Tuesday 14:00 comes the last hour of the week, 6 * 24 + 23 =
    // 167. One more hour wraps to 0, Sunday 0h.
    now += 4 * 86400 + 9 * 3600; // Saturday 23:00
    EXPECT_EQ(logic.GetHourOfWeek(), 167);
    now += 3600;
    EXPECT_EQ(logic.GetHourOfWeek(), 0);
}

TEST_F(RouterChanges, PingCommandTakesOnlyADottedAddress)
{
    struct Case
    {
        std::string stored;
        const char* command;
    };
    // The last value needs its length given, 7 + 1 + 7 = 15, or the string would end at the zero
    // byte and look like a plain 9.9.9.9.
    const Case cases[] = {
        {"", "/bin/ping -c 3 1.1.1.1"},
        {"9.9.9.9", "/bin/ping -c 3 9.9.9.9"},
        {"9.9.9.9;reboot", "/bin/ping -c 3 1.1.1.1"},
        {"$(reboot)", "/bin/ping -c 3 1.1.1.1"},
        {"example.org", "/bin/ping -c 3 1.1.1.1"},
        {"9.9.9.9 -f", "/bin/ping -c 3 1.1.1.1"},
        {std::string("9.9.9.9\0;reboot", 15), "/bin/ping -c 3 1.1.1.1"},
    };
    for (const Case& c : cases)
    {
        // Passing the size carries the zero byte on into the setting.
        settings.SetString("gui_rtt_host", wxString::From8BitData(c.stored.data(), c.stored.size()));
        EXPECT_EQ(logic.GetPingCommand().ToStdString(), c.command) << c.stored;
    }
}
