// The reverse-DNS worker: requests, cache and purges driven step by step with a stand-in
// name service and clock; the system's name service answering from a private
// /etc/hosts inside a namespace (no name server is reachable there); the worker thread
// stopped while a lookup runs.

#include "core/ipresolver.h"
#include "core/ipresolverobserver.h"
#include "peers/netnamespace.h"
#include "peers/testutil.h"
#include "peers/wxtestenvironment.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Notice
{
    uint32_t address;
    std::string name;
    int cookie;
    std::thread::id thread;
};

class Recorder : public CIPResolverObserver
{
public:
    void OnIPResolved(uint32_t address, const wxString& name, int cookie) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        notices.push_back({address, name.ToStdString(), cookie, std::this_thread::get_id()});
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return notices.size();
    }
    std::vector<Notice> notices;

private:
    std::mutex m_lock;
};

// Dispatches the pending events until pred holds; false after timeoutMs.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 10000)
{
    for (long long end = testutil::NowMs() + timeoutMs;;)
    {
        wxTheApp->ProcessPendingEvents();
        if (pred())
            return true;
        if (testutil::NowMs() >= end)
            return false;
        testutil::SleepMs(2);
    }
}

uint32_t Net(const char* dotted)
{
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// A name service that names every address "host-<number>" and counts its calls.
struct FakeService
{
    std::atomic<int> calls{0};
    bool fail = false;
    CIPResolver::NameService Get()
    {
        return [this](uint32_t address, std::string& name) {
            ++calls;
            name = "host-" + std::to_string(address);
            return !fail;
        };
    }
};

const int64_t T = 1000000;

class ResolverSteps : public testing::Test
{
protected:
    CIPResolver::Clock Clock()
    {
        return [this] { return now.load(); };
    }
    // Queues the address at the current time and resolves it at once.
    void ResolveNow(CIPResolver& resolver, uint32_t address)
    {
        wxString name;
        ASSERT_FALSE(resolver.Lookup(address, 1, name));
        CIPResolver::Request request;
        ASSERT_TRUE(resolver.PopRequest(request));
        ASSERT_EQ(request.m_address, address);
        resolver.Resolve(request);
    }
    bool IsCached(CIPResolver& resolver, uint32_t address)
    {
        wxString name;
        return resolver.Lookup(address, 0, name);
    }

    std::atomic<int64_t> now{T};
    FakeService service;
    Recorder observer;
};

TEST_F(ResolverSteps, CookiesOfOneAddressShareOneRequest)
{
    CIPResolver resolver(&observer, service.Get(), Clock());
    wxString name;
    const uint32_t a = Net("203.0.113.10");
    EXPECT_FALSE(resolver.Lookup(a, 5, name));
    EXPECT_FALSE(resolver.Lookup(a, 7, name));
    EXPECT_FALSE(resolver.Lookup(a, 7, name)); // the same as the last: kept once
    EXPECT_FALSE(resolver.Lookup(a, 5, name));
    EXPECT_EQ(resolver.GetRequestCount(), 1u);
    CIPResolver::Request request;
    ASSERT_TRUE(resolver.PopRequest(request));
    EXPECT_EQ(request.m_cookies, (std::vector<int>{5, 7, 5}));
    EXPECT_EQ(request.m_created, T);
    resolver.Resolve(request);
    EXPECT_EQ(service.calls.load(), 1);

    ASSERT_TRUE(PumpUntil([&] { return observer.Count() == 3; }));
    const std::string host = "host-" + std::to_string(a);
    ASSERT_EQ(observer.notices.size(), 3u);
    const int cookies[] = {5, 7, 5};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(observer.notices[i].address, a);
        EXPECT_EQ(observer.notices[i].name, host);
        EXPECT_EQ(observer.notices[i].cookie, cookies[i]);
    }
    now = T + 50;
    EXPECT_TRUE(resolver.Lookup(a, 9, name));
    EXPECT_EQ(name, host);
    EXPECT_EQ(resolver.GetRequestCount(), 0u);
    EXPECT_EQ(service.calls.load(), 1);
}

TEST_F(ResolverSteps, TheLowestAddressIsResolvedFirst)
{
    CIPResolver resolver(&observer, service.Get(), Clock());
    wxString name;
    for (uint32_t a : {30u, 10u, 20u})
        resolver.Lookup(a, 0, name);
    std::vector<uint32_t> order;
    for (CIPResolver::Request r; resolver.PopRequest(r);)
        order.push_back(r.m_address);
    EXPECT_EQ(order, (std::vector<uint32_t>{10, 20, 30}));
}

TEST_F(ResolverSteps, ClearRequestsDropsWhatIsPending)
{
    CIPResolver resolver(&observer, service.Get(), Clock());
    wxString name;
    resolver.Lookup(1, 0, name);
    resolver.Lookup(2, 0, name);
    resolver.ClearRequests();
    EXPECT_EQ(resolver.GetRequestCount(), 0u);
    CIPResolver::Request r;
    EXPECT_FALSE(resolver.PopRequest(r));
}

TEST_F(ResolverSteps, AFailedLookupLeavesNothingBehind)
{
    CIPResolver resolver(&observer, service.Get(), Clock());
    service.fail = true;
    ResolveNow(resolver, 42);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(observer.Count(), 0u);
    EXPECT_EQ(resolver.GetCacheSize(), 0u);
    wxString name;
    EXPECT_FALSE(resolver.Lookup(42, 3, name));
    EXPECT_EQ(resolver.GetRequestCount(), 1u) << "queued again";
}

TEST_F(ResolverSteps, NamesReachTheObserverOnlyThroughTheEventLoop)
{
    CIPResolver resolver(&observer, service.Get(), Clock());
    wxString name;
    resolver.Lookup(7, 11, name);
    CIPResolver::Request request;
    ASSERT_TRUE(resolver.PopRequest(request));
    std::thread worker([&] { resolver.Resolve(request); });
    worker.join();
    EXPECT_EQ(observer.Count(), 0u) << "not called from the resolving thread";
    ASSERT_TRUE(PumpUntil([&] { return observer.Count() == 1; }));
    EXPECT_EQ(observer.notices[0].thread, std::this_thread::get_id());
    EXPECT_EQ(observer.notices[0].cookie, 11);
}

TEST_F(ResolverSteps, NamesNotDeliveredWhenStoppedAreDropped)
{
    {
        CIPResolver resolver(&observer, service.Get(), Clock());
        ResolveNow(resolver, 8);
        resolver.Stop();
        wxTheApp->ProcessPendingEvents();
        EXPECT_EQ(observer.Count(), 0u);
        EXPECT_EQ(resolver.GetCacheSize(), 1u) << "the cache stays";
    }
    {
        auto resolver = std::make_unique<CIPResolver>(&observer, service.Get(), Clock());
        ResolveNow(*resolver, 9);
        resolver.reset();
    }
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(observer.Count(), 0u);
}

TEST_F(ResolverSteps, TheCachePurgeMovesItsCutOffMinuteByMinute)
{
    CIPResolver resolver(nullptr, service.Get(), Clock());
    // 4,001 names used within the last hour but one: the purge has to move the cut-off
    // from an hour ago on to T-3000 before fewer than 4,000 remain
    uint32_t next = 1;
    now = T - 4000;
    ResolveNow(resolver, next++);
    now = T - 3059;
    const uint32_t minuteOld = next;
    ResolveNow(resolver, next++);
    ResolveNow(resolver, next++);
    now = T - 3000;
    const uint32_t atCutOff = next;
    ResolveNow(resolver, next++);
    now = T - 10;
    const uint32_t recent = next;
    for (int i = 0; i < 3996; ++i)
        ResolveNow(resolver, next++);
    EXPECT_EQ(resolver.GetCacheSize(), 4000u) << "no purge up to the limit";
    now = T;
    ResolveNow(resolver, next);
    EXPECT_EQ(resolver.GetCacheSize(), 3997u);
    EXPECT_FALSE(IsCached(resolver, 1));
    EXPECT_FALSE(IsCached(resolver, minuteOld));
    EXPECT_FALSE(IsCached(resolver, atCutOff)) << "an entry at the cut-off goes";
    EXPECT_TRUE(IsCached(resolver, recent));
    EXPECT_TRUE(IsCached(resolver, next - 1));
    EXPECT_TRUE(IsCached(resolver, next));
}

TEST_F(ResolverSteps, UsingANameKeepsItThroughThePurge)
{
    CIPResolver resolver(nullptr, service.Get(), Clock());
    now = T - 3500;
    for (uint32_t a = 1; a <= 4000; ++a)
        ResolveNow(resolver, a);
    now = T;
    EXPECT_TRUE(IsCached(resolver, 77)); // used now
    ResolveNow(resolver, 5000);
    EXPECT_EQ(resolver.GetCacheSize(), 2u);
    EXPECT_TRUE(IsCached(resolver, 77));
    EXPECT_TRUE(IsCached(resolver, 5000));
}

TEST_F(ResolverSteps, PendingRequestsArePurgedPastTwoThousand)
{
    CIPResolver resolver(nullptr, service.Get(), Clock());
    wxString name;
    uint32_t next = 1;
    now = T - 3700;
    resolver.Lookup(next++, 0, name);
    now = T - 100;
    for (int i = 0; i < 1000; ++i)
        resolver.Lookup(next++, 0, name);
    now = T - 30;
    const uint32_t newer = next;
    for (int i = 0; i < 1000; ++i)
        resolver.Lookup(next++, 0, name);
    now = T;
    ASSERT_EQ(resolver.GetRequestCount(), 2001u);
    resolver.Lookup(newer, 4, name); // already pending: only its cookie is added
    EXPECT_EQ(resolver.GetRequestCount(), 2001u);
    resolver.Lookup(next, 0, name);
    EXPECT_EQ(resolver.GetRequestCount(), 1001u);
    CIPResolver::Request first;
    ASSERT_TRUE(resolver.PopRequest(first));
    EXPECT_EQ(first.m_address, newer);
    EXPECT_EQ(first.m_cookies, (std::vector<int>{0, 4}));
}

TEST_F(ResolverSteps, WithoutItsThreadItAnswersFromTheCacheOnly)
{
    auto resolver = std::make_unique<CIPResolver>(&observer, service.Get(), Clock());
    EXPECT_TRUE(resolver->IsStopping());
    wxString name;
    EXPECT_FALSE(resolver->Lookup(5, 1, name));
    EXPECT_EQ(service.calls.load(), 0);
    resolver->Stop();
    EXPECT_FALSE(resolver->Start()) << "not after it was stopped";
    resolver.reset(); // nothing to join
    EXPECT_EQ(observer.Count(), 0u);
}

TEST(ResolverThread, DestroyingItWaitsForTheLookupInTheNameService)
{
    std::atomic<bool> entered{false}, returned{false};
    std::atomic<CIPResolver*> self{nullptr};
    Recorder observer;
    auto resolver = std::make_unique<CIPResolver>(&observer, [&](uint32_t, std::string& name) {
        entered = true;
        // stays in the name service until the owner stops the worker
        for (long long end = testutil::NowMs() + 20000; !self.load()->IsStopping() && testutil::NowMs() < end;)
            std::this_thread::yield();
        name = "slow.velmora.test";
        returned = true;
        return true;
    });
    self = resolver.get();
    ASSERT_TRUE(resolver->Start());
    wxString name;
    resolver->Lookup(Net("198.51.100.7"), 1, name);
    for (long long end = testutil::NowMs() + 10000; !entered.load() && testutil::NowMs() < end;)
        testutil::SleepMs(1);
    ASSERT_TRUE(entered.load());
    EXPECT_TRUE(resolver->IsRunning());
    resolver.reset();
    EXPECT_TRUE(returned.load()) << "the destructor returned before the lookup did";
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(observer.Count(), 0u);
}

TEST(ResolverThread, ItResolvesWhatWasQueuedBeforeItStarted)
{
    Recorder observer;
    FakeService service;
    CIPResolver resolver(&observer, service.Get());
    wxString name;
    resolver.Lookup(3, 30, name);
    resolver.Lookup(1, 10, name);
    ASSERT_TRUE(resolver.Start());
    EXPECT_FALSE(resolver.Start());
    ASSERT_TRUE(PumpUntil([&] { return observer.Count() == 2; }));
    EXPECT_EQ(observer.notices[0].cookie, 10);
    EXPECT_EQ(observer.notices[1].cookie, 30);
    EXPECT_EQ(service.calls.load(), 2);
    resolver.Stop();
    EXPECT_FALSE(resolver.IsRunning());
}

// --- the system's name service in a namespace ---

class ResolverNameService : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string why = netns::WhyUnavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    // In the child: Lookups of the address with cookies 5 and 7 before the thread
    // starts, then the notices and what the cache answers afterwards, as text.
    static std::string LookUp(const char* dotted)
    {
        Recorder observer;
        std::atomic<int> calls{0}, done{0};
        std::atomic<bool> found{false};
        CIPResolver resolver(&observer, [&](uint32_t address, std::string& name) {
            ++calls;
            found = CIPResolver::QueryNameService(address, name);
            ++done;
            return found.load();
        });
        const uint32_t a = Net(dotted);
        wxString name;
        std::ostringstream out;
        out << resolver.Lookup(a, 5, name) << resolver.Lookup(a, 7, name);
        if (!resolver.Start())
            return "no thread";
        if (!PumpUntil([&] { return done.load() == 1; }))
            return "the name service did not answer";
        if (!found.load())
        {
            // nothing cached and nothing reported; the next lookup queues it again
            resolver.Stop();
            wxTheApp->ProcessPendingEvents();
            out << " failed calls=" << calls.load() << " notices=" << observer.Count()
                << " cached=" << resolver.GetCacheSize() << " again=" << resolver.Lookup(a, 9, name)
                << " pending=" << resolver.GetRequestCount();
            return out.str();
        }
        if (!PumpUntil([&] { return observer.Count() >= 2; }))
            return "no notices";
        out << " calls=" << calls.load();
        for (const Notice& n : observer.notices)
            out << " " << n.cookie << ":" << n.name << (n.address == a ? "" : "(other address)")
                << (n.thread == std::this_thread::get_id() ? "" : "(other thread)");
        out << " cached=" << resolver.Lookup(a, 9, name) << ":" << name.ToStdString();
        return out.str();
    }

    static std::string Run(const std::string& nsswitch, const char* dotted)
    {
        std::string result, error;
        const bool ok = netns::Run(
            [&] {
                netns::UseHostsFile("127.0.0.1 localhost\n192.0.2.10 peer-one.velmora.test\n");
                // a name server that cannot be reached from inside
                netns::UseFile("/etc/resolv.conf", "nameserver 192.0.2.53\n");
                netns::UseFile("/etc/nsswitch.conf", nsswitch);
                return LookUp(dotted);
            },
            &result, &error, 40000);
        return ok ? result : "error: " + error;
    }
};

TEST_F(ResolverNameService, AHostsFileNameReachesBothCookiesFromOneRequest)
{
    EXPECT_EQ(Run("hosts: files dns\n", "192.0.2.10"),
              "00 calls=1 5:peer-one.velmora.test 7:peer-one.velmora.test cached=1:peer-one.velmora.test");
}

TEST_F(ResolverNameService, AnAddressWithoutANameIsCachedInItsDottedForm)
{
    EXPECT_EQ(Run("hosts: files\n", "192.0.2.99"), "00 calls=1 5:192.0.2.99 7:192.0.2.99 cached=1:192.0.2.99");
}

TEST_F(ResolverNameService, AnUnreachableNameServerLeavesTheAddressToBeAskedAgain)
{
    EXPECT_EQ(Run("hosts: files dns\n", "192.0.2.99"), "00 failed calls=1 notices=0 cached=0 again=0 pending=1");
}
} // namespace
