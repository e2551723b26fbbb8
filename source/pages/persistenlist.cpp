/*
 * Puts one of the two MAC lists on screen and passes the user's actions to the CMACListPair it is
 * given. The list control reads its rows from the pair through GetItemText and GetVisibleRowCount,
 * while the buttons, the check box and text drops call the pair's methods. Sync brings the
 * selection, row count, check box and enabled state back in line, so it has to run after the pair
 * changes.
 */
#include "pages/persistenlist.h"

#include "core/textutils.h"
#include "pages/macinputdlg.h"
#include "pages/maclistpair.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CPersistenList::CPersistenList(wxWindow* parent, int kind, CMACListPair& pair)
    : wxPanel(parent, 9000 + kind, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxS("panel")), m_kind(kind),
      m_pair(pair), m_input([](CMACEntry& entry, bool withSchedule, bool editMode) {
          // The dialog may change the entry even when it is cancelled, so the handlers pass an
          // entry of their own, not one from the pair.
          CMACInputDlg dialog(withSchedule, entry, editMode);
          return dialog.Run();
      })
{
    const bool white = kind == CMACListPair::WHITE;
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, white ? _("White List") : _("Black List")), 0, wxBOTTOM, 4);
    m_list = new CLogCtrl<CPersistenList>(this, wxID_ANY, wxSize(-1, 80));
    // (the two lists share the row's width, whatever their rows' best width)
    m_list->SetMinSize(wxSize(100, 60));
    m_list->SetWindowStyleFlag(m_list->GetWindowStyleFlag() | wxLC_NO_HEADER);
    m_list->InsertColumn(0, _("MAC"));
    m_list->AcceptTextDrops();
    top->Add(m_list, 1, wxEXPAND);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto button = [this, buttons](int id, const wxString& label) {
        buttons->Add(new wxButton(this, id, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT | wxBORDER_NONE), 0,
                     wxRIGHT | wxALIGN_CENTER_VERTICAL, 4);
    };
    button(ID_ADD, _("Add"));
    button(ID_REMOVE, _("Remove"));
    if (white)
    {
        button(ID_EDIT, _("Edit"));
        m_blockAll = new wxCheckBox(this, ID_BLOCK_ALL, _("Block All others"));
        buttons->Add(m_blockAll, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
    }
    top->Add(buttons, 0, wxTOP, 4);
    SetSizer(top);

    // All four handlers are bound for both kinds, but the Edit button and the check box exist only
    // on the White List. That is why OnBlockAll can use m_blockAll without a null test.
    Bind(wxEVT_BUTTON, &CPersistenList::OnAdd, this, ID_ADD);
    Bind(wxEVT_BUTTON, &CPersistenList::OnEdit, this, ID_EDIT);
    Bind(wxEVT_BUTTON, &CPersistenList::OnRemove, this, ID_REMOVE);
    Bind(wxEVT_CHECKBOX, &CPersistenList::OnBlockAll, this, ID_BLOCK_ALL);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) { e.Enable(m_list->IsEnabled() && !GetSelectedRows().empty()); }, ID_REMOVE);
    // Edit works on exactly one row, while Remove takes any selection that is not empty.
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) { e.Enable(m_list->IsEnabled() && GetSelectedRows().size() == 1); }, ID_EDIT);
    // Blocking all others needs at least one entry, which matches RemoveEntries clearing the flag
    // when the list runs empty.
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(GetVisibleRowCount() > 0); }, ID_BLOCK_ALL);
    Sync();
}

// With B selected at row 1 of A, B, C, removing A would leave row 1 selected, which is now C.
// GetSelectedRows returns a finished vector, so clearing the states does not disturb its search.
void CPersistenList::Sync()
{
    // the rows move under a selection by number
    for (long row : GetSelectedRows())
        m_list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    m_list->UpdateItemCount();
    if (m_blockAll)
        m_blockAll->SetValue(m_pair.GetList(m_kind).m_blockOthers);
    // Disables the whole panel with its buttons, not just the list, for example the Black List
    // while the White List blocks all others.
    Enable(m_pair.IsEnabled(m_kind));
}

wxString CPersistenList::GetItemText(long row, long) const
{
    const auto& entries = m_pair.GetList(m_kind).m_entries;
    return row >= 0 && static_cast<size_t>(row) < entries.size() ? WidenBytes(entries[static_cast<size_t>(row)].m_mac)
                                                                 : wxString();
}

size_t CPersistenList::GetVisibleRowCount() const
{
    return m_pair.GetList(m_kind).m_entries.size();
}

bool CPersistenList::OnTextDropped(const wxString& text)
{
    if (!IsEnabled())
        return false;
    // The named buffer keeps the UTF-8 bytes alive while the string is built from them.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return m_pair.DropText(m_kind, std::string(utf8.data(), utf8.length()));
}

std::vector<long> CPersistenList::GetSelectedRows() const
{
    std::vector<long> rows;
    // GetNextItem searches after the given item, so -1 starts at the first row and each hit is the
    // start of the next search, until -1 comes back.
    for (long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(item);
    return rows;
}

void CPersistenList::OnAdd(wxCommandEvent&)
{
    CMACEntry entry(true);
    // Nothing is added after Cancel; a duplicate is refused by Add with an error box.
    if (m_input(entry, m_kind == CMACListPair::WHITE, false))
        m_pair.Add(m_kind, entry);
}

void CPersistenList::OnEdit(wxCommandEvent&)
{
    const std::vector<long> rows = GetSelectedRows();
    const auto& entries = m_pair.GetList(m_kind).m_entries;
    if (rows.size() != 1 || static_cast<size_t>(rows[0]) >= entries.size())
        return;
    const size_t row = static_cast<size_t>(rows[0]);
    // The dialog's grid edits the schedule in place, so it works on a copy. After Cancel the copy
    // is dropped and Edit gets null, which leaves the row unchanged.
    CMACEntry copy = entries[row];
    const bool ok = m_input(copy, m_kind == CMACListPair::WHITE, true);
    m_pair.Edit(m_kind, row, ok ? &copy : nullptr);
}

void CPersistenList::OnRemove(wxCommandEvent&)
{
    // The selection is read completely before the pair changes, so the row numbers still match the
    // entries.
    m_pair.RemoveRows(m_kind, GetSelectedRows());
}

void CPersistenList::OnBlockAll(wxCommandEvent&)
{
    m_pair.SetBlockOthers(m_kind, m_blockAll->GetValue());
}
