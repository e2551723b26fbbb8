#include "session/adslprogmodem.h"

#include "core/textutils.h"
#include "core/xmldoc.h"
#include "session/adslexecset.h"
#include "session/adsltext.h"
#include "session/ilink.h"

#include <wx/translation.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using drivertext::AddChild;
using drivertext::Contains;
using drivertext::ReadSigned;
using drivertext::TrimRight;
using drivertext::Translated;

namespace
{
// Pairs before this index are upstream tones, the rest downstream.
const size_t kFirstDownstreamPair = 31;

bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// A line figure with a downstream and an upstream number.
struct PairKey
{
    const char* key;
    const char* down;
    const char* up;
};
const PairKey kPairKeys[] = {
    {"SNR (dB)", "dsnr", "usnr"},       {"Attn(dB)", "dattn", "uattn"},
    {"Rate (Kbps)", "dconrate", "uconrate"}, {"Max(Kbps)", "dmaxrate", "umaxrate"},
    {"Pwr(dBm)", "dpower", "upower"},
};

void SetPairNumbers(CXMLDoc& doc, const std::string& value, const char* down, const char* up)
{
    int64_t n[2];
    if (ParseNumbers64(value, n, 2) != 2)
        return;
    doc.SetAttribute(XML_CHILD, down, std::to_string(n[0]));
    doc.SetAttribute(XML_CHILD, up, std::to_string(n[1]));
}

// One "stat" attribute or two for each key of the statistics table.
void AddStatPair(CXMLDoc& doc, const std::string& key, const std::string& rawValue)
{
    const std::string value = TrimRight(rawValue);
    static const struct { const char* key; const char* attribute; } texts[] = {
        {"Link Power State", "link_pw_state"}, {"Mode", "mode"}, {"Channel", "channel"},
        {"Trellis", "trellis"}, {"Line Status", "status"}, {"Training Status", "training_status"},
    };
    for (const auto& t : texts)
        if (BeginsWith(key, t.key))
            doc.SetAttribute(XML_CHILD, t.attribute, value);
    for (const PairKey& p : kPairKeys)
        if (BeginsWith(key, p.key))
            SetPairNumbers(doc, value, p.down, p.up);
    if (BeginsWith(key, "Status"))
        doc.SetAttribute(XML_CHILD, "isup", Contains(value, "Idle") ? "false" : "true");
    if (BeginsWith(key, "HEC"))
        SetPairNumbers(doc, value, "d_hec_err", "u_hec_err");
    if (BeginsWith(key, "OCD"))
    {
        int64_t n[1];
        ParseNumbers64(value, n, 1);
        doc.SetAttribute(XML_CHILD, "d_ocd_err", std::to_string(n[0]));
    }
    if (BeginsWith(key, "LCD"))
        SetPairNumbers(doc, value, "d_lcd_err", "u_lcd_err");
    if (BeginsWith(key, "SFErr"))
        SetPairNumbers(doc, value, "d_sfe_err", "u_sfe_err");
    if (key == "SF")
        SetPairNumbers(doc, value, "d_sf_err", "u_sf_err");
}

// The section "Total time": error counts over the whole time.
void AddTotalTime(CXMLDoc& doc, const std::string& stats)
{
    KeyValuePairs pairs;
    ParseKeyValueSection("Total time", stats, pairs);
    static const struct { const char* key; const char* attribute; } keys[] = {
        {"CRC", "crc_err"}, {"ES", "esec_err"}, {"LOS", "los_err"}, {"LOF", "lof_err"},
    };
    for (const auto& p : pairs)
        for (const auto& k : keys)
            if (BeginsWith(p.first, k.key))
                doc.SetAttribute(XML_CHILD, k.attribute, drivertext::DecimalText(p.second));
}

// The tone rows after the "Tone number" line: tone number, blanks, value.
KeyValuePairs ToneRows(const std::string& listing)
{
    KeyValuePairs pairs;
    ParseKeyValues(listing, pairs, " ", "Tone number");
    return pairs;
}

typedef std::vector<std::pair<std::string, std::string>> Tones;

// An element of "tone" children (id, val) after the current child of the root.
void AddToneList(CXMLDoc& doc, const char* name, const Tones& tones)
{
    doc.AddElement(name, std::string(), true);
    doc.EnterElement();
    for (const auto& t : tones)
        AddChild(doc, "tone", {{"id", t.first}, {"val", t.second}});
    doc.LeaveElement();
}

bool IsToneNumber(const std::string& key)
{
    return ReadSigned(key) != 0;
}

bool ReadsNegative(const std::string& value)
{
    return std::strtod(value.c_str(), nullptr) < 0;
}
} // namespace

CADSLProgModem::CADSLProgModem(ILink& link, const std::string& tool) : CADSLModem(link), m_tool(tool)
{
}

std::string CADSLProgModem::GetStatistics(std::string& raw)
{
    const std::string stats = m_link.Execute(wxString(m_tool + " info --stats"), kStatsTimeoutMs);
    if (stats.empty())
        return std::string();
    raw = stats;

    CXMLDoc doc;
    doc.AddElement("adsl");
    KeyValuePairs pairs;
    if (ParseKeyValues(stats, pairs, ":"))
    {
        doc.AddElement("stat", std::string(), true);
        for (const auto& p : pairs)
            AddStatPair(doc, p.first, p.second);
        AddTotalTime(doc, stats);
    }

    const std::string bits = m_link.Execute(wxString(m_tool + " info --Bits"), kStatsTimeoutMs);
    if (!bits.empty())
    {
        const KeyValuePairs rows = ToneRows(bits);
        if (!rows.empty())
        {
            Tones up, down;
            for (size_t i = 0; i < rows.size(); ++i)
            {
                if (!IsToneNumber(rows[i].first))
                    continue;
                (i < kFirstDownstreamPair ? up : down).emplace_back(rows[i].first, TrimRight(rows[i].second));
            }
            AddToneList(doc, "u_bits", up);
            if (rows.size() > kFirstDownstreamPair)
                AddToneList(doc, "d_bits", down);
        }
    }

    const std::string snr = m_link.Execute(wxString(m_tool + " info --SNR"), kStatsTimeoutMs);
    if (!snr.empty())
    {
        const KeyValuePairs rows = ToneRows(snr);
        if (!rows.empty())
        {
            Tones tones;
            for (const auto& r : rows)
            {
                if (!IsToneNumber(r.first))
                    continue;
                const std::string value = TrimRight(r.second);
                tones.emplace_back(r.first, ReadsNegative(value) ? std::string("0") : value);
            }
            AddToneList(doc, "snr_bits1", tones);
        }
    }
    return doc.GetDocument();
}

std::string CADSLProgModem::GetUIDescription()
{
    CXMLDoc doc;
    doc.AddElement("adslui");
    doc.SetAttribute(XML_CURRENT, "name", "Generic ADSL");

    AddChild(doc, "block", {{"name", Translated(wxTRANSLATE("Modulation:"))}, {"block_id", "mode"}});
    doc.EnterElement();
    for (const CADSLModulation& m : g_adslModulations)
        AddChild(doc, "ui",
                 {{"type", "check"}, {"id", m.code}, {"stat_id", m.name}, {"name", m.name},
                  {"desc", Translated(m.description)}, {"value_from", "mode"}, {"value_to", "--mod %s"}});
    AddChild(doc, "ui", {{"id", "apply_mode"}, {"type", "button"}, {"name", Translated(wxTRANSLATE("Apply"))},
                         {"btn_apply_block", "mode"}});
    doc.LeaveElement();

    AddChild(doc, "block", {{"name", Translated(wxTRANSLATE("Actions:"))}});
    doc.EnterElement();
    AddChild(doc, "ui", {{"id", "start"}, {"type", "button"}, {"name", Translated(wxTRANSLATE("Connect"))},
                         {"value_to", "connection --up"}});
    AddChild(doc, "ui", {{"id", "stop"}, {"type", "button"}, {"name", Translated(wxTRANSLATE("Disconnect"))},
                         {"value_to", "connection --down"}});
    AddChild(doc, "ui", {{"id", "apply_all"}, {"type", "button"}, {"name", Translated(wxTRANSLATE("Apply All"))},
                         {"btn_apply_block", "all"}});
    doc.LeaveElement();

    AddChild(doc, "block", {{"name", Translated(wxTRANSLATE("Capability:"))}, {"block_id", "settings"}});
    doc.EnterElement();
    const struct { const char* id; const char* name; const char* on; const char* off; } checks[] = {
        {"Bitswap", wxTRANSLATE("Bitswap"), "--bitswap on", "--bitswap off"},
        {"sra", wxTRANSLATE("SRA (ADSL2 only)"), "--sra on", "--sra off"},
        {"Trellis", wxTRANSLATE("Trellis"), "--trellis on", "--trellis off"},
    };
    for (const auto& c : checks)
        AddChild(doc, "ui", {{"id", c.id}, {"type", "check"}, {"name", Translated(c.name)},
                             {"value_to_on", c.on}, {"value_to_off", c.off}});
    AddChild(doc, "ui",
             {{"id", "snr"}, {"type", "input"}, {"input_type", "dec"}, {"input_from", "1"}, {"input_to", "9999"},
              {"name", Translated(wxTRANSLATE("SNR level in %"))}, {"value_to", "--snr %d"}});
    AddChild(doc, "ui", {{"id", "sesdrop"}, {"type", "check"}, {"name", Translated(wxTRANSLATE("Drop session"))},
                         {"value_to_on", "--sesdrop on"}, {"value_to_off", "--sesdrop off"}});
    AddChild(doc, "ui", {{"id", "apply_settings"}, {"type", "button"}, {"name", Translated(wxTRANSLATE("Apply"))},
                         {"btn_apply_block", "settings"}});
    doc.LeaveElement();
    return doc.GetDocument();
}

bool CADSLProgModem::Execute(const std::string& execSet)
{
    bool result = false;
    for (const CExecCommand& c : BuildExecCommands(GetUIDescription(), execSet))
        result = RunToolCommand(c.command);
    return result;
}

bool CADSLProgModem::RunToolCommand(const std::string& text)
{
    if (text.empty())
        return false;
    std::string command = m_tool + " ";
    if (text[0] == '-')
        command += "configure ";
    command += text;
    const std::string reply = m_link.Execute(wxString(command), kSettingTimeoutMs);
    return !Contains(reply, "invalid") && !Contains(reply, "too many");
}
