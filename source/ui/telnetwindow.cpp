/*
 * Shows a session transcript in a read-only text field and offers it as a mail link or a clipboard
 * copy. Sending builds the link from the field contents at the moment of the click and hands it to
 * the opener, which SetOpener can replace. The send button is enabled only while both router
 * fields hold text, which the update-UI handler checks.
 */
#include "ui/telnetwindow.h"

#include "ui/reportmail.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxBEGIN_EVENT_TABLE(CTelnetWindow, wxDialog)
    EVT_BUTTON(CTelnetWindow::ID_REPORT_SEND, CTelnetWindow::OnSend)
    EVT_BUTTON(CTelnetWindow::ID_REPORT_COPY, CTelnetWindow::OnCopy)
    EVT_UPDATE_UI(CTelnetWindow::ID_REPORT_SEND, CTelnetWindow::OnUpdateSend)
wxEND_EVENT_TABLE()

CTelnetWindow::CTelnetWindow(int kind, int code, const wxString& title, const wxString& transcript)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX, wxS("dialog")),
      m_kind(kind), m_code(code), m_opener(reportmail::OpenWithDesktop)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    m_text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(560, 300),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2, wxDefaultValidator, wxS("text"));
    const wxTextAttr style(wxColour(0, 255, 0), *wxBLACK,
                           wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    m_text->SetBackgroundColour(*wxBLACK);
    m_text->SetDefaultStyle(style);
    // The default style affects only text added after it is set, so the colours come first and the
    // transcript second.
    m_text->AppendText(reportmail::TranscriptText(transcript));
    // Appending leaves the view at the end; this scrolls back to the start.
    m_text->ShowPosition(0);
    top->Add(m_text, 1, wxEXPAND | wxALL, 10);

    wxFlexGridSizer* grid = new wxFlexGridSizer(3, 2, 10, 5);
    grid->SetFlexibleDirection(wxHORIZONTAL);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Router manufacturer:")), 0, wxALIGN_CENTER_VERTICAL);
    m_manufacturer = new wxTextCtrl(this, wxID_ANY);
    grid->Add(m_manufacturer, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Router model:")), 0, wxALIGN_CENTER_VERTICAL);
    m_model = new wxTextCtrl(this, wxID_ANY);
    grid->Add(m_model, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK));
    buttons->Add(new wxButton(this, ID_REPORT_SEND, _("Send Log to developer")), 0, wxLEFT, 10);
    buttons->Add(new wxButton(this, ID_REPORT_COPY, _("Copy")), 0, wxLEFT, 10);
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 10);

    SetSizerAndFit(top);
}

wxString CTelnetWindow::GetMailLink() const
{
    // The transcript is read from the control, so the link carries the text as TranscriptText
    // prepared it.
    return reportmail::ConnectionProblemLink(m_kind, m_code, m_manufacturer->GetValue(), m_model->GetValue(),
                                             m_text->GetValue());
}

void CTelnetWindow::OnSend(wxCommandEvent&)
{
    if (m_opener)
        m_opener(GetMailLink());
}

void CTelnetWindow::OnCopy(wxCommandEvent&)
{
    // The pair -1, -1 selects the whole text; the copy below does not depend on the selection.
    m_text->SetSelection(-1, -1);
    wxClipboardLocker lock;
    // If the clipboard could not be opened, nothing is copied. The clipboard takes ownership of
    // the data object, and the locker closes it on leaving the method.
    if (!!lock)
        wxTheClipboard->SetData(new wxTextDataObject(m_text->GetValue()));
}

void CTelnetWindow::OnUpdateSend(wxUpdateUIEvent& event)
{
    event.Enable(!m_manufacturer->IsEmpty() && !m_model->IsEmpty());
}
