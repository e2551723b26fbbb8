/*
 * Turns the monitor's XML into three groups of five display strings, driven by one constant table
 * that ties each caption to the attribute holding its value. Read walks the root's children,
 * matches their names against the table and fills the flags and strings that Found and Get give
 * out.
 */
#include "pages/resourcestate.h"

#include "core/xmldoc.h"

#include <wx/intl.h>

namespace
{
// Indexed by Group, so the entries must stay in the order of the enum.
const CResourceState::GroupInfo kGroups[CResourceState::GROUP_COUNT] = {
    {wxTRANSLATE("NAT Table"),
     "nat",
     {{wxTRANSLATE("Total:"), "total_cnt"},
      {wxTRANSLATE("Used:"), "used_cnt"},
      {wxTRANSLATE("Leaked:"), "leaked"},
      {wxTRANSLATE("Repaired:"), "repair_cnt"},
      {wxTRANSLATE("Rebooted:"), "boot_cnt"}}},
    {wxTRANSLATE("Memory"),
     "mem",
     {{wxTRANSLATE("Total:"), "total_cnt"},
      {wxTRANSLATE("Used:"), "used_cnt"},
      {wxTRANSLATE("Free:"), "free"},
      {wxTRANSLATE("Usage:"), "usage"},
      {wxTRANSLATE("Rebooted:"), "boot_cnt"}}},
    {wxTRANSLATE("Routing Cache"),
     "rt",
     {{wxTRANSLATE("Total:"), "total_cnt"},
      {wxTRANSLATE("Used:"), "used_cnt"},
      {wxTRANSLATE("Leaked:"), "leaked"},
      {wxTRANSLATE("Repaired:"), "repair_cnt"},
      {wxTRANSLATE("Rebooted:"), "boot_cnt"}}},
};
} // namespace

const CResourceState::GroupInfo& CResourceState::Info(Group group)
{
    return kGroups[group];
}

const wxString& CResourceState::InitialValue()
{
    static const wxString value(wxS("         0"));
    return value;
}

bool CResourceState::Read(const std::string& xml)
{
    // Cleared before parsing, so after a failure no group counts as found, though m_values still
    // holds the older strings; check Found before using Get.
    m_found.fill(false);
    CXMLDoc doc;
    if (!doc.Parse(xml) || !doc.FindElement())
        return false;
    // the first child of each name counts, wherever it stands
    while (doc.FindChildElement())
    {
        const std::string name = doc.GetChildName();
        for (int g = 0; g < GROUP_COUNT; ++g)
        {
            if (m_found[g] || name != kGroups[g].child)
                continue;
            m_found[g] = true;
            for (size_t r = 0; r < kRows; ++r)
                m_values[g][r] = wxString::FromUTF8(doc.GetChildAttribute(kGroups[g].rows[r].attribute));
        }
    }
    return true;
}
