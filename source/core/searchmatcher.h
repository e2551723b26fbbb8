#pragma once

#include "core/textmask.h"

#include <wx/string.h>

#include <functional>

// What the search of a list page finds: a cell that contains the searched text, or
// that matches it as a wildcard mask over the whole cell; case-sensitive. An empty
// text is in every cell.
class CSearchMatcher
{
public:
    // The column value that searches every column.
    static const int ALL_COLUMNS = 255;

    explicit CSearchMatcher(const wxString& text) : m_text(text), m_mask(text) {}
    bool Matches(const wxString& cell) const;

    // The first row from startRow on (below rowCount) with a matching cell in a display
    // column equal to column (every column for ALL_COLUMNS); -1 when there is none.
    static int FindRow(const wxString& text, int column, int startRow, int rowCount, int columnCount,
                       const std::function<wxString(int row, int column)>& cell);

private:
    wxString m_text;
    CTextMask m_mask;
};
