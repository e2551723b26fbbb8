#include "core/connectiontips.h"

#include <wx/intl.h>

#include <algorithm>

const char* const CConnectionTips::kUdpLink = "fix_nat_udp_timeout";
const char* const CConnectionTips::kUdpKey = "ip_conntrack_udp_timeout";

namespace
{
// The recommended UDP time-out of a new NAT record.
const uint32_t kUdpRecommended = CNatParams().m_udpTimeout;

// The first nine values of the record, in its order (read here: the record's own
// functions live in the session library).
void TcpValues(const CNatParams& p, uint32_t (&out)[CConnectionTips::TIMEOUTS])
{
    const uint32_t values[CConnectionTips::TIMEOUTS] = {p.m_genericTimeout, p.m_tcpEstablished, p.m_tcpSynSent,
                                                       p.m_tcpSynRecv,     p.m_tcpFinWait,     p.m_tcpTimeWait,
                                                       p.m_tcpClose,       p.m_tcpCloseWait,   p.m_tcpLastAck};
    std::copy(values, values + CConnectionTips::TIMEOUTS, out);
}
} // namespace

CConnectionTips::CConnectionTips()
    : m_timeouts{{"Generic", "ip_conntrack_generic_timeout", 0, 0},
                 {"ESTABLISHED", "ip_conntrack_tcp_timeout_established", 0, 0},
                 {"SYN_SENT", "ip_conntrack_tcp_timeout_syn_sent", 0, 0},
                 {"SYN_RECV", "ip_conntrack_tcp_timeout_syn_recv", 0, 0},
                 {"FIN_WAIT", "ip_conntrack_tcp_timeout_fin_wait", 0, 0},
                 {"TIME_WAIT", "ip_conntrack_tcp_timeout_time_wait", 0, 0},
                 {"CLOSE", "ip_conntrack_tcp_timeout_close", 0, 0},
                 {"CLOSE_WAIT", "ip_conntrack_tcp_timeout_close_wait", 0, 0},
                 {"LAST_ACK", "ip_conntrack_tcp_timeout_last_ack", 0, 0}}
{
    uint32_t recommended[TIMEOUTS];
    TcpValues(CNatParams(), recommended);
    for (size_t i = 0; i < TIMEOUTS; ++i)
        m_timeouts[i].m_recommended = m_timeouts[i].m_current = recommended[i];
    m_udpTimeout = kUdpRecommended;
}

void CConnectionTips::SetCurrent(const CNatParams& params)
{
    uint32_t current[TIMEOUTS];
    TcpValues(params, current);
    for (size_t i = 0; i < TIMEOUTS; ++i)
        m_timeouts[i].m_current = current[i];
    m_udpTimeout = params.m_udpTimeout;
}

wxString CConnectionTips::TipRow(const wxString& problem, const wxString& fix, int& row,
                                 const wxString& imagesDir) const
{
    wxString out = row % 2 == 0 ? wxS("<tr>") : wxS("<tr bgcolor='#F0F0F0'>");
    out << wxS("<td><img src='") << imagesDir << wxS("perfomance_error.png'>&nbsp;<b>") << problem
        << wxS("</b></td><td></td><td>") << fix << wxS("</td></tr>");
    ++row;
    return out;
}

wxString CConnectionTips::Build(const std::vector<CConnectionEntry>& entries, unsigned natMax, bool wwwOpt,
                                const wxString& imagesDir, int& rows) const
{
    rows = 0;
    wxString page = wxS("<center><b><font size='4'>");
    page << _("Performance and Optimization Tips") << wxS("</font></b></center>") << wxS("<table>")
         << wxS("<table border='0' style='border-collapse: collapse' cellspacing='0' cellpadding='2' width='100%'>")
         << wxS("<tr bgcolor='#84CAF9'><th align='left'><b>") << _("Problem")
         << wxS("</b></th><th></th><th align='left'><b>") << _("How to fix it") << wxS("</b></th></tr>");
    if (!entries.empty())
    {
        unsigned udp = 0;
        int64_t ttl = 0;
        for (const CConnectionEntry& e : entries)
            if (e.m_protocol == wxS("udp"))
            {
                ++udp;
                ttl = std::max<int64_t>(ttl, wxAtol(e.m_ttl));
            }
        const wxString fixIt = _("Click to Fix it!");
        if (natMax > 1)
        {
            if (static_cast<uint64_t>(udp) * 100 / natMax >= 50)
                page << TipRow(_("Too many UDP connections") + wxS("[") +
                                   wxString::Format(wxS("%d of %d, %2.0f%%"), static_cast<int>(udp),
                                                    static_cast<int>(natMax), udp * 100.0 / natMax) +
                                   wxS("]"),
                               _("uTorrent users have to disable uTP protocol, go to Advanced Preferences and set "
                                 "bt.transp_disposition to 5.\nIf you use BitTorrent's DHT, try to disable it also."),
                               rows, imagesDir);
            if (m_udpTimeout > kUdpRecommended)
                page << TipRow(_("NAT UDP timeout is too high") + wxS("[") +
                                   wxString::Format(wxS("%d "), static_cast<int>(ttl)) + _("sec") + wxS("]"),
                               wxS("<a href='") + wxString(kUdpLink) + wxS("'>") + fixIt + wxS("</a>"), rows,
                               imagesDir);
        }
        if (!wwwOpt)
            for (const Timeout& t : m_timeouts)
                if (t.m_current > t.m_recommended)
                    page << TipRow(wxString::Format(_("NAT TCP %s timeout is too high[%d instead of %d]"),
                                                    wxString(t.m_name), static_cast<int>(t.m_current),
                                                    static_cast<int>(t.m_recommended)),
                                   wxS("<a href='") + wxString(t.m_key) + wxS("'>") + fixIt + wxS("</a>"), rows,
                                   imagesDir);
    }
    page << wxS("</table>");
    return wxString::Format(wxS("<html><body>%s</body></html>"), page);
}

const CConnectionTips::Timeout* CConnectionTips::FindTimeout(const wxString& key) const
{
    for (const Timeout& t : m_timeouts)
        if (key == t.m_key)
            return &t;
    return nullptr;
}

std::vector<std::pair<wxString, wxString>> CConnectionTips::FixValues(const wxString& key, long value,
                                                                      bool advanced) const
{
    std::vector<std::pair<wxString, wxString>> out;
    if (!advanced)
        for (const Timeout& t : m_timeouts)
            if (key != t.m_key && t.m_current != 0 && t.m_current <= t.m_recommended)
                out.emplace_back(wxString(t.m_key), wxString::Format(wxS("%d"), static_cast<int>(t.m_current)));
    out.emplace_back(key, wxString::Format(wxS("%d"), static_cast<int>(value)));
    return out;
}
