/*
 * Turns the fields of a syslog record into cell texts. CellText picks the field by column position
 * and passes severity, facility and receive time through the naming and formatting functions,
 * while the other fields are returned as they are. No state is kept, so the calls need no order.
 */
#include "pages/syslognames.h"

#include "session/syslogrecord.h"

#include <wx/datetime.h>
#include <wx/intl.h>

wxString CSysLogNames::SeverityName(int severity)
{
    switch (severity)
    {
    case 0: return _("Emergency");
    case 1: return _("Alert");
    case 2: return _("Critical");
    case 3: return _("Error");
    case 4: return _("Warning");
    case 5: return _("Notice");
    case 6: return _("Informational");
    case 7: return _("Debug");
    }
    // Reached for codes outside 0 to 7: 9 shows as "9".
    return wxString::Format(wxS("%d"), severity);
}

wxString CSysLogNames::FacilityName(int facility)
{
    switch (facility)
    {
    case 0: return _("kernel");
    case 1: return _("user-level");
    case 2: return _("mail system");
    case 3: return _("system daemons");
    case 4: return _("security/authorization");
    case 5: return _("syslogd");
    case 6: return _("printer");
    case 7: return _("network news");
    case 8: return _("UUCP subsystem");
    case 9: return _("clock daemon");
    // Codes 4 and 10 share a name, as do 9 and 15, so the text does not identify the code.
    case 10: return _("security/authorization");
    case 11: return _("FTP daemon");
    case 12: return _("NTP subsystem");
    case 13: return _("log audit");
    case 14: return _("log alert");
    case 15: return _("clock daemon");
    case 16: return _("local0");
    case 17: return _("llocal1");
    case 18: return _("local2");
    case 19: return _("local3");
    case 20: return _("local4");
    case 21: return _("local5");
    case 22: return _("local6");
    case 23: return _("local7");
    }
    return wxString::Format(wxS("%d"), facility);
}

int CSysLogNames::SeverityImage(int severity, int count)
{
    // Limited by the pictures present as well as the eight severities: severity 5 with 4 pictures
    // gives -1.
    return severity >= 0 && severity < count && severity < 8 ? severity : -1;
}

wxString CSysLogNames::FormatTime(int64_t seconds)
{
    return wxDateTime(static_cast<time_t>(seconds)).Format(_("%c"));
}

wxString CSysLogNames::CellText(const CSysLogRecord& record, int column)
{
    // The positions must match those in CSysLogRows::Less, which sorts by the same column numbers.
    switch (column)
    {
    case 0: return SeverityName(record.m_severity);
    case 1: return FormatTime(record.m_receiveTime);
    case 2: return record.m_eventTime;
    case 3: return record.m_host;
    case 4: return record.m_tag;
    case 5: return FacilityName(record.m_facility);
    case 6: return record.m_message;
    }
    return wxString();
}
