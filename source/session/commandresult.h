#pragma once

#include "session/natparams.h"
#include "session/syslogrecord.h"

#include <string>

// A result from the link worker (or the syslog server). Which members a code fills is
// given with its cCommandCode.
class CCommandResult
{
public:
    CCommandResult() = default;
    CCommandResult(int code, int param) : m_code(code), m_param(param) {}

    int m_code = 0;
    int m_param = 0;
    std::string m_xml;      // structured output, 8-bit XML
    std::string m_text;     // raw output or a description, 8-bit
    int m_value = 0;
    int m_value2 = 0;
    CSysLogRecord m_sysLog; // CMD_SYSLOG_MESSAGE only
    CNatParams m_natParams; // CMD_NF_TIMEOUTS only
};
