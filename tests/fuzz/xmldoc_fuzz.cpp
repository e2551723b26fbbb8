// Parses any text, walks and reads what was recognised, then edits the document at
// places picked from the input. Every element's own text must start with its tag; for
// a well-formed input the edited document must read the same as a fresh parse of its
// text.
#include "core/xmldoc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
void Check(bool ok, const char* what)
{
    if (!ok)
    {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// Names and texts in the document, and each element's own text.
void DumpChildren(CXMLDoc& d, std::string& out)
{
    while (d.FindChildElement())
    {
        const std::string name = d.GetChildName();
        Check(!name.empty(), "child has a name");
        out += "<" + name + "{" + d.GetChildText() + "}" + d.GetChildAttribute("a") + "|" +
               d.GetChildAttribute(name);
        Check(d.EnterElement(), "enter");
        const std::string sub = d.GetSubDocument();
        Check(sub.compare(0, name.size() + 1, "<" + name) == 0, "element text starts with its tag");
        out += "[" + sub + "]";
        DumpChildren(d, out);
        Check(d.LeaveElement(), "leave");
        out += ">";
    }
}

std::string Dump(CXMLDoc d)
{
    d.ResetPos();
    std::string out;
    while (d.FindElement())
    {
        const std::string sub = d.GetSubDocument();
        Check(!sub.empty() && sub[0] == '<', "top element text starts with a tag");
        out += "#" + sub + d.GetAttribute("a");
        DumpChildren(d, out);
    }
    return out;
}

// Bytes of the input, used to choose the edits.
class Picker
{
public:
    Picker(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    unsigned Next()
    {
        if (!m_size)
            return m_state++ % 251;
        m_state = m_state * 31 + m_data[m_pos++ % m_size];
        return m_state >> 3;
    }
    std::string Piece()
    {
        if (!m_size)
            return std::string();
        const size_t from = Next() % m_size;
        const size_t len = Next() % 12;
        return std::string(reinterpret_cast<const char*>(m_data) + from, std::min(len, m_size - from));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    unsigned m_state = 7;
};

const char* const kNames[] = {"a", "entry", "conlist", "x:y", "_1", "\xC3\xA9", "bad name", "", "1a", "q\"", "b/"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CXMLDoc doc;
    const bool wellFormed = doc.Parse(text);
    Check(wellFormed == doc.GetError().empty(), "an error text exactly when not well formed");
    Check(doc.GetDocument() == text, "parsing keeps the text");
    Dump(doc);
    CXMLDoc::Unescape(text);

    Picker pick(data, size);
    const unsigned edits = pick.Next() % 12;
    for (unsigned i = 0; i < edits; ++i)
    {
        const std::string name = kNames[pick.Next() % (sizeof kNames / sizeof kNames[0])];
        switch (pick.Next() % 10)
        {
        case 0: doc.FindElement(); break;
        case 1: doc.FindChildElement(); break;
        case 2: doc.EnterElement(); break;
        case 3: doc.LeaveElement(); break;
        case 4: doc.AddElement(name, pick.Piece(), false); break;
        case 5: doc.AddElement(name, pick.Piece(), true); break;
        case 6: doc.SetAttribute(XML_CURRENT, pick.Next() % 2 ? "a" : pick.Piece(), pick.Piece()); break;
        case 7: doc.SetAttribute(XML_CHILD, pick.Next() % 2 ? "a" : name, pick.Piece()); break;
        case 8: doc.RemoveChildElement(); break;
        default: doc.ResetPos(); break;
        }
    }
    doc.GetSubDocument();
    const std::string edited = Dump(doc);
    if (wellFormed)
    {
        CXMLDoc fresh;
        fresh.Parse(doc.GetDocument());
        Check(Dump(fresh) == edited, "edited document reads as its text parses");
    }
    return 0;
}
