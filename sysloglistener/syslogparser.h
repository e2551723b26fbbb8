#pragma once

#include "sysloglistener/syslogmessage.h"

#include <cstddef>
#include <string_view>

// Reads the header of one syslog message as senders write it: RFC 3164 with or
// without the host name, with a BSD or an RFC 3339 time stamp or with none, and RFC 5424.
class CSysLogParser
{
public:
    // Sets format, well-formed flag, facility, severity, host, tag, message and time
    // stamp of msg from text; the other fields are left alone. Never fails: a valid PRI
    // without time stamp gives the tag and content that follow it (no host); text
    // without a valid PRI gives facility 1, severity 5 and the text as message.
    static void Parse(std::string_view text, CSysLogMessage& msg);

    // "Mmm dd hh:mm:ss" (day padded with a space or a zero).
    static bool IsBsdTimestamp(std::string_view s);
    // "YYYY-MM-DDThh:mm:ss[.frac](Z|+hh:mm|-hh:mm)".
    static bool IsRfc3339Timestamp(std::string_view s);
};
