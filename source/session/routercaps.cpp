#include "session/routercaps.h"

#include "core/xmldoc.h"

CRouterCaps g_routerCaps;

namespace
{
// Parses the text and moves to its top-level element of that name.
bool FindRoot(CXMLDoc& doc, const std::string& text, const char* name)
{
    return doc.Parse(text) && doc.FindElement(name);
}

// A driver description switches its flag on when it carries a name.
void ParseDriverCaps(const std::string& text, const char* root, bool& flag)
{
    CXMLDoc doc;
    if (FindRoot(doc, text, root))
        flag = !doc.GetAttribute("name").empty();
}
} // namespace

void ResetRouterCaps(CRouterCaps& caps)
{
    caps = CRouterCaps();
}

void ParseShellCaps(const std::string& text, CRouterCaps& caps)
{
    CXMLDoc doc;
    if (!FindRoot(doc, text, "shell"))
        return;
    struct Flag
    {
        const char* attribute;
        bool CRouterCaps::*flag;
    };
    static const Flag flags[] = {
        {"mac_filter", &CRouterCaps::mac_filter},
        {"ping", &CRouterCaps::ping},
        {"port_forward", &CRouterCaps::port_forward},
        {"bandwidth", &CRouterCaps::bandwidth},
        {"con_list", &CRouterCaps::con_list},
        {"TCPNAT_settings", &CRouterCaps::TCPNAT_settings},
        {"proc_kill", &CRouterCaps::proc_kill},
        {"syslog_config", &CRouterCaps::syslog_config},
        {"kernel_mod", &CRouterCaps::kernel_mod},
        {"nat_usage", &CRouterCaps::nat_usage},
        {"mem_usage", &CRouterCaps::mem_usage},
        {"cpu_usage", &CRouterCaps::cpu_usage},
        {"rt_usage", &CRouterCaps::rt_usage},
    };
    caps.router_name = doc.GetAttribute("name");
    caps.script_format_xml = doc.GetAttribute("script_format") == "xml";
    for (const Flag& f : flags)
        caps.*f.flag = doc.GetAttribute(f.attribute) == "enable";
}

void ParseADSLUICaps(const std::string& text, CRouterCaps& caps)
{
    ParseDriverCaps(text, "adslui", caps.ADSL);
}

void ParseWirelessUICaps(const std::string& text, CRouterCaps& caps)
{
    ParseDriverCaps(text, "wirelessui", caps.wireless);
}
