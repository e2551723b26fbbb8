#include "core/xmldoc.h"

#include "core/charclass.h"
#include "core/xmlnodeinfo.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace
{
const size_t npos = std::string::npos;

enum NodeKind
{
    NK_ELEMENT,
    NK_END_TAG,
    NK_PI,
    NK_COMMENT,
    NK_CDATA,
    NK_DOCTYPE,
    NK_DECL,
    NK_ERROR
};

// One markup node starting at a "<".
struct Node
{
    NodeKind kind;
    size_t end;          // one past the node
    size_t nameLen;      // start and end tags
    size_t contentStart; // CDATA content
    size_t contentEnd;
    bool empty;          // element written as one tag
    bool fatal;          // error: the text ends inside the node
    const char* what;    // error: what is wrong
};

// Byte classes of the tokenizer.
enum
{
    CC_BLANK = 1,         // blank, tab, line feed, carriage return
    CC_NAME_END = 2,      // ends a tag name
    CC_ATTR_NAME_END = 4, // ends an attribute name
    CC_NAME_START = 8     // may start a tag name
};

struct CharClasses
{
    unsigned char c[256];
    constexpr CharClasses() : c()
    {
        for (int i = 0; i < 256; ++i)
        {
            unsigned char f = 0;
            if (i == ' ' || i == '\t' || i == '\n' || i == '\r')
                f |= CC_BLANK | CC_NAME_END | CC_ATTR_NAME_END;
            if (i == '<' || i == '>' || i == '=' || i == '\\' || i == '/' || i == '?' || i == '!')
                f |= CC_NAME_END;
            if (i == '=' || i == '>' || i == '/' || i == '?')
                f |= CC_ATTR_NAME_END;
            if (i == ':' || i == '_' || (i >= 'A' && i <= 'Z') || i >= 'a')
                f |= CC_NAME_START;
            c[i] = f;
        }
    }
};
constexpr CharClasses kClasses;

inline bool IsBlank(unsigned char c) { return kClasses.c[c] & CC_BLANK; }
inline bool IsNameEnd(unsigned char c) { return kClasses.c[c] & CC_NAME_END; }
inline bool IsNameStart(unsigned char c) { return kClasses.c[c] & CC_NAME_START; }
inline bool IsAttrNameEnd(unsigned char c) { return kClasses.c[c] & CC_ATTR_NAME_END; }

// Index of the next c in p[i, end), or end.
inline size_t Scan(const char* p, size_t i, size_t end, char c)
{
    while (i < end && p[i] != c)
        ++i;
    return i;
}

size_t FindText(const char* p, size_t len, size_t from, const char* pat)
{
    if (from > len)
        return npos;
    return std::string_view(p, len).find(pat, from);
}

// Index of the ">" that ends a tag, skipping quoted parts; npos when there is none.
size_t FindTagEnd(const char* p, size_t len, size_t i)
{
    while (i < len)
    {
        const char c = p[i];
        if (c == '>')
            return i;
        if (c == '"' || c == '\'')
        {
            i = Scan(p, i + 1, len, c);
            if (i == len)
                return npos;
            ++i;
        }
        else
            ++i;
    }
    return npos;
}

// Index of the ">" that ends a doctype: nested markup opens with "<".
size_t FindDoctypeEnd(const char* p, size_t len, size_t i)
{
    size_t depth = 0;
    while (i < len)
    {
        const char c = p[i];
        if (c == '"' || c == '\'')
        {
            const void* q = std::memchr(p + i + 1, c, len - i - 1);
            if (!q)
                return npos;
            i = static_cast<size_t>(static_cast<const char*>(q) - p) + 1;
            continue;
        }
        if (c == '<')
        {
            if (len - i >= 4 && std::memcmp(p + i, "<!--", 4) == 0)
            {
                const size_t e = FindText(p, len, i + 4, "-->");
                if (e == npos)
                    return npos;
                i = e + 3;
                continue;
            }
            ++depth;
        }
        else if (c == '>')
        {
            if (depth == 0)
                return i;
            --depth;
        }
        ++i;
    }
    return npos;
}

// Reads the markup node at p[off] == '<' within p[0, len).
void NextMarkup(const char* p, size_t len, size_t off, Node& n)
{
    n.nameLen = 0;
    n.empty = false;
    n.fatal = false;
    n.what = nullptr;
    auto fail = [&](const char* what, bool fatal) {
        n.kind = NK_ERROR;
        n.what = what;
        n.fatal = fatal;
        n.end = fatal ? len : off + 1;
    };
    if (off + 1 >= len)
        return fail("tag", true);
    const unsigned char c1 = static_cast<unsigned char>(p[off + 1]);
    if (c1 == '/')
    {
        const void* q = std::memchr(p + off + 2, '>', len - off - 2);
        if (!q)
            return fail("Element end tag", true);
        const size_t gt = static_cast<size_t>(static_cast<const char*>(q) - p);
        size_t i = off + 2;
        while (i < gt && !IsNameEnd(static_cast<unsigned char>(p[i])))
            ++i;
        n.kind = NK_END_TAG;
        n.nameLen = i - off - 2;
        n.end = gt + 1;
        return;
    }
    if (IsNameStart(c1))
    {
        size_t i = off + 1;
        while (i < len && !IsNameEnd(static_cast<unsigned char>(p[i])))
            ++i;
        n.nameLen = i - off - 1;
        const size_t gt = FindTagEnd(p, len, i);
        if (gt == npos)
            return fail("Element tag", true);
        n.kind = NK_ELEMENT;
        n.end = gt + 1;
        if (p[gt - 1] == '/')
        {
            // The "/" follows the name directly, a blank or a quote.
            const size_t slash = gt - 1;
            if (slash == off + 1 + n.nameLen)
                n.empty = true;
            else
            {
                const unsigned char b = static_cast<unsigned char>(p[slash - 1]);
                n.empty = IsBlank(b) || b == '"' || b == '\'';
            }
        }
        return;
    }
    if (c1 == '?')
    {
        const size_t e = FindText(p, len, off + 2, "?>");
        if (e == npos)
            return fail("Processing instruction", true);
        n.kind = NK_PI;
        n.end = e + 2;
        return;
    }
    if (c1 != '!')
        return fail("tag name character", false);
    if (off + 2 >= len)
        return fail("tag", true);
    const char c2 = p[off + 2];
    if (c2 == '-')
    {
        if (off + 3 >= len)
            return fail("tag", true);
        if (p[off + 3] != '-')
            return fail("comment tag", false);
        const size_t e = FindText(p, len, off + 4, "-->");
        if (e == npos)
            return fail("Comment", true);
        n.kind = NK_COMMENT;
        n.end = e + 3;
        return;
    }
    if (c2 == '[')
    {
        if (off + 3 >= len)
            return fail("tag", true);
        if (p[off + 3] != 'C')
            return fail("tag", false);
        const size_t e = FindText(p, len, off + 3, "]]>");
        if (e == npos)
            return fail("CDATA Section", true);
        n.kind = NK_CDATA;
        n.end = e + 3;
        n.contentEnd = e;
        if (e >= off + 9 && std::memcmp(p + off, "<![CDATA[", 9) == 0)
            n.contentStart = off + 9;
        else
        {
            const void* q = std::memchr(p + off + 3, '[', e - off - 3);
            n.contentStart = q ? static_cast<size_t>(static_cast<const char*>(q) - p) + 1 : e;
        }
        return;
    }
    if (c2 == 'D')
    {
        const size_t e = FindDoctypeEnd(p, len, off + 2);
        if (e == npos)
            return fail("Doctype", true);
        n.kind = NK_DOCTYPE;
        n.end = e + 1;
        return;
    }
    if (c2 == 'E' || c2 == 'A' || c2 == 'N')
    {
        const size_t e = FindTagEnd(p, len, off + 2);
        if (e == npos)
            return fail("tag", true);
        n.kind = NK_DECL;
        n.end = e + 1;
        return;
    }
    fail("! tag", false);
}

std::string NodeError(const Node& n, size_t off)
{
    if (n.fatal)
        return std::string(n.what) + " at offset " + std::to_string(off) + " unterminated";
    return std::string("Incorrect ") + n.what + " at offset " + std::to_string(off);
}

bool AppendUtf8(uint32_t cp, std::string& out)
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
        if (cp >= 0xD800 && cp <= 0xDFFF)
            return false;
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp <= 0x10FFFF)
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
        return false;
    return true;
}

// Decodes the entity at s[0] == '&'; the number of bytes used, 0 to keep the "&".
size_t DecodeEntity(const char* s, size_t n, std::string& out)
{
    static const struct
    {
        const char* text;
        size_t len;
        char ch;
    } entities[] = {
        {"&lt;", 4, '<'}, {"&amp;", 5, '&'}, {"&gt;", 4, '>'}, {"&apos;", 6, '\''}, {"&quot;", 6, '"'}};
    for (const auto& e : entities)
    {
        if (n >= e.len && std::memcmp(s, e.text, e.len) == 0)
        {
            out += e.ch;
            return e.len;
        }
    }
    if (n < 2 || s[1] != '#')
        return 0;
    size_t i = 2;
    const bool hex = i < n && s[i] == 'x';
    if (hex)
        ++i;
    uint32_t value = 0;
    size_t digits = 0;
    while (i < n && digits < 8)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (hex ? !charclass::IsHex(c) : !charclass::IsDigit(c))
            break;
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(charclass::HexValue(c));
        ++i;
        ++digits;
    }
    if (digits == 0 || digits > 7 || i >= n || s[i] != ';' || value == 0)
        return 0;
    if (!AppendUtf8(value, out))
        return 0;
    return i + 1;
}

void DecodeAppend(const char* s, size_t n, std::string& out)
{
    size_t i = 0;
    while (i < n)
    {
        const size_t k = Scan(s, i, n, '&');
        if (k == n)
        {
            out.append(s + i, n - i);
            return;
        }
        out.append(s + i, k - i);
        const size_t used = DecodeEntity(s + k, n - k, out);
        if (used)
            i = k + used;
        else
        {
            out += '&';
            i = k + 1;
        }
    }
}

bool IsValidElementName(const std::string& name)
{
    if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0])))
        return false;
    for (const char ch : name)
    {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsNameEnd(c) || c == '"' || c == '\'' || c == '&' || c == 0)
            return false;
    }
    return true;
}

bool IsValidAttrName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char ch : name)
    {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsAttrNameEnd(c) || c == '<' || c == '"' || c == '\'' || c == '&' || c == 0)
            return false;
    }
    return true;
}

// True when the text is exactly one start tag (or one empty-element tag when empty is set).
bool IsOneStartTag(const std::string& tag, bool empty)
{
    if (tag.size() < 2 || tag[0] != '<')
        return false;
    Node n;
    NextMarkup(tag.data(), tag.size(), 0, n);
    return n.kind == NK_ELEMENT && n.end == tag.size() && n.empty == empty;
}
} // namespace

CXMLDoc::CXMLDoc()
{
    Parse(std::string());
}

bool CXMLDoc::Parse(const char* text)
{
    return Parse(text ? std::string(text) : std::string());
}

bool CXMLDoc::Parse(const std::string& text)
{
    m_doc = text;
    m_error.clear();
    m_parent = m_current = m_child = 0;
    return DoParse();
}

void CXMLDoc::ResetTable(size_t records)
{
    const size_t pages = std::max<size_t>(1, (records + PAGE_SIZE - 1) >> PAGE_BITS);
    m_pages.resize(pages);
    for (size_t i = 0; i < pages; ++i)
    {
        m_pages[i].clear();
        const size_t want = std::min<size_t>(PAGE_SIZE, records - i * PAGE_SIZE);
        if (m_pages[i].capacity() < want)
            m_pages[i].reserve(want);
    }
    m_count = 0;
    m_freeList = 0;
    NewRecord(); // record 0: the document
}

CXMLDoc::XPos CXMLDoc::NewRecord()
{
    if (m_freeList)
    {
        const XPos pos = m_freeList;
        m_freeList = R(pos).next;
        R(pos) = ElemRec{};
        return pos;
    }
    const XPos pos = m_count++;
    const size_t page = pos >> PAGE_BITS;
    if (page == m_pages.size())
    {
        m_pages.emplace_back();
        m_pages.back().reserve(std::min<size_t>(PAGE_SIZE, std::max<size_t>(16, m_count / 2)));
    }
    std::vector<ElemRec>& pg = m_pages[page];
    if (pg.size() == pg.capacity())
    {
        const size_t cap = pg.capacity();
        pg.reserve(std::min<size_t>(PAGE_SIZE, std::max<size_t>(16, cap + cap / 2)));
    }
    pg.push_back(ElemRec{});
    return pos;
}

void CXMLDoc::FreeSubtree(XPos top)
{
    std::vector<XPos> all;
    for (XPos n = top;;)
    {
        all.push_back(n);
        if (R(n).firstChild)
        {
            n = R(n).firstChild;
            continue;
        }
        while (n != top && !R(n).next)
            n = R(n).parent;
        if (n == top)
            break;
        n = R(n).next;
    }
    for (const XPos pos : all)
    {
        ElemRec& r = R(pos);
        r = ElemRec{};
        r.flags = EF_FREE;
        r.next = m_freeList;
        m_freeList = pos;
    }
}

void CXMLDoc::LinkLast(XPos parent, XPos pos)
{
    ElemRec& p = R(parent);
    ElemRec& e = R(pos);
    e.parent = parent;
    e.next = 0;
    if (!p.firstChild)
    {
        p.firstChild = pos;
        e.prev = pos;
        return;
    }
    const XPos first = p.firstChild;
    const XPos last = R(first).prev;
    R(last).next = pos;
    e.prev = last;
    R(first).prev = pos;
}

void CXMLDoc::LinkAfter(XPos after, XPos pos)
{
    ElemRec& a = R(after);
    if (!a.next)
    {
        LinkLast(a.parent, pos);
        return;
    }
    ElemRec& e = R(pos);
    e.parent = a.parent;
    e.next = a.next;
    e.prev = after;
    R(a.next).prev = pos;
    a.next = pos;
}

void CXMLDoc::Unlink(XPos pos)
{
    ElemRec& e = R(pos);
    ElemRec& p = R(e.parent);
    if (p.firstChild == pos)
    {
        p.firstChild = e.next;
        if (e.next)
            R(e.next).prev = e.prev;
    }
    else
    {
        R(e.prev).next = e.next;
        if (e.next)
            R(e.next).prev = e.prev;
        else
            R(p.firstChild).prev = e.prev;
    }
    e.parent = e.next = e.prev = 0;
}

bool CXMLDoc::DoParse()
{
    const char* p = m_doc.data();
    const size_t len = m_doc.size();
    ResetTable(len / 64 + 8);
    R(0).length = len;

    struct Open
    {
        XPos pos;
        size_t nameLen;
    };
    std::vector<Open> open;
    open.reserve(6);
    auto nameOf = [&](const Open& o) { return std::string_view(p + R(o.pos).start + 1, o.nameLen); };
    // Open elements per name, kept from the first end tag that does not close the
    // innermost element on, so that stray end tags cost no search of the whole stack.
    std::unordered_map<std::string_view, size_t> openNames;
    bool counting = false;
    auto opened = [&](const Open& o) {
        open.push_back(o);
        if (counting)
            ++openNames[nameOf(o)];
    };
    auto closed = [&](const Open& o) {
        if (counting)
            --openNames[nameOf(o)];
    };
    bool wellFormed = true;
    // Marks the document ill formed; true when this is the first error.
    auto failed = [&]() {
        wellFormed = false;
        return m_error.empty();
    };
    // Closes open[from..] as not ended; their children become following siblings.
    auto closeNotEnded = [&](size_t from) {
        const XPos outer = from ? open[from - 1].pos : 0;
        for (size_t i = from; i < open.size(); ++i)
        {
            closed(open[i]);
            const XPos x = open[i].pos;
            ElemRec& r = R(x);
            r.length = r.startTagLen;
            r.endTagLen = 0;
            r.flags |= EF_NOT_ENDED;
            const XPos first = r.firstChild;
            if (!first)
                continue;
            r.firstChild = 0;
            const XPos last = R(first).prev;
            for (XPos k = first; k; k = R(k).next)
                R(k).parent = outer;
            // x is the last child of outer: append its children behind it.
            R(x).next = first;
            R(first).prev = x;
            R(R(outer).firstChild).prev = last;
        }
        open.resize(from);
    };

    Node n;
    size_t off = 0;
    while (off < len)
    {
        if (p[off] != '<')
        {
            const void* q = std::memchr(p + off, '<', len - off);
            off = q ? static_cast<size_t>(static_cast<const char*>(q) - p) : len;
            continue;
        }
        NextMarkup(p, len, off, n);
        switch (n.kind)
        {
        case NK_ELEMENT:
        {
            const XPos parent = open.empty() ? 0 : open.back().pos;
            const XPos e = NewRecord();
            ElemRec& r = R(e);
            r.start = off;
            r.startTagLen = n.end - off;
            r.length = r.startTagLen;
            r.flags = n.empty ? EF_EMPTY : 0;
            LinkLast(parent, e);
            if (!n.empty)
                opened({e, n.nameLen});
            break;
        }
        case NK_END_TAG:
        {
            const std::string_view name(p + off + 2, n.nameLen);
            size_t k = open.size();
            if (k == 0 || nameOf(open.back()) != name)
            {
                if (!counting)
                {
                    counting = true;
                    for (const Open& o : open)
                        ++openNames[nameOf(o)];
                }
                const auto it = openNames.find(name);
                if (it == openNames.end() || it->second == 0)
                {
                    if (failed())
                        m_error = "No start tag for end tag '" + std::string(name) + "' at offset " +
                                  std::to_string(off);
                    break;
                }
                while (nameOf(open[k - 1]) != name)
                    --k;
                const Open& inner = open.back();
                if (failed())
                    m_error = "End tag '" + std::string(name) + "' at offset " + std::to_string(off) +
                              " does not match start tag '" + std::string(nameOf(inner)) + "' at offset " +
                              std::to_string(R(inner.pos).start);
                closeNotEnded(k);
            }
            closed(open.back());
            ElemRec& r = R(open.back().pos);
            r.length = n.end - r.start;
            r.endTagLen = n.end - off;
            open.pop_back();
            break;
        }
        case NK_ERROR:
            if (failed())
                m_error = NodeError(n, off);
            break;
        default:
            break;
        }
        off = n.end;
    }
    if (!open.empty())
    {
        const Open& inner = open.back();
        if (failed())
            m_error = "Element '" + std::string(nameOf(inner)) + "' at offset " + std::to_string(R(inner.pos).start) +
                      " not ended";
        closeNotEnded(0);
    }

    const XPos root = R(0).firstChild;
    if (len == 0)
        m_error = "Empty document";
    else if (!root)
        m_error = "No root element";
    else if (R(root).next)
        m_error = "Root element has sibling";
    return wellFormed && root && !R(root).next;
}

bool CXMLDoc::NameIs(XPos pos, const char* name) const
{
    if (!name || !*name)
        return true;
    const ElemRec& r = R(pos);
    const size_t n = std::strlen(name);
    if (n + 1 >= r.startTagLen)
        return false;
    const char* t = m_doc.data() + r.start + 1;
    return std::memcmp(t, name, n) == 0 && IsNameEnd(static_cast<unsigned char>(t[n]));
}

size_t CXMLDoc::TagNameLen(XPos pos) const
{
    const ElemRec& r = R(pos);
    const size_t end = r.start + r.startTagLen;
    size_t i = r.start + 1;
    while (i < end && !IsNameEnd(static_cast<unsigned char>(m_doc[i])))
        ++i;
    return i - r.start - 1;
}

bool CXMLDoc::FindElement(const char* name)
{
    const XPos from = m_current ? R(m_current).next : R(m_parent).firstChild;
    for (XPos e = from; e; e = R(e).next)
    {
        if (NameIs(e, name))
        {
            m_current = e;
            m_child = 0;
            return true;
        }
    }
    return false;
}

bool CXMLDoc::FindChildElement(const char* name)
{
    const XPos parent = m_parent, current = m_current, child = m_child;
    if (!m_current && !FindElement())
        return false;
    const XPos from = m_child ? R(m_child).next : R(m_current).firstChild;
    for (XPos e = from; e; e = R(e).next)
    {
        if (NameIs(e, name))
        {
            m_child = e;
            return true;
        }
    }
    m_parent = parent;
    m_current = current;
    m_child = child;
    return false;
}

bool CXMLDoc::EnterElement()
{
    if (!m_current)
        return false;
    m_parent = m_current;
    m_current = m_child;
    m_child = 0;
    return true;
}

bool CXMLDoc::LeaveElement()
{
    if (!m_parent)
        return false;
    m_child = m_current;
    m_current = m_parent;
    m_parent = R(m_parent).parent;
    return true;
}

bool CXMLDoc::FindAttr(XPos pos, const std::string& name, AttrSpan& span, size_t& lastEnd) const
{
    const char* p = m_doc.data();
    const ElemRec& r = R(pos);
    // Attributes end before the ">" (before the "/" of an empty element).
    const size_t end = r.start + r.startTagLen - ((r.flags & EF_EMPTY) ? 2 : 1);
    size_t i = r.start + 1 + TagNameLen(pos);
    lastEnd = i;
    for (;;)
    {
        while (i < end && IsBlank(static_cast<unsigned char>(p[i])))
            ++i;
        if (i >= end)
            return false;
        const char c = p[i];
        if (c == '/' || c == '?' || c == '>' || c == '=')
        {
            lastEnd = ++i;
            continue;
        }
        const size_t nameStart = i;
        while (i < end && !IsAttrNameEnd(static_cast<unsigned char>(p[i])))
            ++i;
        span.nameEnd = i;
        const bool match = i - nameStart == name.size() && p[nameStart] == name[0] &&
                           std::memcmp(p + nameStart, name.data(), name.size()) == 0;
        size_t j = i;
        while (j < end && IsBlank(static_cast<unsigned char>(p[j])))
            ++j;
        if (j < end && p[j] == '=')
        {
            ++j;
            while (j < end && IsBlank(static_cast<unsigned char>(p[j])))
                ++j;
            span.hasValue = true;
            span.valueSpanStart = j;
            if (j < end && (p[j] == '"' || p[j] == '\''))
            {
                const size_t qe = Scan(p, j + 1, end, p[j]);
                span.valueStart = j + 1;
                span.valueEnd = qe;
                span.spanEnd = qe < end ? qe + 1 : end;
            }
            else
            {
                span.valueStart = j;
                while (j < end && !IsBlank(static_cast<unsigned char>(p[j])) && p[j] != '>')
                    ++j;
                span.valueEnd = span.spanEnd = j;
            }
            i = span.spanEnd;
        }
        else
        {
            span.hasValue = false;
            span.valueSpanStart = span.valueStart = span.valueEnd = span.spanEnd = i;
        }
        lastEnd = i;
        if (match)
            return true;
    }
}

std::string CXMLDoc::AttributeOf(XPos pos, const std::string& name) const
{
    std::string out;
    AttrSpan span;
    size_t lastEnd;
    if (pos && !name.empty() && FindAttr(pos, name, span, lastEnd))
        DecodeAppend(m_doc.data() + span.valueStart, span.valueEnd - span.valueStart, out);
    return out;
}

std::string CXMLDoc::GetAttribute(const std::string& name) const
{
    return AttributeOf(m_current, name);
}

std::string CXMLDoc::GetChildAttribute(const std::string& name) const
{
    return AttributeOf(m_child, name);
}

std::string CXMLDoc::GetChildName() const
{
    if (!m_child)
        return std::string();
    return m_doc.substr(R(m_child).start + 1, TagNameLen(m_child));
}

std::string CXMLDoc::GetChildText() const
{
    std::string out;
    if (!m_child)
        return out;
    const ElemRec& r = R(m_child);
    if (r.firstChild || (r.flags & (EF_EMPTY | EF_NOT_ENDED)))
        return out;
    const char* p = m_doc.data();
    const size_t end = r.start + r.length - r.endTagLen;
    size_t i = r.start + r.startTagLen;
    Node n;
    while (i < end)
    {
        if (p[i] != '<')
        {
            const void* q = std::memchr(p + i, '<', end - i);
            const size_t j = q ? static_cast<size_t>(static_cast<const char*>(q) - p) : end;
            DecodeAppend(p + i, j - i, out);
            i = j;
            continue;
        }
        NextMarkup(p, end, i, n);
        if (n.kind == NK_CDATA)
            out.append(p + n.contentStart, n.contentEnd - n.contentStart);
        else if (n.kind == NK_ERROR)
        {
            // A "<" that starts no node is text, as when parsing.
            const void* q = n.fatal ? nullptr : std::memchr(p + i + 1, '<', end - i - 1);
            const size_t j = q ? static_cast<size_t>(static_cast<const char*>(q) - p) : end;
            DecodeAppend(p + i, j - i, out);
            i = j;
            continue;
        }
        i = n.end;
    }
    return out;
}

CXMLDoc::XPos CXMLDoc::PosOf(cXMLPos pos) const
{
    switch (pos)
    {
    case XML_CURRENT:
        return m_current;
    case XML_CHILD:
        return m_child;
    }
    return 0;
}

size_t CXMLDoc::TrailingSpaceEnd(size_t off) const
{
    size_t k = off;
    while (k < m_doc.size() && IsBlank(static_cast<unsigned char>(m_doc[k])))
        ++k;
    return (k == m_doc.size() || m_doc[k] == '<') ? k : off;
}

void CXMLDoc::ReplaceText(size_t off, size_t oldLen, const std::string& text)
{
    const size_t newLen = m_doc.size() - oldLen + text.size();
    if (newLen > m_doc.capacity())
        m_doc.reserve(newLen + newLen / 2 + 128);
    m_doc.replace(off, oldLen, text);
}

void CXMLDoc::ShiftSubtree(XPos top, size_t delta)
{
    for (XPos n = top;;)
    {
        R(n).start += delta;
        if (R(n).firstChild)
        {
            n = R(n).firstChild;
            continue;
        }
        while (n != top && !R(n).next)
            n = R(n).parent;
        if (n == top)
            return;
        n = R(n).next;
    }
}

// After an edit inside pos (or just behind it): moves everything that follows pos in
// the text and lengthens the enclosing elements. delta wraps for a shrink.
void CXMLDoc::ShiftFollowing(XPos pos, size_t delta)
{
    for (XPos n = pos; n;)
    {
        for (XPos s = R(n).next; s; s = R(s).next)
            ShiftSubtree(s, delta);
        const XPos parent = R(n).parent;
        R(parent).length += delta;
        n = parent;
    }
}

bool CXMLDoc::SetAttribute(cXMLPos which, const std::string& name, const std::string& value)
{
    const XPos pos = PosOf(which);
    if (!pos || !IsValidAttrName(name))
        return false;
    const std::string quoted = "\"" + EscapeAttribute(value) + "\"";
    AttrSpan span;
    size_t lastEnd;
    size_t off, oldLen = 0;
    std::string text;
    if (FindAttr(pos, name, span, lastEnd))
    {
        if (span.hasValue)
        {
            off = span.valueSpanStart;
            oldLen = span.spanEnd - off;
            text = quoted;
        }
        else
        {
            off = span.nameEnd;
            text = "=" + quoted;
        }
    }
    else
    {
        off = lastEnd;
        text = " " + name + "=" + quoted;
    }
    const ElemRec& r = R(pos);
    // The tag must stay one tag of the same kind (an odd one could turn into another).
    std::string tag = m_doc.substr(r.start, r.startTagLen);
    tag.replace(off - r.start, oldLen, text);
    if (!IsOneStartTag(tag, (r.flags & EF_EMPTY) != 0))
        return false;

    ReplaceText(off, oldLen, text);
    const size_t delta = text.size() - oldLen;
    ElemRec& e = R(pos);
    e.startTagLen += delta;
    e.length += delta;
    for (XPos c = e.firstChild; c; c = R(c).next)
        ShiftSubtree(c, delta);
    ShiftFollowing(pos, delta);
    return true;
}

bool CXMLDoc::SetIntAttribute(cXMLPos pos, const std::string& name, int value)
{
    return SetAttribute(pos, name, std::to_string(value));
}

bool CXMLDoc::InsertElement(XPos parent, XPos after, const std::string& name, const std::string& text,
                            XPos& added)
{
    if (!IsValidElementName(name))
        return false;
    CXMLNodeInfo node;
    std::string elem = "<" + name;
    size_t startTagLen, endTagLen;
    if (text.empty())
    {
        elem += "/>";
        startTagLen = elem.size();
        endTagLen = 0;
        node.m_flags = EF_EMPTY;
    }
    else
    {
        elem += ">" + EscapeText(text) + "</" + name + ">";
        startTagLen = name.size() + 2;
        endTagLen = name.size() + 3;
    }
    node.m_length = elem.size();

    if (after)
    {
        const ElemRec& a = R(after);
        node.m_offset = TrailingSpaceEnd(a.start + a.length);
        node.m_text = elem + "\r\n";
        ReplaceText(node.m_offset, 0, node.m_text);
        ShiftFollowing(after, node.m_text.size());
    }
    else if (!parent)
    {
        node.m_offset = m_doc.size();
        node.m_text = elem + "\r\n";
        ReplaceText(node.m_offset, 0, node.m_text);
        R(0).length += node.m_text.size();
    }
    else
    {
        ElemRec& p = R(parent);
        if (p.flags & EF_NOT_ENDED)
            return false;
        if (p.flags & EF_EMPTY)
        {
            // <p .../> becomes <p ...>, CR LF, the element, CR LF, </p>.
            size_t k = p.start + p.startTagLen - 2;
            while (k > p.start + 1 && IsBlank(static_cast<unsigned char>(m_doc[k - 1])))
                --k;
            const std::string startTag = m_doc.substr(p.start, k - p.start) + ">";
            if (!IsOneStartTag(startTag, false))
                return false;
            const std::string endTag = "</" + m_doc.substr(p.start + 1, TagNameLen(parent)) + ">";
            node.m_text = startTag + "\r\n" + elem + "\r\n" + endTag;
            node.m_offset = p.start + startTag.size() + 2;
            const size_t oldLen = p.startTagLen;
            ReplaceText(p.start, oldLen, node.m_text);
            p.startTagLen = startTag.size();
            p.endTagLen = endTag.size();
            p.length = node.m_text.size();
            p.flags &= ~static_cast<uint32_t>(EF_EMPTY);
            ShiftFollowing(parent, node.m_text.size() - oldLen);
        }
        else
        {
            const size_t ins = p.start + p.length - p.endTagLen;
            const bool touching = p.startTagLen + p.endTagLen == p.length;
            node.m_text = (touching ? "\r\n" : "") + elem + "\r\n";
            node.m_offset = ins + (touching ? 2 : 0);
            ReplaceText(ins, 0, node.m_text);
            p.length += node.m_text.size();
            ShiftFollowing(parent, node.m_text.size());
        }
    }

    const XPos e = NewRecord();
    ElemRec& r = R(e);
    r.start = node.m_offset;
    r.length = node.m_length;
    r.startTagLen = startTagLen;
    r.endTagLen = endTagLen;
    r.flags = node.m_flags;
    if (after)
        LinkAfter(after, e);
    else
        LinkLast(parent, e);
    added = e;
    return true;
}

bool CXMLDoc::AddElement(const std::string& name, const std::string& text, bool asChild)
{
    XPos added = 0;
    if (!asChild)
    {
        if (!InsertElement(m_parent, m_current, name, text, added))
            return false;
        m_current = added;
        m_child = 0;
        return true;
    }
    if (!m_current || !InsertElement(m_current, m_child, name, text, added))
        return false;
    m_child = added;
    return true;
}

bool CXMLDoc::RemoveChildElement()
{
    if (!m_child)
        return false;
    const XPos gone = m_child;
    const ElemRec& c = R(gone);
    const size_t from = c.start;
    const size_t to = TrailingSpaceEnd(c.start + c.length);
    const XPos prev = R(c.parent).firstChild == gone ? 0 : c.prev;
    ShiftFollowing(gone, from - to);
    ReplaceText(from, to - from, std::string());
    Unlink(gone);
    FreeSubtree(gone);
    m_child = prev;
    return true;
}

std::string CXMLDoc::GetSubDocument() const
{
    if (!m_current)
        return std::string();
    const ElemRec& r = R(m_current);
    return m_doc.substr(r.start, TrailingSpaceEnd(r.start + r.length) - r.start);
}

void CXMLDoc::AppendEscaped(std::string& out, const char* data, size_t size, bool quotes)
{
    size_t i = 0;
    while (i < size)
    {
        size_t j = i;
        while (j < size && data[j] != '<' && data[j] != '>' && data[j] != '&' &&
               !(quotes && (data[j] == '"' || data[j] == '\'')))
            ++j;
        out.append(data + i, j - i);
        if (j == size)
            break;
        switch (data[j])
        {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += "&apos;"; break;
        }
        i = j + 1;
    }
}

std::string CXMLDoc::EscapeAttribute(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text.data(), text.size(), true);
    return out;
}

std::string CXMLDoc::EscapeText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text.data(), text.size(), false);
    return out;
}

std::string CXMLDoc::Unescape(const std::string& text)
{
    std::string out;
    DecodeAppend(text.data(), text.size(), out);
    return out;
}
