#pragma once

#include "session/command.h"
#include "session/commandresult.h"

#include <wx/thread.h>

#include <cstddef>
#include <deque>

// The two-way queue between the GUI thread and a worker: requests one way, results
// the other, each direction under its own lock.
class CCommandQueue
{
public:
    // More than this many waiting requests drop the oldest; more waiting results
    // drop them all.
    enum { MAX_PENDING = 100 };

    CCommandQueue() = default;
    CCommandQueue(const CCommandQueue&) = delete;
    CCommandQueue& operator=(const CCommandQueue&) = delete;

    // CMD_STOP first discards every waiting request; an urgent request goes ahead of the
    // others, behind the urgent ones already waiting.
    void PushCommand(const CCommand& command, bool urgent = false);
    // Takes the request at the head; false when there is none.
    bool PopCommand(CCommand& command);
    void PushResult(const CCommandResult& result);
    // Takes the oldest result; false when there is none.
    bool PopResult(CCommandResult& result);

    size_t GetCommandCount() const;
    size_t GetResultCount() const;

private:
    // Under the command lock.
    void PopFront();

    mutable wxCriticalSection m_resultLock;
    std::deque<CCommandResult> m_results;
    mutable wxCriticalSection m_commandLock;
    std::deque<CCommand> m_commands;
    // how many requests at the head are urgent
    size_t m_urgent = 0;
};
