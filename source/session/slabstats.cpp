#include "session/slabstats.h"

#include "session/routerresourcemonitor.h"

namespace
{
const uint64_t kPageBytes = 4096;
} // namespace

bool CSlabStats::IsValid() const
{
    return m_numObjs != 0 && m_currentMax != 0 && m_largestMax != 0 && m_activeObjs != 0 && m_objPerSlab != 0 &&
           m_pagesPerSlab != 0 && m_objSize != 0;
}

uint32_t CSlabStats::UsagePercent() const
{
    if (!IsValid())
        return 0;
    if (m_activeObjs >= m_currentMax)
        return 100;
    const uint64_t freeObjs = m_currentMax - m_activeObjs;
    return static_cast<uint32_t>(100 - freeObjs * 100 / m_currentMax);
}

uint64_t CSlabStats::RoundDown(uint64_t value) const
{
    if (!IsValid())
        return 0;
    return value - value % m_objPerSlab;
}

uint64_t CSlabStats::MemoryCeiling(uint32_t sharePercent, const CRouterResourceMonitor& monitor,
                                   const CSlabStats& other) const
{
    if (monitor.GetMemTotal() == 0 || monitor.GetMemFree() == 0 || !IsValid())
        return 0;
    uint64_t bytes = uint64_t(monitor.GetMemFree()) * 1024 * sharePercent / 100;
    if (other.IsValid() && other.m_numObjs < other.m_currentMax)
    {
        const uint64_t growth = uint64_t(other.m_currentMax - other.m_numObjs) * kPageBytes / other.m_objPerSlab;
        bytes = bytes > growth ? bytes - growth : 0;
    }
    return bytes / (uint64_t(m_pagesPerSlab) * kPageBytes) * m_objPerSlab + m_numObjs;
}
