#pragma once

#include "logic/applogentry.h"

#include <wx/string.h>

#include <cstddef>
#include <vector>

// The rows of the log viewer: the application log's entries in their stored order
// (the log keeps them sorted), read cell by cell.
class CLogDataProvider
{
public:
    explicit CLogDataProvider(const std::vector<CAppLogEntry>* entries) : m_entries(entries) {}
    virtual ~CLogDataProvider() = default;

    // No row image.
    virtual int GetItemImage(long row, int listId) const;

    // 0 the local time ("%c"), 1 the source, 2 the text or the reaction's name; empty
    // for a row or column the log does not have.
    wxString GetItemText(long row, long column) const;
    int GetItemColumnImage(long, long) const { return -1; }
    size_t GetVisibleRowCount() const { return m_entries ? m_entries->size() : 0; }

protected:
    // Null once the log is gone: no rows.
    const std::vector<CAppLogEntry>* m_entries;
};
