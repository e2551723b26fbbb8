#include "pages/wirelesstips.h"

#include "core/xmldoc.h"

#include <wx/intl.h>

namespace
{
wxString Heading(const wxString& text)
{
    return wxS("<center><b><font size='4'>") + text + wxS("</font></b></center>");
}
} // namespace

void CWirelessTips::Build(const std::string& xml, const wxString& imagesDir)
{
    m_text.clear();
    m_shown = false;
    CXMLDoc doc;
    if (!doc.Parse(xml) || !doc.FindElement("wireless") || !doc.FindChildElement("status"))
        return;
    if (!IsUp(doc.GetChildAttribute("isup")))
    {
        m_text = Heading(_("Access Point is down"));
        m_shown = true;
        return;
    }
    m_text = Heading(_("Wireless Security and Optimization Tips")) + wxS("<table>") +
             wxS("<table border='0' style='border-collapse: collapse' cellspacing='0' cellpadding='2' width='100%'>") +
             wxS("<tr bgcolor='#84CAF9'><th align='left'><b>") + _("Problem") +
             wxS("</b></th><th></th><th align='left'><b>") + _("How to fix it") + wxS("</b></th></tr>");
    const std::string wepStatus = doc.GetChildAttribute("wepstatus");
    const bool authDisabled = doc.GetChildAttribute("wpa_auth").find("Disabled") != std::string::npos;
    wxString problem;
    if (wepStatus == "0" && authDisabled)
        problem = _("Authentication disabled, Your wireless router may be accessed by anyone");
    else if (authDisabled)
        problem = _("Weak WEP Encryption Used");
    if (!problem.empty())
    {
        // the first row of the build: an even one
        m_text += wxString(wxS("<tr>")) + wxS("<td width=300><img src='") + imagesDir + wxS("perfomance_error.png") +
                  wxS("'>&nbsp;<b>") + problem + wxS("</b></td><td></td>") + wxS("<td>") +
                  _("Open router web configuration. Locate router wireless security settings. Change Network "
                    "Authentication from Open to WPA2-PSK or other WPA based security according to router user "
                    "guide.") +
                  wxS("</td>") + wxS("</tr>");
        m_shown = true;
    }
    m_text += wxS("</table>");
}

wxString CWirelessTips::GetPage() const
{
    return wxString::Format(wxS("<html><body>%s</body></html>"), m_text);
}
