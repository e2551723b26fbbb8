#pragma once

#include <wx/string.h>

#include <cstdint>

// Everything needed to open and log into a router session; copied by value.
class CConParams
{
public:
    enum { PROTO_TELNET = 0, PROTO_SSH = 1 };

    CConParams();

    wxString m_loginPrompt;     // text that marks the login prompt
    wxString m_shell;           // command run after login
    wxString m_user;
    wxString m_password;        // plain in memory, stored protected
    wxString m_host;
    uint16_t m_port;
    int m_proto;                // PROTO_TELNET or PROTO_SSH
    bool m_useSSHKeys;
    wxString m_pubKeyPath;
    wxString m_prvKeyPath;
    wxString m_passphrase;      // plain in memory, stored protected
    wxString m_httpRequest;     // path requested over HTTP before connecting
    bool m_sendHttpRequest;
    wxString m_adslStartup;     // "exec" document run once the ADSL driver is known
    wxString m_wirelessStartup; // "exec" document for the wireless driver
};
