/*
 * Builds the report line by filling a translated template with separately translated labels, each
 * followed by its value.
 */
#include "pages/bandwidthreport.h"

#include <wx/intl.h>

wxString CBandwidthReport::Format() const
{
    return wxString::Format(_("%s %s, %s %s, %s %s, %s %s, RTT: %u ms, Jitter: %u ms"), _("Receiving:"), recvRate,
                            _("Total Received:"), totalRecv, _("Sending:"), transmRate, _("Total Sent:"), totalTransm,
                            rtt, jitter);
}
