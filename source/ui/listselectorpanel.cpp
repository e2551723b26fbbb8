/*
 * Shows an editable list of texts in a framed group and leaves the text handling to
 * CListSelectorTexts. The list box holds the working data: SetItems fills it, the two buttons
 * change it, and GetItems reads it back. m_items is a copy taken after each successful change and
 * on each GetItems call, so it can lag behind the box after SetItems.
 */
#include "ui/listselectorpanel.h"

#include "ui/listselectorids.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

wxBEGIN_EVENT_TABLE(CListSelectorPanel, wxPanel)
    EVT_BUTTON(ID_LIST_ADD, CListSelectorPanel::OnAdd)
    EVT_BUTTON(ID_LIST_REMOVE, CListSelectorPanel::OnRemove)
    EVT_UPDATE_UI(ID_LIST_REMOVE, CListSelectorPanel::OnUpdateRemove)
wxEND_EVENT_TABLE()

CListSelectorPanel::CListSelectorPanel(wxWindow* parent, const wxString& caption)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, wxS("panel")),
      m_input(CListSelectorTexts::AskText)
{
    // The list and both buttons are children of the static box, not of the panel. Button clicks
    // are command events, so they climb through the box to the panel's event table.
    m_groupBox = new wxStaticBox(this, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, 0, wxS("groupBox"));
    auto* group = new wxStaticBoxSizer(m_groupBox, wxVERTICAL);
    m_listBox = new wxListBox(m_groupBox, ID_LIST_BOX, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                              wxDefaultValidator, wxS("listBox"));
    group->Add(m_listBox, 1, wxEXPAND | wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddSpacer(10);
    buttons->Add(new wxButton(m_groupBox, ID_LIST_ADD, _("Add"), wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT | wxBORDER_NONE),
                 0, wxALL, 15);
    // The stretch takes up all spare width, which keeps Add at the left edge and Remove at the
    // right.
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(m_groupBox, ID_LIST_REMOVE, _("Remove"), wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT | wxBORDER_NONE),
                 0, wxALL, 15);
    buttons->AddSpacer(10);
    group->Add(buttons, 0, wxEXPAND);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(group, 1, wxEXPAND);
    SetSizerAndFit(top);
}

void CListSelectorPanel::SetItems(const std::vector<std::string>& items)
{
    CListSelectorTexts::Fill(m_listBox, items);
}

void CListSelectorPanel::GetItems(std::vector<std::string>& items)
{
    // Reads the box afresh, so entries put there by SetItems are returned even though m_items was
    // not updated then.
    m_items = CListSelectorTexts::Read(m_listBox);
    items = m_items;
}

void CListSelectorPanel::OnAdd(wxCommandEvent&)
{
    if (CListSelectorTexts::Add(this, m_listBox, m_input))
        m_items = CListSelectorTexts::Read(m_listBox);
}

void CListSelectorPanel::OnRemove(wxCommandEvent&)
{
    if (CListSelectorTexts::RemoveSelected(m_listBox))
        m_items = CListSelectorTexts::Read(m_listBox);
}

void CListSelectorPanel::OnUpdateRemove(wxUpdateUIEvent& event)
{
    // Remove is available only while an entry is selected; after a deletion leaves no selection,
    // the next update disables it.
    event.Enable(m_listBox->GetSelection() != wxNOT_FOUND);
}
