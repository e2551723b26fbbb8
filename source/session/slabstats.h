#pragma once

#include <cstdint>

class CRouterResourceMonitor;

// One kernel cache of the router (the conntrack table or the routing cache): its slab
// figures, its reported size limits and what was done to it.
class CSlabStats
{
public:
    // The slab figures and both maxima are all known (not 0).
    bool IsValid() const;
    // Objects in use as a share of the current maximum, 0 to 100; 0 when not valid.
    uint32_t UsagePercent() const;
    // The value down to a whole number of slabs; 0 when not valid.
    uint64_t RoundDown(uint64_t value) const;
    // How many objects this cache could hold in sharePercent of the free memory, less
    // what the other cache may still grow into; 0 without memory figures or when not
    // valid.
    uint64_t MemoryCeiling(uint32_t sharePercent, const CRouterResourceMonitor& monitor,
                           const CSlabStats& other) const;

    // From the router's slab table.
    uint32_t m_numObjs = 0;    // allocated objects
    uint32_t m_activeObjs = 0; // objects in use
    uint32_t m_objPerSlab = 0;
    uint32_t m_pagesPerSlab = 0;
    uint32_t m_objSize = 0;    // bytes

    int64_t m_lastChange = 0;  // seconds since 1970 of the last size change; 0 never
    uint32_t m_sizeChangeCount = 0;
    uint32_t m_repairCount = 0; // conntrack: leak repairs; routing cache: flushes
    uint32_t m_rebootCount = 0;
    int64_t m_lastChangeAmount = 0; // current maximum minus the new size
    uint32_t m_largestMax = 0;
    uint32_t m_currentMax = 0; // the size last reported
};
