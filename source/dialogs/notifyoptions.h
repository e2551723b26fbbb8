#pragma once

#include <wx/panel.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>

class CPropertyStorage;
class wxCheckBox;
class wxComboBox;
class wxTextCtrl;

// The "Notification" options page: the mail server and addresses, what is mailed and how
// often. A passive page: the options dialog fills it from the settings and writes it back
// after OK.
class CNotifyOptions : public wxPanel
{
public:
    enum
    {
        ID_INTERVAL = 12001,
        ID_SERVER = 12002,
        ID_PORT = 12003,
        ID_USER = 12004,
        ID_PASSWORD = 12005,
        ID_FROM = 12006,
        ID_TO = 12007
    };

    typedef std::function<int(const wxString& text, const wxString& caption, long style)> MessageBox;

    explicit CNotifyOptions(wxWindow* parent);

    // Shows the low 16 bits of the value.
    void SetPort(int port);
    // The low 16 bits of the port field's leading number; 25 when they are 0.
    int GetPort() const;
    // Kept as it is; the entry of the same number is selected, if there is one.
    void SetSendInterval(int64_t seconds);
    int64_t GetSendInterval() const { return m_interval; }
    // The priority chosen; -1 when none is selected.
    int GetPriority() const;

    wxString GetServer() const;
    wxString GetUser() const;
    wxString GetPassword() const;
    wxString GetFrom() const;
    wxString GetTo() const;

    // "smtp_..." options in and out; the password through the store's protection. A stored
    // password that cannot be opened shows empty and stays stored unless one is typed.
    void LoadSettings(const CPropertyStorage& store);
    // A password that cannot be protected is not stored; the rest is, then the error is
    // thrown on.
    void SaveSettings(CPropertyStorage& store) const;

    // The port must be 1 to 65535, else "Port value out of range!" and false.
    bool Validate() override;

    void SetMessageBox(MessageBox box) { m_message = std::move(box); }

    wxTextCtrl* GetServerField() const { return m_server; }
    wxTextCtrl* GetPortField() const { return m_port; }
    wxTextCtrl* GetUserField() const { return m_user; }
    wxTextCtrl* GetPasswordField() const { return m_password; }
    wxTextCtrl* GetFromField() const { return m_from; }
    wxTextCtrl* GetToField() const { return m_to; }
    wxCheckBox* GetAppLogBox() const { return m_appLog; }
    wxCheckBox* GetSysLogBox() const { return m_sysLog; }
    wxComboBox* GetIntervalList() const { return m_intervalList; }
    wxComboBox* GetPriorityList() const { return m_priorityList; }
    // Whether the stored password could not be opened at the last load.
    bool IsPasswordUnreadable() const { return m_passwordUnreadable; }

private:
    void OnInterval(wxCommandEvent& event);

    wxTextCtrl* m_server;
    wxTextCtrl* m_port;
    wxString m_portText;
    wxTextCtrl* m_user;
    wxTextCtrl* m_password;
    wxTextCtrl* m_from;
    wxTextCtrl* m_to;
    wxCheckBox* m_appLog;
    wxCheckBox* m_sysLog;
    wxComboBox* m_intervalList;
    int64_t m_interval = 0;
    wxComboBox* m_priorityList;
    bool m_passwordUnreadable = false;

    MessageBox m_message;
};
