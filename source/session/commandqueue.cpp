#include "session/commandqueue.h"

#include "session/commandcode.h"

#include <utility>

void CCommandQueue::PushCommand(const CCommand& command, bool urgent)
{
    wxCriticalSectionLocker lock(m_commandLock);
    if (command.m_code == CMD_STOP)
    {
        m_commands.clear();
        m_urgent = 0;
    }
    // Dropped before the new one goes in, so it is never the one dropped.
    if (m_commands.size() > MAX_PENDING)
        PopFront();
    if (urgent)
    {
        // behind the urgent ones still waiting: scripts run in the order they were sent
        m_commands.insert(m_commands.begin() + static_cast<std::ptrdiff_t>(m_urgent), command);
        ++m_urgent;
    }
    else
        m_commands.push_back(command);
}

void CCommandQueue::PopFront()
{
    m_commands.pop_front();
    if (m_urgent > 0)
        --m_urgent;
}

bool CCommandQueue::PopCommand(CCommand& command)
{
    wxCriticalSectionLocker lock(m_commandLock);
    if (m_commands.empty())
        return false;
    command = std::move(m_commands.front());
    PopFront();
    return true;
}

void CCommandQueue::PushResult(const CCommandResult& result)
{
    wxCriticalSectionLocker lock(m_resultLock);
    if (m_results.size() > MAX_PENDING)
        m_results.clear();
    m_results.push_back(result);
}

bool CCommandQueue::PopResult(CCommandResult& result)
{
    wxCriticalSectionLocker lock(m_resultLock);
    if (m_results.empty())
        return false;
    result = std::move(m_results.front());
    m_results.pop_front();
    return true;
}

size_t CCommandQueue::GetCommandCount() const
{
    wxCriticalSectionLocker lock(m_commandLock);
    return m_commands.size();
}

size_t CCommandQueue::GetResultCount() const
{
    wxCriticalSectionLocker lock(m_resultLock);
    return m_results.size();
}
