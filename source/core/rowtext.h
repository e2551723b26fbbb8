#pragma once

#include <wx/string.h>

#include <functional>
#include <vector>

// Rows of a list as text for copying and dragging: the cells of each row joined by
// tabs, every row (the last one too) ended by a line feed; no rows give "".
wxString RowsAsText(const std::vector<long>& rows, int columnCount,
                    const std::function<wxString(long row, int column)>& cell);
