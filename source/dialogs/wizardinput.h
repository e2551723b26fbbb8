#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>

class CConParams;

// What the connection wizard's pages propose and check, apart from the windows: the
// address page's first values, the checks of the entered values and the texts shown for
// a failed login test.
class CWizardInput
{
public:
    // The field a check found wrong; the page moves the focus there.
    enum Field
    {
        FIELD_NONE,
        FIELD_HOST,
        FIELD_PORT,
        FIELD_HTTP_REQUEST,
        FIELD_PUBLIC_KEY,
        FIELD_PRIVATE_KEY
    };
    struct Problem
    {
        Field field = FIELD_NONE;
        wxString message; // empty when nothing is wrong
        bool Ok() const { return message.empty(); }
    };

    // What the address page shows first.
    struct AddressValues
    {
        int proto = 0;
        wxString host;
        wxString port;
    };
    // The record's protocol; its host, or the default gateway when it has none; its
    // port, or the protocol's usual one when it is 0.
    static AddressValues InitialAddress(const CConParams& params,
                                        const std::function<std::string()>& defaultGateway);
    // "22" for SSH, "23" for telnet.
    static wxString PortText(int proto);
    // A decimal number from 1 to 65535 (blanks around it allowed).
    static bool ParsePort(const wxString& text, uint16_t* port);

    // The address page's values into the record when they are right.
    static Problem TakeAddress(int proto, const wxString& host, const wxString& port, CConParams& params);
    // The telnet page's check: an enabler switched on needs its request.
    static Problem CheckTelnet(const CConParams& params);
    // The SSH page's check: keys switched on need both key files.
    static Problem CheckSsh(const CConParams& params);

    // The message for a failed login test with this error code.
    static wxString LoginFailureMessage(int code);
    // The question asked when the router shows another host key than the stored one.
    static wxString HostKeyQuestion(const std::string& router, const std::string& known, const std::string& seen);
};
