#include "dialogs/advancedoptdlg.h"

#include "dialogs/customsettingsrows.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>

CAdvancedOptDlg::CAdvancedOptDlg(wxWindow* parent, NatValues natValues)
    : wxDialog(parent, wxID_ANY, _("Custom settings"), wxDefaultPosition, wxSize(440, 500),
               wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP, wxS("dialog")),
      m_natValues(std::move(natValues))
{
    m_grid = new wxPropertyGrid(this, ID_GRID, wxDefaultPosition, wxSize(400, 400),
                                wxPG_AUTO_SORT | wxPG_BOLD_MODIFIED | wxPG_DEFAULT_STYLE, wxS("wxPropertyGrid"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER_VERTICAL);
    buttons->Add(new wxButton(this, ID_DEFAULT, _("Default")), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 5);
    SetSizer(sizer);
    Bind(wxEVT_BUTTON, &CAdvancedOptDlg::OnDefault, this, ID_DEFAULT);
    // Only OK and Cancel (Escape) end the dialog.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent&) {});
    FillGrid();
}

void CAdvancedOptDlg::FillGrid()
{
    m_grid->Clear();
    const CNatParams router = m_natValues ? m_natValues() : CNatParams();
    wxPGProperty* category = nullptr;
    wxString categoryName;
    for (const CustomSettingRow& row : CustomSettingsRows(router))
    {
        if (!category || categoryName != row.category)
        {
            categoryName = row.category;
            category = m_grid->Append(new wxPropertyCategory(categoryName, categoryName));
        }
        const wxString name = wxString::FromAscii(row.name.c_str());
        m_grid->AppendIn(category, new wxIntProperty(name, name, static_cast<long>(row.value)));
    }
    // The order GetValues reports is the sorted one, shown or not.
    m_grid->Sort();
    m_grid->ClearModifiedStatus();
    m_grid->Refresh();
}

void CAdvancedOptDlg::SetValues(const CPropertyStorage::AdvancedList& list)
{
    for (const auto& pair : list)
    {
        wxPGProperty* property = m_grid->GetPropertyByName(pair.first);
        if (!property || property->IsCategory() || property->GetValueAsString() == pair.second)
            continue;
        if (property->SetValueFromString(pair.second, wxPG_FULL_VALUE))
        {
            property->SetModifiedStatus(true);
            m_grid->RefreshProperty(property);
        }
    }
}

CPropertyStorage::AdvancedList CAdvancedOptDlg::GetValues() const
{
    CPropertyStorage::AdvancedList list;
    for (wxPropertyGridIterator it = m_grid->GetIterator(wxPG_ITERATE_PROPERTIES); !it.AtEnd(); ++it)
        list.emplace_back((*it)->GetName(), (*it)->GetValueAsString());
    return list;
}

void CAdvancedOptDlg::OnDefault(wxCommandEvent&)
{
    FillGrid();
}
