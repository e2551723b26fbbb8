#include "core/connectiontable.h"

#include "core/filtermatcher.h"
#include "core/ip2countrydb.h"
#include "core/textutils.h"
#include "core/xmldoc.h"

#include <arpa/inet.h>

#include <vector>

namespace
{
// The 8-bit text into a cell, widened byte for byte; the cell's buffer is reused.
void SetText(wxString& cell, const std::string& text)
{
    wchar_t wide[64];
    if (text.size() > sizeof(wide) / sizeof(wide[0]))
    {
        cell = wxString::FromAscii(text.data(), text.size());
        return;
    }
    for (size_t i = 0; i < text.size(); ++i)
        wide[i] = static_cast<unsigned char>(text[i]);
    cell.assign(wide, text.size());
}

// The country and flag of one address.
void SetCountry(CIP2CountryDB* db, const std::string& text, const wxString*& country, int& flag, uint64_t& value,
                const wxString& wide)
{
    value = DottedAddressValue(wide);
    country = &CConnectionEntry::NoCountry();
    flag = -1;
    uint32_t address = 0;
    if (!db || !CConnectionTable::ParseAddress(text.c_str(), address))
        return;
    const CIP2CountryDB::Country* found = db->LookupCountry(address, flag);
    if (found)
        country = &found->m_wideName;
}
} // namespace

bool CConnectionTable::ParseAddress(const char* text, uint32_t& address)
{
    in_addr a{};
    if (inet_aton(text, &a) == 0)
        return false;
    address = ntohl(a.s_addr);
    return true;
}

int64_t CConnectionTable::DecimalValue(const wxString& text)
{
    const wxStringCharType* p = text.wx_str();
    const wxStringCharType* const end = p + text.length();
    while (p != end && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    int64_t value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
    {
        if (value > (INT64_MAX - 9) / 10)
            break;
        value = value * 10 + (*p - '0');
    }
    return negative ? -value : value;
}

bool CConnectionTable::Load(const std::string& xml, CIP2CountryDB* db)
{
    if (xml.empty())
        return false;
    CXMLDoc doc;
    if (!doc.Parse(xml) || !doc.FindElement("conlist"))
        return false;
    // the rows of the last document are filled again in place: their texts keep their
    // buffers, so a new table of the same size allocates next to nothing
    std::vector<CConnectionEntry>& all = m_rows.GetAll();
    // room for every entry at once: growing would copy the rows (their texts cannot move)
    size_t entries = 0;
    for (size_t at = xml.find("<entry"); at != std::string::npos; at = xml.find("<entry", at + 6))
        ++entries;
    all.reserve(entries);
    size_t n = 0;
    std::string src, dst;
    while (doc.FindChildElement("entry"))
    {
        if (n == all.size())
            all.emplace_back();
        CConnectionEntry& e = all[n++];
        e.m_text.clear();
        e.m_srcHost.clear();
        e.m_dstHost.clear();
        SetText(e.m_protocol, doc.GetChildAttribute("proto"));
        SetText(e.m_srcPort, doc.GetChildAttribute("src_port"));
        src = doc.GetChildAttribute("src_ip");
        dst = doc.GetChildAttribute("dst_ip");
        SetText(e.m_src, src);
        SetText(e.m_dst, dst);
        SetText(e.m_dstPort, doc.GetChildAttribute("dst_port"));
        SetText(e.m_ttl, doc.GetChildAttribute("ttl"));
        SetText(e.m_state, doc.GetChildAttribute("status"));
        SetCountry(db, dst, e.m_dstCountry, e.m_dstFlag, e.m_dstValue, e.m_dst);
        SetCountry(db, src, e.m_srcCountry, e.m_srcFlag, e.m_srcValue, e.m_src);
    }
    all.resize(n);
    if (all.capacity() > 2 * n + 1024)
        all.shrink_to_fit();
    // every row shown until the next Filter
    m_rows.Filter([](const CConnectionEntry&) { return true; });
    return true;
}

const wxString& CConnectionTable::GetCell(const CConnectionEntry& e, int column)
{
    switch (column)
    {
    case 0: return e.m_protocol;
    case 1: return e.m_ttl;
    case 2: return e.m_state;
    case 3: return *e.m_srcCountry;
    case 4: return e.m_src;
    case 5: return e.m_srcPort;
    case 6: return e.m_dst;
    case 7: return *e.m_dstCountry;
    case 8: return e.m_dstPort;
    default: return CConnectionEntry::NoCountry();
    }
}

void CConnectionTable::Filter(const CFilterMatcher& matcher, bool hosts)
{
    static const std::vector<int> positions = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    m_rows.FilterCells(matcher, positions, [hosts](const CConnectionEntry& e, int p) -> const wxString& {
        if (hosts && p == 4 && !e.m_srcHost.empty())
            return e.m_srcHost;
        if (hosts && p == 6 && !e.m_dstHost.empty())
            return e.m_dstHost;
        return GetCell(e, p);
    });
}

void CConnectionTable::Sort(int column, bool descending)
{
    switch (column)
    {
    case 1:
    case 5:
    case 8:
        m_rows.SortByTextNumber([column](const CConnectionEntry& e) -> const wxString& { return GetCell(e, column); },
                                [](const wxString& t) { return DecimalValue(t); }, descending);
        break;
    case 4: m_rows.SortByNumber([](const CConnectionEntry& e) { return e.m_srcValue; }, descending); break;
    case 6: m_rows.SortByNumber([](const CConnectionEntry& e) { return e.m_dstValue; }, descending); break;
    default:
        if (column >= 0 && column < COLUMNS)
            m_rows.SortByText([column](const CConnectionEntry& e) -> const wxString& { return GetCell(e, column); },
                              descending);
        break;
    }
}
