#pragma once

#include <wx/string.h>

// One row of a list page's column table. The position is the column's key for its
// cell texts, searching and filter rules; the title is a catalog key.
class CListColumn
{
public:
    int m_kind;
    int m_position;
    wxString m_title;
};
