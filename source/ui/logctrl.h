#pragma once

#include "core/rowtext.h"
#include "ui/searchimpl.h"
#include "ui/textdroptarget.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/listctrl.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

// The virtual report list of a page T: the rows live in T and are asked for cell by
// cell. Every other row is shaded, the page's search hit is yellow, the selected rows
// can be dragged out or copied (Ctrl+C) as tab-separated text. Every attribute handed
// to the toolkit is a member of the list, so it lives as long as the list.
//
// T supplies: GetItemText (row, column), GetItemImage (row, list id), GetItemColumnImage
// (row, column), GetVisibleRowCount (); with AcceptTextDrops, OnTextDropped (text).
template <class T>
class CLogCtrl : public wxListCtrl
{
public:
    // The page's own attribute of a row (filled in), or false for none.
    typedef std::function<bool(long row, wxItemAttr& attr)> RowAttrHook;
    // A right click on a row.
    typedef std::function<void(long row)> RowMenuHook;
    // Runs the drag of the text (by default a drop source with the default cursors).
    typedef std::function<void(wxTextDataObject& data)> DragRunner;

    CLogCtrl(T* owner, int id, const wxSize& size)
        : wxListCtrl(owner, id, wxDefaultPosition, size, wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES,
                     wxDefaultValidator, wxS("listCtrl")),
          m_owner(owner), m_listId(id)
    {
        UpdateItemCount();
        Bind(wxEVT_MOTION, &CLogCtrl::OnMouseDrag, this);
        Bind(wxEVT_LEFT_DOWN, &CLogCtrl::OnMouseDrag, this);
        Bind(wxEVT_SIZE, &CLogCtrl::OnSize, this);
        Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CLogCtrl::OnRightClick, this);
        Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
        Bind(wxEVT_KEY_DOWN, &CLogCtrl::OnKeyDown, this);
        m_alternateAttr.SetBackgroundColour(wxColour(240, 240, 240));
    }

    // Item count := the page's visible rows; repaints without erasing.
    void UpdateItemCount()
    {
        SetItemCount(static_cast<long>(m_owner->GetVisibleRowCount()));
        Refresh(false);
    }

    // The selected rows in list order, each row's cells joined by tabs and ended by "\n".
    wxString GetSelectedText() const
    {
        std::vector<long> rows;
        for (long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
             item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            rows.push_back(item);
        return RowsAsText(rows, GetColumnCount(), [this](long row, int column) { return OnGetItemText(row, column); });
    }
    size_t GetSelectedTextLength() const { return GetSelectedText().length(); }

    // The selected rows' text onto the clipboard; false without selection or clipboard.
    bool CopySelectedText()
    {
        const wxString text = GetSelectedText();
        if (text.empty() || !wxTheClipboard->Open())
            return false;
        const bool done = wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
        return done;
    }

    // Text dropped onto the list goes to T::OnTextDropped.
    void AcceptTextDrops()
    {
        m_dropTarget = new CTextDropTarget<T>(m_owner);
        SetDropTarget(m_dropTarget);
    }
    CTextDropTarget<T>* GetTextDropTarget() const { return m_dropTarget; }

    void SetRowAttrHook(RowAttrHook hook) { m_rowAttrHook = std::move(hook); }
    // Without a hook a right click does nothing, and reaches no window behind the list.
    void SetRowMenuHook(RowMenuHook hook) { m_rowMenuHook = std::move(hook); }
    void SetDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }

    // Repaints one row when the list has it.
    void RefreshRow(long row)
    {
        if (row >= 0 && row < GetItemCount())
            RefreshItem(row);
    }

    // Shading and search highlight; when false the list gives no attribute at all.
    bool m_alternateColouring = true;

protected:
    wxString OnGetItemText(long item, long column) const override
    {
        return HasRow(item) ? m_owner->GetItemText(item, column) : wxString();
    }
    int OnGetItemImage(long item) const override { return HasRow(item) ? m_owner->GetItemImage(item, m_listId) : -1; }
    int OnGetItemColumnImage(long item, long column) const override
    {
        return HasRow(item) ? m_owner->GetItemColumnImage(item, column) : -1;
    }
    wxItemAttr* OnGetItemAttr(long item) const override
    {
        if (!m_alternateColouring || !HasRow(item))
            return nullptr;
        if (m_rowAttrHook)
        {
            m_rowAttr = wxItemAttr();
            if (m_rowAttrHook(item, m_rowAttr))
                return &m_rowAttr;
        }
        if constexpr (std::is_base_of<CSearchImpl<T>, T>::value)
        {
            const CSearchImpl<T>& search = *m_owner;
            if (item == search.GetHitRow())
            {
                m_hitAttr = search.GetHitAttr();
                return &m_hitAttr;
            }
        }
        return item % 2 == 1 ? &m_alternateAttr : nullptr;
    }

private:
    bool HasRow(long item) const { return item >= 0 && static_cast<size_t>(item) < m_owner->GetVisibleRowCount(); }

    void OnMouseDrag(wxMouseEvent& event)
    {
        const wxPoint pos = event.GetPosition();
        if (event.LeftDown())
            m_dragged = false;
        if (pos != m_dragPoint && event.LeftIsDown() && event.Dragging() && !m_dragged)
        {
            const wxString text = GetSelectedText();
            if (!text.empty())
            {
                // one drag per press of the button
                m_dragged = true;
                if (!m_dragData)
                    m_dragData.reset(new wxTextDataObject);
                m_dragData->SetText(text);
                if (m_dragRunner)
                    m_dragRunner(*m_dragData);
                else
                {
                    wxDropSource source(this);
                    source.SetData(*m_dragData);
                    source.DoDragDrop(wxDrag_AllowMove);
                }
            }
        }
        event.Skip();
        m_dragPoint = pos;
    }

    void OnSize(wxSizeEvent& event)
    {
        event.Skip();
        if (GetColumnCount() == 1)
            SetColumnWidth(0, GetClientSize().GetWidth());
    }

    void OnRightClick(wxListEvent& event)
    {
        if (m_rowMenuHook)
            m_rowMenuHook(event.GetIndex());
    }

    void OnKeyDown(wxKeyEvent& event)
    {
        const int key = event.GetKeyCode();
        if (event.GetModifiers() == wxMOD_CONTROL && (key == 'C' || key == WXK_INSERT))
            CopySelectedText();
        else
            event.Skip();
    }

    T* m_owner;
    int m_listId;
    wxPoint m_dragPoint{0, 0};
    bool m_dragged = false;
    std::unique_ptr<wxTextDataObject> m_dragData;
    CTextDropTarget<T>* m_dropTarget = nullptr;
    RowAttrHook m_rowAttrHook;
    RowMenuHook m_rowMenuHook;
    DragRunner m_dragRunner;
    mutable wxItemAttr m_alternateAttr;
    mutable wxItemAttr m_hitAttr;
    mutable wxItemAttr m_rowAttr;
};
