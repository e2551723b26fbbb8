#pragma once

#include <wx/progdlg.h>
#include <wx/timer.h>

// The "Please wait" box while the router works through a command set: its gauge moves
// every 100 ms; Skip only hides it. Its owner ends it with Finish() and then Destroy(),
// never delete: a pulse dispatches window events, so the box may be ended from inside
// one of its own pulses.
class CProgressDlg : public wxProgressDialog
{
public:
    CProgressDlg(wxWindow* parent, const wxString& message);
    ~CProgressDlg() override;

    // Stops the gauge and gives the other windows back their input; the box stays on
    // the screen until it is destroyed.
    void Finish();
    bool IsPulsing() const { return m_timer.IsRunning(); }
    // What the timer does every 100 ms: pulse the gauge, hide the box once skipped.
    void Tick();

private:
    void OnTimer(wxTimerEvent& event);

    wxTimer m_timer;
    bool m_inPulse = false;
};
