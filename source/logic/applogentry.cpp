#include "logic/applogentry.h"

#include "logic/resourcenames.h"

#include <wx/intl.h>

wxString CAppLogEntry::GetSourceText() const
{
    if (m_status)
        return _("Status");
    return m_text.empty() ? GetPropertyName(m_propertyId) : _("Application");
}

wxString CAppLogEntry::GetEventText() const
{
    return m_text.empty() ? GetReactionName(m_reaction) : m_text;
}
