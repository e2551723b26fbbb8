/*
 * Lets the user type or view one MAC address in a modal dialog built around the caller's entry.
 * Run shows it and calls Accept after OK, which copies the address and the scheduling flag back.
 * Meanwhile the update-UI handlers keep the OK button and the week grid in step with the fields.
 */
#include "pages/macinputdlg.h"

#include "core/macentry.h"
#include "core/textutils.h"
#include "pages/maclistpair.h"
#include "ui/schedulerctrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxBEGIN_EVENT_TABLE(CMACInputDlg, wxDialog)
    EVT_UPDATE_UI(wxID_OK, CMACInputDlg::OnUpdateOk)
    EVT_UPDATE_UI(CMACInputDlg::ID_GRID, CMACInputDlg::OnUpdateGrid)
wxEND_EVENT_TABLE()

CMACInputDlg::CMACInputDlg(bool withSchedule, CMACEntry& entry, bool editMode)
    : wxDialog(nullptr, wxID_ANY, _("Input MAC Address"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               wxS("dialog")),
      m_withSchedule(withSchedule), m_entry(entry)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, _("MAC:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // (20 pixels are too low for a text field of this toolkit: its own height)
    m_mac = new wxTextCtrl(this, wxID_ANY, WidenBytes(entry.m_mac), wxDefaultPosition, wxSize(150, -1),
                           editMode ? wxTE_READONLY : 0);
    if (editMode)
        m_mac->Disable();
    row->Add(m_mac, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxALL, 10);
    top->Add(new wxStaticText(this, wxID_ANY, _("Example: 00:1B:47:01:AE:CE")), 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // Without scheduling, m_schedule and m_grid stay null, so code that uses them has to test for
    // that first.
    if (withSchedule)
    {
        m_schedule = new wxCheckBox(this, ID_SCHEDULE, _("Enable scheduling"));
        m_schedule->SetValue(entry.m_schedEnabled);
        top->Add(m_schedule, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
        // The grid gets a pointer to the entry's own schedule, so its edits are not undone by
        // Cancel. A caller that needs that must pass a copy.
        m_grid = new CSchedulerCtrl(this, ID_GRID, &entry.m_schedule);
        top->Add(m_grid, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    if (!editMode)
        m_mac->SetFocus();
}

bool CMACInputDlg::Run()
{
    if (ShowModal() != wxID_OK)
        return false;
    Accept();
    return true;
}

void CMACInputDlg::Accept()
{
    m_entry.m_mac = m_mac->GetValue().ToStdString();
    if (m_withSchedule)
        m_entry.m_schedEnabled = m_schedule->GetValue();
}

void CMACInputDlg::OnUpdateOk(wxUpdateUIEvent& event)
{
    // The check is strict about case and separators: 00:1B:47:01:AE:CE enables OK, while
    // 00:1b:47:01:ae:ce and 00-1B-47-01-AE-CE leave it disabled.
    event.Enable(IsMACAddressText(m_mac->GetValue()));
}

void CMACInputDlg::OnUpdateGrid(wxUpdateUIEvent& event)
{
    event.Enable(m_schedule && m_schedule->GetValue());
}
