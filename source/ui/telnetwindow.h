#pragma once

#include <wx/dialog.h>

#include <functional>

class wxTextCtrl;

// The connection-problem report: the router session's transcript, green on black, with
// the router's maker and model to mail it to the maker or copy it.
class CTelnetWindow : public wxDialog
{
public:
    enum
    {
        ID_REPORT_SEND = 12500,
        ID_REPORT_COPY = 12501
    };
    // Opens an address with the desktop's handler; false when nothing could.
    using Opener = std::function<bool(const wxString& address)>;

    // kind: 0 telnet, 1 SSH; code: the link's error code.
    CTelnetWindow(int kind, int code, const wxString& title, const wxString& transcript);

    // The default opener is the desktop's handler (wxLaunchDefaultBrowser).
    void SetOpener(Opener opener) { m_opener = std::move(opener); }
    // The link the send button opens, from what the fields hold now.
    wxString GetMailLink() const;

    wxTextCtrl* GetTranscriptCtrl() const { return m_text; }
    wxTextCtrl* GetManufacturerCtrl() const { return m_manufacturer; }
    wxTextCtrl* GetModelCtrl() const { return m_model; }

private:
    void OnSend(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnUpdateSend(wxUpdateUIEvent& event);

    int m_kind;
    int m_code;
    wxTextCtrl* m_text = nullptr;
    wxTextCtrl* m_manufacturer = nullptr;
    wxTextCtrl* m_model = nullptr;
    Opener m_opener;

    wxDECLARE_EVENT_TABLE();
};
