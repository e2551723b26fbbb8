/*
 * Shows one ping record in fields and writes them back to the caller's record only when OK is
 * accepted, so Cancel leaves it as it was. The choices carry the stored value as client data, and
 * both selecting and reading go through that value instead of the position. CanAccept is the one
 * rule for OK: the update handler greys the button by it and OnOk asks it again before Accept. The
 * path field and its button follow the chosen action.
 */
#include "pages/pingdatadlg.h"

#include "pages/pinghosts.h"
#include "session/routercaps.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxBEGIN_EVENT_TABLE(CPingDataDlg, wxDialog)
    EVT_BUTTON(wxID_OK, CPingDataDlg::OnOk)
    EVT_UPDATE_UI(wxID_OK, CPingDataDlg::OnUpdateOk)
    EVT_UPDATE_UI(CPingDataDlg::ID_PATH, CPingDataDlg::OnUpdatePath)
    EVT_UPDATE_UI(CPingDataDlg::ID_BROWSE, CPingDataDlg::OnUpdatePath)
    EVT_BUTTON(CPingDataDlg::ID_BROWSE, CPingDataDlg::OnBrowse)
wxEND_EVENT_TABLE()

namespace
{
// Selects the item whose client data equals the value. The position will not do: without the ADSL
// item, ACTION_SCRIPT (3) stands at position 2. A value that no item has leaves the selection as
// it is.
void SelectData(wxChoice* choice, int value)
{
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        if (reinterpret_cast<wxIntPtr>(choice->GetClientData(i)) == value)
            choice->SetSelection(static_cast<int>(i));
}
} // namespace

// The record is kept by reference and must live as long as the dialog, since Accept writes to it.
CPingDataDlg::CPingDataDlg(wxWindow* parent, const wxString& title, CPingData& data)
    : wxDialog(parent, wxID_ANY, title), m_data(data),
      m_chooser([](wxWindow* p) {
          wxFileDialog dialog(p, _("Choose a file"), wxString(), wxString(), wxS("*.*"),
                              wxFD_OPEN | wxFD_FILE_MUST_EXIST);
          // An empty path stands for Cancel, which OnBrowse takes as no change.
          return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
      })
{
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    auto label = [this, grid](const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };

    label(_("Host to ping:"));
    m_host = new wxTextCtrl(this, wxID_ANY, data.m_host, wxDefaultPosition, wxSize(220, -1));
    grid->Add(m_host, 1, wxEXPAND);

    label(_("Ping interval (sec):"));
    // The interval runs from one second to 604800, which is seven days of 86400 seconds.
    m_interval = new wxSpinCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                                604800, data.m_interval);
    grid->Add(m_interval, 0);

    label(_("Number of failed pings to execute action:"));
    m_count = new wxSpinCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 1000,
                             data.m_actCount);
    grid->Add(m_count, 0);

    label(_("Action to perform:"));
    m_action = new wxChoice(this, wxID_ANY);
    auto addAction = [this](int action) {
        // The number itself is stored in the pointer; nothing is allocated, so nothing has to be
        // freed with the item.
        m_action->Append(CPingHosts::ActionName(action), reinterpret_cast<void*>(static_cast<wxIntPtr>(action)));
    };
    addAction(CPingHosts::ACTION_NONE);
    addAction(CPingHosts::ACTION_REBOOT);
    // On a router without ADSL a record with ACTION_RECONNECT finds no item, so the choice starts
    // empty and GetSelectedAction gives 0.
    if (g_routerCaps.ADSL)
        addAction(CPingHosts::ACTION_RECONNECT);
    addAction(CPingHosts::ACTION_SCRIPT);
    addAction(CPingHosts::ACTION_RUN);
    SelectData(m_action, data.m_action);
    grid->Add(m_action, 0, wxEXPAND);

    label(_("Path to file:"));
    wxBoxSizer* path = new wxBoxSizer(wxHORIZONTAL);
    m_path = new wxTextCtrl(this, ID_PATH, data.m_file);
    path->Add(m_path, 1, wxEXPAND | wxRIGHT, 4);
    path->Add(new wxButton(this, ID_BROWSE, wxS("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0);
    grid->Add(path, 1, wxEXPAND);

    label(_("Color:"));
    m_colour = new wxColourPickerCtrl(
        this, wxID_ANY, wxColour(data.m_colour.m_red, data.m_colour.m_green, data.m_colour.m_blue));
    grid->Add(m_colour, 0);

    label(_("Status:"));
    m_status = new wxChoice(this, wxID_ANY);
    m_status->Append(CPingHosts::StatusName(0), reinterpret_cast<void*>(static_cast<wxIntPtr>(0)));
    m_status->Append(CPingHosts::StatusName(1), reinterpret_cast<void*>(static_cast<wxIntPtr>(1)));
    SelectData(m_status, data.m_status);
    grid->Add(m_status, 0, wxEXPAND);

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    CentreOnParent();
}

int CPingDataDlg::GetSelectedAction() const
{
    const int at = m_action->GetSelection();
    return at == wxNOT_FOUND ? 0 : static_cast<int>(reinterpret_cast<wxIntPtr>(m_action->GetClientData(at)));
}

bool CPingDataDlg::FileAction() const
{
    const int action = GetSelectedAction();
    return action == CPingHosts::ACTION_SCRIPT || action == CPingHosts::ACTION_RUN;
}

bool CPingDataDlg::CanAccept() const
{
    // The path counts only for script and run; with the other actions it may stay empty.
    return !m_host->GetValue().empty() && m_interval->GetValue() >= 1 && m_count->GetValue() >= 0 &&
           (!FileAction() || !m_path->GetValue().empty());
}

void CPingDataDlg::Accept()
{
    m_data.m_host = m_host->GetValue();
    m_data.m_interval = m_interval->GetValue();
    m_data.m_actCount = m_count->GetValue();
    m_data.m_action = GetSelectedAction();
    // The path is stored whatever the action is, so choosing Reboot does not lose it.
    m_data.m_file = m_path->GetValue();
    const wxColour colour = m_colour->GetColour();
    m_data.m_colour = CRGBColour(colour.Red(), colour.Green(), colour.Blue());
    const int status = m_status->GetSelection();
    m_data.m_status =
        status == wxNOT_FOUND ? 0 : static_cast<int>(reinterpret_cast<wxIntPtr>(m_status->GetClientData(status)));
}

void CPingDataDlg::OnOk(wxCommandEvent&)
{
    // Update events come at idle time, so the button's state can lag behind the fields.
    if (!CanAccept())
        return;
    Accept();
    // This handler does not skip the event, so the dialog's own OK handling does not run and the
    // modal loop has to be ended here.
    EndModal(wxID_OK);
}

void CPingDataDlg::OnUpdateOk(wxUpdateUIEvent& event)
{
    event.Enable(CanAccept());
}

void CPingDataDlg::OnUpdatePath(wxUpdateUIEvent& event)
{
    event.Enable(FileAction());
}

void CPingDataDlg::OnBrowse(wxCommandEvent&)
{
    // An exception from the chooser is reported here and does not travel into the event loop.
    try
    {
        const wxString path = m_chooser ? m_chooser(this) : wxString();
        if (!path.empty())
            m_path->ChangeValue(path);
    }
    catch (...)
    {
        wxMessageBox(_("Failed!"), _("Error"), wxOK | wxICON_EXCLAMATION, this);
    }
}
