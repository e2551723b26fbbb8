#pragma once

#include <wx/event.h>
#include <wx/html/htmlwin.h>

#include <functional>
#include <vector>

class IHelpPanelHost;

// The HTML side pane: help for the current page and the troubleshooting page of the
// link's exit code, with links to the router, a telnet session, the wizard and options.
class CHelpPanel : public wxHtmlWindow
{
public:
    enum { ID_HELP_HTML = 7886 };
    // Opens an address with the desktop's handler; returns false when nothing could.
    using Opener = std::function<bool(const wxString& address)>;
    // Starts a program from an argument list (no shell); returns false when it could not.
    using Starter = std::function<bool(const std::vector<wxString>& argv)>;

    // The address the "ml" link writes to.
    static const char kSupportAddress[];

    CHelpPanel(wxWindow* parent, IHelpPanelHost* host);

    void ShowPageHelp(int topic);
    void ShowConnectionProblemHelp(int code);
    // The page shown last (the whole HTML text); empty before the first one.
    const wxString& GetShownPage() const { return m_shownPage; }
    // Tests put in their own opener; the default uses the desktop's handler.
    void SetOpener(Opener opener) { m_opener = std::move(opener); }
    // Tests put in their own starter; the default runs the program found in PATH.
    void SetStarter(Starter starter) { m_starter = std::move(starter); }

    // The page bodies (without the html and body frame) of a topic's help, empty for a
    // topic without help, and of an exit code's troubleshooting page.
    static wxString BuildPageHelp(int topic, const wxString& localAddress);
    static wxString BuildConnectionProblemHelp(int code);
    static wxString MakeListItem(const wxString& text);

    // Acts on a link target ("ml", "cw", "router", "telnet", "o_nat", "o_rt"). The router
    // and telnet links do nothing for a host that is not a plain name or address; the
    // telnet link starts "x-terminal-emulator -e telnet HOST" when no handler opens it.
    void FollowLink(const wxString& target);

private:
    void OnLinkClicked(wxHtmlLinkEvent& event);
    void ShowBody(const wxString& body);

    IHelpPanelHost* m_host;
    Opener m_opener;
    Starter m_starter;
    wxString m_shownPage;

    wxDECLARE_EVENT_TABLE();
};
