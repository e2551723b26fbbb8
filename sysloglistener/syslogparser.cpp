#include "sysloglistener/syslogparser.h"

namespace
{
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Digits(std::string_view s, size_t pos, size_t count, int lo, int hi)
{
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i)
    {
        if (!IsDigit(s[i]))
            return false;
        v = v * 10 + (s[i] - '0');
    }
    return v >= lo && v <= hi;
}

// Up to the first space (or the end).
std::string_view Token(std::string_view s)
{
    const size_t sp = s.find(' ');
    return sp == std::string_view::npos ? s : s.substr(0, sp);
}

// What follows the token and one space.
std::string_view AfterToken(std::string_view s, std::string_view token)
{
    return token.size() < s.size() ? s.substr(token.size() + 1) : std::string_view();
}

bool IsTagChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '-' || c == '_' ||
           c == '.' || c == '/' || c == '[' || c == ']' || c == '@' || c == '(' || c == ')' || c == '+';
}

bool IsPlausibleTag(std::string_view s)
{
    if (s.empty() || s.size() > 64 || s[0] == '[')
        return false;
    for (char c : s)
        if (!IsTagChar(c))
            return false;
    return true;
}

void SetTag(std::string& out, std::string_view tag)
{
    out.clear();
    for (char c : tag)
        if (c != ':')
            out += c;
}

// "name[pid]" without a colon.
bool IsBracketTag(std::string_view t)
{
    const size_t open = t.find('[');
    return open != std::string_view::npos && open > 0 && t.back() == ']' && IsPlausibleTag(t);
}

// TAG in front of the message part. With atTokenEnd the colon must end the first
// token (so that an IPv6 host name is not read as a tag).
bool SplitTag(std::string_view s, bool atTokenEnd, CSysLogMessage& msg)
{
    const std::string_view t = Token(s);
    const size_t colon = t.find(':');
    if (colon != std::string_view::npos &&
        (!atTokenEnd || t.find_first_not_of(':', colon) == std::string_view::npos))
    {
        const std::string_view tag = t.substr(0, colon);
        if (IsPlausibleTag(tag))
        {
            SetTag(msg.m_tag, tag);
            std::string_view rest = s.substr(colon + 1);
            while (!rest.empty() && rest[0] == ':')
                rest.remove_prefix(1);
            if (!rest.empty() && rest[0] == ' ')
                rest.remove_prefix(1);
            msg.m_message.assign(rest);
            return true;
        }
    }
    if (!t.empty() && IsBracketTag(t))
    {
        SetTag(msg.m_tag, t);
        msg.m_message.assign(AfterToken(s, t));
        return true;
    }
    return false;
}

// Printable US-ASCII token of 1..maxLen characters.
bool IsHeaderToken(std::string_view t, size_t maxLen)
{
    if (t.empty() || t.size() > maxLen)
        return false;
    for (char c : t)
        if (c < 33 || c > 126)
            return false;
    return true;
}

// STRUCTURED-DATA: "-" or one or more [SD-ID *(SP NAME="VALUE")]; returns its length or 0.
size_t StructuredDataLength(std::string_view s)
{
    if (!s.empty() && s[0] == '-')
        return (s.size() == 1 || s[1] == ' ') ? 1 : 0;
    size_t i = 0;
    auto name = [&s, &i]() {
        const size_t from = i;
        while (i < s.size() && s[i] > 32 && s[i] < 127 && s[i] != '=' && s[i] != ']' && s[i] != '"')
            ++i;
        return i > from && i - from <= 32;
    };
    if (i >= s.size() || s[i] != '[')
        return 0;
    while (i < s.size() && s[i] == '[')
    {
        ++i;
        if (!name())
            return 0;
        while (i < s.size() && s[i] == ' ')
        {
            ++i;
            if (!name() || i + 1 >= s.size() || s[i] != '=' || s[i + 1] != '"')
                return 0;
            i += 2;
            while (i < s.size() && s[i] != '"')
                i += (s[i] == '\\') ? 2 : 1;
            if (i >= s.size())
                return 0;
            ++i; // closing quote
        }
        if (i >= s.size() || s[i] != ']')
            return 0;
        ++i;
    }
    return i;
}

bool Parse5424(std::string_view s, CSysLogMessage& msg)
{
    std::string_view f[5]; // TIMESTAMP HOSTNAME APP-NAME PROCID MSGID
    const size_t maxLen[5] = {64, 255, 48, 128, 32};
    for (int i = 0; i < 5; ++i)
    {
        f[i] = Token(s);
        if (!IsHeaderToken(f[i], maxLen[i]) || f[i].size() >= s.size())
            return false;
        s = s.substr(f[i].size() + 1);
    }
    if (f[0] != "-" && !CSysLogParser::IsRfc3339Timestamp(f[0]))
        return false;
    const size_t sd = StructuredDataLength(s);
    if (sd == 0 || (sd < s.size() && s[sd] != ' '))
        return false;
    std::string_view text = sd < s.size() ? s.substr(sd + 1) : std::string_view();
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    auto nil = [](std::string_view v) { return v == "-" ? std::string_view() : v; };
    msg.m_timestamp.assign(nil(f[0]));
    msg.m_host.assign(nil(f[1]));
    if (f[2] == "-")
        msg.m_tag.clear();
    else
    {
        SetTag(msg.m_tag, f[2]);
        if (f[3] != "-")
            msg.m_tag.append("[").append(f[3]).append("]");
    }
    msg.m_message.assign(text);
    msg.m_format = SLF_RFC5424;
    msg.m_wellFormed = true;
    return true;
}

// What follows a valid PRI without a valid time stamp: no host either, only the tag
// and the content (sysklogd and busybox syslogd of the 2.4 era forward it so).
void Parse3164WithoutHeader(std::string_view s, CSysLogMessage& msg)
{
    msg.m_format = SLF_RFC3164;
    msg.m_wellFormed = true;
    if (!SplitTag(s, false, msg))
        msg.m_message.assign(s);
}

bool Parse3164(std::string_view s, CSysLogMessage& msg)
{
    size_t stampLen = 0;
    if (CSysLogParser::IsBsdTimestamp(s.substr(0, 15)))
        stampLen = 15;
    else
    {
        const std::string_view t = Token(s);
        if (!CSysLogParser::IsRfc3339Timestamp(t))
            return false;
        stampLen = t.size();
    }
    if (stampLen < s.size() && s[stampLen] != ' ')
        return false;
    msg.m_timestamp.assign(s.substr(0, stampLen));
    msg.m_format = SLF_RFC3164;
    msg.m_wellFormed = true;
    s = stampLen < s.size() ? s.substr(stampLen + 1) : std::string_view();
    while (!s.empty() && s[0] == ' ')
        s.remove_prefix(1);

    // Some senders (busybox syslogd) leave the host out: a first word that is
    // plainly a tag is not taken for the host.
    if (SplitTag(s, true, msg))
        return true;
    const std::string_view host = Token(s);
    msg.m_host.assign(host);
    s = AfterToken(s, host);
    if (!SplitTag(s, false, msg))
        msg.m_message.assign(s);
    return true;
}
} // namespace

bool CSysLogParser::IsBsdTimestamp(std::string_view s)
{
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (s.size() != 15 || s[3] != ' ' || s[6] != ' ' || s[9] != ':' || s[12] != ':')
        return false;
    bool month = false;
    for (const char* m : kMonths)
        month = month || s.substr(0, 3) == m;
    if (!month)
        return false;
    const bool day = (s[4] == ' ' && Digits(s, 5, 1, 1, 9)) || Digits(s, 4, 2, 1, 31);
    return day && Digits(s, 7, 2, 0, 23) && Digits(s, 10, 2, 0, 59) && Digits(s, 13, 2, 0, 60);
}

bool CSysLogParser::IsRfc3339Timestamp(std::string_view s)
{
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':')
        return false;
    if (!Digits(s, 0, 4, 0, 9999) || !Digits(s, 5, 2, 1, 12) || !Digits(s, 8, 2, 1, 31) ||
        !Digits(s, 11, 2, 0, 23) || !Digits(s, 14, 2, 0, 59) || !Digits(s, 17, 2, 0, 60))
        return false;
    size_t i = 19;
    if (s[i] == '.')
    {
        const size_t from = ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
        if (i == from || i - from > 9)
            return false;
    }
    if (i < s.size() && s[i] == 'Z')
        return i + 1 == s.size();
    return i + 6 == s.size() && (s[i] == '+' || s[i] == '-') && Digits(s, i + 1, 2, 0, 23) &&
           s[i + 3] == ':' && Digits(s, i + 4, 2, 0, 59);
}

void CSysLogParser::Parse(std::string_view text, CSysLogMessage& msg)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\0'))
        text.remove_suffix(1);
    msg.m_format = SLF_UNPARSED;
    msg.m_wellFormed = false;
    msg.m_facility = 1;
    msg.m_severity = 5;
    msg.m_host.clear();
    msg.m_tag.clear();
    msg.m_timestamp.clear();

    // <PRI>: one to three digits, 0..191.
    size_t close = 1;
    int pri = 0;
    while (close < text.size() && close <= 3 && IsDigit(text[close]))
        pri = pri * 10 + (text[close++] - '0');
    if (text.empty() || text[0] != '<' || close == 1 || close >= text.size() || text[close] != '>' ||
        pri > 191)
    {
        msg.m_message.assign(text);
        return;
    }
    msg.m_facility = pri / 8;
    msg.m_severity = pri % 8;
    const std::string_view rest = text.substr(close + 1);
    if (rest.size() >= 2 && rest[0] == '1' && rest[1] == ' ' && Parse5424(rest.substr(2), msg))
        return;
    msg.m_host.clear();
    msg.m_tag.clear();
    msg.m_timestamp.clear();
    if (!Parse3164(rest, msg))
    {
        msg.m_host.clear();
        msg.m_tag.clear();
        msg.m_timestamp.clear();
        Parse3164WithoutHeader(rest, msg);
    }
}
