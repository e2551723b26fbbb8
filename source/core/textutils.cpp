#include "core/textutils.h"

#include "core/charclass.h"
#include "core/linereader.h"

#include <cstring>
#include <limits>
#include <string_view>

using charclass::IsDigit;
using charclass::IsSpace;

namespace
{
const char* const kNoSuchFile = "No such file or directory";

bool HasNoSuchFile(const std::string& text)
{
    return text.find(kNoSuchFile) != std::string::npos;
}

// Reads the digit run at s[i], clamped to max.
template <typename T>
T ReadDigits(std::string_view s, size_t i, T max)
{
    T value = 0;
    for (; i < s.size() && IsDigit(static_cast<unsigned char>(s[i])); ++i)
    {
        const T d = static_cast<T>(s[i] - '0');
        if (value > (max - d) / 10)
            return max;
        value = value * 10 + d;
    }
    return value;
}

// A line without the carriage return of a CR LF line end.
std::string_view WithoutCR(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

bool IsSeparator(const std::string& separators, char c)
{
    return separators.find(c) != std::string::npos;
}

void AppendPercent(unsigned value, wxString& out)
{
    static const char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[(value >> 4) & 0xF];
    out += hex[value & 0xF];
}

bool IsUTF7Direct(unsigned char c)
{
    return charclass::IsAlnum(c) || std::strchr("'(),-.:?", c) != nullptr;
}
} // namespace

wxString WidenBytes(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wxString(wide);
}

std::string SkipLeadingLineEnds(const std::string& text)
{
    const size_t at = text.find_first_not_of("\r\n");
    return at == std::string::npos ? std::string() : text.substr(at);
}

int32_t GetFirstNumber(const std::string& text)
{
    if (text.empty() || HasNoSuchFile(text))
        return 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (IsDigit(static_cast<unsigned char>(text[i])))
            return ReadDigits<int32_t>(text, i, std::numeric_limits<int32_t>::max());
    }
    return 0;
}

int32_t GetNumberAfterKey(const std::string& text, const std::string& key)
{
    const size_t pos = text.find(key);
    if (pos == std::string::npos)
        return 0;
    const size_t nl = pos == 0 ? std::string::npos : text.rfind('\n', pos - 1);
    const size_t start = nl == std::string::npos ? 0 : nl + 1;
    const size_t end = text.find('\n', pos);
    return GetFirstNumber(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

std::string GetLineWithKey(const std::string& text, const std::string& key, bool strip)
{
    if (text.empty() || HasNoSuchFile(text))
        return std::string();
    CLineReader lines(text);
    std::string_view line;
    while (lines.Next(line))
    {
        if (line.size() > CLineReader::MAX_LINE)
            break;
        const size_t pos = line.find(key);
        if (pos == std::string_view::npos)
            continue;
        if (!strip)
            return std::string(line);
        size_t i = pos + key.size();
        while (i < line.size() && line[i] == ' ')
            ++i;
        std::string rest(line.substr(i));
        for (char& c : rest)
        {
            if (c == '\r' || c == '\n')
                c = ' ';
        }
        return rest;
    }
    return std::string();
}

std::string GetLineAfterKeyLine(const std::string& text, const std::string& key)
{
    if (text.empty() || HasNoSuchFile(text))
        return std::string();
    CLineReader lines(text);
    std::string_view line;
    bool terminated = false;
    while (lines.Next(line, &terminated) && terminated)
    {
        if (line.find(key) == std::string_view::npos)
            continue;
        if (lines.Next(line, &terminated) && terminated)
            return std::string(line);
        break;
    }
    return std::string();
}

size_t ParseNumbers64(const std::string& text, int64_t* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        values[i] = 0;
    size_t read = 0;
    for (size_t i = 0; i < text.size() && read < count; ++i)
    {
        if (!IsDigit(static_cast<unsigned char>(text[i])))
            continue;
        const bool starts = i == 0 || (!IsDigit(static_cast<unsigned char>(text[i - 1])) && text[i - 1] != '.');
        if (starts)
            values[read++] = ReadDigits<int64_t>(text, i, std::numeric_limits<int64_t>::max());
    }
    return read;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> out;
    if (text.empty())
        return out;
    const std::string all = text + "\n";
    CLineReader lines(all);
    std::string_view line;
    while (lines.Next(line))
    {
        if (line.size() > CLineReader::MAX_LINE)
        {
            if (out.empty())
                out.push_back(text);
            break;
        }
        out.emplace_back(line);
    }
    return out;
}

// Each line: leading white space, the key up to the first separator, white space,
// the value up to the end of the line. A run of three or more white-space characters
// inside the value that is followed by text with another separator starts a second
// pair there. Pairs with an empty key or value are left out.
bool ParseKeyValues(const std::string& text, KeyValuePairs& pairs, const std::string& separators,
                    const std::string& marker)
{
    size_t start = 0;
    if (!marker.empty())
    {
        const size_t pos = text.find(marker);
        if (pos == std::string::npos)
            return false;
        if (pos != 0)
        {
            const size_t nl = text.find('\n', pos);
            start = nl == std::string::npos ? text.size() : nl + 1;
        }
    }
    CLineReader lines(std::string_view(text).substr(start));
    std::string_view raw;
    while (lines.Next(raw))
    {
        if (raw.size() > CLineReader::MAX_LINE)
            break;
        const std::string_view line = WithoutCR(raw);
        const size_t n = line.size();
        size_t lastSep = std::string_view::npos;
        for (size_t k = n; k > 0; --k)
        {
            if (IsSeparator(separators, line[k - 1]))
            {
                lastSep = k - 1;
                break;
            }
        }
        size_t i = 0;
        while (i < n && IsSpace(static_cast<unsigned char>(line[i])))
            ++i;
        while (i < n)
        {
            size_t sep = i;
            while (sep < n && !IsSeparator(separators, line[sep]))
                ++sep;
            if (sep >= n)
                break;
            size_t v = sep + 1;
            while (v < n && IsSpace(static_cast<unsigned char>(line[v])))
                ++v;
            // Where the value ends: the line end, or a wide gap before another pair.
            size_t valueEnd = n, next = n;
            for (size_t r = v; r < n; ++r)
            {
                if (!IsSpace(static_cast<unsigned char>(line[r])))
                    continue;
                size_t r2 = r;
                while (r2 < n && IsSpace(static_cast<unsigned char>(line[r2])))
                    ++r2;
                if (r2 - r >= 3 && r2 < n && lastSep != std::string_view::npos && lastSep >= r2)
                {
                    valueEnd = r;
                    next = r2;
                    break;
                }
                r = r2 - 1;
            }
            if (sep > i && valueEnd > v)
                pairs.emplace_back(std::string(line.substr(i, sep - i)), std::string(line.substr(v, valueEnd - v)));
            i = next;
        }
    }
    return !pairs.empty();
}

void ParseKeyValueSection(const std::string& section, const std::string& text, KeyValuePairs& pairs)
{
    const size_t pos = text.find(section);
    if (pos == std::string::npos)
        return;
    const size_t end = text.find('[', pos + section.size());
    if (end == std::string::npos)
        return;
    ParseKeyValues(text.substr(pos, end - pos), pairs, ":");
}

std::vector<uint8_t>& ParseValueList(std::vector<uint8_t>& values, const std::string& text,
                                     const std::string& marker, const ValueConverter& convert)
{
    const std::string all = text + "\n";
    CLineReader lines(all);
    std::string_view raw;
    bool started = false;
    while (lines.Next(raw))
    {
        if (raw.size() > CLineReader::MAX_LINE)
            break;
        if (!started)
        {
            started = raw.find(marker) != std::string_view::npos;
            continue;
        }
        const std::string_view line = WithoutCR(raw);
        if (line.empty() || charclass::IsUpper(static_cast<unsigned char>(line[0])))
            break;
        size_t i = 0;
        for (;;)
        {
            size_t blank = line.find(' ', i);
            if (blank == std::string_view::npos)
                blank = line.size();
            if (blank - i > 31)
                break;
            values.push_back(convert(std::string(line.substr(i, blank - i))));
            if (blank >= line.size())
                break;
            i = blank + 1;
        }
    }
    return values;
}

wxString FindMACAddress(const std::string& text, char separator)
{
    using charclass::IsAlnum;
    using charclass::IsHex;
    const size_t n = text.size();
    auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t i = 2; i + 3 < n; ++i)
    {
        if (text[i] != separator || text[i + 3] != separator || !IsAlnum(at(i - 2)) || !IsAlnum(at(i - 1)) ||
            !IsAlnum(at(i + 1)) || !IsAlnum(at(i + 2)))
            continue;
        const size_t from = i - 2;
        if (n - from < 17)
            break;
        bool ok = true;
        for (size_t k = 0; k < 17 && ok; ++k)
            ok = k % 3 == 2 ? text[from + k] == separator : IsHex(at(from + k));
        if (!ok)
            continue;
        std::string mac = text.substr(from, 17);
        for (char& c : mac)
            c = charclass::ToUpper(c);
        return WidenBytes(mac);
    }
    return wxString();
}

bool IsSameMAC(const wxString& a, const wxString& b)
{
    if (a.length() != 17 || b.length() != 17)
        return false;
    for (size_t i = 0; i < 17; ++i)
    {
        if (i % 3 != 2 && a[i] != b[i])
            return false;
    }
    return true;
}

wxString FindIPAddress(const std::string& text)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!IsDigit(c) && c != '.')
        {
            ++i;
            continue;
        }
        // One whole run of digits and dots.
        const size_t start = i;
        size_t dots = 0;
        bool emptyGroup = false;
        size_t groupLen = 0;
        for (; i < n && (IsDigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i)
        {
            if (text[i] == '.')
            {
                ++dots;
                emptyGroup |= groupLen == 0;
                groupLen = 0;
            }
            else
                ++groupLen;
        }
        if (dots == 3 && !emptyGroup && groupLen > 0)
            return WidenBytes(text.substr(start, i - start));
    }
    return wxString();
}

uint64_t DottedAddressValue(const wxString& text)
{
    const wxStringCharType* p = text.wx_str();
    const wxStringCharType* const end = p + text.length();
    // the common case first: digits and dots only
    {
        uint64_t value = 0;
        uint32_t part = 0;
        int parts = 0;
        bool digit = false;
        const wxStringCharType* q = p;
        for (; q != end; ++q)
        {
            const uint32_t d = static_cast<uint32_t>(*q) - '0';
            if (d <= 9)
            {
                part = part * 10 + d;
                digit = true;
            }
            else if (*q == '.' && digit && parts < 3)
            {
                value = (value << 8) + part;
                part = 0;
                ++parts;
                digit = false;
            }
            else
                break;
        }
        if (q == end && digit)
            return ((value << 8) + part) << (8 * (3 - parts));
    }
    uint64_t value = 0;
    for (int part = 0; part < 4; ++part)
    {
        if (part > 0)
        {
            if (p == end || *p != '.')
                return value << (8 * (4 - part));
            ++p;
        }
        while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
            ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        if (p == end || *p < '0' || *p > '9')
            return value << (8 * (4 - part));
        uint32_t n = 0;
        for (; p != end && *p >= '0' && *p <= '9'; ++p)
            n = n * 10 + static_cast<uint32_t>(*p - '0');
        if (negative)
            n = 0u - n;
        value = (value << 8) + n;
    }
    return value;
}

wxString EscapeHtml(const wxString& text)
{
    wxString out;
    for (wxUniChar c : text)
    {
        if (c == '<')
            out += wxS("&lt;");
        else if (c == '>')
            out += wxS("&gt;");
        else if (c == '&')
            out += wxS("&amp;");
        else if (c == '"')
            out += wxS("&quot;");
        else if (c == '\'')
            out += wxS("&#39;");
        else
            out += c;
    }
    return out;
}

wxString URLEncode(const wxString& text)
{
    wxString out;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        uint32_t cp = static_cast<uint32_t>((*it).GetValue());
        if (cp >= 0xD800 && cp <= 0xDBFF)
        {
            // A UTF-16 pair where wchar_t has 16 bits.
            wxString::const_iterator next = it + 1;
            const uint32_t low = next != text.end() ? static_cast<uint32_t>((*next).GetValue()) : 0;
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                it = next;
            }
        }
        if (cp == '\n')
        {
            out += wxS("%0D%0A");
            continue;
        }
        if (cp < 0x80)
        {
            const unsigned char c = static_cast<unsigned char>(cp);
            if (charclass::IsAlnum(c) || c == '*' || c == '-' || c == '_' || c == '@')
                out += static_cast<char>(c);
            else
                AppendPercent(c, out);
            continue;
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            cp = 0xFFFD;
        if (cp < 0x800)
        {
            AppendPercent(0xC0 | (cp >> 6), out);
        }
        else if (cp < 0x10000)
        {
            AppendPercent(0xE0 | (cp >> 12), out);
            AppendPercent(0x80 | ((cp >> 6) & 0x3F), out);
        }
        else
        {
            AppendPercent(0xF0 | (cp >> 18), out);
            AppendPercent(0x80 | ((cp >> 12) & 0x3F), out);
            AppendPercent(0x80 | ((cp >> 6) & 0x3F), out);
        }
        AppendPercent(0x80 | (cp & 0x3F), out);
    }
    return out;
}

std::string EncodeUTF7(const std::string& text)
{
    static const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(text.size() * 2);
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        if (IsUTF7Direct(static_cast<unsigned char>(text[i])))
        {
            out += text[i++];
            continue;
        }
        size_t j = i;
        while (j < n && !IsUTF7Direct(static_cast<unsigned char>(text[j])))
            ++j;
        if (j - i == 1 && text[i] == '+')
            out += "+-";
        else
        {
            // Modified base64 of the 16-bit code units, big-endian, no padding.
            out += '+';
            uint32_t bits = 0;
            int nbits = 0;
            for (size_t k = i; k < j; ++k)
            {
                bits = (bits << 16) | static_cast<unsigned char>(text[k]);
                nbits += 16;
                while (nbits >= 6)
                {
                    nbits -= 6;
                    out += b64[(bits >> nbits) & 0x3F];
                }
                bits &= (1u << nbits) - 1;
            }
            if (nbits > 0)
                out += b64[(bits << (6 - nbits)) & 0x3F];
            out += '-';
        }
        i = j;
    }
    return out;
}
