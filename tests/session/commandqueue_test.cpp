#include "session/commandcode.h"
#include "session/commandqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<int> PopAllParams(CCommandQueue& q)
{
    std::vector<int> params;
    CCommand c;
    while (q.PopCommand(c))
        params.push_back(c.m_param);
    return params;
}
} // namespace

TEST(CommandQueue, StopDiscardsPendingRequests)
{
    CCommandQueue q;
    for (int i = 0; i < 50; ++i)
        q.PushCommand(CCommand(CMD_NAT_USED, i));
    q.PushCommand(CCommand(CMD_STOP, 0));
    ASSERT_EQ(q.GetCommandCount(), 1u);
    CCommand c;
    ASSERT_TRUE(q.PopCommand(c));
    EXPECT_EQ(c.m_code, CMD_STOP);
    EXPECT_FALSE(q.PopCommand(c));
    EXPECT_EQ(c.m_code, CMD_STOP); // untouched on a miss
}

TEST(CommandQueue, MoreThanAHundredPendingDropsTheOldest)
{
    CCommandQueue q;
    for (int i = 1; i <= 101; ++i)
        q.PushCommand(CCommand(CMD_MEM_USED, i));
    EXPECT_EQ(q.GetCommandCount(), 101u);
    q.PushCommand(CCommand(CMD_MEM_USED, 102));
    EXPECT_EQ(q.GetCommandCount(), 101u);
    const std::vector<int> params = PopAllParams(q);
    ASSERT_EQ(params.size(), 101u);
    EXPECT_EQ(params.front(), 2);
    EXPECT_EQ(params.back(), 102);
}

TEST(CommandQueue, UrgentRequestsGoToTheHead)
{
    CCommandQueue q;
    for (int i = 1; i <= 5; ++i)
        q.PushCommand(CCommand(CMD_CPU_USAGE, i));
    q.PushCommand(CCommand(CMD_RUN_SCRIPT, 99, wxS("echo 1\n")), true);
    CCommand c;
    ASSERT_TRUE(q.PopCommand(c));
    EXPECT_EQ(c.m_param, 99);
    EXPECT_EQ(c.m_text, wxS("echo 1\n"));
    EXPECT_EQ(PopAllParams(q), (std::vector<int>{1, 2, 3, 4, 5}));

    // On a full queue an urgent request still goes in; the oldest one makes room.
    for (int i = 1; i <= 101; ++i)
        q.PushCommand(CCommand(CMD_CPU_USAGE, i));
    q.PushCommand(CCommand(CMD_RUN_SCRIPT, 0), true);
    ASSERT_TRUE(q.PopCommand(c));
    EXPECT_EQ(c.m_code, CMD_RUN_SCRIPT);
    const std::vector<int> rest = PopAllParams(q);
    ASSERT_EQ(rest.size(), 100u);
    EXPECT_EQ(rest.front(), 2);
}

TEST(CommandQueue, UrgentRequestsKeepTheirOrderAheadOfTheOthers)
{
    // Two scripts sent one after the other each rebuild a whole rule set: the later one
    // must run last.
    CCommandQueue q;
    q.PushCommand(CCommand(CMD_CPU_USAGE, 1));
    q.PushCommand(CCommand(CMD_RUN_SCRIPT, 10), true);
    q.PushCommand(CCommand(CMD_CPU_USAGE, 2));
    q.PushCommand(CCommand(CMD_RUN_SCRIPT, 11), true);
    CCommand c;
    ASSERT_TRUE(q.PopCommand(c));
    EXPECT_EQ(c.m_param, 10);
    q.PushCommand(CCommand(CMD_RUN_SCRIPT, 12), true);
    EXPECT_EQ(PopAllParams(q), (std::vector<int>{11, 12, 1, 2}));

    // The oldest dropped from a full queue may be a waiting urgent one.
    for (int i = 1; i <= 101; ++i)
        q.PushCommand(CCommand(CMD_RUN_SCRIPT, i), true);
    q.PushCommand(CCommand(CMD_CPU_USAGE, 200));
    q.PushCommand(CCommand(CMD_RUN_SCRIPT, 102), true);
    const std::vector<int> params = PopAllParams(q);
    ASSERT_EQ(params.size(), 101u);
    EXPECT_EQ(params.front(), 3);
    EXPECT_EQ(params[99], 102);
    EXPECT_EQ(params.back(), 200);
    q.PushCommand(CCommand(CMD_RUN_SCRIPT, 1), true);
    q.PushCommand(CCommand(CMD_STOP, 0));
    q.PushCommand(CCommand(CMD_RUN_SCRIPT, 2), true);
    EXPECT_EQ(PopAllParams(q), (std::vector<int>{2, 0}));
}

TEST(CommandQueue, MoreThanAHundredUnreadResultsAreDropped)
{
    CCommandQueue q;
    for (int i = 1; i <= 101; ++i)
        q.PushResult(CCommandResult(CMD_NAT_USED, i));
    EXPECT_EQ(q.GetResultCount(), 101u);
    q.PushResult(CCommandResult(CMD_NAT_USED, 102));
    ASSERT_EQ(q.GetResultCount(), 1u);
    CCommandResult r;
    ASSERT_TRUE(q.PopResult(r));
    EXPECT_EQ(r.m_param, 102);
    EXPECT_FALSE(q.PopResult(r));
    EXPECT_EQ(r.m_param, 102);
}

TEST(CommandQueue, ResultsKeepEveryMember)
{
    CCommandResult fresh;
    EXPECT_EQ(fresh.m_code, 0);
    EXPECT_TRUE(fresh.m_xml.empty() && fresh.m_text.empty());
    EXPECT_EQ(fresh.m_sysLog.m_severity, 0);
    const uint32_t preset[CNatParams::COUNT] = {600, 3600, 120, 60, 120, 120, 10, 60, 30, 120, 180, 1024};
    for (size_t i = 0; i < CNatParams::COUNT; ++i)
        EXPECT_EQ(fresh.m_natParams.GetValue(i), preset[i]) << CNatParams::GetSettingName(i);
    EXPECT_STREQ(CNatParams::GetSettingName(0), "ip_conntrack_generic_timeout");
    EXPECT_STREQ(CNatParams::GetSettingName(11), "ip_conntrack_max");

    CCommandResult r(CMD_SYSLOG_MESSAGE, 7);
    r.m_xml = "<conlist/>";
    r.m_text = std::string("raw\xE9", 4);
    r.m_value = -1;
    r.m_value2 = 2;
    r.m_sysLog.m_host = wxS("router");
    r.m_sysLog.m_receiveTime = 1700000000;
    r.m_natParams.SetValue(11, 4096);
    CCommandQueue q;
    q.PushResult(r);
    CCommandResult out;
    ASSERT_TRUE(q.PopResult(out));
    EXPECT_EQ(out.m_code, CMD_SYSLOG_MESSAGE);
    EXPECT_EQ(out.m_param, 7);
    EXPECT_EQ(out.m_xml, r.m_xml);
    EXPECT_EQ(out.m_text, r.m_text);
    EXPECT_EQ(out.m_value, -1);
    EXPECT_EQ(out.m_value2, 2);
    EXPECT_EQ(out.m_sysLog.m_host, wxS("router"));
    EXPECT_EQ(out.m_sysLog.m_receiveTime, 1700000000);
    EXPECT_EQ(out.m_natParams.m_conntrackMax, 4096u);
    EXPECT_TRUE(out.m_natParams == r.m_natParams);
}

// The GUI thread feeds requests and reads results while a worker serves them.
TEST(CommandQueue, ProducerAndConsumerOnTwoThreads)
{
    const int count = 20000;
    CCommandQueue q;
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        CCommand c;
        for (;;)
        {
            if (!q.PopCommand(c))
            {
                std::this_thread::yield();
                continue;
            }
            if (c.m_code == CMD_STOP)
                break;
            while (q.GetResultCount() > 50)
                std::this_thread::yield();
            CCommandResult r(c.m_code, c.m_param);
            r.m_text = std::string(c.m_text.mb_str());
            q.PushResult(r);
        }
        workerDone = true;
    });

    int pushed = 0, expected = 0;
    bool ordered = true;
    CCommandResult r;
    while (expected < count)
    {
        if (pushed < count && q.GetCommandCount() < 50)
        {
            q.PushCommand(CCommand(CMD_RUN_COMMAND, pushed, wxString::Format("cmd %d", pushed)));
            ++pushed;
        }
        while (q.PopResult(r))
        {
            ordered = ordered && r.m_param == expected && r.m_text == "cmd " + std::to_string(expected);
            ++expected;
        }
    }
    q.PushCommand(CCommand(CMD_STOP, 0));
    worker.join();
    EXPECT_TRUE(workerDone);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(expected, count);
    EXPECT_EQ(q.GetResultCount(), 0u);
}
