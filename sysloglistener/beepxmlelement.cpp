#include "sysloglistener/beepxmlelement.h"

#include <cstdint>

namespace
{
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class CReader
{
public:
    explicit CReader(std::string_view doc) : m_doc(doc) {}

    bool Document(std::vector<CBeepXmlElement>& out)
    {
        for (;;)
        {
            if (!SkipMisc())
                return false;
            if (m_pos >= m_doc.size())
                return true;
            if (m_doc[m_pos] != '<')
                return Fail("text outside an element");
            out.emplace_back();
            if (!Element(out.back(), 1))
                return false;
        }
    }

    std::string m_error;

private:
    bool Fail(const char* why)
    {
        if (m_error.empty())
            m_error = why;
        return false;
    }

    bool StartsWith(std::string_view s) const { return m_doc.substr(m_pos, s.size()) == s; }

    void SkipSpace()
    {
        while (m_pos < m_doc.size() && IsSpace(m_doc[m_pos]))
            ++m_pos;
    }

    bool SkipPast(std::string_view end)
    {
        const size_t at = m_doc.find(end, m_pos);
        if (at == std::string_view::npos)
            return Fail("unterminated markup");
        m_pos = at + end.size();
        return true;
    }

    // Space, comments, processing instructions and a DOCTYPE line between elements.
    bool SkipMisc()
    {
        for (;;)
        {
            SkipSpace();
            if (StartsWith("<!--"))
            {
                if (!SkipPast("-->"))
                    return false;
            }
            else if (StartsWith("<?"))
            {
                if (!SkipPast("?>"))
                    return false;
            }
            else if (StartsWith("<!DOCTYPE"))
            {
                if (m_doc.find('[', m_pos) < m_doc.find('>', m_pos))
                    return Fail("internal DTD subset");
                if (!SkipPast(">"))
                    return false;
            }
            else
                return true;
        }
    }

    bool Name(std::string& out)
    {
        const size_t from = m_pos;
        if (m_pos >= m_doc.size() || !IsNameStart(m_doc[m_pos]))
            return Fail("bad name");
        while (m_pos < m_doc.size() && IsNameChar(m_doc[m_pos]))
            ++m_pos;
        out.assign(m_doc.substr(from, m_pos - from));
        return true;
    }

    // Text up to stop (not included), entities decoded.
    bool CharData(std::string& out, char stop)
    {
        while (m_pos < m_doc.size() && m_doc[m_pos] != stop)
        {
            const char c = m_doc[m_pos];
            if (c == '<')
                return Fail("'<' in an attribute value");
            if (c != '&')
            {
                out += c;
                ++m_pos;
                continue;
            }
            const size_t semi = m_doc.find(';', m_pos);
            if (semi == std::string_view::npos || semi - m_pos > 12)
                return Fail("bad entity reference");
            const std::string_view ref = m_doc.substr(m_pos + 1, semi - m_pos - 1);
            m_pos = semi + 1;
            if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "amp")
                out += '&';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else if (ref.size() >= 2 && ref[0] == '#')
            {
                const bool hex = ref[1] == 'x';
                uint32_t cp = 0;
                const size_t from = hex ? 2 : 1;
                if (from >= ref.size())
                    return Fail("bad character reference");
                for (size_t i = from; i < ref.size(); ++i)
                {
                    const char d = ref[i];
                    uint32_t v;
                    if (d >= '0' && d <= '9')
                        v = static_cast<uint32_t>(d - '0');
                    else if (hex && d >= 'a' && d <= 'f')
                        v = static_cast<uint32_t>(d - 'a' + 10);
                    else if (hex && d >= 'A' && d <= 'F')
                        v = static_cast<uint32_t>(d - 'A' + 10);
                    else
                        return Fail("bad character reference");
                    cp = cp * (hex ? 16 : 10) + v;
                    if (cp > 0x10FFFF)
                        return Fail("bad character reference");
                }
                if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
                    return Fail("bad character reference");
                AppendUtf8(out, cp);
            }
            else
                return Fail("unknown entity");
        }
        return true;
    }

    bool Element(CBeepXmlElement& e, int depth)
    {
        if (depth > CBeepXmlElement::kMaxDepth)
            return Fail("too deep");
        if (++m_elements > CBeepXmlElement::kMaxElements)
            return Fail("too many elements");
        ++m_pos; // '<'
        if (!Name(e.m_name))
            return false;
        for (;;)
        {
            const size_t before = m_pos;
            SkipSpace();
            if (m_pos >= m_doc.size())
                return Fail("unterminated tag");
            if (StartsWith("/>"))
            {
                m_pos += 2;
                return true;
            }
            if (m_doc[m_pos] == '>')
            {
                ++m_pos;
                break;
            }
            if (m_pos == before)
                return Fail("no space before attribute");
            std::string name;
            if (!Name(name))
                return false;
            SkipSpace();
            if (m_pos >= m_doc.size() || m_doc[m_pos] != '=')
                return Fail("attribute without value");
            ++m_pos;
            SkipSpace();
            if (m_pos >= m_doc.size() || (m_doc[m_pos] != '"' && m_doc[m_pos] != '\''))
                return Fail("unquoted attribute value");
            const char quote = m_doc[m_pos++];
            std::string value;
            if (!CharData(value, quote))
                return false;
            if (m_pos >= m_doc.size())
                return Fail("unterminated attribute value");
            ++m_pos;
            if (e.Attribute(name))
                return Fail("repeated attribute");
            e.m_attributes.emplace_back(std::move(name), std::move(value));
        }
        // Content up to the end tag.
        for (;;)
        {
            if (m_pos >= m_doc.size())
                return Fail("missing end tag");
            if (StartsWith("</"))
            {
                m_pos += 2;
                std::string name;
                if (!Name(name))
                    return false;
                SkipSpace();
                if (name != e.m_name || m_pos >= m_doc.size() || m_doc[m_pos] != '>')
                    return Fail("mismatched end tag");
                ++m_pos;
                return true;
            }
            if (StartsWith("<!--"))
            {
                if (!SkipPast("-->"))
                    return false;
            }
            else if (StartsWith("<![CDATA["))
            {
                const size_t from = m_pos + 9;
                const size_t end = m_doc.find("]]>", from);
                if (end == std::string_view::npos)
                    return Fail("unterminated CDATA section");
                e.m_text.append(m_doc.substr(from, end - from));
                m_pos = end + 3;
            }
            else if (StartsWith("<?"))
            {
                if (!SkipPast("?>"))
                    return false;
            }
            else if (m_doc[m_pos] == '<')
            {
                e.m_children.emplace_back();
                if (!Element(e.m_children.back(), depth + 1))
                    return false;
            }
            else if (!CharData(e.m_text, '<'))
                return false;
        }
    }

    std::string_view m_doc;
    size_t m_pos = 0;
    size_t m_elements = 0;
};
} // namespace

const std::string* CBeepXmlElement::Attribute(std::string_view name) const
{
    for (const auto& a : m_attributes)
        if (a.first == name)
            return &a.second;
    return nullptr;
}

bool CBeepXmlElement::ParseDocument(std::string_view doc, std::vector<CBeepXmlElement>& out,
                                    std::string* error)
{
    out.clear();
    CReader r(doc);
    const bool ok = r.Document(out);
    if (!ok)
    {
        out.clear();
        if (error)
            *error = r.m_error;
    }
    return ok;
}

std::string CBeepXmlElement::Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}
