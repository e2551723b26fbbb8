#pragma once

#include <wx/modalhook.h>

// Counts the modal dialogs that are open (message boxes included), and once told to,
// lets no new one open.
class CModalDialogCounter : public wxModalDialogHook
{
public:
    CModalDialogCounter() { Register(); }

    int GetOpen() const { return m_open; }
    // From now on a modal dialog is not shown; it returns wxID_CANCEL at once.
    void RefuseNew() { m_refuse = true; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    int m_open = 0;
    bool m_refuse = false;
};
