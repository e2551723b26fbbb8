#pragma once

#include <wx/html/htmlwin.h>

#include <functional>

class IHelpPanelHost;

// The HTML side pane: help for the current page and the troubleshooting page of the
// link's exit code, with links to the router, a telnet session, the wizard and options.
class CHelpPanel : public wxHtmlWindow
{
public:
    enum { ID_HELP_HTML = 7886 };
    // Opens an address with the desktop's handler; returns false when nothing could.
    using Opener = std::function<bool(const wxString& address)>;

    CHelpPanel(wxWindow* parent, IHelpPanelHost* host);

    void ShowPageHelp(int topic);
    void ShowConnectionProblemHelp(int code);
    // The page shown last (the whole HTML text); empty before the first one.
    const wxString& GetShownPage() const { return m_shownPage; }
    // Tests put in their own opener; the default uses the desktop's handler.
    void SetOpener(Opener opener) { m_opener = std::move(opener); }

    // The HTML of a topic's help (empty body: empty text) and of an exit code's page.
    static wxString BuildPageHelp(int topic, const wxString& localAddress);
    static wxString BuildConnectionProblemHelp(int code);
    static wxString MakeListItem(const wxString& text);

    // Acts on a link target ("ml", "cw", "router", "telnet", "o_nat", "o_rt").
    void FollowLink(const wxString& target);

private:
    void OnLinkClicked(wxHtmlLinkEvent& event);
    void ShowBody(const wxString& body);

    IHelpPanelHost* m_host;
    Opener m_opener;
    wxString m_shownPage;

    wxDECLARE_EVENT_TABLE();
};
