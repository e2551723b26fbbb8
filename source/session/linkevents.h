#pragma once

#include <wx/event.h>

// Posted by the link worker to its target (thread events, safe to post from a worker):
// one per pushed result (id = result code),
// and one when the worker ends (id and int = exit code, extra long = the worker's
// serial, see ILinkWorker::GetSerial).
wxDECLARE_EVENT(wxEVT_LINK_RESULT, wxThreadEvent);
wxDECLARE_EVENT(wxEVT_LINK_THREAD_EXIT, wxThreadEvent);
