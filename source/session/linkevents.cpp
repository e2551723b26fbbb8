#include "session/linkevents.h"

wxDEFINE_EVENT(wxEVT_LINK_RESULT, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_LINK_THREAD_EXIT, wxThreadEvent);
