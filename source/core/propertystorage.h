#pragma once

#include "core/filter.h"
#include "core/ipropstorage.h"
#include "core/maclist.h"
#include "core/pingdata.h"
#include "core/portforwardrule.h"
#include "core/rgbcolour.h"
#include "core/syslogaction.h"
#include "core/xmldoc.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CConfigData;
class IBuiltInFilters;

// The settings store: the options as attributes of the "properties" document (kept in
// "velmora/properties"), the thresholds and syslog reactions as its children, and the
// separately stored lists. Every option setter saves at once; thresholds and reactions
// are saved by Save. GUI thread only.
class CPropertyStorage : public IPropStorage
{
public:
    typedef std::map<int, CProperty> PropertyMap;
    typedef std::map<uint8_t, CSysLogAction> ActionMap;
    typedef std::vector<std::pair<wxString, wxString>> AdvancedList;
    typedef std::vector<std::string> TextList;

    CPropertyStorage(CConfigData* config, IBuiltInFilters* logic);

    // Switches starting with the system on or off; called by SetDefaults.
    void SetAutostartWriter(std::function<void(bool on)> writer) { m_setAutostart = std::move(writer); }

    bool HasChanged(int id, const CProperty& property) const override;
    void GetProperty(int id, CProperty& property) const override;
    void SetProperty(int id, const CProperty& property) override;

    // Reads the stored document; anything missing or bad leads to the defaults. Never
    // throws.
    void Load();
    // Writes the document with the thresholds and reactions; RTE_SOCKET without a
    // configuration object.
    void Save();
    void SetDefaults();

    // A missing or empty attribute gives the default; a flag is true only for "true".
    bool GetBool(const char* key, bool def) const;
    // A decimal signed 32-bit number; anything else gives the default.
    int GetInt(const char* key, int def) const;
    wxString GetString(const char* key) const;
    std::string GetStringA(const char* key) const;
    TextList GetList(const char* key) const;

    // Each setter saves the document. Texts are stored 7-bit ('_' for other characters);
    // the SMTP password key is always stored protected.
    void SetBool(const char* key, bool value);
    void SetInt(const char* key, int value);
    void SetString(const char* key, const wxString& value);
    void SetStringA(const char* key, const std::string& value);
    // Repeated items are dropped; each item is written followed by '#'.
    void SetList(const char* key, const TextList& items);

    bool GetNATSizeOpt() const { return GetBool("e_nat_sz_opt", false); }
    bool GetP2POpt() const { return GetBool("e_p2p_opt", false); }
    bool GetWWWOpt() const { return GetBool("e_www_opt", false); }
    bool GetAdvancedOpt() const { return GetBool("e_advanced_opt", false); }
    void SetAdvancedOpt(bool on) { SetBool("e_advanced_opt", on); }
    // True when the script option is on and a script is named.
    bool GetStartupScriptOpt() const;
    wxString GetStartupScriptFile() const { return GetString("e_startup_script_file"); }
    bool GetProcKill() const { return GetBool("e_proc_kill", true); }
    TextList GetProcList() const { return GetList("proc_list"); }
    TextList GetModList() const { return GetList("mod_list"); }
    wxString GetSysLogDir() const { return GetString("sl_log_dir"); }
    int GetSysLogUDPPort() const { return GetInt("sl_udp_port", 514); }
    CRGBColour GetRecvColour() const;
    CRGBColour GetTransmColour() const;
    wxString GetSMTPServer() const { return GetString("smtp_srv"); }
    wxString GetSMTPUser() const { return GetString("smtp_user"); }
    // RTE_CONFIG with a message when the stored password cannot be opened.
    wxString GetSMTPPassword() const;
    // RTE_CONFIG with a message when it cannot be protected; nothing is stored then.
    void SetSMTPPassword(const wxString& password);
    wxString GetSMTPFrom() const { return GetString("smtp_from"); }
    wxString GetSMTPTo() const { return GetString("smtp_to"); }
    int64_t GetSMTPSendInterval() const { return GetInt("smtp_send_int", 3600); }
    int GetPFAutoStartPort() const { return GetInt("pf_auto_st", 1024); }
    std::string GetSchedReboot() const { return GetStringA("sched_reboot"); }
    wxString GetAppLogSaveFile() const { return GetString("applog_save_flnm"); }
    bool GetPFAllowPolicy() const { return GetBool("pf_allow_policy", false); }
    TextList GetPFAllowList() const { return GetList("pf_allow"); }
    TextList GetPFBlockList() const { return GetList("pf_block"); }
    void SetPFBlockList(const TextList& items) { SetList("pf_block", items); }
    // Where the update check asks: "host" or "host:port"; the maker's server when empty.
    wxString GetUpdateServer() const;

    ActionMap GetActions() const { return m_actions; }
    // Replaces the reactions; they are saved with the next Save.
    void SetActions(const ActionMap& actions) { m_actions = actions; }

    // The stored language id ("velmora/lang", see InterfaceLanguages); 0, the system
    // default, when missing or unreadable.
    int GetLanguage() const;
    // Failures are ignored.
    void SetLanguage(int id);

    AdvancedList GetAdvancedList() const;
    void SetAdvancedValue(const wxString& name, const wxString& value);
    void SaveAdvancedList(const AdvancedList& list);
    std::vector<CFilter> LoadFilters(int set) const;
    void SaveFilters(int set, const std::vector<CFilter>& filters);
    CMACList LoadMacList(int kind) const;
    void SaveMacList(const CMACList& list);
    std::vector<CPortForwardRule> LoadPortForward() const;
    void SavePortForward(const std::vector<CPortForwardRule>& rules);
    std::vector<CPingData> LoadPing() const;
    void SavePing(const std::vector<CPingData>& hosts);

    // The document as it would be stored.
    const std::string& GetDocument() const { return m_doc.GetDocument(); }

private:
    bool AtRoot() const;
    std::string Attribute(const char* key) const;
    void SetAttribute(const char* key, const std::string& value);
    bool LoadDocument();
    CRGBColour GetColour(const char* key, const CRGBColour& def) const;

    CConfigData* m_config;
    PropertyMap m_properties;
    ActionMap m_actions;
    mutable CXMLDoc m_doc;
    IBuiltInFilters* m_logic;
    std::function<void(bool)> m_setAutostart;
};
