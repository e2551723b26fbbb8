/*
 * Pings a list of hosts from a joinable background thread. Entry asks GetNextDueHost for a copy of
 * the next host whose interval has passed, pings it without holding m_lock and hands the result to
 * the observer on that same thread; when none is due it sleeps briefly. SetHosts may replace the
 * list meanwhile, as m_lock guards both the list and the cursor.
 */
#include "logic/pingengine.h"

#include "logic/pingengineobserver.h"

#include <wx/utils.h>

#include <ctime>

CPingEngine::CPingEngine(CPingEngineObserver* observer, std::unique_ptr<CRTPing> pinger, Clock clock)
    : wxThread(wxTHREAD_JOINABLE),
      m_observer(observer),
      m_pinger(pinger ? std::move(pinger) : std::make_unique<CRTPing>(clock)),
      m_clock(std::move(clock))
{
}

CPingEngine::~CPingEngine()
{
    Stop();
}

int64_t CPingEngine::Now() const
{
    return m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
}

void CPingEngine::SetHosts(const std::vector<CPingData>& hosts)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_hosts = hosts;
    m_cursor = 0;
}

bool CPingEngine::Start()
{
    if (m_started)
        return false;
    // Set before the thread runs, so a Stop at any time afterwards is seen.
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

void CPingEngine::Stop()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_cursor = 0;
    }
    m_keepRunning = false;
    if (!m_started)
        return;
    m_started = false;
    // Joins the thread, so this can block until a ping in progress has returned.
    Wait();
}

bool CPingEngine::GetNextDueHost(CPingData& host, int& index)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const int64_t now = Now();
    if (m_hosts.empty())
        return false;
    // The last round reached the end of the list: start again at the first host.
    if (m_cursor < 0 || static_cast<size_t>(m_cursor) >= m_hosts.size())
        m_cursor = 0;
    while (static_cast<size_t>(m_cursor) < m_hosts.size())
    {
        const int at = m_cursor++;
        CPingData& candidate = m_hosts[static_cast<size_t>(at)];
        // With an interval of 5 and a last ping at 100, the host is due from 106 on.
        if (candidate.m_status == 0 && now - candidate.m_lastPing > candidate.m_interval)
        {
            candidate.m_lastPing = now;
            host = candidate;
            index = at;
            return true;
        }
    }
    return false;
}

void CPingEngine::PingHost(const CPingData& host, int index)
{
    try
    {
        CPingResult result = m_pinger->Ping(host.m_host);
        // The index refers to the list as it was when the host was picked; the generation lets the
        // observer recognise a result for a replaced entry.
        result.m_generation = host.m_generation;
        if (m_observer)
            m_observer->OnPingResult(index, result);
    }
    catch (...)
    {
    }
}

wxThread::ExitCode CPingEngine::Entry()
{
    m_running = true;
    while (m_keepRunning.load())
    {
        CPingData host;
        int index = 0;
        if (GetNextDueHost(host, index))
            PingHost(host, index);
        else
            wxMilliSleep(kIdleMs);
    }
    m_running = false;
    return nullptr;
}
