/*
 * Builds the help pages as HTML, shows them in the pane and turns clicks on their links into
 * actions. The static builders only return a page body; ShowBody puts it into the frame, keeps the
 * whole text and loads it. A click passes through OnLinkClicked to FollowLink, which compares the
 * target with a fixed set of short names and calls the host, the opener or the starter. The names
 * inside the page texts and those in FollowLink have to agree, in the translations as well, or a
 * link does nothing.
 */
#include "ui/helppanel.h"

#include "core/charclass.h"
#include "core/property.h"
#include "core/rtexception.h"
#include "core/textutils.h"
#include "platform/processrun.h"
#include "ui/ihelppanelhost.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <vector>

namespace
{
const wxString kPageFrame = wxS("<html><body>%s</body></html>");

// The title goes in as markup, so a text from outside the catalog has to pass through EscapeHtml
// first, as the link error texts do.
wxString Title(const wxString& title)
{
    return wxS("<b>") + title + wxS("</b><hr>");
}

// Items are inserted unescaped because several of them carry links.
wxString List(std::initializer_list<wxString> items)
{
    wxString list = wxS("<ul>");
    for (const wxString& item : items)
        list += CHelpPanel::MakeListItem(item);
    return list + wxS("</ul>");
}

// Texts that do not come from the catalog are shown as text, never as markup.
wxString EscapeHtml(const wxString& text)
{
    // A single pass over the input keeps the ampersand of an entity just written from being
    // escaped again. Quotes stay as they are, so the result suits text between tags, not an
    // attribute value.
    wxString out;
    for (wxUniChar c : text)
    {
        if (c == '<')
            out += wxS("&lt;");
        else if (c == '>')
            out += wxS("&gt;");
        else if (c == '&')
            out += wxS("&amp;");
        else
            out += c;
    }
    return out;
}

// A host name or address as it may stand in a URL and as a program argument: letters,
// digits, ".", "-", "_" and ":" only, not starting with "-".
bool IsPlainHost(const wxString& host)
{
    // A leading "-" would make telnet read the host as an option.
    if (host.empty() || host[0] == '-')
        return false;
    for (wxUniChar c : host)
    {
        // This test has to come before the cast, which keeps just the low byte: the character
        // U+0141 would turn into 0x41, a plain "A", and pass.
        if (!c.IsAscii())
            return false;
        const unsigned char b = static_cast<unsigned char>(c.GetValue());
        if (!charclass::IsAlnum(b) && b != '.' && b != '-' && b != '_' && b != ':')
            return false;
    }
    return true;
}

// Returns the full path of the program, or an empty string when PATH is not set or holds no such
// file.
wxString FindInPath(const wxString& program)
{
    wxString path, found;
    if (wxGetEnv(wxS("PATH"), &path) && wxFindFileInPath(&found, path, program))
        return found;
    return wxString();
}

// True when the desktop names a program for the address scheme ("telnet", "mailto").
bool HasSchemeHandler(const wxString& scheme)
{
    const wxString xdgMime = FindInPath(wxS("xdg-mime"));
    if (xdgMime.empty())
        return false;
    std::string out;
    const int rc = RunAndCapture({xdgMime.ToStdString(), "query", "default",
                                  "x-scheme-handler/" + scheme.ToStdString()},
                                 &out, 5000, std::function<void()>(), 4096);
    // A zero exit code is not enough: output that is empty or just white space means that no
    // program is set for the scheme.
    return rc == 0 && out.find_first_not_of(" \t\r\n") != std::string::npos;
}

// Returning false matters to the telnet link, which then falls back to a terminal.
bool OpenWithDesktop(const wxString& address)
{
    const wxString scheme = address.BeforeFirst(':').Lower();
    // Web addresses go straight to the launcher; any other scheme costs a run of xdg-mime first.
    if (scheme != wxS("http") && scheme != wxS("https") && !HasSchemeHandler(scheme))
        return false;
    return wxLaunchDefaultBrowser(address);
}

// Looks the program up in PATH and hands over the arguments one by one, so no shell splits or
// expands them.
bool StartProgram(const std::vector<wxString>& argv)
{
    if (argv.empty())
        return false;
    const wxString program = FindInPath(argv[0]);
    if (program.empty())
        return false;
    // A copy, as the caller's list is const and its first entry is replaced by the full path.
    std::vector<wxString> args(argv);
    args[0] = program;
    std::vector<const wchar_t*> raw;
    for (const wxString& a : args)
        raw.push_back(a.wc_str());
    // wxExecute reads the array up to a null pointer, so this has to be the last entry.
    raw.push_back(nullptr);
    // In asynchronous mode the result is the process id, or 0 when the start failed. True
    // therefore says nothing about how the program ends.
    return wxExecute(raw.data(), wxEXEC_ASYNC) > 0;
}
} // namespace

const char CHelpPanel::kSupportAddress[] = "support@velmora.example.org";

wxBEGIN_EVENT_TABLE(CHelpPanel, wxHtmlWindow)
    EVT_HTML_LINK_CLICKED(CHelpPanel::ID_HELP_HTML, CHelpPanel::OnLinkClicked)
wxEND_EVENT_TABLE()

CHelpPanel::CHelpPanel(wxWindow* parent, IHelpPanelHost* host)
    : wxHtmlWindow(parent, ID_HELP_HTML, wxDefaultPosition, wxSize(200, 400), wxHW_DEFAULT_STYLE,
                   wxS("htmlWindow")),
      m_host(host), m_opener(OpenWithDesktop), m_starter(StartProgram)
{
    SetMinSize(wxSize(200, 400));
}

wxString CHelpPanel::MakeListItem(const wxString& text)
{
    return wxS("<li>") + text + wxS("</li>");
}

// The address is used by topic 2 alone. A topic without a case gives an empty body, on which
// ShowBody keeps the page it has.
wxString CHelpPanel::BuildPageHelp(int topic, const wxString& localAddress)
{
    // Bare items without their list tags, since topic 1 shows them alone and topic 2 puts its own
    // items before them.
    const wxString connectionList = MakeListItem(_("You can drag selected items to other programs")) +
                                    MakeListItem(_("Use filter to cut unrelevant items")) +
                                    MakeListItem(_("You can use * and ? symbols, in search and filter"));
    switch (topic)
    {
    case 0:
        // The targets o_nat and o_rt in these texts are matched literally in FollowLink, which
        // opens the options on the page that belongs to each.
        return Title(_("Network address translation (NAT) table controller")) +
               List({_("Shows NAT table usage"), _("Prevent NAT table overflow problem"),
                     _("Prevent router hang problem"), _("Speed up peer to peer networks perfomance"),
                     _("To configure, go to <a href='o_nat'>Tools/Options</a>")}) +
               wxS("<br><br>") + Title(_("Routing table controller")) +
               List({_("Shows Routing table usage"), _("Prevent Routing table overflow problem"),
                     _("To configure, go to <a href='o_rt'>Tools/Options</a>")});
    case 1:
        return Title(_("Connection list")) + wxS("<ul>") + connectionList + wxS("</ul>");
    case 2:
    {
        const wxString address = localAddress.empty() ? _("this PC ip address") : EscapeHtml(localAddress);
        return Title(_("Syslog")) + wxS("<ul>") +
               MakeListItem(_("To enable syslog, go to router's <a href='router'>Web Interface</a>")) +
               MakeListItem(_("Set syslog server ip to: ") + address) + connectionList + wxS("</ul>");
    }
    case 3:
        return Title(_("Bandwidth")) + List({_("Clik to arrow to change graph colour")});
    case 4:
        return Title(_("List of computers connected to the router")) +
               List({_("To allow PC access to router add PC's MAC to white list"),
                     _("To block PC access to router add PC's MAC to black list"),
                     _("Best practice is add MAC addresses of all friendly computers to the white list and check "
                       "Block All others option"),
                     _("Use drag and drop to drop MAC address from PCs list to white/black list"),
                     _("If you by mistake blocked you own PC MAC, remove it from black list and manually restart "
                       "router")});
    case 5:
        return Title(_("Port forwarding")) +
               _("Allows remote computers to connect to a specific computer within a private LAN");
    case 6:
        return Title(_("IP Settings")) +
               List({_("Can help you to find router external(WAN) IP address"),
                     _("You can send this settings to ISP, to help resolve ip settings related problems")});
    case 7:
        return Title(_("ADSL Line Troubleshooting")) + _("You have bad quality line and need ISP attention if:") +
               List({_("CRC Errors per second graph above yellow zone"),
                     _("Signal to Noise (SNR) graph below yellow zone"), _("Line Attenuation or SNR has bad quality"),
                     _("Line Disconnect count grows up")});
    case 8:
        return Title(_("Wireless")) + _("List of devices connected to the router using wireless access");
    case 9:
        return Title(_("Ping")) +
               List({_("Pings up to six hosts from this PC and draws their round trip time and jitter"),
                     _("A host that fails as many pings in a row as its threshold runs its action: reboot or "
                       "reconnect the router, a script on the router or a program on this PC"),
                     _("Use Add, Edit and Remove to change the list of hosts")});
    default:
        return wxString();
    }
}

wxString CHelpPanel::BuildConnectionProblemHelp(int code)
{
    // Shared by the login page and the general one; its link ends in the telnet branch of
    // FollowLink.
    const wxString telnetItem = _("Make sure, that you can <a href='telnet'>establish a telnet session to the "
                                  "router</a>. Type <b>root</b> as user name, then type your password");
    switch (code)
    {
    case RTE_SETUP:
        // The "ml" link opens a mail that already holds the last session text, if there is one.
        return Title(_("Your router is not compatible whith this program")) +
               List({_("Please, send router model to <a href='ml'>developer</a>")});
    case RTE_LOGIN:
        return Title(EscapeHtml(GetLinkErrorText(code))) +
               List({_("Go to router's <a href='router'>Web Interface</a>"), _("Check password"), telnetItem,
                     _("Change admin user name to root, if router denied telnet access as root"),
                     _("Run <a href='cw'>connection wizard</a>"), _("Change password")});
    // Any code without a case of its own lands here, so a new exit code still gets a page, headed
    // by its error text.
    default:
        return Title(EscapeHtml(GetLinkErrorText(code))) +
               List({_("Go to router's <a href='router'>Web Interface</a>"),
                     _("Make sure that telnet access present and enabled"), telnetItem,
                     _("Run <a href='cw'>connection wizard</a>"),
                     _("Make sure that telnet port and router ip is correct")});
    }
}

void CHelpPanel::ShowPageHelp(int topic)
{
    wxString localAddress;
    // The host is asked just for the page that shows the address. Without a host the address stays
    // empty and the page uses its general phrase.
    if (topic == 2 && m_host)
        localAddress = m_host->GetLocalAddress();
    ShowBody(BuildPageHelp(topic, localAddress));
}

void CHelpPanel::ShowConnectionProblemHelp(int code)
{
    ShowBody(BuildConnectionProblemHelp(code));
}

void CHelpPanel::ShowBody(const wxString& body)
{
    // An empty body leaves both the visible page and m_shownPage as they were: asking for topic 10
    // after topic 3 keeps the bandwidth help.
    if (body.empty())
        return;
    // The body is passed as an argument and not as the format, so a percent sign in it stays a
    // plain character.
    m_shownPage = wxString::Format(kPageFrame, body);
    SetPage(m_shownPage);
}

void CHelpPanel::OnLinkClicked(wxHtmlLinkEvent& event)
{
    // not skipped: the window never loads a link target as a page
    FollowLink(event.GetLinkInfo().GetHref());
}

// A target that matches no branch is ignored. The host may be null, so each branch checks it
// before use.
void CHelpPanel::FollowLink(const wxString& target)
{
    if (target == wxS("ml"))
    {
        wxString address = wxS("mailto:") + wxString::FromAscii(kSupportAddress) + wxS("?subject=unsupported router");
        // Without a host or a session text the mail opens with its subject alone.
        const std::string text = m_host ? m_host->GetLastLinkText() : std::string();
        // The text is encoded first because FromAscii takes 7-bit characters only.
        if (!text.empty())
            address += wxS("&body=") + wxString::FromAscii(EncodeUTF7(text).c_str());
        m_opener(address);
    }
    else if (target == wxS("cw"))
    {
        if (m_host)
            m_host->ReconnectWithWizard();
    }
    else if (target == wxS("router") || target == wxS("telnet"))
    {
        // A missing host object gives an empty name, which IsPlainHost rejects, so both links then
        // do nothing.
        const wxString host = m_host ? m_host->GetRouterHost() : wxString();
        if (!IsPlainHost(host))
            return;
        // The web page has no fallback, while telnet tries the desktop's handler first and starts
        // a terminal only if the opener returns false.
        if (target == wxS("router"))
            m_opener(wxS("http://") + host);
        else if (!m_opener(wxS("telnet://") + host))
            m_starter({wxS("x-terminal-emulator"), wxS("-e"), wxS("telnet"), host});
    }
    else if (target == wxS("o_nat"))
    {
        if (m_host)
            m_host->ShowOptions(PROP_NAT);
    }
    else if (target == wxS("o_rt"))
    {
        if (m_host)
            m_host->ShowOptions(PROP_ROUTING);
    }
}
