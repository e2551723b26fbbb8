#include "logic/pingengine.h"

#include "core/rtexception.h"
#include "logic/pingengineobserver.h"
#include "peers/testutil.h"

#include <wx/init.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
CPingData Host(const char* name, int interval, int status = 0)
{
    CPingData d;
    d.m_host = name;
    d.m_interval = interval;
    d.m_status = status;
    return d;
}

struct SharedClock
{
    std::atomic<int64_t> now{1000};
    CPingEngine::Clock Get()
    {
        return [this] { return now.load(); };
    }
};

// Every echo answers at once with 5 ms; "throw" raises the ICMP failure; "slow" takes 300 ms.
class CFakePing : public CRTPing
{
public:
    explicit CFakePing(CRTPing::Clock clock) : CRTPing(clock) {}
    bool Echo(const wxString& host, uint32_t& rtt) override
    {
        if (host == "throw")
            throw CRTException(RTE_ICMP);
        if (host == "slow")
            testutil::SleepMs(300);
        rtt = 5;
        return true;
    }
};

class CRecorder : public CPingEngineObserver
{
public:
    void OnPingResult(int index, const CPingResult& result) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_indexes.push_back(index);
        m_last = result;
        m_changed.notify_all();
        if (m_throwOnce)
        {
            m_throwOnce = false;
            throw std::runtime_error("observer failed");
        }
    }
    // The indexes once `count` reports arrived, or those there are after timeoutMs.
    std::vector<int> WaitFor(size_t count, int timeoutMs = 3000)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return m_indexes.size() >= count; });
        return m_indexes;
    }
    std::vector<int> Take()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<int> got;
        got.swap(m_indexes);
        return got;
    }
    bool m_throwOnce = false;
    CPingResult m_last;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int> m_indexes;
};

class PingEngine : public ::testing::Test
{
protected:
    void SetUp() override { m_init = std::make_unique<wxInitializer>(); }
    void TearDown() override { m_init.reset(); }

    std::unique_ptr<CPingEngine> MakeEngine()
    {
        return std::make_unique<CPingEngine>(&m_recorder, std::make_unique<CFakePing>(m_clock.Get()), m_clock.Get());
    }
    // Index of each call's host, -1 when none was due.
    std::vector<int> Picks(CPingEngine& engine, int calls)
    {
        std::vector<int> got;
        for (int i = 0; i < calls; ++i)
        {
            CPingData host;
            int index = -7;
            const bool due = engine.GetNextDueHost(host, index);
            got.push_back(due ? index : -1);
            if (due)
            {
                EXPECT_EQ(m_clock.now.load(), host.m_lastPing);
            }
        }
        return got;
    }

    std::unique_ptr<wxInitializer> m_init;
    SharedClock m_clock;
    CRecorder m_recorder;
};
} // namespace

TEST_F(PingEngine, RoundRobinOverActiveHostsWhoseIntervalPassed)
{
    auto engine = MakeEngine();
    engine->SetHosts({Host("10.0.0.1", 30), Host("10.0.0.2", 10, 1), Host("10.0.0.3", 10), Host("10.0.0.4", 0, 5)});
    struct Step
    {
        int64_t now;
        std::vector<int> picks;
    } steps[] = {
        {1000, {0, 2, -1, -1}}, // everything due at load; the end of the list gives nothing
        {1010, {-1}},           // exactly the interval is not enough
        {1011, {2, -1}},
        {1030, {2, -1}},
        {1031, {0, -1, -1}},    // the host after 0 was pinged a moment ago
        {1041, {2, -1}},
        {1062, {0, 2, -1}},
    };
    for (const Step& s : steps)
    {
        m_clock.now = s.now;
        EXPECT_EQ(s.picks, Picks(*engine, static_cast<int>(s.picks.size()))) << s.now;
    }
}

TEST_F(PingEngine, CursorContinuesWhereTheLastPickStopped)
{
    auto engine = MakeEngine();
    engine->SetHosts({Host("a", 30), Host("b", 30), Host("c", 30)});
    EXPECT_EQ(std::vector<int>({0}), Picks(*engine, 1));
    // A new list restarts the turn and its hosts are all due.
    engine->SetHosts({Host("a", 30), Host("b", 30)});
    EXPECT_EQ(std::vector<int>({0, 1, -1}), Picks(*engine, 3));
    engine->SetHosts({});
    EXPECT_EQ(std::vector<int>({-1}), Picks(*engine, 1));
    // Stop rewinds the cursor.
    engine->SetHosts({Host("a", 30), Host("b", 30), Host("c", 30)});
    EXPECT_EQ(std::vector<int>({0}), Picks(*engine, 1));
    engine->Stop();
    m_clock.now = 2000;
    EXPECT_EQ(std::vector<int>({0, 1, 2}), Picks(*engine, 3));
}

TEST_F(PingEngine, ThreadReportsEachDueHostAtItsInterval)
{
    auto engine = MakeEngine();
    engine->SetHosts({Host("10.0.0.1", 30), Host("10.0.0.2", 10, 1), Host("10.0.0.3", 10)});
    ASSERT_TRUE(engine->Start());
    EXPECT_EQ(std::vector<int>({0, 2}), m_recorder.WaitFor(2));
    EXPECT_EQ(1, m_recorder.m_last.m_ok);
    EXPECT_EQ(5u, m_recorder.m_last.m_rtt);
    EXPECT_EQ(1000, m_recorder.m_last.m_time);
    testutil::SleepMs(5 * CPingEngine::kIdleMs);
    EXPECT_EQ(std::vector<int>({0, 2}), m_recorder.Take());

    m_clock.now = 1011;
    EXPECT_EQ(std::vector<int>({2}), m_recorder.WaitFor(1));
    testutil::SleepMs(5 * CPingEngine::kIdleMs);
    EXPECT_EQ(std::vector<int>({2}), m_recorder.Take());
    m_clock.now = 1031;
    EXPECT_EQ(std::vector<int>({0, 2}), m_recorder.WaitFor(2));
    testutil::SleepMs(5 * CPingEngine::kIdleMs);
    engine->Stop();
    EXPECT_FALSE(engine->IsRunning());
    EXPECT_EQ(std::vector<int>({0, 2}), m_recorder.Take());
}

TEST_F(PingEngine, FailedRoundsGiveNoReportAndTheLoopGoesOn)
{
    auto engine = MakeEngine();
    m_recorder.m_throwOnce = true;
    engine->SetHosts({Host("throw", 30), Host("10.0.0.1", 30), Host("10.0.0.2", 30)});
    ASSERT_TRUE(engine->Start());
    EXPECT_EQ(std::vector<int>({1, 2}), m_recorder.WaitFor(2));
    engine->Stop();
}

TEST_F(PingEngine, StopsWithinItsIdleStep)
{
    auto engine = MakeEngine();
    engine->SetHosts({Host("10.0.0.1", 30, 1), Host("10.0.0.2", 30, 1)});
    ASSERT_TRUE(engine->Start());
    testutil::SleepMs(60);
    EXPECT_TRUE(engine->IsRunning());
    const long long start = testutil::NowMs();
    engine->Stop();
    EXPECT_LT(testutil::NowMs() - start, 4 * CPingEngine::kIdleMs);
    EXPECT_FALSE(engine->IsRunning());
    EXPECT_TRUE(m_recorder.Take().empty());
    engine->Stop();
}

TEST_F(PingEngine, StopRightAfterStartAndDuringARound)
{
    for (int i = 0; i < 20; ++i)
    {
        auto engine = MakeEngine();
        ASSERT_TRUE(engine->Start());
        engine->Stop();
        EXPECT_FALSE(engine->IsRunning());
    }
    {
        auto engine = MakeEngine();
        engine->SetHosts({Host("slow", 30)});
        ASSERT_TRUE(engine->Start());
        testutil::SleepMs(100);
        // The destructor waits out the round in hand and joins.
    }
    EXPECT_EQ(std::vector<int>({0}), m_recorder.Take());
    auto never = MakeEngine();
    never->Stop();
}
