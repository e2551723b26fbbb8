#include "core/ipresolver.h"

#include "core/ipresolverobserver.h"
#include "core/textutils.h"

#include <wx/utils.h>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <ctime>
#include <utility>

namespace
{
const int64_t kPurgeAge = 3600;
const int64_t kPurgeStep = 60;

// Keeps the entries whose time is later than a cut-off: now minus an hour, moved on a
// minute at a time until fewer than limit entries remain.
template <class Map, class TimeOf>
void Purge(Map& map, int64_t now, size_t limit, TimeOf timeOf)
{
    if (limit == 0)
    {
        map.clear();
        return;
    }
    const int64_t start = now - kPurgeAge;
    int64_t cutOff = start;
    if (map.size() >= limit)
    {
        // The limit-th newest time: a cut-off at or past it leaves fewer than limit.
        std::vector<int64_t> times;
        times.reserve(map.size());
        for (const auto& entry : map)
            times.push_back(timeOf(entry.second));
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(limit - 1), times.end(),
                         std::greater<int64_t>());
        const int64_t needed = times[limit - 1];
        if (needed > start)
            cutOff = start + (needed - start + kPurgeStep - 1) / kPurgeStep * kPurgeStep;
    }
    for (auto it = map.begin(); it != map.end();)
        it = timeOf(it->second) > cutOff ? std::next(it) : map.erase(it);
}

wxString NameText(const std::string& name)
{
    const wxString utf8 = wxString::FromUTF8(name.data(), name.size());
    return utf8.empty() && !name.empty() ? WidenBytes(name) : utf8;
}
} // namespace

CIPResolver::CIPResolver(CIPResolverObserver* observer, NameService service, Clock clock)
    : wxThread(wxTHREAD_JOINABLE),
      m_observer(observer),
      m_service(service ? std::move(service) : NameService(&CIPResolver::QueryNameService)),
      m_clock(std::move(clock))
{
}

CIPResolver::~CIPResolver()
{
    Stop();
}

int64_t CIPResolver::Now() const
{
    return m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
}

bool CIPResolver::Start()
{
    if (m_started || m_stopped)
        return false;
    // Set before the thread runs, so that a Stop at any time afterwards is seen.
    m_keepRunning = true;
    if (Create() != wxTHREAD_NO_ERROR)
    {
        m_keepRunning = false;
        return false;
    }
    SetPriority(wxPRIORITY_MIN);
    if (Run() != wxTHREAD_NO_ERROR)
    {
        m_keepRunning = false;
        return false;
    }
    m_started = true;
    return true;
}

void CIPResolver::Stop()
{
    m_stopped = true;
    m_keepRunning = false;
    if (m_started)
    {
        Wait();
        m_started = false;
    }
}

bool CIPResolver::Lookup(uint32_t address, int cookie, wxString& name)
{
    const int64_t now = Now();
    {
        std::lock_guard<std::mutex> hold(m_cacheLock);
        const auto cached = m_cache.find(address);
        if (cached != m_cache.end())
        {
            cached->second.m_used = now;
            name = cached->second.m_name;
            return true;
        }
    }
    std::lock_guard<std::mutex> hold(m_requestLock);
    auto pending = m_requests.find(address);
    if (pending != m_requests.end())
    {
        std::vector<int>& cookies = pending->second.m_cookies;
        if (cookies.empty() || cookies.back() != cookie)
            cookies.push_back(cookie);
        return false;
    }
    if (m_requests.size() > kRequestLimit)
        Purge(m_requests, now, kRequestLimit, [](const Request& r) { return r.m_created; });
    Request& request = m_requests[address];
    request.m_created = now;
    request.m_address = address;
    request.m_cookies.push_back(cookie);
    return false;
}

void CIPResolver::ClearRequests()
{
    std::lock_guard<std::mutex> hold(m_requestLock);
    m_requests.clear();
}

bool CIPResolver::PopRequest(Request& request)
{
    std::lock_guard<std::mutex> hold(m_requestLock);
    if (m_requests.empty())
        return false;
    auto first = m_requests.begin();
    request = std::move(first->second);
    m_requests.erase(first);
    return true;
}

void CIPResolver::Resolve(const Request& request)
{
    const int64_t now = Now();
    std::string host;
    if (!m_service(request.m_address, host))
        return;
    const wxString name = NameText(host);
    {
        std::lock_guard<std::mutex> hold(m_cacheLock);
        CacheEntry& entry = m_cache[request.m_address];
        entry.m_used = now;
        entry.m_name = name;
        if (m_cache.size() > kCacheLimit)
            Purge(m_cache, now, kCacheLimit, [](const CacheEntry& e) { return e.m_used; });
    }
    // To the GUI thread; no lock is held here.
    const uint32_t address = request.m_address;
    const std::vector<int> cookies = request.m_cookies;
    m_delivery.CallAfter([this, address, name, cookies] { Deliver(address, name, cookies); });
}

void CIPResolver::Deliver(uint32_t address, const wxString& name, const std::vector<int>& cookies)
{
    if (!m_observer || m_stopped)
        return;
    for (int cookie : cookies)
        m_observer->OnIPResolved(address, name, cookie);
}

size_t CIPResolver::GetCacheSize() const
{
    std::lock_guard<std::mutex> hold(m_cacheLock);
    return m_cache.size();
}

size_t CIPResolver::GetRequestCount() const
{
    std::lock_guard<std::mutex> hold(m_requestLock);
    return m_requests.size();
}

bool CIPResolver::QueryNameService(uint32_t address, std::string& name)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = 0;
    peer.sin_addr.s_addr = address;
    char host[1025];
    char service[32];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, host, sizeof host, service,
                    sizeof service, NI_NUMERICSERV) != 0)
        return false;
    name = host;
    return true;
}

wxThread::ExitCode CIPResolver::Entry()
{
    m_running = true;
    while (m_keepRunning.load())
    {
        Request request;
        if (PopRequest(request))
        {
            try
            {
                Resolve(request);
            }
            catch (...)
            {
            }
        }
        else
            wxMilliSleep(kIdleMs);
    }
    m_running = false;
    return nullptr;
}
