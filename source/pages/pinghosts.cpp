/*
 * Keeps the ping hosts with their failure counts and passes results from the engine's thread to
 * the GUI thread. StoreResult puts a result into its host as pending; TakeResult later marks it
 * handled, counts it and fills the verdict. A change to the list goes through StampLocked, which
 * raises the generation, so a result still under way for the former list no longer matches and its
 * index cannot hit the wrong host. Callers get copies, so they can work on them without the lock.
 */
#include "pages/pinghosts.h"

#include "pages/syslognames.h"

#include <wx/intl.h>

// The caller must already hold m_lock, which is not recursive and so cannot be taken again here.
// Last results keep their own generation, so one still pending is dropped by TakeResult.
std::vector<CPingData> CPingHosts::StampLocked()
{
    ++m_generation;
    for (CPingData& host : m_hosts)
        host.m_generation = m_generation;
    return m_hosts;
}

std::vector<CPingData> CPingHosts::Assign(const std::vector<CPingData>& hosts)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_hosts = hosts;
    return StampLocked();
}

std::vector<CPingData> CPingHosts::Add(const CPingData& host)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_hosts.push_back(host);
    return StampLocked();
}

bool CPingHosts::Replace(size_t index, const CPingData& host, std::vector<CPingData>& list)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (index >= m_hosts.size())
        return false;
    m_hosts[index] = host;
    list = StampLocked();
    return true;
}

bool CPingHosts::Remove(size_t index, std::vector<CPingData>& list)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (index >= m_hosts.size())
        return false;
    m_hosts.erase(m_hosts.begin() + static_cast<std::ptrdiff_t>(index));
    list = StampLocked();
    return true;
}

std::vector<CPingData> CPingHosts::GetHosts() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_hosts;
}

size_t CPingHosts::GetCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_hosts.size();
}

uint64_t CPingHosts::GetGeneration() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_generation;
}

bool CPingHosts::GetHost(size_t index, CPingData& host) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (index >= m_hosts.size())
        return false;
    host = m_hosts[index];
    return true;
}

bool CPingHosts::StoreResult(int index, const CPingResult& result)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (result.m_generation != m_generation || index < 0 || static_cast<size_t>(index) >= m_hosts.size())
        return false;
    CPingData& host = m_hosts[static_cast<size_t>(index)];
    // A result not yet taken is overwritten. If two arrive before the GUI thread runs, the first
    // TakeResult handles the newer one and the second finds it marked and returns false.
    host.m_lastResult = result;
    // 0 marks the result as pending, whatever the caller left in the field; TakeResult sets it to
    // 1.
    host.m_lastResult.m_reserved = 0;
    return true;
}

bool CPingHosts::TakeResult(int index, CPingVerdict& verdict)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_hosts.size())
        return false;
    CPingData& host = m_hosts[static_cast<size_t>(index)];
    CPingResult& result = host.m_lastResult;
    if (result.m_reserved != 0 || result.m_generation != m_generation)
        return false;
    result.m_reserved = 1;
    // Clears what the verdict held before, so m_action stays 0 unless CountResult finds the action
    // due.
    verdict = CPingVerdict();
    verdict.m_host = host.m_host;
    verdict.m_rtt = result.m_rtt;
    verdict.m_jitter = result.m_jitter;
    verdict.m_time = result.m_time;
    verdict.m_file = host.m_file;
    if (CountResult(host, result))
        verdict.m_action = host.m_action;
    return true;
}

// With m_actCount 3, the results fail, fail, ok, fail, fail, fail fire on the sixth: the ok resets
// m_failures, while m_totalFailures goes on to 5.
bool CPingHosts::CountResult(CPingData& host, const CPingResult& result)
{
    if (result.m_ok)
        host.m_failures = 0;
    else
    {
        ++host.m_totalFailures;
        ++host.m_failures;
    }
    if (host.m_failures < host.m_actCount)
        return false;
    // The count in a row starts again even when the host has no action to run; m_lastAction
    // changes only when there is one.
    host.m_failures = 0;
    if (host.m_action < ACTION_REBOOT || host.m_action > ACTION_RUN)
        return false;
    host.m_lastAction = result.m_time;
    return true;
}

wxString CPingHosts::ActionName(int action)
{
    switch (action)
    {
    case ACTION_REBOOT: return _("Reboot");
    case ACTION_RECONNECT: return _("Reconnect");
    case ACTION_SCRIPT: return _("Script");
    case ACTION_RUN: return _("Run");
    }
    return _("None");
}

wxString CPingHosts::StatusName(int status)
{
    switch (status)
    {
    case 0: return _("Active");
    case 1: return _("Disabled");
    }
    return _("None");
}

wxString CPingHosts::CellText(const CPingData& host, int column)
{
    switch (column)
    {
    case 0: return host.m_host;
    case 1: return StatusName(host.m_status);
    case 2: return wxString::Format(wxS("%u"), static_cast<unsigned>(host.m_interval));
    case 3: return wxString::Format(wxS("%u"), static_cast<unsigned>(host.m_actCount));
    case 4: return wxString::Format(wxS("%u"), static_cast<unsigned>(host.m_totalFailures));
    case 5: return ActionName(host.m_action);
    // -1 stands for no action so far and shows as an empty cell.
    case 6: return host.m_lastAction == -1 ? wxString() : CSysLogNames::FormatTime(host.m_lastAction);
    }
    return wxString();
}

wxString CPingHosts::GetCellText(size_t index, int column) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return index < m_hosts.size() ? CellText(m_hosts[index], column) : wxString();
}
