#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One element of the small XML documents that BEEP peers exchange: name, attributes,
// character data and child elements. The reader is bounded in depth and in the number
// of elements and keeps no DTD: the five predefined entities and character references
// are decoded, CDATA sections kept, comments and processing instructions skipped.
class CBeepXmlElement
{
public:
    std::string m_name;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::string m_text; // all character data directly inside the element
    std::vector<CBeepXmlElement> m_children;

    // The value of attribute name, or null.
    const std::string* Attribute(std::string_view name) const;

    // Reads the top-level elements of doc into out. False, with a reason in error,
    // when doc is not well-formed or exceeds the limits.
    static bool ParseDocument(std::string_view doc, std::vector<CBeepXmlElement>& out,
                              std::string* error = nullptr);

    // Escapes text for use inside an attribute value or character data.
    static std::string Escape(std::string_view text);

    static constexpr int kMaxDepth = 8;
    static constexpr size_t kMaxElements = 256;
};
