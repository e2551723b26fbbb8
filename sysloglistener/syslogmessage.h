#pragma once

#include <string>

// How a message reached the listener.
enum cSysLogTransport
{
    SLT_UDP = 0,        // one plain datagram
    SLT_3195_RAW = 1,   // one line of an RFC 3195 RAW answer
    SLT_3195_COOKED = 2 // one RFC 3195 COOKED entry element
};

// How the message text was laid out.
enum cSysLogFormat
{
    SLF_UNPARSED = 0, // no valid PRI: fields are defaults, the message is the text
    SLF_RFC3164 = 1,  // <PRI>[TIMESTAMP [HOSTNAME]] [TAG:] MSG
    SLF_RFC5424 = 2,  // <PRI>1 TIMESTAMP HOSTNAME APP-NAME PROCID MSGID SD [MSG]
    SLF_COOKED = 3    // the attributes and text of a COOKED entry
};

// One received syslog message as handed to the message call-back.
class CSysLogMessage
{
public:
    std::string m_raw;           // the bytes as received (a COOKED entry: rebuilt as RFC 3164)
    std::string m_senderAddress; // dotted address of the datagram's or connection's source
    int m_senderPort = 0;
    cSysLogTransport m_transport = SLT_UDP;
    cSysLogFormat m_format = SLF_UNPARSED;
    bool m_wellFormed = false; // the header parsed (a PRI at least, RFC 5424 or a valid entry)
    bool m_truncated = false;  // longer than the size limit; m_raw holds the head only
    int m_facility = 1;        // 0..23
    int m_severity = 5;        // 0..7, 0 most severe
    std::string m_host;        // from the header; empty when the sender left it out
    std::string m_tag;         // program tag with its [pid], without ":"
    std::string m_message;     // the message part (the whole text when unparsed)
    std::string m_timestamp;   // the header's time stamp text
};

// The message call-back: runs on the listener's thread for every message; msg is
// valid during the call only. user is the pointer given with the call-back.
using CSysLogCallback = void (*)(void* user, const CSysLogMessage& msg);
