#pragma once

#include <wx/dialog.h>

#include <functional>

class wxHyperlinkCtrl;
class wxHyperlinkEvent;

// Offers the download of a newer version: the version and a link to its address. The
// caller shows it modally and destroys it.
class CUpdateDlg : public wxDialog
{
public:
    typedef std::function<bool(const wxString& address)> Opener;

    CUpdateDlg(const wxString& version, const wxString& address);

    // Where a click on the link goes; without one the desktop's browser opens it.
    void SetOpener(Opener opener) { m_opener = std::move(opener); }
    wxHyperlinkCtrl* GetLink() const { return m_link; }

private:
    void OnLink(wxHyperlinkEvent& event);

    wxHyperlinkCtrl* m_link = nullptr;
    Opener m_opener;
};
