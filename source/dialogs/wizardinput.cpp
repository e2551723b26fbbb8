#include "dialogs/wizardinput.h"

#include "core/conparams.h"
#include "core/rtexception.h"

#include <wx/intl.h>

namespace
{
CWizardInput::Problem Fail(CWizardInput::Field field, const wxString& message)
{
    CWizardInput::Problem p;
    p.field = field;
    p.message = message;
    return p;
}

wxString Trimmed(const wxString& text)
{
    wxString t = text;
    t.Trim(true).Trim(false);
    return t;
}
} // namespace

CWizardInput::AddressValues CWizardInput::InitialAddress(const CConParams& params,
                                                         const std::function<std::string()>& defaultGateway)
{
    AddressValues v;
    v.proto = params.m_proto == CConParams::PROTO_SSH ? CConParams::PROTO_SSH : CConParams::PROTO_TELNET;
    v.host = params.m_host;
    if (v.host.empty() && defaultGateway)
        v.host = wxString::FromUTF8(defaultGateway());
    v.port = params.m_port != 0 ? wxString::Format(wxS("%u"), static_cast<unsigned>(params.m_port)) : PortText(v.proto);
    return v;
}

wxString CWizardInput::PortText(int proto)
{
    return proto == CConParams::PROTO_SSH ? wxS("22") : wxS("23");
}

bool CWizardInput::ParsePort(const wxString& text, uint16_t* port)
{
    const wxString t = Trimmed(text);
    if (t.empty() || t.length() > 5)
        return false;
    unsigned long value = 0;
    for (wxUniChar c : t)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long>(c.GetValue() - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

CWizardInput::Problem CWizardInput::TakeAddress(int proto, const wxString& host, const wxString& port,
                                                CConParams& params)
{
    const wxString address = Trimmed(host);
    if (address.empty())
        return Fail(FIELD_HOST, _("Empty field!"));
    if (Trimmed(port).empty())
        return Fail(FIELD_PORT, _("Empty field!"));
    uint16_t number = 0;
    if (!ParsePort(port, &number))
        return Fail(FIELD_PORT, _("Port value out of range!"));
    params.m_proto = proto == CConParams::PROTO_SSH ? CConParams::PROTO_SSH : CConParams::PROTO_TELNET;
    params.m_host = address;
    params.m_port = number;
    return Problem();
}

CWizardInput::Problem CWizardInput::CheckTelnet(const CConParams& params)
{
    if (params.m_sendHttpRequest && Trimmed(params.m_httpRequest).empty())
        return Fail(FIELD_HTTP_REQUEST, _("Empty field!"));
    return Problem();
}

CWizardInput::Problem CWizardInput::CheckSsh(const CConParams& params)
{
    if (!params.m_useSSHKeys)
        return Problem();
    if (params.m_pubKeyPath.empty())
        return Fail(FIELD_PUBLIC_KEY, _("Empty field!"));
    if (params.m_prvKeyPath.empty())
        return Fail(FIELD_PRIVATE_KEY, _("Empty field!"));
    return Problem();
}

wxString CWizardInput::LoginFailureMessage(int code)
{
    switch (code)
    {
    case RTE_SETUP:
        return _("Your router is not compatible. Please, send router model to developer for investigation.");
    case RTE_LOGIN:
        return _("Wrong username or password.");
    case RTE_CONNECT:
        return _("Unable to connect to host!\nCheck host address or port and try again.");
    case RTE_SSH_SESSION:
        return _("Unable to start SSH session!\nCheck host address or port and try again.");
    case RTE_SSH_KEYS_UNSUPPORTED:
        return _("SSH keys authentication not supported by remote host.");
    case RTE_SSH_KEYS_UNDEFINED:
        return _("SSH keys not defined.Use connection wizard to setup path to key files.");
    case RTE_SSH_KEYS_FAILED:
        return _("SSH keys authentication failed.");
    default:
        return wxString::Format(_("System error: %d"), code);
    }
}

wxString CWizardInput::HostKeyQuestion(const std::string& router, const std::string& known, const std::string& seen)
{
    return wxString::Format(_("The SSH host key of the router %s has changed.\n\n"
                              "Stored key (SHA-1 fingerprint):\n%s\n\n"
                              "Key shown now (SHA-1 fingerprint):\n%s\n\n"
                              "If you did not change the router's key, someone may be intercepting the "
                              "connection. Replace the stored key with the new one?"),
                            wxString::FromUTF8(router), wxString::FromUTF8(known), wxString::FromUTF8(seen));
}
