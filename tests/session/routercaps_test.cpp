#include "session/linuxshellcmdprocessor.h"
#include "session/routercaps.h"
#include "session/vigorshellcmdprocessor.h"
#include "session/ilink.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A link that answers every command with nothing.
class CSilentLink : public ILink
{
public:
    void Init() override {}
    void Connect(const CConParams&) override {}
    std::string ReadFile(const wxString&) override { return std::string(); }
    std::string Execute(const wxString&, int) override { return std::string(); }
    std::string ExecuteRaw(const wxString&, int) override { return std::string(); }
    void Disconnect() override {}
    std::string GetTranscript() const override { return std::string(); }
    bool IsConnected() const override { return false; }
};

// Every flag set, so that a reader's clearing shows.
CRouterCaps AllSet()
{
    CRouterCaps c;
    for (bool* f : {&c.mac_filter, &c.ping, &c.port_forward, &c.bandwidth, &c.con_list, &c.TCPNAT_settings,
                    &c.proc_kill, &c.syslog_config, &c.kernel_mod, &c.script_format_xml, &c.nat_usage,
                    &c.mem_usage, &c.cpu_usage, &c.rt_usage, &c.ADSL, &c.wireless})
        *f = true;
    c.router_name = "old";
    return c;
}

// The flags in record order, as a string of 0 and 1, then the name.
std::string Dump(const CRouterCaps& c)
{
    std::string s;
    for (bool f : {c.mac_filter, c.ping, c.port_forward, c.bandwidth, c.con_list, c.TCPNAT_settings, c.proc_kill,
                   c.syslog_config, c.kernel_mod, c.script_format_xml, c.nat_usage, c.mem_usage, c.cpu_usage,
                   c.rt_usage, c.ADSL, c.wireless})
        s += f ? '1' : '0';
    return s + " " + c.router_name;
}
} // namespace

TEST(RouterCaps, ProcessorDocuments)
{
    CSilentLink link;
    CLinuxShellCmdProcessor linuxProc(link);
    CVigorShellCmdProcessor vigorProc(link);
    struct Case
    {
        CShellCmdProcessor* processor;
        const char* expected; // flags 1-16, name
    } cases[] = {
        //            mpfbcTpsk x nmcr A w
        {&linuxProc, "1111111110111100 Linux"},
        {&vigorProc, "1111100101000000 Vigor"},
    };
    for (const Case& c : cases)
    {
        CRouterCaps caps;
        ParseShellCaps(c.processor->GetCapabilities(), caps);
        EXPECT_EQ(Dump(caps), c.expected);
    }
}

TEST(RouterCaps, ShellDocumentReading)
{
    struct Case
    {
        const char* text;
        const char* expected; // from a record with every flag set and the name "old"
    } cases[] = {
        // Exact comparisons: "Enable" and "XML" do not count; ADSL and wireless stay.
        {"<shell name=\"X\" script_format=\"XML\" mac_filter=\"enable\" proc_kill=\"Enable\"/>",
         "1000000000000011 X"},
        {"<shell name=\"X\" script_format=\"xml\" rt_usage=\"enable\" ping=\"enable \"/>",
         "0000000001000111 X"},
        // Missing attributes read as empty.
        {"<shell/>", "0000000000000011 "},
        {"<?xml version=\"1.0\"?>\n<shell name=\"Y\" con_list=\"enable\"></shell>", "0000100000000011 Y"},
        // Not parsed, or no "shell" root: unchanged.
        {"", "1111111111111111 old"},
        {"<shell name=\"X\"", "1111111111111111 old"},
        {"<shell name=\"X\"><a></shell>", "1111111111111111 old"},
        {"<shel name=\"X\"/>", "1111111111111111 old"},
        {"<adslui name=\"X\"/>", "1111111111111111 old"},
        {"<x><shell name=\"X\"/></x>", "1111111111111111 old"},
        {"garbage & <<>>", "1111111111111111 old"},
    };
    for (const Case& c : cases)
    {
        CRouterCaps caps = AllSet();
        ParseShellCaps(c.text, caps);
        EXPECT_EQ(Dump(caps), c.expected) << c.text;
    }
}

TEST(RouterCaps, DriverDescriptions)
{
    enum { UNCHANGED = -1 };
    struct Case
    {
        const char* text;
        int adsl;     // ADSL flag after ParseADSLUICaps from false and from true
        int wireless; // the same for ParseWirelessUICaps
    } cases[] = {
        {"<adslui name=\"Generic ADSL\"><block name=\"a\"/></adslui>", 1, UNCHANGED},
        {"<adslui name=\"\"/>", 0, UNCHANGED},
        {"<adslui/>", 0, UNCHANGED},
        {"<wirelessui name=\"AR7\"/>", UNCHANGED, 1},
        {"<wirelessui name=\"\"/>", UNCHANGED, 0},
        {"<adslui name=\"x\"", UNCHANGED, UNCHANGED},
        {"", UNCHANGED, UNCHANGED},
        {"<shell name=\"Linux\"/>", UNCHANGED, UNCHANGED},
    };
    for (const Case& c : cases)
    {
        for (const bool before : {false, true})
        {
            CRouterCaps caps;
            caps.ADSL = caps.wireless = before;
            ParseADSLUICaps(c.text, caps);
            EXPECT_EQ(caps.ADSL, c.adsl == UNCHANGED ? before : c.adsl == 1) << c.text;
            EXPECT_EQ(caps.wireless, before) << c.text;
            caps.ADSL = before;
            ParseWirelessUICaps(c.text, caps);
            EXPECT_EQ(caps.wireless, c.wireless == UNCHANGED ? before : c.wireless == 1) << c.text;
            EXPECT_EQ(caps.ADSL, before) << c.text;
            EXPECT_TRUE(caps.router_name.empty());
        }
    }
}

TEST(RouterCaps, ResetClearsEverything)
{
    CRouterCaps caps = AllSet();
    ResetRouterCaps(caps);
    EXPECT_EQ(Dump(caps), "0000000000000000 ");

    // The program's record starts reset.
    EXPECT_EQ(Dump(g_routerCaps), "0000000000000000 ");
}
