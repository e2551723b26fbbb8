#pragma once

#include <memory>
#include <string>

class CADSLModem;
class CCommand;
class CCommandResult;
class CWirelessHW;
class ILink;

// Turns request codes into the commands of one kind of router shell and their output
// into results.
class CShellCmdProcessor
{
public:
    explicit CShellCmdProcessor(ILink& link) : m_link(link) {}
    virtual ~CShellCmdProcessor() = default;
    CShellCmdProcessor(const CShellCmdProcessor&) = delete;
    CShellCmdProcessor& operator=(const CShellCmdProcessor&) = delete;

    // Serves one request; handled stays false when the code is not served here or the
    // command gave nothing usable.
    virtual void Process(const CCommand& request, CCommandResult& result, bool& handled) = 0;
    virtual void RunStartupScript() = 0;
    // The "shell" capability document.
    virtual std::string GetCapabilities() = 0;
    virtual std::unique_ptr<CADSLModem> CreateADSLModem();
    virtual std::unique_ptr<CWirelessHW> CreateWirelessHW();

    // Recognises the shell behind the link: Linux by an echo probe, Vigor by its version
    // text. Null when neither fits or the probe failed.
    static std::unique_ptr<CShellCmdProcessor> Create(ILink& link);

    // The probe marker a shell's echo prints back.
    static const char* ProbeMarker() { return "5A17C0DE93B4"; }

protected:
    ILink& m_link;
};
