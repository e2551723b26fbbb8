#pragma once

#include <wx/string.h>

// Per-recipient and per-dialogue results of the mail client; does nothing by default.
class wxSMTPListener
{
public:
    virtual ~wxSMTPListener() = default;
    virtual void OnRecipientStatus(const wxString& /*address*/, int /*status*/) {}
    virtual void OnMessageStatus(int /*status*/, bool& /*cancel*/) {}
};
