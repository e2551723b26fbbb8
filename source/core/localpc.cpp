#include "core/localpc.h"

#include "core/rtexception.h"
#include "core/textutils.h"
#include "platform/adapters.h"
#include "platform/processrun.h"
#include "platform/tcplisteners.h"
#include "platform/xdgautostart.h"

#include <cstdio>
#include <set>
#include <utility>

namespace
{
const char AUTOSTART_NAME[] = "velmora";
const char AUTOSTART_TITLE[] = "Velmora";
const int COMMAND_TIMEOUT_MS = 10000;

bool g_commandBusy = false;
std::function<void()> g_commandIdle;

wxString FromSystemText(const std::string& bytes)
{
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    return text.empty() && !bytes.empty() ? WidenBytes(bytes) : text;
}

wxString RunCommand(const std::vector<std::string>& argv)
{
    if (g_commandBusy)
        throw CRTException(RTE_SOCKET);
    struct Busy
    {
        Busy() { g_commandBusy = true; }
        ~Busy() { g_commandBusy = false; }
    } busy;
    std::string output;
    if (RunAndCapture(argv, &output, COMMAND_TIMEOUT_MS, g_commandIdle) < 0 && output.empty())
        return wxString();
    // Lines without their ends, joined with line feeds.
    std::string joined;
    size_t start = 0;
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        size_t stop = end > start && output[end - 1] == '\r' ? end - 1 : end;
        if (start > 0)
            joined += '\n';
        joined.append(output, start, stop - start);
        start = end + 1;
    }
    return FromSystemText(joined);
}

std::string LocalIPFor(const wxString& routerAddress)
{
    uint32_t router;
    if (!ParseIPv4(std::string(routerAddress.utf8_str()), &router))
        return std::string();
    for (const CNetAdapter& a : ListEthernetAdapters())
        for (const CNetAdapter::Address& addr : a.m_ipv4)
            if (addr.ip != 0 && (addr.ip & addr.mask) == (router & addr.mask))
                return FormatIPv4(addr.ip);
    return std::string();
}
} // namespace

std::string GetDefaultGateway()
{
    for (const CNetAdapter& a : ListEthernetAdapters())
        if (!a.m_gateways.empty())
            return FormatIPv4(a.m_gateways.front());
    return std::string();
}

std::vector<std::string> GetLocalIPs()
{
    std::vector<std::string> out;
    for (const CNetAdapter& a : ListEthernetAdapters())
        if (!a.m_ipv4.empty() && a.m_ipv4.front().ip != 0)
            out.push_back(FormatIPv4(a.m_ipv4.front().ip));
    return out;
}

std::vector<CMACEntry> GetLocalMACs()
{
    std::vector<CMACEntry> out;
    for (const CNetAdapter& a : ListEthernetAdapters())
    {
        if (a.m_ipv4.empty() || a.m_ipv4.front().ip == 0 || a.m_hwAddress.size() != 6)
            continue;
        CMACEntry e(true);
        for (uint8_t b : a.m_hwAddress)
        {
            char pair[4];
            std::snprintf(pair, sizeof pair, "%2.2X", b);
            if (!e.m_mac.empty())
                e.m_mac += ':';
            e.m_mac += pair;
        }
        out.push_back(e);
    }
    return out;
}

wxString GetLocalIPFor(const wxString& routerAddress)
{
    return wxString::FromUTF8(LocalIPFor(routerAddress));
}

std::vector<CListeningProgram> GetListeningPrograms(const wxString& routerAddress)
{
    const std::string local = LocalIPFor(routerAddress);
    std::vector<CListeningProgram> out;
    std::set<std::pair<uint16_t, std::string>> seen;
    for (const CTcpListener& l : ListTcpListeners())
    {
        bool reachable = l.m_v6 ? (l.m_address == "::" || (!local.empty() && l.m_address == "::ffff:" + local))
                                : (l.m_address == "0.0.0.0" || (!local.empty() && l.m_address == local));
        if (!reachable || l.m_exePath.empty())
            continue;
        const std::string module = l.m_exePath.substr(l.m_exePath.rfind('/') + 1);
        if (module.empty() || !seen.insert({l.m_port, module}).second)
            continue;
        CListeningProgram p;
        p.m_found = true;
        p.m_localIP = wxString::FromUTF8(local);
        p.m_port = l.m_port;
        p.m_moduleName = FromSystemText(module);
        p.m_programPort = p.m_moduleName + wxString::Format(":%u", static_cast<unsigned>(l.m_port));
        out.push_back(p);
    }
    return out;
}

wxString GetIpconfigOutput()
{
    return RunCommand({"/usr/sbin/ip", "address", "show"});
}

wxString GetRoutePrintOutput()
{
    return RunCommand({"/usr/sbin/ip", "route", "show"});
}

void SetCommandIdleHandler(const std::function<void()>& handler)
{
    g_commandIdle = handler;
}

bool IsAutostartEnabled()
{
    std::string exec;
    std::vector<std::string> args;
    return ReadDesktopEntryExec(AutostartEntryPath(AUTOSTART_NAME), &exec) && SplitExecValue(exec, &args);
}

bool SetAutostart(bool on)
{
    const std::string path = AutostartEntryPath(AUTOSTART_NAME);
    if (!on)
        return RemoveDesktopEntry(path);
    std::string quoted;
    const std::string exe = CurrentExecutablePath();
    return !exe.empty() && QuoteExecArgument(exe, &quoted) && WriteDesktopEntry(path, AUTOSTART_TITLE, quoted + " --s");
}
