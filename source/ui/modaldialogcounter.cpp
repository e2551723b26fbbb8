/*
 * Tallies modal dialogs as wxWidgets enters and leaves them; a refused one is not counted.
 */
#include "ui/modaldialogcounter.h"

#include <wx/defs.h>

int CModalDialogCounter::Enter(wxDialog*)
{
    if (m_refuse)
        return wxID_CANCEL;
    ++m_open;
    return wxID_NONE;
}

void CModalDialogCounter::Exit(wxDialog*)
{
    if (m_open > 0)
        --m_open;
}
