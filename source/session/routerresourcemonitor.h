#pragma once

#include "session/slabstats.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>

class CCommandResult;
class IAppLog;

// Watches the router's conntrack table, routing cache and memory from the Linux
// processor's results, works out the shell lines that keep them healthy (resizing,
// flushing, buffer flushing, leak repair or reboot) and keeps the counters of the
// "state" document. GUI thread only.
class CRouterResourceMonitor
{
public:
    // Seconds since 1970.
    typedef std::function<int64_t()> Clock;

    // Without a clock the system time is used.
    explicit CRouterResourceMonitor(Clock clock = Clock());

    // Everything 0 or false; log (may be null) receives the leak entries.
    void Init(IAppLog* log);
    // Forgets the session: swap, buffer-flush set-up, kernel flags, the caches' last
    // changes, the listed connections, the leak-repair switch and the leak count.
    void Reset();

    // Takes in one result. command is replaced by the shell lines to run on the router,
    // each ended by "\n" (empty: nothing to run). For a conntrack-use result outFlag
    // tells that the caches needed no resizing, so the lines (if any) are the leak
    // check's; otherwise it is false. Without allowChange the caches are neither resized
    // nor flushed.
    void OnResult(const CCommandResult& result, bool& outFlag, wxString& command, bool allowChange);
    // The "state" document, 8-bit (UTF-8 where translated).
    std::string BuildStateXml() const;

    // Whether the last result changed the state.
    bool HasChanged() const { return m_changed; }

    uint32_t GetMemTotal() const { return m_memTotal; } // kB
    uint32_t GetMemFree() const { return m_memFree; }   // kB
    bool HasSwap() const { return m_swap; }
    bool IsKernel24() const { return m_kernel24; }
    bool IsKernel22() const { return m_kernel22; }
    bool IsKernel26() const { return m_kernel26; }
    uint32_t GetCpuTotal() const { return m_cpuTotal; }
    uint32_t GetCpuBusy() const { return m_cpuBusy; }
    uint32_t GetLeakCount() const { return m_leakCount; }

    // The entries the Connections page shows.
    void SetListedConnections(uint32_t count) { m_listedConnections = count; }
    uint32_t GetListedConnections() const { return m_listedConnections; }
    // Repair a conntrack leak (first detection) instead of only asking for reboots.
    void SetLeakRepair(bool on) { m_leakRepair = on; }

    CSlabStats& GetNatStats() { return m_nat; }
    const CSlabStats& GetNatStats() const { return m_nat; }
    CSlabStats& GetRouteStats() { return m_route; }
    const CSlabStats& GetRouteStats() const { return m_route; }
    void CountMemReboot() { ++m_memRebootCount; }
    void CountCpuReboot() { ++m_cpuRebootCount; }

private:
    int64_t Now() const;
    void ParseSlabInfo(const std::string& text);
    void ParseMemInfo(const std::string& text);
    void SetUpBufferFlush(wxString& command);
    void ResizeCaches(wxString& command, bool allowChange);
    void CheckNatLeak(wxString& command);
    void AddLog(const wxString& text);

    Clock m_clock;
    IAppLog* m_log = nullptr;

    uint32_t m_memTotal = 0;
    uint32_t m_memFree = 0;
    uint32_t m_memRebootCount = 0;
    CSlabStats m_nat;   // ip_conntrack (nf_conntrack on newer kernels)
    CSlabStats m_route; // ip_dst_cache
    bool m_swap = false;
    bool m_bufferFlushDone = false;
    bool m_kernel24 = false;
    bool m_kernel22 = false;
    bool m_kernel26 = false;
    uint32_t m_listedConnections = 0;
    bool m_leakRepair = false;
    uint32_t m_leakCount = 0;
    bool m_changed = false;
    uint32_t m_cpuRebootCount = 0;
    uint32_t m_cpuBusy = 0;
    uint32_t m_cpuTotal = 0;
};
