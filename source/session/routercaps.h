#pragma once

#include <string>

// What the connected router supports: from the processor's "shell" document and the
// ADSL and wireless drivers' descriptions. GUI thread only.
class CRouterCaps
{
public:
    bool mac_filter = false;
    bool ping = false;
    bool port_forward = false;
    bool bandwidth = false;
    bool con_list = false;
    bool TCPNAT_settings = false;
    bool proc_kill = false;
    bool syslog_config = false;
    bool kernel_mod = false;
    bool script_format_xml = false; // scripts are XML documents, not shell lines
    bool nat_usage = false;
    bool mem_usage = false;
    bool cpu_usage = false;
    bool rt_usage = false;
    bool ADSL = false;     // an ADSL driver was found
    bool wireless = false; // a wireless driver was found
    std::string router_name; // "Linux", "Vigor"; empty while unknown
};

// The program's one record; reset at start and whenever the link worker goes.
extern CRouterCaps g_routerCaps;

// All flags false, the name empty.
void ResetRouterCaps(CRouterCaps& caps);

// Each reader leaves the record unchanged when the text is not well-formed XML or its
// root is not the expected element.
// "shell": the name and every flag but ADSL and wireless; a flag is set only by the
// exact text "enable" ("xml" for the script format).
void ParseShellCaps(const std::string& text, CRouterCaps& caps);
// "adslui": the ADSL flag = its name is not empty.
void ParseADSLUICaps(const std::string& text, CRouterCaps& caps);
// "wirelessui": the wireless flag = its name is not empty.
void ParseWirelessUICaps(const std::string& text, CRouterCaps& caps);
