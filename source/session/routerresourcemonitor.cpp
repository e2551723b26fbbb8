#include "session/routerresourcemonitor.h"

#include "core/texttable.h"
#include "core/textutils.h"
#include "core/xmldoc.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/iapplog.h"
#include "session/routercaps.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace
{
const uint32_t kLowMemKB = 256;     // at most this much free memory allows shrinking
const uint64_t kHoldS = 1800;       // a cache is shrunk at most this often
const uint32_t kLeakMargin = 1000;  // tracked objects over listed connections
const char kRouteMaxPath[] = "/proc/sys/net/ipv4/route/max_size";
const char kNatMaxPath[] = "/proc/sys/net/ipv4/netfilter/ip_conntrack_max";
const char kSlabInfo11[] = "slabinfo - version: 1.1";

wxString EchoLine(uint64_t value, const char* path)
{
    return wxString::Format("echo %llu > %s\n", static_cast<unsigned long long>(value), path);
}

// No change yet, or the last one at least kHoldS ago.
bool HoldOver(int64_t lastChange, int64_t now)
{
    return lastChange == 0 ||
           (now >= lastChange && static_cast<uint64_t>(now) - static_cast<uint64_t>(lastChange) >= kHoldS);
}

typedef std::vector<std::pair<const char*, std::string>> Attributes;

void AddChild(CXMLDoc& doc, const char* name, const Attributes& attributes)
{
    doc.AddElement(name, std::string(), true);
    for (const auto& a : attributes)
        doc.SetAttribute(XML_CHILD, a.first, a.second);
}

// The leading decimal digits, modulo 2^32.
uint32_t LeadingULong(const std::string& cell)
{
    uint32_t value = 0;
    for (const char c : cell)
    {
        if (c < '0' || c > '9')
            break;
        value = value * 10u + static_cast<uint32_t>(c - '0');
    }
    return value;
}

std::string Dec(uint64_t value)
{
    return std::to_string(value);
}
} // namespace

CRouterResourceMonitor::CRouterResourceMonitor(Clock clock) : m_clock(std::move(clock))
{
}

void CRouterResourceMonitor::Init(IAppLog* log)
{
    Clock clock = m_clock;
    *this = CRouterResourceMonitor(std::move(clock));
    m_log = log;
    Reset();
}

void CRouterResourceMonitor::Reset()
{
    m_swap = false;
    m_bufferFlushDone = false;
    m_kernel24 = m_kernel22 = m_kernel26 = false;
    m_nat.m_lastChange = 0;
    m_route.m_lastChange = 0;
    m_listedConnections = 0;
    m_leakRepair = false;
    m_leakCount = 0;
}

int64_t CRouterResourceMonitor::Now() const
{
    return m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
}

void CRouterResourceMonitor::AddLog(const wxString& text)
{
    if (m_log)
        m_log->AddAppLogText(text);
}

void CRouterResourceMonitor::OnResult(const CCommandResult& result, bool& outFlag, wxString& command,
                                      bool allowChange)
{
    m_changed = false;
    outFlag = false;
    command.clear();
    switch (result.m_code)
    {
    case CMD_NAT_MAX:
    case CMD_ROUTE_MAX:
    {
        CSlabStats& block = result.m_code == CMD_NAT_MAX ? m_nat : m_route;
        block.m_currentMax = static_cast<uint32_t>(result.m_value);
        block.m_largestMax = std::max(block.m_largestMax, block.m_currentMax);
        m_changed = true;
        break;
    }
    case CMD_NAT_USED:
        ParseSlabInfo(result.m_text);
        ResizeCaches(command, allowChange);
        outFlag = command.empty();
        if (outFlag)
            CheckNatLeak(command);
        m_changed = true;
        break;
    case CMD_ROUTE_USED:
        m_changed = true;
        break;
    case CMD_CPU_USAGE:
        m_cpuTotal = static_cast<uint32_t>(result.m_value);
        m_cpuBusy = static_cast<uint32_t>(result.m_value2);
        break;
    case CMD_KERNEL_VERSION:
        m_kernel24 = result.m_text.find("version 2.4") != std::string::npos;
        m_kernel22 = result.m_text.find("version 2.2") != std::string::npos;
        m_kernel26 = result.m_text.find("version 2.6") != std::string::npos;
        SetUpBufferFlush(command);
        m_changed = true;
        break;
    case CMD_MEM_TOTAL:
    case CMD_MEM_USED:
        ParseMemInfo(result.m_text);
        SetUpBufferFlush(command);
        m_changed = true;
        break;
    default:
        break;
    }
}

void CRouterResourceMonitor::ParseSlabInfo(const std::string& text)
{
    const std::string slabInfo = SkipLeadingLineEnds(text);
    CTextTable table;
    SplitTable(slabInfo, table, " :\n\r\t", 6);
    const bool named = !table.m_header.empty() && table.m_header[0].find("name") != std::string::npos;
    // Slabinfo 1.1 (also "1.1 (SMP)") gives the number of slabs after the object size.
    const bool slabCounts = slabInfo.compare(0, std::strlen(kSlabInfo11), kSlabInfo11) == 0;
    // Newer kernels call the conntrack cache nf_conntrack.
    const char* natCache = "nf_conntrack";
    for (const std::vector<std::string>& cells : table.m_rows)
        if (cells[0] == "ip_conntrack")
            natCache = "ip_conntrack";
    for (size_t row = 0; row < table.m_rows.size(); ++row)
    {
        const std::vector<std::string>& cells = table.m_rows[row];
        CSlabStats* block = nullptr;
        if (cells[0] == natCache)
            block = &m_nat;
        else if (cells[0] == "ip_dst_cache")
            block = &m_route;
        else
            continue;
        if (named)
        {
            block->m_activeObjs = GetCellULong(table, "<active_objs>", row);
            block->m_numObjs = GetCellULong(table, "<num_objs>", row);
            block->m_objSize = GetCellULong(table, "<objsize>", row);
            block->m_objPerSlab = GetCellULong(table, "<objperslab>", row);
            block->m_pagesPerSlab = GetCellULong(table, "<pagesperslab>", row);
            continue;
        }
        // Older tables: name, active, allocated, object size, active slabs, slabs, ...
        block->m_activeObjs = LeadingULong(cells[1]);
        block->m_numObjs = LeadingULong(cells[2]);
        block->m_objSize = LeadingULong(cells[3]);
        const uint32_t numSlabs = slabCounts ? LeadingULong(cells[5]) : 0;
        if (numSlabs != 0)
            block->m_objPerSlab = block->m_numObjs / numSlabs;
        else if (block->m_objSize != 0)
            block->m_objPerSlab = 4096 / block->m_objSize;
        block->m_pagesPerSlab = 1;
    }
}

void CRouterResourceMonitor::ParseMemInfo(const std::string& text)
{
    m_memTotal = static_cast<uint32_t>(GetNumberAfterKey(text, "MemTotal"));
    m_memFree = static_cast<uint32_t>(GetNumberAfterKey(text, "MemFree"));
    m_swap = GetNumberAfterKey(text, "SwapTotal") != 0;
}

void CRouterResourceMonitor::SetUpBufferFlush(wxString& command)
{
    if (m_memTotal == 0 || m_memFree == 0 || m_bufferFlushDone)
        return;
    if (!m_swap && !m_kernel26)
        command += "echo '1'>/proc/sys/vm/bdflush\n";
    m_bufferFlushDone = true;
}

void CRouterResourceMonitor::ResizeCaches(wxString& command, bool allowChange)
{
    // Changes not allowed: nothing is resized or flushed, so the leak check still runs.
    if (!allowChange || m_memTotal == 0 || m_memFree == 0 || !m_nat.IsValid() || !m_route.IsValid())
        return;
    const int64_t now = Now();

    // Routing cache: 20 points above its use, between 40 and 800 slabs, within half
    // the free memory.
    const uint64_t routeMax = m_route.m_currentMax;
    const uint64_t routeFloor = uint64_t(m_route.m_objPerSlab) * 40;
    const uint64_t routeCeiling = uint64_t(m_route.m_objPerSlab) * 800;
    const uint64_t routeTarget = m_route.RoundDown(routeMax * (m_route.UsagePercent() + 20) / 100);
    const uint64_t routeWanted = std::min(std::max(routeTarget, routeFloor), routeCeiling);
    const uint64_t routeRoom = std::max(m_route.RoundDown(m_route.MemoryCeiling(50, *this, m_nat)), routeFloor);
    const uint64_t routeNew = std::min(routeWanted, routeRoom);
    if (routeNew > routeMax ||
        (routeNew < routeMax && m_memFree <= kLowMemKB && HoldOver(m_route.m_lastChange, now)))
    {
        command += EchoLine(routeNew, kRouteMaxPath);
        m_route.m_lastChange = now;
        ++m_route.m_sizeChangeCount;
        m_route.m_lastChangeAmount = static_cast<int64_t>(routeMax) - static_cast<int64_t>(routeNew);
        return;
    }

    // Conntrack table: 20 points above its use, between 100 and 1000 slabs, within 90 %
    // of the free memory.
    const uint64_t natMax = m_nat.m_currentMax;
    const uint64_t natTarget = m_nat.RoundDown(natMax * (m_nat.UsagePercent() + 20) / 100);
    const uint64_t natFloor = uint64_t(m_nat.m_objPerSlab) * 100;
    const uint64_t natCeiling = uint64_t(m_nat.m_objPerSlab) * 1000;
    const uint64_t natLower = std::max(natTarget, natFloor);
    const uint64_t natWanted = std::min(natLower, natCeiling);
    const uint64_t natRoom = m_nat.RoundDown(m_nat.MemoryCeiling(90, *this, m_route));
    const uint64_t natNew = std::min(natWanted, natRoom);
    if (natNew < natLower && routeMax > routeFloor)
    {
        // Memory is short: free the routing cache's share first.
        command += "echo 1 > /proc/sys/net/ipv4/route/flush\n";
        ++m_route.m_repairCount;
        m_route.m_lastChange = 0;
    }
    else if (natNew < natMax && (m_memFree > kLowMemKB || !HoldOver(m_nat.m_lastChange, now)))
    {
        return;
    }
    if (natNew == natMax)
        return;
    command += EchoLine(natNew, kNatMaxPath);
    m_nat.m_lastChange = now;
    ++m_nat.m_sizeChangeCount;
    m_nat.m_lastChangeAmount = static_cast<int64_t>(natMax) - static_cast<int64_t>(natNew);
}

void CRouterResourceMonitor::CheckNatLeak(wxString& command)
{
    if (!m_leakRepair || !g_routerCaps.con_list || m_listedConnections == 0 || m_memTotal == 0 ||
        m_memFree == 0 || !m_nat.IsValid() || !m_route.IsValid())
        return;
    if (uint64_t(m_nat.m_activeObjs) < uint64_t(m_listedConnections) + kLeakMargin)
        return;
    ++m_leakCount;
    if (m_leakCount == 1)
    {
        // Force the limit down briefly, then to the number in use.
        command += EchoLine(m_nat.m_objPerSlab, kNatMaxPath);
        command += EchoLine(m_nat.m_activeObjs, kNatMaxPath);
        AddLog(_("NAT cache leak detected, try to repair."));
        ++m_nat.m_repairCount;
        m_changed = true;
        return;
    }
    command += "reboot\n";
    AddLog(_("NAT cache leak detected, reboot."));
    ++m_nat.m_rebootCount;
}

std::string CRouterResourceMonitor::BuildStateXml() const
{
    CXMLDoc doc;
    doc.AddElement("state");

    if (m_nat.m_currentMax == 0)
    {
        const std::string na = wxGetTranslation("n/a").utf8_string();
        AddChild(doc, "nat",
                 {{"boot_cnt", na}, {"repair_cnt", na}, {"sizechange_cnt", na}, {"total_cnt", na},
                  {"used_cnt", na}, {"alloc_cnt", na}, {"leaked", na}});
    }
    else
    {
        const uint32_t leaked = g_routerCaps.con_list && m_nat.m_activeObjs > m_listedConnections
                                    ? m_nat.m_activeObjs - m_listedConnections
                                    : 0;
        AddChild(doc, "nat",
                 {{"boot_cnt", Dec(m_nat.m_rebootCount)}, {"repair_cnt", Dec(m_nat.m_repairCount)},
                  {"sizechange_cnt", Dec(m_nat.m_sizeChangeCount)}, {"total_cnt", Dec(m_nat.m_currentMax)},
                  {"used_cnt", Dec(m_nat.m_activeObjs)}, {"alloc_cnt", Dec(m_nat.m_numObjs)},
                  {"leaked", Dec(leaked)}});
    }

    AddChild(doc, "rt",
             {{"boot_cnt", Dec(m_route.m_rebootCount)}, {"repair_cnt", Dec(m_route.m_repairCount)},
              {"sizechange_cnt", Dec(m_route.m_sizeChangeCount)}, {"total_cnt", Dec(m_route.m_currentMax)},
              {"used_cnt", Dec(m_route.m_activeObjs)}, {"alloc_cnt", Dec(m_route.m_numObjs)}, {"leaked", "0"}});

    const uint64_t used = m_memTotal > m_memFree ? m_memTotal - m_memFree : 0;
    const int percent = m_memTotal == 0 ? 0 : static_cast<int>(used * 100 / m_memTotal);
    char usage[16];
    std::snprintf(usage, sizeof usage, "%2.2d %%", percent);
    AddChild(doc, "mem",
             {{"boot_cnt", Dec(m_memRebootCount)}, {"total_cnt", Dec(m_memTotal)}, {"used_cnt", Dec(used)},
              {"free", Dec(m_memFree)}, {"usage", usage}});

    AddChild(doc, "cpu",
             {{"boot_cnt", Dec(m_cpuRebootCount)}, {"total_cnt", Dec(m_cpuTotal)}, {"used_cnt", Dec(m_cpuBusy)}});
    return doc.GetDocument();
}
