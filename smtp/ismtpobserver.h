#pragma once

#include <wx/string.h>

// Told of the mail client's errors and of a sent message. Must not destroy the client
// from inside a call.
class ISmtpObserver
{
public:
    virtual ~ISmtpObserver() = default;
    // A server line that is not a success, or "Cannot connect to SMTP server".
    virtual void OnSmtpError(const wxString& text) = 0;
    virtual void OnMailSent() = 0;
};
