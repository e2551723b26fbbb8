#include "session/adsltext.h"

#include "core/charclass.h"
#include "core/xmldoc.h"

#include <wx/intl.h>

#include <climits>

namespace drivertext
{
bool Contains(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

std::string TrimRight(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && charclass::IsSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(0, end);
}

long ReadSigned(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && charclass::IsSpace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && charclass::IsDigit(static_cast<unsigned char>(text[i])); ++i)
    {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
        {
            value = INT_MAX;
            break;
        }
    }
    return static_cast<long>(negative ? -value : value);
}

long FirstSigned(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (!charclass::IsDigit(static_cast<unsigned char>(text[i])))
            continue;
        const size_t from = i > 0 && (text[i - 1] == '-' || text[i - 1] == '+') ? i - 1 : i;
        return ReadSigned(text.substr(from));
    }
    return 0;
}

std::string DecimalText(const std::string& text)
{
    return std::to_string(ReadSigned(text));
}

std::string WidenTabs(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text)
    {
        if (c == '\t')
            out += "   ";
        else
            out += c;
    }
    return out;
}

std::string TrimLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start <= text.size())
    {
        size_t nl = text.find('\n', start);
        const bool last = nl == std::string::npos;
        if (last)
            nl = text.size();
        size_t end = nl;
        const bool cr = end > start && text[end - 1] == '\r';
        if (cr)
            --end;
        while (end > start && text[end - 1] == ' ')
            --end;
        out.append(text, start, end - start);
        if (cr)
            out += '\r';
        if (last)
            break;
        out += '\n';
        start = nl + 1;
    }
    return out;
}

std::string Translated(const char* text)
{
    return wxGetTranslation(text).utf8_string();
}

void AddChild(CXMLDoc& doc, const char* name, Attributes attributes, const std::string& text)
{
    doc.AddElement(name, text, true);
    for (const auto& a : attributes)
        doc.SetAttribute(XML_CHILD, a.first, a.second);
}
} // namespace drivertext
