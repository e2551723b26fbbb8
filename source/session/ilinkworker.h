#pragma once

#include "core/conparams.h"
#include "session/commandqueue.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <string>

// A router session worker as the monitoring logic sees it: requests and results go
// through its queue; it is started once, and stopped (and joined) by its owner.
class ILinkWorker : public CCommandQueue
{
public:
    virtual ~ILinkWorker() = default;
    // Throws CRTException(RTE_SETUP) when the worker cannot start.
    virtual void Start(const CConParams& params) = 0;
    // Asks the worker to end and waits for it; harmless when it never started.
    virtual void Stop() = 0;
    // False once the worker's session has ended.
    virtual bool IsRunning() const = 0;
    // The session transcript, complete once the worker has ended.
    virtual std::string GetLastText() const = 0;
    // Why the session ended, when its exit code alone does not tell it; empty otherwise.
    virtual wxString GetExitDetail() const { return wxString(); }

    // A number no other worker of this process had; the worker's exit event carries it,
    // so a late event of a replaced worker can be told apart from the current one's.
    uint64_t GetSerial() const { return m_serial; }

private:
    static uint64_t NextSerial()
    {
        static std::atomic<uint64_t> last{0};
        return ++last;
    }

    const uint64_t m_serial = NextSerial();
};
