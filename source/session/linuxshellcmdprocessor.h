#pragma once

#include "session/shellcmdprocessor.h"

#include <wx/string.h>

#include <cstdint>
#include <string>

class CCommandResult;

// Serves the requests on routers whose firmware is Linux with a busybox-like shell.
class CLinuxShellCmdProcessor : public CShellCmdProcessor
{
public:
    // Asks the shell whether it has grep.
    explicit CLinuxShellCmdProcessor(ILink& link);
    // Leaves the router's shell; never throws.
    ~CLinuxShellCmdProcessor() override;

    void Process(const CCommand& request, CCommandResult& result, bool& handled) override;
    void RunStartupScript() override;
    std::string GetCapabilities() override;

    bool HasGrep() const { return m_grep; }

    // The layouts of the connection table.
    enum ConnTableFormat
    {
        CONN_IP_CONNTRACK, // /proc/net/ip_conntrack
        CONN_NF_CONNTRACK, // /proc/net/nf_conntrack: family name and number in front
    };
    // The "conlist" document of a connection table; of nf_conntrack only the IPv4 lines.
    static std::string BuildConnectionList(const std::string& table, ConnTableFormat format = CONN_IP_CONNTRACK);

private:
    // Runs each non-blank line with a pause after it; the outputs joined.
    std::string RunScript(const wxString& script);
    static wxString GetStartupScript() { return wxString(); }

    bool MeasureCpu(CCommandResult& result);
    bool InterfaceCounters(CCommandResult& result);
    bool ArpTable(CCommandResult& result);
    bool WanAddress(CCommandResult& result);
    bool RouterAddress(CCommandResult& result);
    void NatTimeouts(CCommandResult& result);

    bool m_grep;
    uint64_t m_prevCpu[4];
    uint64_t m_prevTotal;
};
