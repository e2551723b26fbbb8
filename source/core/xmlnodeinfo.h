#pragma once

#include <cstddef>
#include <string>

// One node about to be written into a document: what it is, where it goes and its text.
class CXMLNodeInfo
{
public:
    enum { NODE_ELEMENT = 1 };

    int m_kind = NODE_ELEMENT;
    size_t m_offset = 0; // where the node's own text starts once inserted
    size_t m_length = 0; // length of the node's own text
    unsigned m_flags = 0;
    std::string m_text;  // the text written at the insertion point
};
