#pragma once

#include "pages/adslcounters.h"

#include <wx/string.h>

#include <string>
#include <vector>

// The texts the ADSL page makes of the "adsl" statistics document: the HTML page of its
// view (the line parameters with their quality words, then the error counters with
// their increase) and the page's line in the status report. Router texts are shown
// HTML-escaped.
class CADSLReport
{
public:
    // The whole page; an empty document means none was received. Each parameter judged
    // a problem adds its application-log text to problems (when given). The counters'
    // previous values move on.
    static wxString BuildPage(const std::string& xml, CADSLCounters& counters, std::vector<wxString>* problems);
    // The status-report line (the option is the caller's); empty without a document.
    static wxString StatusLine(const std::string& xml, CADSLCounters& counters);
};
