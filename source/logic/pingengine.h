#pragma once

#include "core/pingdata.h"
#include "logic/rtping.h"

#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CPingEngineObserver;

// The pinger: a joinable worker thread that takes the hosts in turn, pings each one that
// is active and due, and reports every round to its observer from its own thread.
class CPingEngine : public wxThread
{
public:
    // Seconds since 1970.
    typedef std::function<int64_t()> Clock;

    static const int kIdleMs = 20;

    // Without a pinger or a clock the real ones are used.
    explicit CPingEngine(CPingEngineObserver* observer, std::unique_ptr<CRTPing> pinger = nullptr,
                         Clock clock = Clock());
    ~CPingEngine() override;

    // A copy of hosts replaces the engine's list; the turn starts again at the first.
    void SetHosts(const std::vector<CPingData>& hosts);
    // Creates the thread at the lowest priority and runs it; false when it could not.
    bool Start();
    // Ends the loop and, when the thread was started, joins it (waits out a round in
    // progress, about 3 s at most). Called by the destructor.
    void Stop();
    bool IsRunning() const { return m_running.load(); }

    // The next active host, from the cursor on, whose interval has passed since its
    // last ping (which becomes now); false when none is due before the end of the list.
    bool GetNextDueHost(CPingData& host, int& index);
    // One round for the host; the report goes to the observer, any failure is dropped.
    void PingHost(const CPingData& host, int index);

protected:
    ExitCode Entry() override;
    void OnExit() override {}

private:
    int64_t Now() const;

    CPingEngineObserver* m_observer;
    std::unique_ptr<CRTPing> m_pinger;
    Clock m_clock;
    std::mutex m_lock;
    std::vector<CPingData> m_hosts;
    int m_cursor = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_keepRunning{false};
    bool m_started = false;
};
