#pragma once

#include <wx/socket.h>
#include <wx/string.h>

class wxSMTP;

// One step of the SMTP dialogue; stateless, one shared instance per kind.
class MailState
{
public:
    virtual ~MailState() = default;
    virtual void OnConnect(wxSMTP& /*smtp*/, wxSocketNotify /*event*/) {}
    virtual void OnResponse(wxSMTP& /*smtp*/, int /*code*/, const wxString& /*line*/) {}
    virtual void OnTimeout(wxSMTP& smtp);
    virtual void OnLost(wxSMTP& smtp);
    // Replies in this state stop the reply timer and start it again afterwards.
    virtual bool GuardsReplies() const { return true; }

protected:
    // A 4xx reply is retried, any other is reported and fails; then QUIT.
    static void Fail(wxSMTP& smtp, const wxString& line);
    // The greeting: 220 leads to HELO.
    static void Greeting(wxSMTP& smtp, int code, const wxString& line);
};
