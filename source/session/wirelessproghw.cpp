#include "session/wirelessproghw.h"

#include "core/charclass.h"
#include "core/texttable.h"
#include "core/textutils.h"
#include "core/xmldoc.h"
#include "session/adsltext.h"
#include "session/ilink.h"
#include "session/routertext.h"

#include <cstdlib>

using drivertext::Contains;
using drivertext::TrimRight;

namespace
{
const int kStatusTries = 4;
const size_t kMaxInterfaceName = 15;

bool IsPlainInterfaceName(const wxString& name)
{
    if (name.empty() || name.length() > kMaxInterfaceName)
        return false;
    for (wxString::const_iterator it = name.begin(); it != name.end(); ++it)
    {
        const wxUniChar::value_type c = (*it).GetValue();
        if (c >= 128 || !(charclass::IsAlnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'))
            return false;
    }
    return true;
}

// Double quotes removed; of two in a row, the second stays.
std::string WithoutQuotes(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] != '"')
        {
            out += value[i];
            continue;
        }
        // the character after a removed quote is kept as it is
        if (i + 1 < value.size())
            out += value[++i];
    }
    return out;
}

// A hexadecimal number and nothing else (white space around it allowed).
bool ReadHex(const std::string& reply, unsigned long& value)
{
    const std::string text = TrimRight(reply);
    size_t i = 0;
    while (i < text.size() && charclass::IsSpace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    if (i >= text.size())
        return false;
    value = 0;
    for (; i < text.size(); ++i)
    {
        const int d = charclass::HexValue(static_cast<unsigned char>(text[i]));
        if (d < 0)
            return false;
        value = (value << 4) | static_cast<unsigned long>(d);
    }
    return true;
}

// A hardware address as FindMACAddress gives it: six hex pairs joined by ':'.
bool IsPlainMAC(const std::string& mac)
{
    if (mac.size() != 17)
        return false;
    for (size_t k = 0; k < 17; ++k)
    {
        const bool ok = k % 3 == 2 ? mac[k] == ':' : charclass::IsHex(static_cast<unsigned char>(mac[k]));
        if (!ok)
            return false;
    }
    return true;
}

// What follows the key on its line, without the line end.
std::string LineValue(const std::string& info, const char* key)
{
    return TrimRight(GetLineWithKey(info, key, true));
}
} // namespace

CWirelessProgHW::CWirelessProgHW(ILink& link, const wxString& interfaceName, const std::string& tool)
    : CWirelessHW(link), m_interface(IsPlainInterfaceName(interfaceName) ? interfaceName : wxString()), m_tool(tool)
{
    m_prefix = m_tool;
    if (!m_interface.empty())
        m_prefix += " -i " + ToRouterText(m_interface);
}

wxString CWirelessProgHW::FindWirelessInterface(const std::string& netDev)
{
    CTextTable table;
    SplitTable(SkipLeadingLineEnds(netDev), table, " :\n\r\t", 6);
    for (const auto& row : table.m_rows)
        if (!row.empty() && row[0].find("wl") != std::string::npos)
            return FromRouterText(row[0]);
    return wxString();
}

std::string CWirelessProgHW::AttributeName(const std::string& key)
{
    std::string name;
    name.reserve(key.size() + 1);
    for (const char c : key)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        name += charclass::IsAlnum(u) || c == '_' || c == '-' || c == '.' ? c : '_';
    }
    if (name.empty() || charclass::IsDigit(static_cast<unsigned char>(name[0])) || name[0] == '-' || name[0] == '.')
        name.insert(0, 1, '_');
    return name;
}

std::string CWirelessProgHW::GetStatus(std::string&)
{
    CXMLDoc doc;
    doc.AddElement("wireless");

    std::string status;
    for (int i = 0; i < kStatusTries && status.empty(); ++i)
        status = m_link.Execute(wxString(m_prefix + " status"), kStatusTimeoutMs);
    doc.AddElement("status", std::string(), true);
    KeyValuePairs pairs;
    // the tool prints its columns separated by one tab: widened, they part as pairs
    if (!status.empty() && ParseKeyValues(drivertext::WidenTabs(status), pairs, ":"))
    {
        for (const auto& p : pairs)
            doc.SetAttribute(XML_CHILD, AttributeName(p.first), WithoutQuotes(TrimRight(p.second)));
    }

    unsigned long radio = 0;
    if (ReadHex(m_link.Execute(wxString(m_prefix + " radio"), kTimeoutMs), radio))
        doc.SetAttribute(XML_CHILD, "radio", radio != 0 ? "off" : "on");

    long noise = 0;
    static const char* const queries[] = {"rate",  "noise",     "isup", "pwr_percent",
                                          "txpwr", "wepstatus", "wsec", "wpa_auth"};
    for (const char* q : queries)
    {
        const std::string reply = TrimRight(m_link.Execute(wxString(m_prefix + " " + q), kTimeoutMs));
        doc.SetAttribute(XML_CHILD, q, reply);
        if (std::string(q) == "noise")
        {
            noise = drivertext::FirstSigned(reply);
            if (noise > 0)
                noise = 0;
        }
    }

    const std::string assoc = m_link.Execute(wxString(m_prefix + " assoclist"), kTimeoutMs);
    if (!assoc.empty())
        GetAssocList(doc, assoc, noise);
    return doc.GetDocument();
}

void CWirelessProgHW::GetAssocList(CXMLDoc& doc, const std::string& reply, long noise)
{
    const std::vector<std::string> lines = SplitLines(reply);
    if (lines.empty())
        return;
    doc.AddElement("assoclist", std::string(), true);
    doc.EnterElement();
    for (const std::string& line : lines)
    {
        const std::string mac = ToRouterText(FindMACAddress(line, ':'));
        if (!IsPlainMAC(mac))
            continue;
        doc.AddElement("entry", mac, true);
        const std::string info = m_link.Execute(wxString(m_prefix + " sta_info " + mac), kTimeoutMs);
        if (!info.empty())
        {
            doc.SetAttribute(XML_CHILD, "rateset", LineValue(info, "rateset"));
            doc.SetAttribute(XML_CHILD, "idle", LineValue(info, "idle"));
            doc.SetAttribute(XML_CHILD, "in_network", LineValue(info, "in network"));
            doc.SetAttribute(XML_CHILD, "state", LineValue(info, "state:"));
            // newer tools: "tx data pkts:"
            const char* const txKey = Contains(info, "tx pkts:") ? "tx pkts:" : "tx data pkts:";
            doc.SetIntAttribute(XML_CHILD, "tx", GetNumberAfterKey(info, txKey));
            doc.SetIntAttribute(XML_CHILD, "tx_failures", GetNumberAfterKey(info, "tx failures:"));
            doc.SetIntAttribute(XML_CHILD, "rx_ucast", GetNumberAfterKey(info, "rx ucast pkts:"));
            doc.SetIntAttribute(XML_CHILD, "rx_mbcast", GetNumberAfterKey(info, "rx mcast/bcast pkts:"));
            doc.SetAttribute(XML_CHILD, "tx_rate", LineValue(info, "rate of last tx pkt:"));
            doc.SetAttribute(XML_CHILD, "rx_rate", LineValue(info, "rate of last rx pkt:"));
        }
        const long rssi = drivertext::FirstSigned(m_link.Execute(wxString(m_prefix + " rssi " + mac), kTimeoutMs));
        if (rssi != 0)
            doc.SetIntAttribute(XML_CHILD, "signal", static_cast<int>(rssi - noise));
    }
    doc.LeaveElement();
}

std::string CWirelessProgHW::GetUIDescription()
{
    CXMLDoc doc;
    doc.AddElement("wirelessui");
    doc.SetAttribute(XML_CURRENT, "name", "Generic Wireless");
    return doc.GetDocument();
}
