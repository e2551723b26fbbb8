#include "sysloglistener/beepsession.h"

#include "sysloglistener/beepxmlelement.h"
#include "sysloglistener/syslogparser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
const char kTrailer[] = "END\r\n";
const uint32_t kRpyAnswer = 0xFFFFFFFFu; // RAW entries carried in a RPY instead of ANS

// A decimal number of 1..10 digits not above max.
bool Number(std::string_view s, uint64_t max, uint32_t& out)
{
    if (s.empty() || s.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : s)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > max)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Window space left between seq and edge (0 when edge is behind).
uint32_t Space(uint32_t seq, uint32_t edge)
{
    const uint32_t d = edge - seq;
    return d > 0x7FFFFFFFu ? 0 : d;
}

// The content of a MIME entity: what follows its headers and blank line. Without
// headers the entity starts with the blank line; a peer that leaves even that out
// and starts with markup is taken as sending bare content.
bool MimeContent(const std::string& payload, std::string& content)
{
    if (payload.compare(0, 2, "\r\n") == 0)
    {
        content = payload.substr(2);
        return true;
    }
    const size_t blank = payload.find("\r\n\r\n");
    if (blank != std::string::npos && payload[0] != '<')
    {
        content = payload.substr(blank + 4);
        return true;
    }
    if (!payload.empty() && payload[0] == '<')
    {
        content = payload;
        return true;
    }
    return false;
}

std::string Trim(std::string_view s)
{
    const size_t from = s.find_first_not_of(" \t\r\n");
    if (from == std::string_view::npos)
        return std::string();
    const size_t to = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(from, to - from + 1));
}

const char* TypeName(int t)
{
    static const char* const kNames[] = {"MSG", "RPY", "ERR", "ANS", "NUL"};
    return kNames[t];
}
} // namespace

CBeepSession::CBeepSession(bool raw, bool cooked, size_t maxEntry, const CSysLogMessage& sender,
                           CSysLogCallback deliver, void* context)
    : m_raw(raw), m_cooked(cooked), m_maxEntry(maxEntry), m_msg(sender), m_deliver(deliver),
      m_context(context)
{
    CChannel& zero = m_channels[0];
    zero.awaitingAnswer = true; // the peer's greeting answers the implicit MSG 0
    zero.ourMsgno = 0;
}

void CBeepSession::Begin()
{
    std::string xml = "<greeting>\r\n";
    if (m_raw)
        xml += std::string("   <profile uri='") + kRawUri + "' />\r\n";
    if (m_cooked)
        xml += std::string("   <profile uri='") + kCookedUri + "' />\r\n";
    xml += "</greeting>\r\n";
    Queue(0, T_RPY, 0, "Content-Type: application/beep+xml\r\n\r\n" + xml);
    SendSeq(0);
}

bool CBeepSession::Fail(const std::string& why)
{
    if (m_error.empty())
        m_error = why;
    return false;
}

void CBeepSession::OutputSent(size_t n)
{
    m_outPos += std::min(n, OutputSize());
    if (m_outPos == m_out.size())
    {
        m_out.clear();
        m_outPos = 0;
    }
    else if (m_outPos > 65536)
    {
        m_out.erase(0, m_outPos);
        m_outPos = 0;
    }
}

bool CBeepSession::Feed(const char* data, size_t size)
{
    if (!m_error.empty())
        return false;
    size_t i = 0;
    while (i < size && !m_finished)
    {
        if (m_state == ST_HEADER)
        {
            const char* nl = static_cast<const char*>(memchr(data + i, '\n', size - i));
            const size_t take = nl ? static_cast<size_t>(nl - (data + i)) + 1 : size - i;
            if (m_line.size() + take > kMaxHeaderLine)
                return Fail("frame header too long");
            m_line.append(data + i, take);
            i += take;
            if (nl && !OnHeader())
                return false;
        }
        else if (m_state == ST_PAYLOAD)
        {
            const uint32_t take = static_cast<uint32_t>(std::min<size_t>(m_left, size - i));
            if (!OnPayload(data + i, take))
                return false;
            i += take;
            m_left -= take;
            if (m_left == 0)
                m_state = ST_TRAILER;
        }
        else
        {
            if (data[i++] != kTrailer[m_trailerPos++])
                return Fail("frame without END trailer");
            if (m_trailerPos == sizeof kTrailer - 1 && !OnFrameEnd())
                return false;
        }
    }
    if (OutputTooLarge())
        return Fail("peer does not read its replies");
    return true;
}

bool CBeepSession::OnHeader()
{
    const std::string line = std::move(m_line);
    m_line.clear();
    if (line.size() < 2 || line[line.size() - 2] != '\r')
        return Fail("frame header without CR LF");
    const std::string_view text(line.data(), line.size() - 2);
    std::string_view t[8];
    size_t count = 0;
    size_t from = 0;
    for (;;)
    {
        const size_t sp = text.find(' ', from);
        if (count == 8)
            return Fail("malformed frame header");
        t[count++] = text.substr(from, sp == std::string_view::npos ? std::string_view::npos : sp - from);
        if (sp == std::string_view::npos)
            break;
        from = sp + 1;
    }
    if (t[0] == "SEQ")
        return OnSeq(t, count);

    int type = -1;
    for (int k = T_MSG; k <= T_NUL; ++k)
        if (t[0] == TypeName(k))
            type = k;
    if (type < 0)
        return Fail("unknown frame type");
    m_type = static_cast<cType>(type);
    const size_t want = m_type == T_ANS ? 7 : 6;
    uint32_t seqno = 0;
    if (count != want || !Number(t[1], 0x7FFFFFFF, m_channel) || !Number(t[2], 0x7FFFFFFF, m_msgno) ||
        (t[3] != "." && t[3] != "*") || !Number(t[4], 0xFFFFFFFF, seqno) ||
        !Number(t[5], 0x7FFFFFFF, m_size) || (m_type == T_ANS && !Number(t[6], 0x7FFFFFFF, m_ansno)))
        return Fail("malformed frame header");
    m_more = t[3] == "*";

    auto it = m_channels.find(m_channel);
    if (it == m_channels.end())
        return Fail("frame on a channel that is not open");
    CChannel& ch = it->second;
    if (seqno != ch.recvSeq)
        return Fail("unexpected sequence number");
    if (m_size > Space(ch.recvSeq, ch.recvEdge))
        return Fail("frame exceeds the window");
    if (ch.continued && (m_msgno != ch.lastMsgno || m_type != ch.lastType))
        return Fail("frames of two messages interleaved");
    if (m_type == T_NUL && (m_more || m_size != 0))
        return Fail("NUL frame with payload or continuation");
    if (m_type == T_MSG)
    {
        if (!m_greeted)
            return Fail("message before the greeting");
    }
    else
    {
        // Replies answer our own outstanding MSG only.
        if (!ch.awaitingAnswer || m_msgno != ch.ourMsgno)
            return Fail("reply to no message");
        if ((m_type == T_ANS || m_type == T_NUL) && ch.profile != PROF_RAW)
            return Fail("answer on a channel that takes none");
        if (m_type == T_ANS && ch.answers.find(m_ansno) == ch.answers.end() &&
            ch.answers.size() >= kMaxOpenAnswers)
            return Fail("too many answers in progress");
    }
    ch.recvSeq += m_size;
    ch.continued = m_more;
    ch.lastType = m_type;
    ch.lastMsgno = m_msgno;
    m_left = m_size;
    m_trailerPos = 0;
    m_state = m_size ? ST_PAYLOAD : ST_TRAILER;
    return true;
}

bool CBeepSession::OnSeq(const std::string_view* t, size_t count)
{
    uint32_t channel, ackno, window;
    if (count != 4 || !Number(t[1], 0x7FFFFFFF, channel) || !Number(t[2], 0xFFFFFFFF, ackno) ||
        !Number(t[3], 0x7FFFFFFF, window))
        return Fail("malformed SEQ frame");
    auto it = m_channels.find(channel);
    if (it == m_channels.end())
        return true; // a channel just closed
    const uint32_t edge = ackno + window;
    // The edge only moves forward; an acknowledgement beyond what was sent is bogus.
    if (Space(ackno, it->second.sendSeq) > 0 || ackno == it->second.sendSeq)
    {
        if (Space(it->second.sendEdge, edge) > 0)
            it->second.sendEdge = edge;
    }
    else
        return Fail("SEQ acknowledges unsent data");
    Pump(channel);
    return true;
}

bool CBeepSession::OnPayload(const char* data, size_t size)
{
    CChannel& ch = m_channels[m_channel];
    if (ch.profile == PROF_RAW && (m_type == T_ANS || m_type == T_RPY))
    {
        CRawAnswer& a = ch.answers[m_type == T_ANS ? m_ansno : kRpyAnswer];
        return RawBytes(a, data, size);
    }
    if (m_type == T_ERR && ch.profile == PROF_RAW)
        return true; // nothing to keep
    if (ch.message.size() + size > kMaxMessage)
        return Fail("message too long");
    ch.message.append(data, size);
    return true;
}

bool CBeepSession::OnFrameEnd()
{
    m_state = ST_HEADER;
    ++m_frames;
    CChannel& ch = m_channels[m_channel];
    if (Space(ch.recvSeq, ch.recvEdge) < kWindow / 2)
        SendSeq(m_channel);
    if (m_more)
        return true;
    return OnMessage(ch);
}

bool CBeepSession::OnMessage(CChannel& ch)
{
    const uint32_t number = m_channel;
    std::string message = std::move(ch.message);
    ch.message.clear();

    if (ch.profile == PROF_RAW)
    {
        switch (m_type)
        {
        case T_ANS: {
            auto a = ch.answers.find(m_ansno);
            if (a != ch.answers.end())
            {
                RawEnd(a->second);
                ch.answers.erase(a);
            }
            return true;
        }
        case T_RPY:
        case T_NUL:
        case T_ERR: {
            // The sender is done with our MSG: entries still open end here.
            for (auto& a : ch.answers)
                RawEnd(a.second);
            ch.answers.clear();
            ch.awaitingAnswer = false;
            return true;
        }
        case T_MSG:
            Queue(number, T_ERR, m_msgno, ErrorPayload(500, "RAW senders answer, they do not ask"));
            return true;
        }
        return true;
    }

    // Channel 0 and COOKED carry XML.
    std::string content;
    const bool mime = MimeContent(message, content);
    if (ch.profile == PROF_MANAGEMENT && m_type != T_MSG)
    {
        // The peer's greeting (or its refusal).
        ch.awaitingAnswer = false;
        if (m_type == T_ERR)
            return Fail("peer refused the session");
        std::vector<CBeepXmlElement> doc;
        if (!mime || !CBeepXmlElement::ParseDocument(content, doc) || doc.size() != 1 ||
            doc[0].m_name != "greeting")
            return Fail("bad greeting");
        m_greeted = true;
        return true;
    }
    if (ch.profile == PROF_COOKED && m_type != T_MSG)
        return Fail("reply to no message");
    if (!mime)
    {
        Queue(number, T_ERR, m_msgno, ErrorPayload(500, "no MIME entity"));
        return true;
    }
    return ch.profile == PROF_MANAGEMENT ? OnManagement(content) : OnCooked(content);
}

bool CBeepSession::OnManagement(const std::string& content)
{
    const uint32_t msgno = m_msgno;
    std::vector<CBeepXmlElement> doc;
    std::string why;
    if (!CBeepXmlElement::ParseDocument(content, doc, &why) || doc.size() != 1)
    {
        Queue(0, T_ERR, msgno, ErrorPayload(500, doc.size() > 1 ? "one element expected" : why));
        return true;
    }
    const CBeepXmlElement& e = doc[0];
    const std::string* numberText = e.Attribute("number");
    uint32_t number = 0;
    const bool numberOk = numberText && Number(*numberText, 0x7FFFFFFF, number);

    if (e.m_name == "start")
    {
        if (!numberOk || number == 0 || number % 2 == 0)
        {
            Queue(0, T_ERR, msgno, ErrorPayload(501, "channel number must be odd and positive"));
            return true;
        }
        if (m_channels.count(number))
        {
            Queue(0, T_ERR, msgno, ErrorPayload(550, "channel already in use"));
            return true;
        }
        if (m_channels.size() > kMaxChannels)
        {
            Queue(0, T_ERR, msgno, ErrorPayload(550, "too many channels"));
            return true;
        }
        cProfile profile = PROF_MANAGEMENT;
        for (const CBeepXmlElement& p : e.m_children)
        {
            const std::string* uri = p.Attribute("uri");
            if (p.m_name != "profile" || !uri)
                continue;
            if (m_raw && *uri == kRawUri)
                profile = PROF_RAW;
            else if (m_cooked && *uri == kCookedUri)
                profile = PROF_COOKED;
            if (profile != PROF_MANAGEMENT)
                break;
        }
        if (profile == PROF_MANAGEMENT)
        {
            Queue(0, T_ERR, msgno, ErrorPayload(550, "all requested profiles are unsupported"));
            return true;
        }
        const char* uri = profile == PROF_RAW ? kRawUri : kCookedUri;
        Queue(0, T_RPY, msgno,
              std::string("Content-Type: application/beep+xml\r\n\r\n<profile uri='") + uri + "' />\r\n");
        CChannel& ch = m_channels[number];
        ch.profile = profile;
        SendSeq(number);
        if (profile == PROF_RAW)
        {
            // The listener asks; the RAW sender answers with entries until NUL.
            ch.awaitingAnswer = true;
            ch.ourMsgno = 0;
            Queue(number, T_MSG, 0, "\r\n");
        }
        return true;
    }
    if (e.m_name == "close")
    {
        if (!numberOk)
        {
            Queue(0, T_ERR, msgno, ErrorPayload(501, "bad channel number"));
            return true;
        }
        if (number == 0)
        {
            Queue(0, T_RPY, msgno, "Content-Type: application/beep+xml\r\n\r\n<ok />\r\n");
            m_finished = true;
            return true;
        }
        auto it = m_channels.find(number);
        if (it == m_channels.end())
        {
            Queue(0, T_ERR, msgno, ErrorPayload(550, "channel not open"));
            return true;
        }
        for (auto& a : it->second.answers)
            RawEnd(a.second);
        m_channels.erase(it);
        Queue(0, T_RPY, msgno, "Content-Type: application/beep+xml\r\n\r\n<ok />\r\n");
        return true;
    }
    Queue(0, T_ERR, msgno, ErrorPayload(500, "unexpected element " + e.m_name));
    return true;
}

bool CBeepSession::OnCooked(const std::string& content)
{
    const uint32_t msgno = m_msgno;
    std::vector<CBeepXmlElement> doc;
    std::string why;
    if (!CBeepXmlElement::ParseDocument(content, doc, &why) || doc.empty())
    {
        Queue(m_channel, T_ERR, msgno, ErrorPayload(500, doc.empty() && why.empty() ? "no element" : why));
        return true;
    }
    for (const CBeepXmlElement& e : doc)
        if (e.m_name != "entry" && e.m_name != "iam" && e.m_name != "path")
        {
            Queue(m_channel, T_ERR, msgno, ErrorPayload(500, "unexpected element " + e.m_name));
            return true;
        }
    for (const CBeepXmlElement& e : doc)
    {
        if (e.m_name != "entry")
            continue;
        CSysLogMessage& m = m_msg;
        m.m_transport = SLT_3195_COOKED;
        m.m_format = SLF_COOKED;
        m.m_wellFormed = true;
        m.m_truncated = false;
        m.m_facility = 1;
        m.m_severity = 5;
        uint32_t v = 0;
        if (const std::string* f = e.Attribute("facility"))
        {
            if (Number(*f, 23, v))
                m.m_facility = static_cast<int>(v);
            else
                m.m_wellFormed = false;
        }
        if (const std::string* s = e.Attribute("severity"))
        {
            if (Number(*s, 7, v))
                m.m_severity = static_cast<int>(v);
            else
                m.m_wellFormed = false;
        }
        auto attr = [&e](const char* name) {
            const std::string* a = e.Attribute(name);
            return a ? Trim(*a) : std::string();
        };
        m.m_timestamp = attr("timestamp");
        m.m_host = attr("hostname");
        if (m.m_host.empty())
            m.m_host = attr("deviceFQDN");
        if (m.m_host.empty())
            m.m_host = attr("deviceIP");
        m.m_tag.clear();
        for (char c : attr("tag"))
            if (c != ':')
                m.m_tag += c;
        m.m_message = Trim(e.m_text);
        // The entry as a plain syslog line.
        char pri[8];
        std::snprintf(pri, sizeof pri, "<%d>", m.m_facility * 8 + m.m_severity);
        m.m_raw = pri;
        if (!m.m_timestamp.empty())
            m.m_raw += m.m_timestamp + " ";
        if (!m.m_host.empty())
            m.m_raw += m.m_host + " ";
        if (!m.m_tag.empty())
            m.m_raw += m.m_tag + ": ";
        m.m_raw += m.m_message;
        if (m.m_raw.size() > m_maxEntry)
        {
            m.m_raw.resize(m_maxEntry);
            m.m_message.resize(std::min(m.m_message.size(), m_maxEntry));
            m.m_truncated = true;
        }
        m_deliver(m_context, m);
    }
    Queue(m_channel, T_RPY, msgno, "Content-Type: application/beep+xml\r\n\r\n<ok />\r\n");
    return true;
}

bool CBeepSession::RawBytes(CRawAnswer& a, const char* data, size_t size)
{
    if (!a.bodyStarted)
    {
        // MIME headers of the answer: none (a bare blank line), or lines up to a blank line.
        const size_t room = kMaxMimeHeaders - a.head.size();
        const size_t take = std::min(room, size);
        a.head.append(data, take);
        data += take;
        size -= take;
        const size_t eol = a.head.find("\r\n");
        std::string body;
        if (!a.head.empty() && a.head[0] == '<')
            body = std::move(a.head); // bare content
        else if (eol == 0)
            body = a.head.substr(2);
        else if (eol != std::string::npos && a.head.substr(0, eol).find(':') == std::string::npos)
            body = std::move(a.head); // a first line that is no header: bare content
        else
        {
            const size_t blank = a.head.find("\r\n\r\n");
            if (blank == std::string::npos)
            {
                if (a.head.size() >= kMaxMimeHeaders)
                    return Fail("MIME headers too long");
                return true;
            }
            body = a.head.substr(blank + 4);
        }
        a.head.clear();
        a.bodyStarted = true;
        RawBytes(a, body.data(), body.size());
    }
    for (size_t i = 0; i < size; ++i)
    {
        const char c = data[i];
        if (c == '\n')
        {
            if (!a.lineCut)
                RawLine(a.line, false);
            a.line.clear();
            a.lineCut = false;
        }
        else if (a.lineCut)
            continue;
        else if (a.line.size() >= m_maxEntry + 1) // one byte spare for a CR before LF
        {
            RawLine(std::string_view(a.line).substr(0, m_maxEntry), true);
            a.line.clear();
            a.lineCut = true;
        }
        else
            a.line += c;
    }
    return true;
}

void CBeepSession::RawEnd(CRawAnswer& a)
{
    if (!a.bodyStarted)
    {
        // A short answer with neither headers nor a blank line: bare content.
        a.bodyStarted = true;
        std::string body = std::move(a.head);
        a.head.clear();
        RawBytes(a, body.data(), body.size());
    }
    if (!a.lineCut)
        RawLine(a.line, false);
    a.line.clear();
    a.lineCut = false;
}

void CBeepSession::RawLine(std::string_view line, bool cut)
{
    if (!cut && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.size() > m_maxEntry)
    {
        line = line.substr(0, m_maxEntry);
        cut = true;
    }
    if (line.find_first_not_of(" \t\r") == std::string_view::npos)
        return;
    CSysLogMessage& m = m_msg;
    m.m_transport = SLT_3195_RAW;
    m.m_truncated = cut;
    m.m_raw.assign(line);
    CSysLogParser::Parse(line, m);
    m_deliver(m_context, m);
}

void CBeepSession::Queue(uint32_t channel, cType type, uint32_t msgno, std::string payload, uint32_t ansno)
{
    m_channels[channel].queue.push_back(COutMessage{type, msgno, ansno, std::move(payload), 0});
    Pump(channel);
}

void CBeepSession::Pump(uint32_t channel)
{
    CChannel& ch = m_channels[channel];
    while (!ch.queue.empty())
    {
        COutMessage& m = ch.queue.front();
        const size_t left = m.payload.size() - m.sent;
        const uint32_t room = Space(ch.sendSeq, ch.sendEdge);
        if (left > 0 && room == 0)
            return;
        const size_t n = std::min<size_t>(left, std::min(room, kMaxFramePayload));
        const bool more = m.sent + n < m.payload.size();
        char head[96];
        if (m.type == T_ANS)
            std::snprintf(head, sizeof head, "ANS %u %u %c %u %zu %u\r\n", channel, m.msgno, more ? '*' : '.',
                          ch.sendSeq, n, m.ansno);
        else
            std::snprintf(head, sizeof head, "%s %u %u %c %u %zu\r\n", TypeName(m.type), channel, m.msgno,
                          more ? '*' : '.', ch.sendSeq, n);
        m_out += head;
        m_out.append(m.payload, m.sent, n);
        m_out += kTrailer;
        ch.sendSeq += static_cast<uint32_t>(n);
        m.sent += n;
        if (!more)
            ch.queue.pop_front();
    }
}

void CBeepSession::SendSeq(uint32_t channel)
{
    CChannel& ch = m_channels[channel];
    ch.recvEdge = ch.recvSeq + kWindow;
    char seq[64];
    std::snprintf(seq, sizeof seq, "SEQ %u %u %u\r\n", channel, ch.recvSeq, kWindow);
    m_out += seq;
}

bool CBeepSession::OutputTooLarge() const
{
    size_t total = OutputSize();
    for (const auto& c : m_channels)
        for (const COutMessage& m : c.second.queue)
            total += m.payload.size() - m.sent;
    return total > kMaxOutput;
}

std::string CBeepSession::ErrorPayload(int code, const std::string& text) const
{
    return "Content-Type: application/beep+xml\r\n\r\n<error code='" + std::to_string(code) + "'>" +
           CBeepXmlElement::Escape(text) + "</error>\r\n";
}
