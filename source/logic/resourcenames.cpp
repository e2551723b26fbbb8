#include "logic/resourcenames.h"

#include "core/property.h"

#include <wx/intl.h>

wxString GetPropertyName(int propertyId)
{
    switch (propertyId)
    {
    case PROP_NAT: return _("NAT");
    case PROP_MEMORY: return _("Memory");
    case PROP_ROUTING: return _("Routing");
    case PROP_CPU: return _("CPU");
    default: return wxString();
    }
}

wxString GetReactionName(int reaction)
{
    switch (reaction)
    {
    case REACT_FLUSH: return _("Do Flush");
    case REACT_REBOOT: return _("Do Reboot");
    case REACT_SCRIPT: return _("Do Script");
    default: return wxString();
    }
}
