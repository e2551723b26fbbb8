#include "session/wirelesswlanprocinthw.h"

#include "core/charclass.h"
#include "core/texttable.h"
#include "core/textutils.h"
#include "core/xmldoc.h"
#include "session/adsltext.h"
#include "session/ilink.h"

#include <cstdlib>

namespace
{
// The cell of the row under the first header cell with the name; empty when none.
std::string Cell(const CTextTable& table, const char* name, size_t row)
{
    for (size_t c = 0; c < table.m_header.size(); ++c)
    {
        if (table.m_header[c] != name)
            continue;
        const std::vector<std::string>& cells = table.m_rows[row];
        return c < cells.size() ? cells[c] : std::string();
    }
    return std::string();
}
} // namespace

std::string CWirelessWLANProcIntHW::GetStatus(std::string& raw)
{
    CXMLDoc doc;
    doc.AddElement("wireless");
    const std::string table = m_link.ReadFile(wxS("/proc/wlan/mgmt/staTable"));
    raw = table;
    if (table.empty())
        return doc.GetDocument();
    CTextTable stations;
    SplitTable(SkipLeadingLineEnds(table), stations, " :\n\r\t", 6);
    if (stations.m_header.empty() || stations.m_rows.empty())
        return doc.GetDocument();
    doc.AddElement("assoclist", std::string(), true);
    doc.EnterElement();
    for (size_t r = 0; r < stations.m_rows.size(); ++r)
    {
        // upper case with ':', as the ARP table's addresses the LAN-clients page matches
        std::string mac = Cell(stations, "Mac", r);
        for (char& c : mac)
            c = c == '-' ? ':' : charclass::ToUpper(c);
        const unsigned long mask = std::strtoul(Cell(stations, "RateAcx", r).c_str(), nullptr, 16);
        drivertext::AddChild(doc, "entry",
                             {{"state", Cell(stations, "State", r)}, {"signal", std::to_string(RateMaskToUnits(mask))}},
                             mac);
    }
    doc.LeaveElement();
    return doc.GetDocument();
}

std::string CWirelessWLANProcIntHW::GetUIDescription()
{
    CXMLDoc doc;
    doc.AddElement("wirelessui");
    doc.SetAttribute(XML_CURRENT, "name", "AR7");
    return doc.GetDocument();
}
