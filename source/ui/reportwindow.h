#pragma once

#include <wx/dialog.h>

#include <functional>

class wxCheckBox;
class wxTextCtrl;

// The compatibility report: what the user found, the router's maker and model, its
// built-in parts and default login, mailed to the maker.
class CReportWindow : public wxDialog
{
public:
    enum
    {
        ID_REPORT_SEND = 12500
    };
    // Opens an address with the desktop's handler; false when nothing could.
    using Opener = std::function<bool(const wxString& address)>;

    CReportWindow(wxWindow* parent, const wxString& userName);

    // The default opener is the desktop's handler (wxLaunchDefaultBrowser).
    void SetOpener(Opener opener) { m_opener = std::move(opener); }
    // The link the send button opens, from what the fields hold now.
    wxString GetMailLink() const;

    wxTextCtrl* GetProblemsCtrl() const { return m_problems; }
    wxTextCtrl* GetManufacturerCtrl() const { return m_manufacturer; }
    wxTextCtrl* GetModelCtrl() const { return m_model; }
    wxCheckBox* GetWirelessCtrl() const { return m_wireless; }
    wxCheckBox* GetADSLCtrl() const { return m_adsl; }
    wxTextCtrl* GetDefaultUserCtrl() const { return m_defaultUser; }
    wxTextCtrl* GetDefaultPasswordCtrl() const { return m_defaultPassword; }

private:
    void OnSend(wxCommandEvent& event);
    void OnUpdateSend(wxUpdateUIEvent& event);

    wxTextCtrl* m_problems = nullptr;
    wxTextCtrl* m_manufacturer = nullptr;
    wxTextCtrl* m_model = nullptr;
    wxCheckBox* m_wireless = nullptr;
    wxCheckBox* m_adsl = nullptr;
    wxTextCtrl* m_defaultUser = nullptr;
    wxTextCtrl* m_defaultPassword = nullptr;
    Opener m_opener;

    wxDECLARE_EVENT_TABLE();
};
