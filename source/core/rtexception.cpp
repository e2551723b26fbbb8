#include "core/rtexception.h"

#include <wx/intl.h>

wxString GetLinkErrorText(int code)
{
    switch (code)
    {
    case RTE_SOCKET:
    case RTE_SETUP:
    case RTE_EMPTY_ARG:
    case RTE_CONFIG:
        return wxString::Format(_("System error: %d"), code);
    case RTE_LOGIN:
        return _("Wrong username or password");
    case RTE_NO_MEMORY:
        return _("No free memory");
    case RTE_CANCELLED:
        return _("Operation canceled by User");
    case RTE_CONNECT:
        return _("Unable to connect to host");
    default:
        return wxString();
    }
}

wxString CRTException::GetText() const
{
    return m_detail.empty() ? GetLinkErrorText(m_reason) : m_detail;
}
