#pragma once

#include <wx/string.h>

class CListColumn;

// What the search bar asks of its list page.
class ISearchProvider
{
public:
    virtual ~ISearchProvider() = default;

    // The page's column table and its row count.
    virtual void GetColumns(const CListColumn*& columns, int& count) const = 0;
    // The first row from startRow on with a cell that matches the text in the column
    // (a position, or 255 for all); -1 when none.
    virtual int Find(const wxString& text, int column, int startRow) = 0;
    // The number of the page's stored filter set.
    virtual int GetFilterSetId() const = 0;
    // Rebuilds the visible rows with the selected filter and refreshes the list.
    virtual void ApplyFilter() = 0;
    // Whether the bar shows the filter controls.
    virtual bool HasFilter() const { return true; }
};
