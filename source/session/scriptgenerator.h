#pragma once

#include "core/macentry.h"
#include "session/sysctlsetting.h"

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CConfigData;
class CMACList;
class CPortForwardRule;
class IAppLog;

// The preset tuning tables, written in this order.
extern const CSysctlSetting g_natOptSettings[9];
extern const CSysctlSetting g_tcpOptSettings[12];
extern const CSysctlSetting g_p2pOptSettings[9];
extern const CSysctlSetting g_wwwOptSettings[1];
extern const CSysctlSetting g_icmpOptSettings[2];

// Writes the changes made on the router: shell lines each ended by "\n", or, with the
// XML-format flag, an XML document of root "script". Every value that comes from
// outside (addresses, ports, program, module and setting names, setting values) is
// checked before it is written; a value that fails is left out of the script and a
// notice goes to the log.
class CScriptGenerator
{
public:
    typedef std::vector<std::pair<wxString, wxString>> SysctlList; // name, value
    typedef std::vector<std::string> NameList;
    typedef std::function<std::vector<CMACEntry>()> MacSource;

    // The chain seed is read from config ("velmora/chainseed"); when it is missing or
    // not two letters or digits, it is the last two characters of the first adapter's
    // hardware address (localMacs, GetLocalMACs when empty) and is stored back. config
    // and log may be null.
    explicit CScriptGenerator(CConfigData* config, IAppLog* log = nullptr,
                              const MacSource& localMacs = MacSource());

    void SetXmlFormat(bool xml) { m_xmlFormat = xml; }
    bool IsXmlFormat() const { return m_xmlFormat; }

    const wxString& GetSeed() const { return m_seed; }
    const wxString& GetNatChain() const { return m_natChain; }
    const wxString& GetPortForwardChain() const { return m_pfChain; }
    const wxString& GetMacChain() const { return m_macChain; }

    static wxString GetSysctlDir(const wxString& name);

    wxString BuildSysctlPreset(const CSysctlSetting* rows, size_t count) const;
    wxString GetNatOptScript() const;
    wxString GetTcpOptScript() const;
    wxString GetP2POptScript() const;
    wxString GetWWWOptScript() const;
    wxString GetIcmpOptScript() const;
    wxString BuildCustomSysctlScript(const SysctlList& settings) const;

    wxString BuildProcKillScript(const NameList& programs) const;
    wxString BuildKernelModScript(const NameList& modules) const;
    // address: this PC's dotted IPv4 address; port 1-65535; level 0-7.
    wxString BuildSyslogConfigScript(const wxString& address, int port, int level) const;

    wxString BuildMacFilterScript(const CMACList& white, const CMACList& black, bool logBlocks) const;
    wxString BuildMacFilterXml(const CMACList& white, const CMACList& black, bool logBlocks) const;

    // Enabled rules only, in the list's order.
    wxString BuildPortForwardScript(const std::vector<CPortForwardRule>& rules) const;
    wxString BuildPortForwardXml(const std::vector<CPortForwardRule>& rules) const;

    // The processor's built-in router start-up script: none.
    wxString GetStartupScript() const { return wxString(); }

    // " -p tcp" for 1, " -p udp" for 2, empty otherwise.
    static wxString GetIptablesProto(int proto);

    // The checks every written value passes.
    static bool IsValidMAC(const std::string& mac);
    static bool IsValidIPv4(const wxString& address);
    static bool IsValidPort(long port) { return port >= 1 && port <= 65535; }
    static bool IsValidProgramName(const std::string& name);
    static bool IsValidModuleName(const std::string& name);
    static bool IsValidSysctlName(const wxString& name);
    static bool IsValidSysctlValue(const wxString& value);

private:
    struct ForwardPorts; // the checked ports of one rule

    bool CheckRule(const CPortForwardRule& rule, ForwardPorts& ports) const;
    void AppendPortForwardRule(wxString& script, const CPortForwardRule& rule,
                               const ForwardPorts& ports) const;
    wxString SysctlScript(const SysctlList& settings, bool fullPathInXml) const;
    void Skipped(const wxString& what, const wxString& value) const;
    // The names `valid` accepts; every other one is logged as skipped.
    NameList CheckedNames(const NameList& names, bool (*valid)(const std::string&), const wxString& what) const;
    // False, and logged as skipped, for an entry without a valid address.
    bool CheckMac(const CMACEntry& entry) const;

    IAppLog* m_log;
    bool m_xmlFormat = false;
    wxString m_seed;
    wxString m_natChain;
    wxString m_pfChain;
    wxString m_macChain;
};
