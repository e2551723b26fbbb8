#pragma once

#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CIPResolverObserver;

// Reverse DNS without blocking the GUI: Lookup answers from a cache and queues the
// addresses it does not know; a joinable worker thread asks the name service for them
// one at a time, lowest address first, and the names reach the observer through the
// GUI thread's event loop. Addresses are IPv4 in network byte order.
class CIPResolver : public wxThread
{
public:
    // Seconds since 1970.
    typedef std::function<int64_t()> Clock;
    // The host name of an address; false when the name service failed. An address
    // without a reverse name has its dotted form as the name.
    typedef std::function<bool(uint32_t address, std::string& name)> NameService;

    static const int kIdleMs = 20;
    // The cache and the pending requests are purged when they grow past these.
    static const size_t kCacheLimit = 4000;
    static const size_t kRequestLimit = 2000;

    struct Request
    {
        int64_t m_created = 0;
        uint32_t m_address = 0;
        std::vector<int> m_cookies;
    };

    // Without a name service or a clock the real ones are used. No thread yet: Start.
    explicit CIPResolver(CIPResolverObserver* observer, NameService service = NameService(),
                         Clock clock = Clock());
    // Stops and joins the thread.
    ~CIPResolver() override;

    // Creates the thread at the lowest priority and runs it; false when it could not
    // (lookups then keep answering from the cache only). Once per object.
    bool Start();
    // Ends the loop, joins the thread (a lookup in the name service is waited out) and
    // drops the names not yet delivered: nothing reaches the observer afterwards.
    void Stop();
    bool IsRunning() const { return m_running.load(); }
    // True once Stop was called (or before Start).
    bool IsStopping() const { return !m_keepRunning.load(); }

    // GUI thread. A cached name: true, and its time of last use becomes now. Otherwise
    // the address is queued with the cookie (a cookie equal to the last one of the
    // address is kept once) and the name comes later through the observer.
    bool Lookup(uint32_t address, int cookie, wxString& name);
    // GUI thread: drops all pending requests.
    void ClearRequests();

    // Removes and gives the pending request with the lowest address; false when none.
    bool PopRequest(Request& request);
    // Asks the name service; a name is cached and then posted to the observer, once per
    // cookie in order. A failure leaves nothing behind (the next Lookup queues again).
    void Resolve(const Request& request);

    size_t GetCacheSize() const;
    size_t GetRequestCount() const;

    // getnameinfo for the address, the service asked in numeric form.
    static bool QueryNameService(uint32_t address, std::string& name);

protected:
    ExitCode Entry() override;
    void OnExit() override {}

private:
    struct CacheEntry
    {
        int64_t m_used = 0;
        wxString m_name;
    };

    int64_t Now() const;
    void Deliver(uint32_t address, const wxString& name, const std::vector<int>& cookies);

    CIPResolverObserver* m_observer;
    NameService m_service;
    Clock m_clock;
    mutable std::mutex m_requestLock;
    std::map<uint32_t, Request> m_requests;
    mutable std::mutex m_cacheLock;
    std::map<uint32_t, CacheEntry> m_cache;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_keepRunning{false};
    bool m_started = false;
    // GUI thread: set by Stop; names still on their way are dropped then.
    bool m_stopped = false;
    // Carries the names to the GUI thread; what it still holds goes with it.
    wxEvtHandler m_delivery;
};
