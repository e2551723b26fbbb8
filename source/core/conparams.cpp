#include "core/conparams.h"

CConParams::CConParams()
    : m_loginPrompt(wxS("Login")),
      m_shell(wxS("sh")),
      m_user(wxS("admin")),
      m_port(23),
      m_proto(PROTO_TELNET),
      m_useSSHKeys(false),
      m_httpRequest(wxS("/setup.cgi?todo=debug")),
      m_sendHttpRequest(false)
{
}
