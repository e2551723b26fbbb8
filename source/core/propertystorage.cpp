#include "core/propertystorage.h"

#include "core/builtinfilters.h"
#include "core/configdata.h"
#include "core/rtexception.h"
#include "core/textutils.h"
#include "platform/settingsfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace
{
const char kRoot[] = "properties";
const char kSMTPPassword[] = "smtp_passw";
const size_t kMaxListItem = 511;

// Characters above 127 become '_'.
std::string ToSevenBit(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar c = *it;
        out += c.GetValue() < 128 ? static_cast<char>(c.GetValue()) : '_';
    }
    return out;
}

std::string ToSevenBit(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) > 127)
            c = '_';
    return out;
}

// Each character to the byte of the same code (the inverse of WidenBytes).
std::string NarrowBytes(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar c = *it;
        out += c.GetValue() < 256 ? static_cast<char>(c.GetValue()) : '_';
    }
    return out;
}

std::string ToUtf8(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

// UTF-8 text; bytes that are not UTF-8 are taken one to one.
wxString FromUtf8(const std::string& text)
{
    wxString wide = wxString::FromUTF8(text.data(), text.size());
    return wide.empty() && !text.empty() ? WidenBytes(text) : wide;
}

// A whole decimal signed 32-bit number (blanks around it allowed).
bool ParseInt32(const std::string& text, int& value)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p)
        return false;
    const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
    if (!std::isdigit(static_cast<unsigned char>(*digits)))
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Stored numbers: anything that is not a decimal number reads as 0.
int Number(const std::string& text)
{
    int value = 0;
    return ParseInt32(text, value) ? value : 0;
}

uint16_t Port(const std::string& text)
{
    const int value = Number(text);
    return value >= 0 && value <= 65535 ? static_cast<uint16_t>(value) : 0;
}

const char* Flag(bool on)
{
    return on ? "true" : "false";
}

wxString Trimmed(const wxString& text)
{
    wxString t(text);
    t.Trim(true).Trim(false);
    return t;
}

// The stored document of a value; false when it is missing or does not parse.
template <typename Reader>
bool ReadDocument(const CConfigData* config, Reader read, CXMLDoc& doc)
{
    if (!config)
        return false;
    std::string text;
    try
    {
        text = NarrowBytes(read(*config));
    }
    catch (const CRTException&)
    {
        return false;
    }
    if (!doc.Parse(text))
        return false;
    doc.ResetPos();
    return true;
}

CSettingsFile* ConfigOf(const CConfigData* config)
{
    return config ? config->GetConfig() : nullptr;
}

CSettingsFile& RequireConfig(const CConfigData* config)
{
    CSettingsFile* file = ConfigOf(config);
    if (!file)
        throw CRTException(RTE_SOCKET, config ? config->GetError() : wxString());
    return *file;
}
} // namespace

CPropertyStorage::CPropertyStorage(CConfigData* config, IBuiltInFilters* logic)
    : m_config(config), m_logic(logic)
{
    m_doc.AddElement(kRoot);
}

bool CPropertyStorage::HasChanged(int id, const CProperty& property) const
{
    const auto it = m_properties.find(id);
    return it != m_properties.end() && it->second.m_modified != property.m_modified;
}

void CPropertyStorage::GetProperty(int id, CProperty& property) const
{
    const auto it = m_properties.find(id);
    if (it != m_properties.end())
        property = it->second;
}

void CPropertyStorage::SetProperty(int id, const CProperty& property)
{
    const auto it = m_properties.find(id);
    const CProperty current = it != m_properties.end() ? it->second : CProperty();
    if (property == current)
        return;
    CProperty stored = property;
    // Always later than the record it replaces, also within the same second.
    stored.m_modified = std::max<int64_t>(static_cast<int64_t>(std::time(nullptr)), current.m_modified + 1);
    m_properties[id] = stored;
}

bool CPropertyStorage::AtRoot() const
{
    m_doc.ResetPos();
    return m_doc.FindElement(kRoot);
}

std::string CPropertyStorage::Attribute(const char* key) const
{
    return AtRoot() ? m_doc.GetAttribute(key) : std::string();
}

void CPropertyStorage::SetAttribute(const char* key, const std::string& value)
{
    if (AtRoot())
        m_doc.SetAttribute(XML_CURRENT, key, ToSevenBit(value));
    Save();
}

bool CPropertyStorage::GetBool(const char* key, bool def) const
{
    const std::string v = Attribute(key);
    return v.empty() ? def : v == "true";
}

int CPropertyStorage::GetInt(const char* key, int def) const
{
    int value = 0;
    return ParseInt32(Attribute(key), value) ? value : def;
}

wxString CPropertyStorage::GetString(const char* key) const
{
    return WidenBytes(Attribute(key));
}

std::string CPropertyStorage::GetStringA(const char* key) const
{
    return Attribute(key);
}

CPropertyStorage::TextList CPropertyStorage::GetList(const char* key) const
{
    TextList items;
    const std::string text = Attribute(key);
    size_t from = 0;
    while (from < text.size())
    {
        size_t hash = text.find('#', from);
        if (hash == std::string::npos)
            hash = text.size();
        if (hash - from >= kMaxListItem)
            break;
        if (hash > from)
            items.push_back(text.substr(from, hash - from));
        from = hash + 1;
    }
    return items;
}

void CPropertyStorage::SetBool(const char* key, bool value)
{
    SetAttribute(key, Flag(value));
}

void CPropertyStorage::SetInt(const char* key, int value)
{
    SetAttribute(key, std::to_string(value));
}

void CPropertyStorage::SetString(const char* key, const wxString& value)
{
    if (std::string(key) == kSMTPPassword)
        SetSMTPPassword(value);
    else
        SetAttribute(key, ToSevenBit(value));
}

void CPropertyStorage::SetStringA(const char* key, const std::string& value)
{
    if (std::string(key) == kSMTPPassword)
        SetSMTPPassword(WidenBytes(value));
    else
        SetAttribute(key, value);
}

void CPropertyStorage::SetList(const char* key, const TextList& items)
{
    std::string text;
    TextList seen;
    for (const std::string& item : items)
    {
        if (std::find(seen.begin(), seen.end(), item) != seen.end())
            continue;
        seen.push_back(item);
        text += item + "#";
    }
    SetAttribute(key, text);
}

bool CPropertyStorage::GetStartupScriptOpt() const
{
    return GetBool("e_startup_script_opt", false) && !GetStartupScriptFile().empty();
}

CRGBColour CPropertyStorage::GetColour(const char* key, const CRGBColour& def) const
{
    CRGBColour colour;
    return ColourFromText(Attribute(key), colour) ? colour : def;
}

CRGBColour CPropertyStorage::GetRecvColour() const
{
    return GetColour("clr_recv", CRGBColour(0, 128, 255));
}

CRGBColour CPropertyStorage::GetTransmColour() const
{
    return GetColour("clr_transm", CRGBColour(255, 128, 128));
}

wxString CPropertyStorage::GetSMTPPassword() const
{
    const wxString stored = WidenBytes(Attribute(kSMTPPassword));
    if (!m_config)
    {
        if (stored.StartsWith("enc1:"))
            throw CRTException(RTE_SOCKET);
        return stored;
    }
    return m_config->Unprotect(stored, kSMTPPassword);
}

void CPropertyStorage::SetSMTPPassword(const wxString& password)
{
    if (!m_config)
        throw CRTException(RTE_SOCKET);
    SetAttribute(kSMTPPassword, std::string(m_config->Protect(password, kSMTPPassword).ToAscii()));
}

int CPropertyStorage::GetLanguage() const
{
    if (!m_config)
        return 0;
    try
    {
        return m_config->GetLang();
    }
    catch (const CRTException&)
    {
        return 0;
    }
}

void CPropertyStorage::SetLanguage(int id)
{
    if (CSettingsFile* config = ConfigOf(m_config))
        config->Write("velmora/lang", static_cast<long>(id));
}

void CPropertyStorage::Save()
{
    CSettingsFile& config = RequireConfig(m_config);
    if (AtRoot())
    {
        while (m_doc.FindChildElement("property"))
            m_doc.RemoveChildElement();
        AtRoot();
        while (m_doc.FindChildElement("action"))
            m_doc.RemoveChildElement();
        AtRoot();
        for (const auto& p : m_properties)
        {
            m_doc.AddElement("property", std::string(), true);
            m_doc.SetIntAttribute(XML_CHILD, "id", p.first);
            m_doc.SetIntAttribute(XML_CHILD, "w_lvl", p.second.m_warnLevel);
            m_doc.SetIntAttribute(XML_CHILD, "a_lvl", p.second.m_alarmLevel);
            m_doc.SetIntAttribute(XML_CHILD, "w_strat", p.second.m_warnReaction);
            m_doc.SetIntAttribute(XML_CHILD, "a_strat", p.second.m_alarmReaction);
            m_doc.SetAttribute(XML_CHILD, "repair", Flag(p.second.m_repair));
        }
        for (const auto& a : m_actions)
        {
            m_doc.AddElement("action", std::string(), true);
            m_doc.SetIntAttribute(XML_CHILD, "id", a.first);
            m_doc.SetAttribute(XML_CHILD, "pattern", ToSevenBit(a.second.m_pattern));
            m_doc.SetIntAttribute(XML_CHILD, "act", a.second.m_reaction);
            if (a.second.m_reaction == REACT_SCRIPT)
                m_doc.SetAttribute(XML_CHILD, "run", ToSevenBit(a.second.m_program));
        }
    }
    config.Write("velmora/properties", WidenBytes(m_doc.GetDocument()));
}

bool CPropertyStorage::LoadDocument()
{
    if (!m_config)
        return false;
    std::string text;
    try
    {
        text = ToSevenBit(m_config->GetProperties());
    }
    catch (const CRTException&)
    {
        return false;
    }
    const bool wellFormed = m_doc.Parse(text);
    if (!AtRoot())
    {
        // Foreign text is not kept: it would be written back on every save.
        m_doc.Parse(std::string());
        m_doc.AddElement(kRoot);
        return false;
    }
    if (!wellFormed)
        return false;

    while (m_doc.FindChildElement("property"))
    {
        const int id = Number(m_doc.GetChildAttribute("id"));
        if (id == 0)
            return false;
        CProperty p;
        p.m_warnLevel = static_cast<uint8_t>(Number(m_doc.GetChildAttribute("w_lvl")));
        p.m_alarmLevel = static_cast<uint8_t>(Number(m_doc.GetChildAttribute("a_lvl")));
        p.m_warnReaction = Number(m_doc.GetChildAttribute("w_strat"));
        p.m_alarmReaction = Number(m_doc.GetChildAttribute("a_strat"));
        p.m_repair = m_doc.GetChildAttribute("repair") == "true";
        SetProperty(id, p);
    }
    AtRoot();
    while (m_doc.FindChildElement("action"))
    {
        CSysLogAction a;
        a.m_reaction = Number(m_doc.GetChildAttribute("act"));
        const uint8_t id = static_cast<uint8_t>(Number(m_doc.GetChildAttribute("id")));
        a.m_pattern = Trimmed(WidenBytes(m_doc.GetChildAttribute("pattern")));
        if (a.m_reaction == REACT_SCRIPT)
        {
            a.m_program = WidenBytes(m_doc.GetChildAttribute("run"));
            if (a.m_program.empty())
                a.m_reaction = REACT_NONE;
        }
        if (!a.m_pattern.empty())
            m_actions[id] = a;
    }
    return true;
}

void CPropertyStorage::Load()
{
    if (LoadDocument())
        return;
    try
    {
        SetDefaults();
    }
    catch (const CRTException&)
    {
        // Without a configuration the defaults stay in memory.
    }
}

void CPropertyStorage::SetDefaults()
{
    struct Row
    {
        int id;
        uint8_t warn, alarm;
        int warnReaction, alarmReaction;
    };
    const Row rows[] = {
        {PROP_NAT, 80, 95, REACT_NONE, REACT_REBOOT},
        {PROP_MEMORY, 80, 99, REACT_NONE, REACT_NONE},
        {PROP_ROUTING, 90, 95, REACT_FLUSH, REACT_FLUSH},
        {PROP_CPU, 80, 99, REACT_NONE, REACT_REBOOT},
    };
    for (const Row& r : rows)
    {
        CProperty p;
        GetProperty(r.id, p);
        p.m_warnLevel = r.warn;
        p.m_alarmLevel = r.alarm;
        p.m_warnReaction = r.warnReaction;
        p.m_alarmReaction = r.alarmReaction;
        p.m_warnScript.clear();
        p.m_alarmScript.clear();
        p.m_repair = true;
        SetProperty(r.id, p);
    }
    SetBool("e_nat_opt", true);
    SetBool("e_nat_sz_opt", true);
    if (m_setAutostart)
        m_setAutostart(true);
    SetList("pf_block", {"System", "advapi", "vmware-authd.exe"});
    SetList("proc_list", {"tr69c", "tr64", "siproxd"});
    SetList("mod_list", {"ip_nat_h323", "ip_conntrack_h323", "ip_nat_sip", "ip_conntrack_sip"});
    SetBool("sl_rt_only_opt", false);
    SetBool("pf_auto", true);

    CSysLogAction full;
    full.m_pattern = wxS("table full, dropping packet");
    full.m_reaction = REACT_REBOOT;
    m_actions.clear();
    m_actions[0] = full;
}

wxString CPropertyStorage::GetUpdateServer() const
{
    const wxString server = GetString("gui_upd_server");
    return server.empty() ? wxString(wxS("velmora.example.org")) : server;
}

CPropertyStorage::AdvancedList CPropertyStorage::GetAdvancedList() const
{
    AdvancedList list;
    CXMLDoc doc;
    if (!ReadDocument(m_config, [](const CConfigData& c) { return c.GetOptXML(); }, doc) || !doc.FindElement())
        return list;
    while (doc.FindChildElement("entry"))
        list.emplace_back(WidenBytes(doc.GetChildAttribute("name")), WidenBytes(doc.GetChildText()));
    return list;
}

void CPropertyStorage::SetAdvancedValue(const wxString& name, const wxString& value)
{
    AdvancedList list = GetAdvancedList();
    auto it = std::find_if(list.begin(), list.end(), [&](const AdvancedList::value_type& p) { return p.first == name; });
    if (it != list.end())
        it->second = value;
    else
        list.emplace_back(name, value);
    SaveAdvancedList(list);
}

void CPropertyStorage::SaveAdvancedList(const AdvancedList& list)
{
    CXMLDoc doc;
    doc.AddElement("opt_advanced");
    for (const auto& p : list)
    {
        doc.AddElement("entry", ToSevenBit(p.second), true);
        doc.SetAttribute(XML_CHILD, "name", ToSevenBit(p.first));
    }
    if (CSettingsFile* config = ConfigOf(m_config))
        config->Write("velmora/optxml", WidenBytes(doc.GetDocument()));
}

std::vector<CFilter> CPropertyStorage::LoadFilters(int set) const
{
    std::vector<CFilter> filters;
    CXMLDoc doc;
    if (ReadDocument(m_config, [set](const CConfigData& c) { return c.GetFilters(set); }, doc) && doc.FindElement())
    {
        while (doc.FindChildElement("filter"))
        {
            CFilter f;
            f.m_active = doc.GetChildAttribute("active") == "true";
            f.m_name = FromUtf8(doc.GetChildAttribute("name"));
            doc.EnterElement();
            while (doc.FindChildElement("rule"))
                f.m_rules.emplace_back(Number(doc.GetChildAttribute("id")), Number(doc.GetChildAttribute("op")),
                                       FromUtf8(doc.GetChildAttribute("val")));
            doc.LeaveElement();
            filters.push_back(f);
        }
    }
    if (m_logic)
        m_logic->AddBuiltInFilters(set, filters);
    return filters;
}

void CPropertyStorage::SaveFilters(int set, const std::vector<CFilter>& filters)
{
    RequireConfig(m_config);
    CXMLDoc doc;
    doc.AddElement("filters");
    for (const CFilter& f : filters)
    {
        if (f.m_builtIn)
            continue;
        doc.AddElement("filter", std::string(), true);
        doc.SetAttribute(XML_CHILD, "active", Flag(f.m_active));
        doc.SetAttribute(XML_CHILD, "name", ToUtf8(f.m_name));
        doc.EnterElement();
        for (const CFilterRule& r : f.m_rules)
        {
            doc.AddElement("rule", std::string(), true);
            doc.SetIntAttribute(XML_CHILD, "id", r.m_column);
            doc.SetIntAttribute(XML_CHILD, "op", r.m_rule);
            doc.SetAttribute(XML_CHILD, "val", ToUtf8(r.m_value));
        }
        doc.LeaveElement();
    }
    m_config->SetFilters(WidenBytes(doc.GetDocument()), set);
}

CMACList CPropertyStorage::LoadMacList(int kind) const
{
    CMACList list(kind);
    CXMLDoc doc;
    if (!ReadDocument(m_config, [kind](const CConfigData& c) { return c.GetMacList(kind); }, doc) ||
        !doc.FindElement("maclist"))
        return list;
    list.m_blockOthers = kind != CMACList::BLACK_LIST && doc.GetAttribute("block_others") == "true";
    while (doc.FindChildElement("mac"))
    {
        CMACEntry entry(true);
        entry.m_mac = doc.GetChildText();
        ScheduleFromText(entry, doc.GetChildAttribute("sched"));
        entry.m_schedEnabled = doc.GetChildAttribute("sched_enbl") == "true";
        list.m_entries.push_back(entry);
    }
    return list;
}

void CPropertyStorage::SaveMacList(const CMACList& list)
{
    RequireConfig(m_config);
    CXMLDoc doc;
    doc.AddElement("maclist");
    doc.SetAttribute(XML_CURRENT, "block_others", Flag(list.m_blockOthers));
    for (const CMACEntry& e : list.m_entries)
    {
        doc.AddElement("mac", ToSevenBit(e.m_mac), true);
        doc.SetAttribute(XML_CHILD, "sched", ScheduleToText(e));
        doc.SetAttribute(XML_CHILD, "sched_enbl", Flag(e.m_schedEnabled));
    }
    m_config->SetMacList(WidenBytes(doc.GetDocument()), list.m_kind);
}

std::vector<CPortForwardRule> CPropertyStorage::LoadPortForward() const
{
    std::vector<CPortForwardRule> rules;
    CXMLDoc doc;
    if (!ReadDocument(m_config, [](const CConfigData& c) { return c.GetPortForward(); }, doc) || !doc.FindElement())
        return rules;
    while (doc.FindChildElement("entry"))
    {
        CPortForwardRule r;
        r.m_name = WidenBytes(doc.GetChildAttribute("name"));
        r.m_proto = Number(doc.GetChildAttribute("proto"));
        r.m_ip = WidenBytes(doc.GetChildAttribute("ip"));
        r.m_firstPort = Port(doc.GetChildAttribute("from"));
        r.m_lastPort = Port(doc.GetChildAttribute("from_to"));
        if (r.m_lastPort == 0)
            r.m_lastPort = r.m_firstPort;
        r.m_targetPort = Port(doc.GetChildAttribute("to"));
        r.m_enabled = doc.GetChildAttribute("enabled") != "false";
        rules.push_back(r);
    }
    return rules;
}

void CPropertyStorage::SavePortForward(const std::vector<CPortForwardRule>& rules)
{
    CXMLDoc doc;
    doc.AddElement("portforward");
    for (const CPortForwardRule& r : rules)
    {
        if (r.m_automatic)
            continue;
        doc.AddElement("entry", std::string(), true);
        doc.SetAttribute(XML_CHILD, "name", ToSevenBit(r.m_name));
        doc.SetIntAttribute(XML_CHILD, "proto", r.m_proto);
        doc.SetAttribute(XML_CHILD, "ip", ToSevenBit(r.m_ip));
        doc.SetIntAttribute(XML_CHILD, "from", r.m_firstPort);
        doc.SetIntAttribute(XML_CHILD, "from_to", r.m_lastPort);
        doc.SetIntAttribute(XML_CHILD, "to", r.m_targetPort);
        doc.SetAttribute(XML_CHILD, "enabled", Flag(r.m_enabled));
    }
    if (CSettingsFile* config = ConfigOf(m_config))
        config->Write("velmora/portforward", WidenBytes(doc.GetDocument()));
}

std::vector<CPingData> CPropertyStorage::LoadPing() const
{
    std::vector<CPingData> hosts;
    CXMLDoc doc;
    if (!ReadDocument(m_config, [](const CConfigData& c) { return c.GetPing(); }, doc) || !doc.FindElement())
        return hosts;
    while (doc.FindChildElement("entry"))
    {
        CPingData h;
        h.m_host = FromUtf8(doc.GetChildAttribute("ip"));
        h.m_interval = Number(doc.GetChildAttribute("intrvl"));
        h.m_actCount = Number(doc.GetChildAttribute("act_cnt"));
        h.m_action = Number(doc.GetChildAttribute("act"));
        h.m_file = FromUtf8(doc.GetChildAttribute("file"));
        ColourFromText(doc.GetChildAttribute("color"), h.m_colour);
        h.m_status = Number(doc.GetChildAttribute("status"));
        hosts.push_back(h);
    }
    return hosts;
}

void CPropertyStorage::SavePing(const std::vector<CPingData>& hosts)
{
    CXMLDoc doc;
    doc.AddElement("ping");
    for (const CPingData& h : hosts)
    {
        doc.AddElement("entry", std::string(), true);
        doc.SetAttribute(XML_CHILD, "ip", ToUtf8(h.m_host));
        doc.SetIntAttribute(XML_CHILD, "intrvl", h.m_interval);
        doc.SetIntAttribute(XML_CHILD, "act_cnt", h.m_actCount);
        doc.SetIntAttribute(XML_CHILD, "act", h.m_action);
        doc.SetAttribute(XML_CHILD, "file", ToUtf8(h.m_file));
        doc.SetAttribute(XML_CHILD, "color", ColourToText(h.m_colour));
        doc.SetIntAttribute(XML_CHILD, "status", h.m_status);
    }
    if (CSettingsFile* config = ConfigOf(m_config))
        config->Write("velmora/ping", WidenBytes(doc.GetDocument()));
}
