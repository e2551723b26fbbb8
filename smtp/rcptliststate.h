#pragma once

#include "smtp/mailstate.h"

// Giving the recipients one by one.
class RcptListState : public MailState
{
public:
    static RcptListState& Instance();
    void OnResponse(wxSMTP& smtp, int code, const wxString& line) override;
};
