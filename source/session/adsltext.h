#pragma once

#include <initializer_list>
#include <string>
#include <utility>

class CXMLDoc;

// Small text helpers shared by the ADSL and wireless drivers.
namespace drivertext
{
bool Contains(const std::string& text, const char* what);
// The text without the white space (blanks, tabs, CR, LF) at its end.
std::string TrimRight(const std::string& text);
// A signed decimal number at the start of the text (leading white space skipped, then an
// optional sign and the digits); 0 without digits. Saturates at the 32-bit range.
long ReadSigned(const std::string& text);
// The first decimal number anywhere in the text with the sign in front of it ("noise is
// -92 dBm" gives -92); 0 without digits. Saturates at the 32-bit range.
long FirstSigned(const std::string& text);
// The text read as a decimal number and written back ("12 kbps" gives "12").
std::string DecimalText(const std::string& text);
// Every tab becomes three blanks, so that the columns of a tab-separated listing part
// the way ParseKeyValues splits pairs (a run of three or more blanks before a key).
std::string WidenTabs(const std::string& text);
// Every line without the blanks at its end (line ends kept).
std::string TrimLineEnds(const std::string& text);
// A catalog text in UTF-8.
std::string Translated(const char* text);

typedef std::initializer_list<std::pair<const char*, std::string>> Attributes;
// Adds a child element after the current child (it becomes the current child) with the
// attributes in the order given.
void AddChild(CXMLDoc& doc, const char* name, Attributes attributes, const std::string& text = std::string());
} // namespace drivertext
