#include "session/ar7modem.h"

#include "core/charclass.h"
#include "core/textutils.h"
#include "core/xmldoc.h"
#include "session/adslexecset.h"
#include "session/adsltext.h"
#include "session/ilink.h"

#include <wx/translation.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using drivertext::AddChild;
using drivertext::Contains;
using drivertext::DecimalText;
using drivertext::ReadSigned;
using drivertext::TrimRight;
using drivertext::Translated;

namespace
{
const char kStatsPath[] = "/proc/avalanche/avsar_modem_stats";
const char kBitsCommand[] = "cat /proc/avalanche/avsar_bit_allocation_table";
const char kSnrCommand[] = "cat /proc/avalanche/avsar_rxsnr0";
const double kSnrDivisor = 85.04;

bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

void AddStatPair(CXMLDoc& doc, const std::string& key, const std::string& rawValue)
{
    const std::string value = TrimRight(rawValue);
    static const struct { const char* key; const char* attribute; } equal[] = {
        {"LOS errors", "los_err"}, {"Total init. errors", "init_err"}, {"SEF errors", "sef_err"},
        {"DS Margin", "dsnr"},     {"US Margin", "usnr"},
    };
    for (const auto& e : equal)
        if (key == e.key)
            doc.SetAttribute(XML_CHILD, e.attribute, value);
    static const struct { const char* key; const char* attribute; } texts[] = {
        {"DS Line Attenuation", "dattn"}, {"US Line Attenuation", "uattn"},
        {"US Connection Rate", "uconrate"}, {"DS Connection Rate", "dconrate"},
    };
    for (const auto& t : texts)
        if (BeginsWith(key, t.key))
            doc.SetAttribute(XML_CHILD, t.attribute, value);
    if (BeginsWith(key, "Trained Mode"))
    {
        doc.SetAttribute(XML_CHILD, "isup", value == "0" ? "false" : "true");
        doc.SetAttribute(XML_CHILD, "mode", CAR7Modem::GetModeName(static_cast<unsigned>(ReadSigned(value))));
    }
    static const struct { const char* key; const char* attribute; } numbers[] = {
        {"Selected Mode", "selected_mode"}, {"Showtime Count", "dsc_cnt"},
        {"Trellis", "trellis"},             {"BitSwap", "bitswap"},
    };
    for (const auto& n : numbers)
        if (BeginsWith(key, n.key))
            doc.SetAttribute(XML_CHILD, n.attribute, DecimalText(value));
}

// The error counters of one direction, interleaved and fast path together.
void AddErrorSums(CXMLDoc& doc, const std::string& stats, const char* interleave, const char* fast, char direction)
{
    KeyValuePairs pairs;
    ParseKeyValueSection(interleave, stats, pairs);
    ParseKeyValueSection(fast, stats, pairs);
    static const char* const keys[] = {"CRC", "FEC", "NCD", "LCD", "HEC"};
    long long sums[5] = {0, 0, 0, 0, 0};
    for (const auto& p : pairs)
        for (size_t k = 0; k < 5; ++k)
            if (BeginsWith(p.first, keys[k]))
                sums[k] += ReadSigned(p.second);
    static const char* const names[] = {"crc", "fec", "ncd", "lcd", "hec"};
    for (size_t k = 0; k < 5; ++k)
        doc.SetAttribute(XML_CHILD, std::string(1, direction) + "_" + names[k] + "_err", std::to_string(sums[k]));
}

// A list of values as "tone" children, id = index from 0.
void AddToneList(CXMLDoc& doc, const char* name, const std::vector<uint8_t>& values)
{
    if (values.empty())
        return;
    doc.AddElement(name, std::string(), true);
    doc.EnterElement();
    for (size_t i = 0; i < values.size(); ++i)
        AddChild(doc, "tone", {{"id", std::to_string(i)}, {"val", std::to_string(values[i])}});
    doc.LeaveElement();
}
} // namespace

std::string CAR7Modem::GetModeName(unsigned code)
{
    for (const CAR7Mode& m : g_ar7Modes)
        if (m.code == code)
            return m.name;
    return "Unknown";
}

uint8_t CAR7Modem::ParseToneBits(const std::string& token)
{
    // the driver prints each tone as "%02x "
    size_t i = 0;
    while (i < token.size() && charclass::IsSpace(static_cast<unsigned char>(token[i])))
        ++i;
    unsigned value = 0;
    for (; i < token.size(); ++i)
    {
        const int digit = charclass::HexValue(static_cast<unsigned char>(token[i]));
        if (digit < 0)
            break;
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > 255)
            return 255;
    }
    return static_cast<uint8_t>(value);
}

uint8_t CAR7Modem::ParseToneSnr(const std::string& token)
{
    const unsigned long raw = std::strtoul(token.c_str(), nullptr, 16);
    const int16_t signedValue = static_cast<int16_t>(static_cast<uint16_t>(raw & 0xFFFF));
    const long value = static_cast<long>(signedValue / kSnrDivisor);
    return static_cast<uint8_t>(value < 1 ? 0 : value > 255 ? 255 : value);
}

std::string CAR7Modem::GetStatistics(std::string& raw)
{
    const std::string stats = m_link.ReadFile(wxString(kStatsPath));
    if (stats.empty())
        return std::string();
    raw = stats;
    // The driver prints its columns separated by one tab: widened, they part as pairs.
    const std::string text = drivertext::WidenTabs(stats);

    CXMLDoc doc;
    doc.AddElement("adsl");
    KeyValuePairs pairs;
    if (ParseKeyValues(text, pairs, ":"))
    {
        doc.AddElement("stat", std::string(), true);
        for (const auto& p : pairs)
            AddStatPair(doc, p.first, p.second);
        AddErrorSums(doc, text, "Upstream (TX) Interleave path", "Upstream (TX) Fast path", 'u');
        AddErrorSums(doc, text, "Downstream (RX) Interleave path", "Downstream (RX) Fast path", 'd');
    }

    // Every row of the two tables ends in a blank, which is no value.
    const std::string bits = m_link.Execute(wxString(kBitsCommand), kStatsTimeoutMs);
    if (!bits.empty())
    {
        const std::string rows = drivertext::TrimLineEnds(bits);
        std::vector<uint8_t> up, down;
        ParseValueList(up, rows, "DSL Modem US", ParseToneBits);
        ParseValueList(down, rows, "DSL Modem DS", ParseToneBits);
        AddToneList(doc, "u_bits", up);
        AddToneList(doc, "d_bits", down);
    }

    const std::string snr = m_link.Execute(wxString(kSnrCommand), kStatsTimeoutMs);
    if (!snr.empty())
    {
        std::vector<uint8_t> values;
        ParseValueList(values, drivertext::TrimLineEnds(snr), "DSL Modem", ParseToneSnr);
        AddToneList(doc, "snr_bits1", values);
    }
    return doc.GetDocument();
}

std::string CAR7Modem::GetUIDescription()
{
    CXMLDoc doc;
    doc.AddElement("adslui");
    doc.SetAttribute(XML_CURRENT, "name", "AR7");

    AddChild(doc, "block", {{"name", Translated(wxTRANSLATE("Modulation:"))}, {"block_id", "mode"}});
    doc.EnterElement();
    for (const CAR7Mode& m : g_ar7Modes)
    {
        char id[16];
        std::snprintf(id, sizeof id, "tmode%x", static_cast<unsigned>(m.code));
        AddChild(doc, "ui",
                 {{"type", "radio"}, {"id", id}, {"stat_id", std::to_string(m.code)}, {"name", Translated(m.name)},
                  {"desc", Translated(m.description)}, {"value_from", "selected_mode"},
                  {"value_to", "echo %s> /proc/sys/dev/dslmod"}});
    }
    AddChild(doc, "ui", {{"id", "apply_mode"}, {"type", "button"}, {"name", Translated(wxTRANSLATE("Apply"))},
                         {"btn_apply_block", "mode"}});
    doc.LeaveElement();

    AddChild(doc, "block", {{"name", Translated(wxTRANSLATE("Actions:"))}});
    doc.EnterElement();
    AddChild(doc, "ui", {{"id", "retrain"}, {"type", "button"}, {"name", Translated(wxTRANSLATE("Retrain"))},
                         {"value_to", "echo \"retrain\" > /proc/sys/dev/dslmod"}});
    AddChild(doc, "ui", {{"id", "apply_all"}, {"type", "button"}, {"name", Translated(wxTRANSLATE("Apply All"))},
                         {"btn_apply_block", "all"}});
    doc.LeaveElement();

    AddChild(doc, "block", {{"name", Translated(wxTRANSLATE("Settings:"))}, {"block_id", "settings"}});
    doc.EnterElement();
    AddChild(doc, "ui", {{"id", "losalarm"}, {"type", "check"}, {"name", Translated(wxTRANSLATE("LOS Alarm"))},
                         {"value_to_on", "echo \"losalarmon\" > /proc/sys/dev/dslmod"},
                         {"value_to_off", "echo \"losalarmoff\"> /proc/sys/dev/dslmod"}});
    AddChild(doc, "ui", {{"id", "trellis"}, {"type", "check"}, {"name", Translated(wxTRANSLATE("Trellis"))},
                         {"value_to_on", "echo \"trellison\" > /proc/sys/dev/dslmod"},
                         {"value_to_off", "echo \"trellisoff\"> /proc/sys/dev/dslmod"}, {"value_from", "trellis"}});
    AddChild(doc, "ui", {{"id", "bitswap"}, {"type", "check"}, {"name", Translated(wxTRANSLATE("Bitswap"))},
                         {"value_to_on", "echo \"bitswapon\" > /proc/sys/dev/dslmod"},
                         {"value_to_off", "echo \"bitswapoff\"> /proc/sys/dev/dslmod"}, {"value_from", "bitswap"}});
    AddChild(doc, "ui", {{"id", "gainctl"}, {"type", "check"}, {"name", Translated(wxTRANSLATE("Fine Gain"))},
                         {"value_to_on", "echo \"gainctlon\" > /proc/sys/dev/dslmod"},
                         {"value_to_off", "echo \"gainctloff\"> /proc/sys/dev/dslmod"}});
    AddChild(doc, "ui", {{"id", "gainv"}, {"type", "input"}, {"input_type", "dec"},
                         {"name", Translated(wxTRANSLATE("Fine Gain value"))},
                         {"value_to", "echo gainv%x > /proc/sys/dev/dslmod"}});
    AddChild(doc, "ui", {{"id", "idepth"}, {"type", "input"}, {"input_type", "dec"},
                         {"name", Translated(wxTRANSLATE("Interleaver Depth"))},
                         {"value_to", "echo idepth%d > /proc/sys/dev/dslmod"}});
    AddChild(doc, "ui", {{"id", "carrierperbit"}, {"type", "input"}, {"input_type", "dec"},
                         {"name", Translated(wxTRANSLATE("Bits Per Carrier Upstream"))},
                         {"value_to", "echo carrierperbit%x > /proc/sys/dev/dslmod"}});
    AddChild(doc, "ui", {{"id", "apply_settings"}, {"type", "button"}, {"name", Translated(wxTRANSLATE("Apply"))},
                         {"btn_apply_block", "settings"}});
    doc.LeaveElement();
    return doc.GetDocument();
}

bool CAR7Modem::Execute(const std::string& execSet)
{
    bool accepted = false;
    for (const CExecCommand& c : BuildExecCommands(GetUIDescription(), execSet))
    {
        const std::string reply = m_link.Execute(wxString(c.command), kSettingTimeoutMs);
        if (!Contains(reply, "cannot create") && !Contains(reply, "such file"))
            accepted = true;
    }
    return accepted;
}
