#pragma once

#include <memory>
#include <string>

class CADSLModem;
class CCommand;
class CCommandQueue;
class CCommandResult;
class CShellCmdProcessor;
class CWirelessHW;
class ILink;
class wxEvtHandler;

// Runs the requests of one router session on the link worker's thread: picks the
// command processor and the drivers, then serves the queue pass by pass.
class CRequestDispatcher
{
public:
    CRequestDispatcher(CCommandQueue& queue, wxEvtHandler* target);
    ~CRequestDispatcher();
    CRequestDispatcher(const CRequestDispatcher&) = delete;
    CRequestDispatcher& operator=(const CRequestDispatcher&) = delete;

    void SetLink(ILink* link) { m_link = link; }
    // Finds the processor (none throws RTE_NO_PROCESSOR) and the drivers, and posts the
    // capabilities, the drivers' descriptions and the end of the start-up.
    void Init(const std::string& adslStartup, const std::string& wirelessStartup);
    // One pass over the queue; false when a stop request came.
    bool Step();
    void PostResult(const CCommandResult& result);
    void ReleaseDrivers();

private:
    void QueryADSL(CCommandResult& result, bool& handled);
    void ExecADSL(const CCommand& request, CCommandResult& result, bool& handled);
    void QueryWireless(CCommandResult& result, bool& handled);

    ILink* m_link;
    CCommandQueue& m_queue;
    wxEvtHandler* m_target;
    std::unique_ptr<CADSLModem> m_adsl;
    std::unique_ptr<CWirelessHW> m_wireless;
    std::unique_ptr<CShellCmdProcessor> m_processor;
};
