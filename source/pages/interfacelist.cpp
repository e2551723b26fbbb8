/*
 * Turns an "intstat" document into counters and keeps the interface names from one document to the
 * next. Read only appends names, so an index into them keeps its meaning, and the preferred name
 * lasts until a later entry replaces it.
 */
#include "pages/interfacelist.h"

#include "core/charclass.h"
#include "core/xmldoc.h"

#include <algorithm>
#include <limits>

CInterfaceList::Update CInterfaceList::Read(const std::string& xml)
{
    Update update;
    CXMLDoc doc;
    update.parsed = doc.Parse(xml);
    // a well-formed document has one root
    update.intstat = update.parsed && doc.FindElement("intstat");
    if (!update.intstat)
        return update;
    while (doc.FindChildElement("entry"))
    {
        CInterfaceCounters entry;
        entry.name = wxString::FromUTF8(doc.GetChildAttribute("name"));
        entry.recv = ParseCounter(doc.GetChildAttribute("recv"));
        entry.transm = ParseCounter(doc.GetChildAttribute("transm"));
        if (std::find(m_names.begin(), m_names.end(), entry.name) == m_names.end())
        {
            m_names.push_back(entry.name);
            update.added = true;
        }
        // The match is case-sensitive and the last one wins: "ppp0" followed by "ppp1" leaves
        // "ppp1" preferred.
        if (entry.name.Contains(wxS("ppp")))
            m_preferred = entry.name;
        update.entries.push_back(entry);
    }
    return update;
}

int CInterfaceList::DefaultSelection() const
{
    if (m_names.empty())
        return -1;
    for (size_t i = 0; i < m_names.size(); ++i)
        if (!m_preferred.empty() && m_names[i].IsSameAs(m_preferred, false))
            return static_cast<int>(i);
    return 0;
}

uint64_t CInterfaceList::ParseCounter(const std::string& text)
{
    const uint64_t largest = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    for (char c : text)
    {
        if (!charclass::IsDigit(static_cast<unsigned char>(c)))
            break;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, as unsigned overflow would wrap unnoticed. At
        // 1844674407370955161 a next digit 5 still fits and gives the largest value exactly, while
        // 6 returns it early.
        if (value > (largest - digit) / 10)
            return largest;
        value = value * 10 + digit;
    }
    return value;
}
