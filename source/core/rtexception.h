#pragma once

#include <wx/string.h>

// Error codes carried by CRTException; the numbers travel in thread-exit events.
enum cExcReason
{
    RTE_NONE = 0,
    RTE_UNKNOWN = 1,
    RTE_SOCKET = 2,
    RTE_SETUP = 3,
    RTE_LOGIN = 4,
    RTE_EMPTY_ARG = 5,
    RTE_CONFIG = 6,
    RTE_NO_MEMORY = 7,
    RTE_ICMP = 8,
    RTE_CANCELLED = 9,
    RTE_CONNECT = 10,
    RTE_SSH_SESSION = 11,
    RTE_SSH_KEYS_UNSUPPORTED = 12,
    RTE_SSH_KEYS_UNDEFINED = 13,
    RTE_SSH_KEYS_FAILED = 14,
    RTE_NO_PROCESSOR = 15
};

// User-visible text of an error code ("%d" already replaced); empty for codes without text.
wxString GetLinkErrorText(int code);

// The program-wide exception: one error code, thrown by value. A thrower may add a
// detail text for the cases where the code alone does not tell the user enough.
class CRTException
{
public:
    explicit CRTException(int reason) : m_reason(reason) {}
    CRTException(int reason, const wxString& detail) : m_reason(reason), m_detail(detail) {}

    int GetReason() const { return m_reason; }
    const wxString& GetDetail() const { return m_detail; }
    // The detail when there is one, otherwise the code's own text.
    wxString GetText() const;

private:
    int m_reason;
    wxString m_detail;
};
