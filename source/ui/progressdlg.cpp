#include "ui/progressdlg.h"

#include <wx/evtloop.h>

namespace
{
const int kPulseMs = 100;
}

CProgressDlg::CProgressDlg(wxWindow* parent, const wxString& message)
    : wxProgressDialog(_("Please wait"), message, 100, parent, wxPD_APP_MODAL | wxPD_CAN_SKIP), m_timer(this)
{
    Bind(wxEVT_TIMER, &CProgressDlg::OnTimer, this, m_timer.GetId());
    Centre(wxBOTH | wxCENTRE_ON_SCREEN);
    SetMinSize(wxSize(300, 20));
    m_timer.Start(kPulseMs);
}

CProgressDlg::~CProgressDlg()
{
    m_timer.Stop();
}

void CProgressDlg::Finish()
{
    m_timer.Stop();
    ReenableOtherWindows();
}

void CProgressDlg::OnTimer(wxTimerEvent&)
{
    Tick();
}

void CProgressDlg::Tick()
{
    // A pulse dispatches pending timers too: no pulse inside a pulse.
    if (m_inPulse)
        return;
    if (IsBeingDeleted() || !IsShown())
    {
        m_timer.Stop();
        return;
    }
    // A pulse needs an active event loop to yield to.
    if (!wxEventLoopBase::GetActive())
        return;
    m_inPulse = true;
    Pulse();
    m_inPulse = false;
    if (!IsPulsing())
        return; // finished during the pulse
    if (WasSkipped())
    {
        m_timer.Stop();
        Hide();
    }
}
