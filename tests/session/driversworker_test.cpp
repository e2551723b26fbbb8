// The link worker with the ADSL and wireless drivers: the
// drivers' descriptions posted at start-up, the stored start-up set applied at connect,
// and "exec" sets with their result codes, over the fixture routers and a fake link.

#include "drivertestutil.h"
#include "fakelink.h"
#include "workertestutil.h"
#include "peers/testutil.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/linkevents.h"
#include "session/linktorouter.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <functional>

using namespace drivertest;

namespace
{
std::string StartupSet()
{
    return ExecSet({{"Bitswap", "true", "--bitswap on"}, {"snr", "100", "--snr 100"},
                    {"snr", "1;reboot", "--snr 1;reboot"}});
}
} // namespace

TEST(DriversWorker, GenericModemStartUpOnARealShell)
{
    FixtureRouter router("adsl-prog");
    std::string why;
    if (!router.Start(why))
        GTEST_SKIP() << why;
    CEventSink sink;
    CLinkToRouter worker(&sink);
    CConParams p = router.Params();
    p.m_adslStartup = wxString::FromUTF8(StartupSet());
    p.m_wirelessStartup = wxS("<exec startup=\"true\"><exec_item id=\"x\" value=\"\">reboot</exec_item></exec>");
    // an "exec" set from the panel: carried out, then the statistics (27 before 25)
    worker.PushCommand(CCommand(CMD_ADSL_EXEC, 41, wxString::FromUTF8(ExecSet({{"l", "true", "--mod l"}}, ""))));
    // a set whose last command fails: no 27, the statistics all the same
    worker.PushCommand(CCommand(CMD_ADSL_EXEC, 42,
                                wxString::FromUTF8(ExecSet({{"l", "true", "--mod l"}, {"sra", "true", "--sra on"}}))));
    // hostile values: nothing is sent, no 27
    worker.PushCommand(CCommand(CMD_ADSL_EXEC, 43,
                                wxString::FromUTF8(ExecSet({{"snr", "`reboot`", "--snr `reboot`"}}))));
    worker.PushCommand(CCommand(CMD_WIRELESS_APPLY, 44, wxS("<exec/>"))); // no wireless driver: nothing
    worker.Start(p);
    ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.QueueEmpties() >= 1 || sink.exited; })) << worker.GetLastText();
    worker.Stop();
    ASSERT_FALSE(sink.exited && sink.exitCode != 0) << sink.exitCode;

    EXPECT_EQ(sink.Codes(), (std::vector<int>{CMD_CAPABILITIES, CMD_ADSL_UI, CMD_INIT_DONE, CMD_ADSL_EXEC,
                                              CMD_ADSL_STATS, CMD_ADSL_STATS, CMD_ADSL_STATS}));
    const CCommandResult* ui = sink.Find(CMD_ADSL_UI);
    ASSERT_TRUE(ui);
    EXPECT_TRUE(Contains(ui->m_text, "<adslui name=\"Generic ADSL\">"));
    EXPECT_EQ(sink.Find(CMD_ADSL_EXEC)->m_param, 41);
    std::vector<int> statParams;
    for (const CCommandResult& r : sink.results)
        if (r.m_code == CMD_ADSL_STATS)
        {
            statParams.push_back(r.m_param);
            EXPECT_EQ(ChildAttribute(r.m_xml, "stat", "dconrate"), "7616");
            EXPECT_TRUE(Contains(r.m_text, "Training Status:"));
        }
    EXPECT_EQ(statParams, (std::vector<int>{41, 42, 43}));

    const std::string received = router.Received();
    // the start-up set, before the panel's sets; its hostile item sent nothing
    const size_t startup = received.find("adslctl configure --bitswap on");
    ASSERT_NE(startup, std::string::npos) << received;
    EXPECT_LT(startup, received.find("adslctl configure --snr 100"));
    EXPECT_LT(received.find("adslctl configure --snr 100"), received.find("adslctl configure --mod l"));
    EXPECT_EQ(Count(received, "adslctl configure --mod l"), 2u);
    EXPECT_FALSE(Contains(received, "reboot"));
}

TEST(DriversWorker, AR7RouterPostsBothDescriptions)
{
    FixtureRouter router("wireless-ar7");
    std::string why;
    if (!router.Start(why))
        GTEST_SKIP() << why;
    CEventSink sink;
    CLinkToRouter worker(&sink);
    CConParams p = router.Params();
    p.m_adslStartup = wxString::FromUTF8(
        ExecSet({{"tmode8", "true", "echo tmode8> /proc/sys/dev/dslmod"},
                 {"gainctl", "false", "echo \"gainctloff\"> /proc/sys/dev/dslmod"}}));
    worker.PushCommand(CCommand(CMD_WIRELESS_STATUS, 5));
    worker.PushCommand(CCommand(CMD_WIRELESS_APPLY, 6, wxS("<exec startup=\"true\"/>")));
    worker.Start(p);
    ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.QueueEmpties() >= 1 || sink.exited; })) << worker.GetLastText();
    worker.Stop();
    EXPECT_EQ(sink.Codes(), (std::vector<int>{CMD_CAPABILITIES, CMD_ADSL_UI, CMD_WIRELESS_UI, CMD_INIT_DONE,
                                              CMD_WIRELESS_STATUS, CMD_WIRELESS_STATUS}));
    EXPECT_TRUE(Contains(sink.Find(CMD_ADSL_UI)->m_text, "<adslui name=\"AR7\">"));
    EXPECT_EQ(sink.Find(CMD_WIRELESS_UI)->m_text, "<wirelessui name=\"AR7\"/>\r\n");
    std::vector<int> params;
    for (const CCommandResult& r : sink.results)
        if (r.m_code == CMD_WIRELESS_STATUS)
        {
            params.push_back(r.m_param);
            EXPECT_EQ(Stations(r.m_xml).size(), 3u);
        }
    EXPECT_EQ(params, (std::vector<int>{5, 6}));
    const std::string received = router.Received();
    EXPECT_TRUE(Contains(received, "echo tmode8> /proc/sys/dev/dslmod"));
    EXPECT_TRUE(Contains(received, "echo \"gainctloff\"> /proc/sys/dev/dslmod"));
}

TEST(DriversWorker, StationCountersOfANewerWlTool)
{
    FixtureRouter router("wireless-wl-new");
    std::string why;
    if (!router.Start(why))
        GTEST_SKIP() << why;
    CEventSink sink;
    CLinkToRouter worker(&sink);
    worker.PushCommand(CCommand(CMD_WIRELESS_STATUS, 3));
    worker.Start(router.Params());
    ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.QueueEmpties() >= 1 || sink.exited; })) << worker.GetLastText();
    worker.Stop();
    const CCommandResult* status = sink.Find(CMD_WIRELESS_STATUS);
    ASSERT_TRUE(status);
    const std::vector<Station> stations = Stations(status->m_xml);
    ASSERT_EQ(stations.size(), 2u);
    // "tx data pkts:" of out/sta-info-1.txt and out/sta-info-2.txt
    EXPECT_EQ(stations[0]["tx"], "110215");
    EXPECT_EQ(stations[1]["tx"], "31");
    EXPECT_EQ(stations[0]["signal"], "32"); // rssi -60, noise -92
}

TEST(DriversWorker, RouterWithoutDriversPostsNoDescriptions)
{
    FixtureRouter router("basic");
    std::string why;
    if (!router.Start(why))
        GTEST_SKIP() << why;
    CEventSink sink;
    CLinkToRouter worker(&sink);
    CConParams p = router.Params();
    p.m_adslStartup = wxString::FromUTF8(StartupSet());
    worker.PushCommand(CCommand(CMD_ADSL_STATS, 1));
    worker.PushCommand(CCommand(CMD_ADSL_EXEC, 2, wxString::FromUTF8(StartupSet())));
    worker.PushCommand(CCommand(CMD_WIRELESS_STATUS, 3));
    worker.Start(p);
    ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.QueueEmpties() >= 1 || sink.exited; })) << worker.GetLastText();
    worker.Stop();
    EXPECT_EQ(sink.Codes(), (std::vector<int>{CMD_CAPABILITIES, CMD_INIT_DONE}));
    EXPECT_FALSE(Contains(router.Received(), "configure"));
}

TEST(DriversWorker, WirelessDriverAndUnmarkedStartupOnAFakeLink)
{
    CEventSink sink;
    auto* link = new CFakeLink;
    MakeLinux(*link);
    link->Set("adslctl info --stats", "adslctl: ADSL driver and PHY status\r\nStatus: Showtime\r\nMode:\t\tADSL2+\r\n");
    link->Set("wl txpwr", "19 dBm");
    link->Set("wl status", "SSID: \"fake\"\r\n");
    CFakeWorker worker(&sink, link);
    CConParams p;
    p.m_adslStartup = wxString::FromUTF8(ExecSet({{"a", "true", "--mod a"}}, "false"));
    worker.PushCommand(CCommand(CMD_ADSL_STATS, 8));
    worker.PushCommand(CCommand(CMD_WIRELESS_STATUS, 9));
    worker.Start(p);
    ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.QueueEmpties() >= 1 || sink.exited; }, 10000));
    // the worker owns the link and deletes it when it ends
    for (const std::string& s : link->Sent())
        EXPECT_FALSE(Contains(s, "configure")) << s; // startup="false": not applied
    worker.Stop();
    EXPECT_EQ(sink.Codes(), (std::vector<int>{CMD_CAPABILITIES, CMD_ADSL_UI, CMD_WIRELESS_UI, CMD_INIT_DONE,
                                              CMD_ADSL_STATS, CMD_WIRELESS_STATUS}));
    EXPECT_EQ(sink.Find(CMD_WIRELESS_UI)->m_text, "<wirelessui name=\"Generic Wireless\"/>\r\n");
    EXPECT_EQ(ChildAttribute(sink.Find(CMD_ADSL_STATS)->m_xml, "stat", "mode"), "ADSL2+");
    EXPECT_EQ(ChildAttribute(sink.Find(CMD_WIRELESS_STATUS)->m_xml, "status", "SSID"), "fake");
}
