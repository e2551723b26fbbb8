#pragma once

#include "core/searchmatcher.h"
#include "ui/isearchprovider.h"
#include "ui/listcolumn.h"

#include <wx/colour.h>
#include <wx/listbase.h>

template <class T>
class CLogCtrl;

// The search of a list page T: finds the next matching row of the page's visible rows,
// keeps it as the hit row (shown yellow by the page's CLogCtrl<T>) and scrolls to it.
// T supplies GetItemText (row, column) and GetVisibleRowCount ().
template <class T>
class CSearchImpl : public ISearchProvider
{
public:
    explicit CSearchImpl(T* owner) : m_owner(owner) { m_hitAttr.SetBackgroundColour(wxColour(255, 255, 0)); }

    // The page's list, handed over right after the page made it.
    void SetList(CLogCtrl<T>* list, int listId)
    {
        m_list = list;
        m_listId = listId;
    }

    int Find(const wxString& text, int column, int startRow) override
    {
        if (!m_list)
            return -1;
        const CListColumn* columns = nullptr;
        int count = 0;
        GetColumns(columns, count);
        const int rows = static_cast<int>(m_owner->GetVisibleRowCount());
        const int row = CSearchMatcher::FindRow(text, column, startRow, rows, count,
                                                [this](int r, int c) { return m_owner->GetItemText(r, c); });
        if (row < 0)
            return -1;
        const int old = m_hitRow;
        m_hitRow = row;
        m_list->RefreshRow(old);
        if (row < m_list->GetItemCount())
            m_list->EnsureVisible(row);
        m_list->RefreshRow(row);
        return row;
    }

    int GetHitRow() const { return m_hitRow; }
    // No row highlighted (the rows changed).
    void ClearHit()
    {
        const int old = m_hitRow;
        m_hitRow = -1;
        if (m_list)
            m_list->RefreshRow(old);
    }
    const wxItemAttr& GetHitAttr() const { return m_hitAttr; }
    int GetListId() const { return m_listId; }

protected:
    T* m_owner;
    int m_listId = -1;
    int m_hitRow = -1;
    CLogCtrl<T>* m_list = nullptr;
    wxItemAttr m_hitAttr;
};
