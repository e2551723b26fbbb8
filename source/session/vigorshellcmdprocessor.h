#pragma once

#include "session/shellcmdprocessor.h"

#include <wx/string.h>

// Serves the requests a Vigor router's own command line can answer.
class CVigorShellCmdProcessor : public CShellCmdProcessor
{
public:
    explicit CVigorShellCmdProcessor(ILink& link) : CShellCmdProcessor(link) {}

    void Process(const CCommand& request, CCommandResult& result, bool& handled) override;
    void RunStartupScript() override {}
    std::string GetCapabilities() override;

    // Runs a command and turns the pages of its "--- MORE" pager; the pager lines are
    // left out. Gives up after a bounded number of pages.
    std::string ExecutePaged(const wxString& command);

    static const int kMaxPages = 1000;
};
