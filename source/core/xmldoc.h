#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Which element an attribute setter works on.
enum cXMLPos
{
    XML_CURRENT = 0, // the current element
    XML_CHILD = 1    // the current child
};

// The program's XML reader and writer. The whole document is one 8-bit text; parsing
// records element positions only, values are cut out and decoded when asked for, and
// edits are made in place on the text. Bad input never throws: Parse reports the first
// problem in GetError and whatever was recognised stays navigable.
//
// Navigation keeps three positions: the parent, the current element and the current
// child. A name that is null or empty matches any element.
class CXMLDoc
{
public:
    CXMLDoc();

    // Replaces the document (null: the empty text); true when it is well formed.
    bool Parse(const std::string& text);
    bool Parse(const char* text);

    const std::string& GetDocument() const { return m_doc; }
    const std::string& GetError() const { return m_error; }

    bool FindElement(const char* name = nullptr);
    bool FindElement(const std::string& name) { return FindElement(name.c_str()); }
    bool FindChildElement(const char* name = nullptr);
    bool FindChildElement(const std::string& name) { return FindChildElement(name.c_str()); }
    bool EnterElement();
    bool LeaveElement();
    // Back to the start: no parent, current element or child.
    void ResetPos() { m_parent = m_current = m_child = 0; }

    // Decoded attribute values; empty when the element or attribute does not exist.
    std::string GetAttribute(const std::string& name) const;
    std::string GetChildAttribute(const std::string& name) const;
    std::string GetChildName() const;
    // Decoded content of the current child; empty when it holds elements.
    std::string GetChildText() const;

    bool SetAttribute(cXMLPos pos, const std::string& name, const std::string& value);
    bool SetIntAttribute(cXMLPos pos, const std::string& name, int value);
    // As a sibling: after the current element (or last child of the parent) and it
    // becomes the current element. As a child: after the current child (or last child
    // of the current element) and it becomes the current child. False when nothing
    // was added.
    bool AddElement(const std::string& name, const std::string& text = std::string(),
                    bool asChild = false);
    bool RemoveChildElement();
    // The current element's text, with the whitespace behind it up to the next tag.
    std::string GetSubDocument() const;

    // Appends data with "<", ">", "&" (and with quotes set, '"' and "'") escaped.
    static void AppendEscaped(std::string& out, const char* data, size_t size, bool quotes);
    static std::string EscapeAttribute(const std::string& text);
    static std::string EscapeText(const std::string& text);
    static std::string Unescape(const std::string& text);

private:
    typedef size_t XPos; // page * 65536 + index in the page; 0 is the document

    struct ElemRec
    {
        size_t start;       // offset of the start tag
        size_t length;      // start tag to end of end tag
        size_t startTagLen;
        size_t endTagLen;
        uint32_t flags;
        XPos parent;
        XPos firstChild;
        XPos next;
        XPos prev; // of the first child: the last child
    };
    enum
    {
        EF_EMPTY = 1,     // written as one tag
        EF_NOT_ENDED = 2, // start tag without end tag
        EF_FREE = 4
    };
    enum { PAGE_BITS = 16, PAGE_SIZE = 1 << PAGE_BITS };

    struct AttrSpan
    {
        size_t nameEnd;        // end of the attribute name
        size_t valueSpanStart; // the value with its quotes
        size_t valueStart;     // decoded range of the value
        size_t valueEnd;
        size_t spanEnd;
        bool hasValue; // an "=" follows the name
    };

    ElemRec& R(XPos pos) { return m_pages[pos >> PAGE_BITS][pos & (PAGE_SIZE - 1)]; }
    const ElemRec& R(XPos pos) const { return m_pages[pos >> PAGE_BITS][pos & (PAGE_SIZE - 1)]; }

    void ResetTable(size_t records);
    XPos NewRecord();
    void FreeSubtree(XPos pos);
    void LinkLast(XPos parent, XPos pos);
    void LinkAfter(XPos after, XPos pos);
    void Unlink(XPos pos);

    bool DoParse();
    bool NameIs(XPos pos, const char* name) const;
    size_t TagNameLen(XPos pos) const;
    bool FindAttr(XPos pos, const std::string& name, AttrSpan& span, size_t& lastEnd) const;
    std::string AttributeOf(XPos pos, const std::string& name) const;
    XPos PosOf(cXMLPos pos) const;
    size_t TrailingSpaceEnd(size_t off) const;

    void ReplaceText(size_t off, size_t oldLen, const std::string& text);
    void ShiftSubtree(XPos pos, size_t delta);
    void ShiftFollowing(XPos pos, size_t delta);
    bool InsertElement(XPos parent, XPos after, const std::string& name,
                       const std::string& text, XPos& added);

    std::string m_doc;
    std::string m_error;
    XPos m_parent = 0;
    XPos m_current = 0;
    XPos m_child = 0;
    std::vector<std::vector<ElemRec>> m_pages;
    size_t m_count = 0;   // records handed out, free ones included
    XPos m_freeList = 0;  // chained through next
};
