/*
 * Shows a report in a read-only, fixed-pitch text control and hands a clicked link to a
 * replaceable opener. Each new report replaces the whole text.
 */
#include "pages/ipsettingstab.h"

#include <wx/font.h>
#include <wx/utils.h>

wxBEGIN_EVENT_TABLE(CIPSettingsTab, wxTextCtrl)
    EVT_TEXT_URL(wxID_ANY, CIPSettingsTab::OnUrl)
wxEND_EVENT_TABLE()

CIPSettingsTab::CIPSettingsTab(wxWindow* parent)
    : wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_READONLY | wxTE_AUTO_URL, wxDefaultValidator, wxS("text")),
      m_opener([](const wxString& address) { return wxLaunchDefaultBrowser(address); })
{
    const wxFont font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    SetFont(font);
    SetDefaultStyle(wxTextAttr(wxNullColour, wxNullColour, font));
}

void CIPSettingsTab::OnText(const wxString& text)
{
    // Unlike SetValue, ChangeValue sends no text-changed event.
    ChangeValue(text);
}

bool CIPSettingsTab::CanSave()
{
    return !IsEmpty();
}

wxString CIPSettingsTab::GetText()
{
    return GetValue();
}

void CIPSettingsTab::OnUrl(wxTextUrlEvent& event)
{
    // Every mouse event over a link comes here; a click (button released) opens it.
    if (!event.GetMouseEvent().LeftUp())
    {
        // Other mouse events stay with the control's own handling.
        event.Skip();
        return;
    }
    // The event carries only the link's start and end positions, so the address is read back from
    // the text.
    const wxString address = GetRange(event.GetURLStart(), event.GetURLEnd());
    if (!address.empty() && m_opener)
        m_opener(address);
}
