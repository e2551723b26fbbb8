#include "core/rowtext.h"

wxString RowsAsText(const std::vector<long>& rows, int columnCount,
                    const std::function<wxString(long row, int column)>& cell)
{
    wxString text;
    for (long row : rows)
    {
        for (int c = 0; c < columnCount; ++c)
        {
            if (c > 0)
                text += '\t';
            text += cell(row, c);
        }
        text += '\n';
    }
    return text;
}
