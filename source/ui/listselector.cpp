/*
 * Builds the list editing dialog and keeps its item vector in step with the list box. The box is
 * filled from the vector once; after that each successful change is made in the box first and the
 * vector is read back from it. This happens at once, not on OK, so the caller has to check the
 * dialog result before taking the items.
 */
#include "ui/listselector.h"

#include "ui/listselectorids.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

wxBEGIN_EVENT_TABLE(CListSelector, wxDialog)
    EVT_BUTTON(ID_LIST_ADD, CListSelector::OnAdd)
    EVT_BUTTON(ID_LIST_REMOVE, CListSelector::OnRemove)
    EVT_UPDATE_UI(ID_LIST_REMOVE, CListSelector::OnUpdateRemove)
wxEND_EVENT_TABLE()

CListSelector::CListSelector(const std::vector<std::string>& items, const wxString& caption)
    : wxDialog(nullptr, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, wxS("dialog")),
      m_items(items), m_input(CListSelectorTexts::AskText)
{
    m_listBox = new wxListBox(this, ID_LIST_BOX, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                              wxDefaultValidator, wxS("listBox"));
    m_listBox->SetMinSize(wxSize(280, 200));
    CListSelectorTexts::Fill(m_listBox, m_items);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddSpacer(40);
    buttons->Add(new wxButton(this, ID_LIST_ADD, _("Add"), wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT | wxBORDER_NONE),
                 0, wxALL, 15);
    // The stretching space pushes Add to the left edge and Remove to the right.
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, ID_LIST_REMOVE, _("Remove"), wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT | wxBORDER_NONE),
                 0, wxALL, 15);
    buttons->AddSpacer(40);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_listBox, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    // Comes last because the fitted size is computed from the controls already in the sizer.
    SetSizerAndFit(top);
}

void CListSelector::OnAdd(wxCommandEvent&)
{
    // The vector is reread only when an item was really added.
    if (CListSelectorTexts::Add(this, m_listBox, m_input))
        m_items = CListSelectorTexts::Read(m_listBox);
}

void CListSelector::OnRemove(wxCommandEvent&)
{
    if (CListSelectorTexts::RemoveSelected(m_listBox))
        m_items = CListSelectorTexts::Read(m_listBox);
}

void CListSelector::OnUpdateRemove(wxUpdateUIEvent& event)
{
    // Keeps Remove disabled while nothing is selected, and is asked again as the selection
    // changes.
    event.Enable(m_listBox->GetSelection() != wxNOT_FOUND);
}
