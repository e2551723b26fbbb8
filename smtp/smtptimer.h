#pragma once

#include <wx/timer.h>

class wxSMTP;

// The client's one-shot response and retry timer.
class wxSMTPTimer : public wxTimer
{
public:
    explicit wxSMTPTimer(wxSMTP& smtp) : m_smtp(smtp) {}
    void Notify() override;

private:
    wxSMTP& m_smtp;
};
