#include "pages/adslgraphfeed.h"

#include "core/xmldoc.h"
#include "pages/adslcounters.h"

#include <wx/intl.h>

#include <algorithm>

namespace
{
const std::pair<const char*, const char*> kLevels[] = {
    {"dattn", wxTRANSLATE("Dn. Attn")},
    {"uattn", wxTRANSLATE("Up. Attn")},
    {"usnr", wxTRANSLATE("Up. SNR")},
    {"dsnr", wxTRANSLATE("Dn. SNR")},
};
// "Up. OCD" reads the document's one OCD counter as well.
const std::pair<const char*, const char*> kErrors[] = {
    {"crc_err", wxTRANSLATE("CRC")},       {"los_err", wxTRANSLATE("LOS")},       {"sef_err", wxTRANSLATE("SEF")},
    {"init_err", wxTRANSLATE("Init")},     {"d_crc_err", wxTRANSLATE("Dn. CRC")}, {"u_crc_err", wxTRANSLATE("Up. CRC")},
    {"d_fec_err", wxTRANSLATE("Dn. FEC")}, {"u_fec_err", wxTRANSLATE("Up. FEC")}, {"d_ncd_err", wxTRANSLATE("Dn. NCD")},
    {"u_ncd_err", wxTRANSLATE("Up. NCD")}, {"d_lcd_err", wxTRANSLATE("Dn. LCD")}, {"u_lcd_err", wxTRANSLATE("Up. LCD")},
    {"d_ocd_err", wxTRANSLATE("Dn. OCD")}, {"d_ocd_err", wxTRANSLATE("Up. OCD")}, {"d_hec_err", wxTRANSLATE("Dn. HEC")},
    {"u_hec_err", wxTRANSLATE("Up. HEC")},
};

uint64_t Figure(const std::string& text)
{
    // atol's number, as the graphs take it
    return static_cast<uint64_t>(static_cast<int64_t>(CADSLCounters::Number(text)));
}

// The tones of the document's element (the root is current): "id" the tone, "val" the
// value. sized: the list is as long as its highest tone needs, else all tones.
bool ReadTones(CXMLDoc& doc, const char* element, bool sized, std::vector<int>& values)
{
    values.clear();
    doc.ResetPos();
    if (!doc.FindElement("adsl") || !doc.FindChildElement(element) || !doc.EnterElement())
        return false;
    if (!sized)
        values.assign(CADSLGraphFeed::kTones, 0);
    while (doc.FindChildElement("tone"))
    {
        const std::string id = doc.GetChildAttribute("id");
        const int tone = CADSLCounters::Number(id);
        if (id.empty() || tone < 0 || tone >= CADSLGraphFeed::kTones)
            continue;
        if (static_cast<size_t>(tone) >= values.size())
            values.resize(static_cast<size_t>(tone) + 1, 0);
        values[static_cast<size_t>(tone)] = CADSLCounters::Number(doc.GetChildAttribute("val"));
    }
    return true;
}
} // namespace

bool CADSLGraphFeed::Read(const std::string& xml)
{
    *this = CADSLGraphFeed();
    CXMLDoc doc;
    if (!doc.Parse(xml) || !doc.FindElement("adsl"))
        return false;
    if (!doc.FindChildElement("stat"))
        return true;
    m_up = doc.GetChildAttribute("isup") == "true";
    for (const auto& l : kLevels)
        m_levels.push_back({l.second, Figure(doc.GetChildAttribute(l.first))});
    for (const auto& e : kErrors)
        m_errors.push_back({e.second, Figure(doc.GetChildAttribute(e.first))});
    if (!m_up)
        return true;
    m_hasUpBits = ReadTones(doc, "u_bits", false, m_upBits);
    m_hasDownBits = ReadTones(doc, "d_bits", false, m_downBits);
    m_hasSnr = ReadTones(doc, "snr_bits1", true, m_snr);
    return true;
}
