/*
 * Keeps a mail's recipients sorted by result and writes the mail as MIME text for DATA.
 * OnRecipientStatus moves an address from pending to a result list; OnMessageStatus, at the end of
 * an attempt, settles those lists and so decides who is tried next time. Encode puts headers,
 * body, alternatives and attachments between boundaries made from a time stamp.
 */
#include "smtp/wxemail.h"

#include "smtp/latin1.h"

#include <cstdio>

namespace
{
// "%a, %m %b %Y %H:%M:%S" with the C locale's names.
std::string BoundaryTime(std::time_t now)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d", days[tm.tm_wday % 7], tm.tm_mon + 1,
                  months[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Longest line on the wire without its CR LF: SMTP servers refuse longer ones.
constexpr size_t MAX_DATA_LINE = 998;

// CR LF line ends, a second dot before a leading dot, and lines longer than a server
// takes broken into several.
std::string DataLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    size_t column = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\r' || c == '\n')
        {
            // CR LF counts as one line end, as does a lone CR or LF.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
            column = 0;
            continue;
        }
        // A run of 1000 characters becomes 998, a line break and 2 more. The break waits for a
        // further character, so a line of exactly 998 gets none.
        if (column == MAX_DATA_LINE)
        {
            out += "\r\n";
            column = 0;
        }
        // Tested after the break above, so a dot that lands at the start of a continued line is
        // doubled too. A lone dot on a line would end the message early.
        if (column == 0 && c == '.')
        {
            out += '.';
            ++column;
        }
        out += c;
        ++column;
    }
    return out;
}

std::string JoinLine(const wxArrayString& list)
{
    std::string out;
    for (size_t i = 0; i < list.size(); ++i)
        out += (i ? "," : "") + ToLatin1Line(list[i]);
    return out;
}
} // namespace

wxEmailMessage::wxEmailMessage(const wxString& subject, const wxString& body, const wxString& sender)
    : m_subject(subject), m_body(body), m_sender(sender)
{
}

void wxEmailMessage::OnRecipientStatus(int status, const wxString& address)
{
    // The status is also the index into m_lists, so values outside the range are ignored.
    if (status < LIST_FAILED || status > LIST_ACCEPTED)
        return;
    // Of a duplicate address only the first entry moves; the other stays pending and gets its own
    // RCPT TO.
    const int index = m_pending.Index(address);
    if (index == wxNOT_FOUND)
        return;
    m_pending.RemoveAt(static_cast<size_t>(index));
    m_lists[status].Add(address);
}

void wxEmailMessage::MoveAll(wxArrayString& from, wxArrayString& to)
{
    for (const wxString& a : from)
        to.Add(a);
    from.Clear();
}

void wxEmailMessage::OnMessageStatus(int status)
{
    // 0, 1 and 3 are wxSMTP's STATUS_FAILED, STATUS_RETRY and STATUS_SENT; other values leave the
    // lists alone.
    switch (status)
    {
    case 0:
        MoveAll(m_pending, m_lists[LIST_FAILED]);
        MoveAll(m_lists[LIST_ACCEPTED], m_lists[LIST_FAILED]);
        // Must follow the emptying of m_pending, or the deferred recipients would end up as
        // failed.
        MoveAll(m_lists[LIST_DEFERRED], m_pending);
        break;
    case 1:
        MoveAll(m_lists[LIST_DEFERRED], m_pending);
        // Acceptance counts for one dialogue only, so these recipients have to be given again.
        MoveAll(m_lists[LIST_ACCEPTED], m_pending);
        break;
    case 3:
        MoveAll(m_lists[LIST_ACCEPTED], m_lists[LIST_SENT]);
        MoveAll(m_lists[LIST_DEFERRED], m_pending);
        break;
    default:
        break;
    }
}

void wxEmailMessage::Encode(std::ostream& out) const
{
    Encode(out, std::time(nullptr));
}

void wxEmailMessage::Encode(std::ostream& out, std::time_t now) const
{
    const std::string t = BoundaryTime(now);
    const std::string outer = "---_" + t + "-boundary-" + t + "_---";
    // Differs from the outer boundary right after the first time stamp, so neither is a prefix of
    // the other.
    const std::string inner = "---_" + t + "-02-boundary-02-" + t + "_---";

    out << "From: " << ToLatin1Line(m_sender) << "\r\n";
    if (!m_to.empty())
        out << "To: " << JoinLine(m_to) << "\r\n";
    if (!m_cc.empty())
        out << "Cc: " << JoinLine(m_cc) << "\r\n";
    out << "Subject: " << ToLatin1Line(m_subject) << "\r\n"
        << "MIME-Version: 1.0\r\n"
        << "Content-Type: multipart/mixed; boundary=\"" << outer << "\"\r\n"
        << "\r\n\r\nThis is a multi-part message in MIME format\r\n\r\n--" << outer << "\r\n";
    // With alternatives the plain body becomes the first part of an inner container; without them
    // it is the first outer part itself.
    if (!m_alternatives.empty())
        out << "Content-Type: multipart/alternative; boundary=\"" << inner << "\"\r\n\r\n--" << inner << "\r\n";
    out << "Content-Type: text/plain; charset=iso-8859-1\r\n"
        << "Content-Transfer-Encoding: 8bit\r\n\r\n"
        << DataLines(ToLatin1(m_body)) << "\r\n";
    if (!m_alternatives.empty())
    {
        for (const auto& part : m_alternatives)
        {
            out << "--" << inner << "\r\n";
            part->Encode(out);
        }
        out << "--" << inner << "--\r\n";
    }
    for (const auto& part : m_attachments)
    {
        out << "--" << outer << "\r\n";
        part->Encode(out);
    }
    // The closing dot line ends the DATA text, so the caller sends the result as it is.
    out << "--" << outer << "--\r\n.\r\n";
}
