#include "core/searchmatcher.h"

bool CSearchMatcher::Matches(const wxString& cell) const
{
    return cell.find(m_text) != wxString::npos || m_mask.Matches(cell);
}

int CSearchMatcher::FindRow(const wxString& text, int column, int startRow, int rowCount, int columnCount,
                            const std::function<wxString(int row, int column)>& cell)
{
    const CSearchMatcher matcher(text);
    for (int row = startRow < 0 ? 0 : startRow; row < rowCount; ++row)
        for (int c = 0; c < columnCount; ++c)
            if ((column == ALL_COLUMNS || c == column) && matcher.Matches(cell(row, c)))
                return row;
    return -1;
}
