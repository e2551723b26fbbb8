#include "dialogs/wizardtip.h"

CWizardTip::CWizardTip(wxWindow* parent, const wxString& heading, const wxString& tip)
    : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 120), wxHW_SCROLLBAR_AUTO | wxBORDER_NONE)
{
    const wxColour background = parent->GetBackgroundColour();
    SetBackgroundColour(background);
    SetPage(Html(background.GetAsString(wxC2S_HTML_SYNTAX), heading, tip));
}

wxString CWizardTip::Html(const wxString& background, const wxString& heading, const wxString& tip)
{
    return wxS("<html><body bgcolor=\"") + background + wxS("\"><font size='2'><center><b>") + heading +
           wxS("</b></center><p>") + tip + wxS("</font></body></html>");
}
