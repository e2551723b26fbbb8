#pragma once

#include <wx/string.h>

#include <cstdint>

// One received syslog message.
class CSysLogRecord
{
public:
    bool m_mailed = false;     // remove after the next sent mail
    wxString m_rawText;        // the message as received
    int64_t m_receiveTime = 0; // seconds since 1970
    wxString m_host;           // header host name, else the sender's address
    int m_facility = 0;
    int m_severity = 0;        // 0 most severe
    wxString m_tag;            // without ":"
    wxString m_message;        // message part, else the raw text
    wxString m_eventTime;      // the message's own time stamp, without ">"
    wxString m_senderAddress;  // dotted source address of the datagram or connection
};
