#include "session/hostkeychangedexception.h"

#include <wx/intl.h>

CHostKeyChangedException::CHostKeyChangedException(const std::string& router, const std::string& known,
                                                   const std::string& seen)
    : CRTException(RTE_SSH_SESSION, wxString::Format(_("The router's host key changed (now %s)"), seen)),
      m_router(router), m_known(known), m_seen(seen)
{
}
