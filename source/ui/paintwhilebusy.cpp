/*
 * Yields to the active event loop for UI events only.
 */
#include "ui/paintwhilebusy.h"

#include <wx/evtloop.h>

void PaintWhileBusy()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_UI);
}
