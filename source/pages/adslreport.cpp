/*
 * Turns the modem's statistics document into an HTML page and into a plain one-line summary. Both
 * walk the same parameter table, whose rows say which attribute to read, how to print it and
 * whether to judge it; parameters without a value are left out. The page adds error readings from
 * the caller's counters object and hands texts about judged problems back to the caller. The
 * counters carry state from one page to the next, so each page built counts as a step.
 */
#include "pages/adslreport.h"

#include "core/textutils.h"
#include "core/xmldoc.h"
#include "pages/adslquality.h"
#include "session/routertext.h"

#include <wx/intl.h>

namespace
{
enum Figure
{
    FIG_TEXT,
    FIG_NUMBER,
    FIG_DB,
    FIG_DBM,
    FIG_KBS
};
enum Judge
{
    JUDGE_NONE,
    JUDGE_ATTENUATION,
    JUDGE_MARGIN
};
struct Parameter
{
    const char* label; // untranslated
    const char* attribute;
    Figure figure;
    Judge judge;
    bool inStatusLine;
};

// The row order is the order on the page and in the status line. The labels are only marked for
// translation here and are translated each time they are used.
const Parameter kParameters[] = {
    {wxTRANSLATE("Status"), "status", FIG_TEXT, JUDGE_NONE, true},
    {wxTRANSLATE("Mode"), "mode", FIG_TEXT, JUDGE_NONE, true},
    {wxTRANSLATE("Type"), "channel", FIG_TEXT, JUDGE_NONE, true},
    {wxTRANSLATE("Trellis"), "trellis", FIG_TEXT, JUDGE_NONE, false},
    {wxTRANSLATE("Link Power State"), "link_pw_state", FIG_TEXT, JUDGE_NONE, false},
    {wxTRANSLATE("Disconnect count"), "dsc_cnt", FIG_NUMBER, JUDGE_NONE, true},
    {wxTRANSLATE("Downstream Line Attenuation"), "dattn", FIG_DB, JUDGE_ATTENUATION, true},
    {wxTRANSLATE("Upstream Line Attenuation"), "uattn", FIG_DB, JUDGE_ATTENUATION, true},
    {wxTRANSLATE("Downstream SNR Margin"), "dsnr", FIG_DB, JUDGE_MARGIN, true},
    {wxTRANSLATE("Upstream SNR Margin"), "usnr", FIG_DB, JUDGE_MARGIN, true},
    {wxTRANSLATE("Downstream Output Power"), "dpower", FIG_DBM, JUDGE_NONE, true},
    {wxTRANSLATE("Upstream Output Power"), "upower", FIG_DBM, JUDGE_NONE, true},
    {wxTRANSLATE("Download Connection Rate"), "dconrate", FIG_KBS, JUDGE_NONE, true},
    {wxTRANSLATE("Upload Connection Rate"), "uconrate", FIG_KBS, JUDGE_NONE, true},
    {wxTRANSLATE("Download Attainable Rate"), "dmaxrate", FIG_KBS, JUDGE_NONE, false},
    {wxTRANSLATE("Upload Attainable Rate"), "umaxrate", FIG_KBS, JUDGE_NONE, false},
};

const wxChar* const kTable =
    wxS("<table border='0' style='border-collapse: collapse' cellspacing='0' cellpadding='1' width='100%'>");

// The value as shown: the router's text escaped, or the number in its unit ("%3.d": a
// value of 0 shows no digits).
wxString FigureText(const Parameter& p, const std::string& value)
{
    const int n = CADSLCounters::Number(value);
    switch (p.figure)
    {
    case FIG_TEXT: return EscapeHtml(FromRouterText(value));
    case FIG_NUMBER: return wxString::Format(wxS("%d"), n);
    // The width of 3 pads short numbers: 7 becomes two spaces, the digit, a space and the unit.
    case FIG_DB: return wxString::Format(wxS("%3.d "), n) + _("db");
    case FIG_DBM: return wxString::Format(wxS("%3.d "), n) + _("dBm");
    case FIG_KBS: return wxString::Format(wxS("%3.d "), n) + _("kbs");
    }
    return wxString();
}

CADSLQuality Quality(const Parameter& p, const std::string& value)
{
    // The step through unsigned keeps a negative number to 32 bits where unsigned long has 64: -1
    // becomes 4294967295.
    const unsigned long n = static_cast<unsigned long>(static_cast<unsigned>(CADSLCounters::Number(value)));
    switch (p.judge)
    {
    case JUDGE_ATTENUATION: return CADSLQuality::Attenuation(n);
    case JUDGE_MARGIN: return CADSLQuality::Margin(n);
    case JUDGE_NONE: break;
    }
    // m_problem stays false, so a parameter without a judge shows a dash and never reaches the
    // problem list.
    CADSLQuality none;
    none.m_word = wxS("-");
    return none;
}

wxString HeaderRow(const wxString& title)
{
    return wxString(wxS("<tr bgcolor='#84CAF9'>")) + wxS("<th colspan=20 align='left'><b>") + title +
           wxS("</b></th>") + wxS("</tr>");
}

// Makes one cell only; the caller opens the row. A value of 12 that rose by 3 reads 12 (+3).
wxString RedCell(const CADSLCounters::Reading& r)
{
    return wxS("<td>") + r.title + wxS(": ") +
           wxString::Format(wxS("<font color='red'>%d (+%d)</font></td>"), r.value, r.increase);
}
} // namespace

wxString CADSLReport::BuildPage(const std::string& xml, CADSLCounters& counters, std::vector<wxString>* problems)
{
    CXMLDoc doc;
    // The order matters: each step works on the element the one before it found, and an empty or
    // unreadable document stops the chain.
    const bool parsed = !xml.empty() && doc.Parse(xml) && doc.FindElement("adsl");
    const bool hasStat = parsed && doc.FindChildElement("stat");
    const bool up = hasStat && doc.GetChildAttribute("isup") == "true";
    // Without a stat element each name yields an empty string, so the parameter loop below adds no
    // rows. The lambda holds doc by reference and must not outlive it.
    const CADSLCounters::Attributes stat = [&](const char* name) {
        return hasStat ? doc.GetChildAttribute(name) : std::string();
    };

    // A document that cannot be parsed or has no stat element falls under disconnected; only an
    // empty one is not available.
    wxString heading = xml.empty() ? _("ADSL line statistics not available")
                                   : up ? _("ADSL line statistics") : _("ADSL line disconnected");
    wxString body = wxS("<center><font size='4'><b>") + heading + wxS("</b></font></center>") +
                    wxS("<font size='2' face='Verdana'>");
    if (!xml.empty())
    {
        body += kTable;
        body += wxS("<tr bgcolor='#84CAF9'>");
        for (const char* title : {wxTRANSLATE("Parameter"), wxTRANSLATE("Value"), wxTRANSLATE("Quality")})
            body += wxS("<th align='left'><b>") + wxGetTranslation(title) + wxS("</b></th>");
        body += wxS("</tr>");
        int row = 0;
        for (const Parameter& p : kParameters)
        {
            const std::string value = stat(p.attribute);
            if (value.empty())
                continue;
            const CADSLQuality quality = Quality(p, value);
            const wxString label = wxGetTranslation(p.label);
            // row counts only the rows written, so the stripes alternate even when parameters are
            // skipped: the second row shown is grey.
            body += row++ % 2 == 0 ? wxS("<tr>") : wxS("<tr bgcolor='#CCCCCC'>");
            body += wxS("<td><b>") + label + wxS("</b></td>") + wxS("<td><b>") + FigureText(p, value) +
                    wxS("</b></td>") + wxS("<td><b>") + quality.m_word + wxS("</b></td>") + wxS("</tr>");
            if (quality.m_problem && problems)
                problems->push_back(_("ADSL line problem detected") + wxS(": ") + label + wxS(" ") + quality.m_word);
        }
        body += wxS("</table>");
        body += kTable + HeaderRow(_("Errors")) + wxS("</table>");

        // Read moves the counters' previous values on, so each table is read once per page.
        const std::vector<CADSLCounters::Reading> general = counters.Read(CADSLCounters::GENERAL, stat);
        if (!general.empty())
        {
            body += kTable;
            for (const CADSLCounters::Reading& r : general)
                body += wxS("<tr>") + RedCell(r);
            body += wxS("</table>");
        }
        const std::pair<CADSLCounters::Table, const char*> directions[] = {
            {CADSLCounters::UPSTREAM, wxTRANSLATE("Upstream Errors")},
            {CADSLCounters::DOWNSTREAM, wxTRANSLATE("Downstream Errors")}};
        for (const auto& d : directions)
        {
            const std::vector<CADSLCounters::Reading> readings = counters.Read(d.first, stat);
            if (readings.empty())
                continue;
            body += kTable + HeaderRow(wxGetTranslation(d.second)) + wxS("<tr>");
            for (const CADSLCounters::Reading& r : readings)
                body += RedCell(r);
            body += wxS("</tr></table>");
        }
    }
    body += wxS("</font>");
    // The body goes in as an argument, not as the format, so a percent sign in a router text stays
    // as it is.
    return wxString::Format(wxS("<html><body>%s</body></html>"), body);
}

wxString CADSLReport::StatusLine(const std::string& xml, CADSLCounters& counters)
{
    if (xml.empty())
        return wxString();
    CXMLDoc doc;
    const bool hasStat = doc.Parse(xml) && doc.FindElement("adsl") && doc.FindChildElement("stat");
    // A document that is there but unreadable reports a disconnected line, unlike an empty one,
    // which gives no text.
    if (!hasStat || doc.GetChildAttribute("isup") != "true")
        return _("ADSL line disconnected. ");
    wxString line;
    auto add = [&line](const wxString& item) {
        if (!line.empty())
            line += wxS(", ");
        line += item;
    };
    for (const Parameter& p : kParameters)
    {
        const std::string value = doc.GetChildAttribute(p.attribute);
        // Text values skip FigureText, whose HTML escaping is meant for the page.
        if (p.inStatusLine && !value.empty())
            add(wxGetTranslation(p.label) + wxS(": ") +
                (p.figure == FIG_TEXT ? FromRouterText(value) : FigureText(p, value)));
    }
    for (const auto& c : counters.Current([&doc](const char* name) { return doc.GetChildAttribute(name); }))
        add(c.first + wxString::Format(wxS(": %d"), c.second));
    return line;
}
