#pragma once

#include "core/pingdata.h"

#include <wx/string.h>

#include <cstdint>
#include <mutex>
#include <vector>

// What one handled ping result asks of the page: the graph values and the action that
// fired (0 for none).
struct CPingVerdict
{
    wxString m_host;
    uint32_t m_rtt = 0;
    uint32_t m_jitter = 0;
    int64_t m_time = 0;
    int m_action = 0;
    wxString m_file;
};

// The hosts of the Ping page under one lock, shared by the GUI thread and the ping
// engine's thread. Every change of the list gives it a new generation; a result made
// for another generation or for a host no longer in the list is dropped.
class CPingHosts
{
public:
    enum { MAX_HOSTS = 6 };
    enum { ACTION_NONE = 0, ACTION_REBOOT = 1, ACTION_RECONNECT = 2, ACTION_SCRIPT = 3, ACTION_RUN = 4 };

    // Each returns the new list for the engine, every host marked with the generation.
    std::vector<CPingData> Assign(const std::vector<CPingData>& hosts);
    std::vector<CPingData> Add(const CPingData& host);
    // False (list unchanged) when the index is out of range.
    bool Replace(size_t index, const CPingData& host, std::vector<CPingData>& list);
    bool Remove(size_t index, std::vector<CPingData>& list);

    std::vector<CPingData> GetHosts() const;
    size_t GetCount() const;
    uint64_t GetGeneration() const;
    bool GetHost(size_t index, CPingData& host) const;

    // Engine thread: keeps the result as the host's last one (not yet handled); false
    // when it was dropped.
    bool StoreResult(int index, const CPingResult& result);
    // GUI thread: handles the host's last result once; false when there is none to
    // handle (already handled, or no such host).
    bool TakeResult(int index, CPingVerdict& verdict);

    // Counts the result into the host; true when the host's action is due (the count
    // in a row starts again).
    static bool CountResult(CPingData& host, const CPingResult& result);

    // Translated; an unknown value shows "None".
    static wxString ActionName(int action);
    static wxString StatusName(int status);
    // The cell of the host list at a column position.
    static wxString CellText(const CPingData& host, int column);
    wxString GetCellText(size_t index, int column) const;

private:
    std::vector<CPingData> StampLocked();

    mutable std::mutex m_lock;
    std::vector<CPingData> m_hosts;
    uint64_t m_generation = 0;
};
