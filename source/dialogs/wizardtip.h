#pragma once

#include <wx/html/htmlwin.h>

// The small tip panel of a connection-wizard page, in the page's background colour.
class CWizardTip : public wxHtmlWindow
{
public:
    CWizardTip(wxWindow* parent, const wxString& heading, const wxString& tip);

    // The panel's page: the heading centred in bold over the tip, on the colour given
    // as "#RRGGBB".
    static wxString Html(const wxString& background, const wxString& heading, const wxString& tip);
};
