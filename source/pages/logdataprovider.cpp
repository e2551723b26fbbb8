/*
 * Turns a row and column of the application log into display text, reading the entries directly on
 * every call.
 */
#include "pages/logdataprovider.h"

#include <wx/datetime.h>

#include <ctime>

int CLogDataProvider::GetItemImage(long, int) const
{
    return -1;
}

wxString CLogDataProvider::GetItemText(long row, long column) const
{
    // A null m_entries gives a row count of 0, so this test also guards the dereference below.
    if (row < 0 || static_cast<size_t>(row) >= GetVisibleRowCount())
        return wxString();
    const CAppLogEntry& entry = (*m_entries)[static_cast<size_t>(row)];
    switch (column)
    {
    case 0: return wxDateTime(static_cast<time_t>(entry.m_time)).Format(wxS("%c"));
    case 1: return entry.GetSourceText();
    case 2: return entry.GetEventText();
    default: return wxString();
    }
}
