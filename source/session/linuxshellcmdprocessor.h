#pragma once

#include "session/shellcmdprocessor.h"

#include <cstdint>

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

private:
    bool m_grep;
    uint64_t m_prevCpu[4];
    uint64_t m_prevTotal;
};
