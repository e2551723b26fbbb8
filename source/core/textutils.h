#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Readers for what the router's shell prints, and small text helpers. All texts from
// the router are 8-bit; lines are cut at line feeds, and readers that say so accept
// lines of at most 511 characters (a longer line ends the reading).

typedef std::vector<std::pair<std::string, std::string>> KeyValuePairs;

// Widens 8-bit data byte for byte (each byte becomes the character of the same code).
wxString WidenBytes(const std::string& text);
// The text from its first character that is neither CR nor LF on (a file read over the
// link starts with the line end of the echoed command, and SplitTable stops at an empty
// line).
std::string SkipLeadingLineEnds(const std::string& text);

// The first run of decimal digits (a sign is ignored); 0 without digits or for a
// "No such file or directory" text. Too large a number reads as INT32_MAX.
int32_t GetFirstNumber(const std::string& text);
// GetFirstNumber of the first line that holds the key.
int32_t GetNumberAfterKey(const std::string& text, const std::string& key);
// The first line that holds the key; with strip, what follows the key without the
// blanks behind it, line ends turned into blanks.
std::string GetLineWithKey(const std::string& text, const std::string& key, bool strip);
// The line after the first line that holds the key; both must end with a line feed.
std::string GetLineAfterKeyLine(const std::string& text, const std::string& key);
// Reads up to count numbers into values (all set to 0 first); a number starts at a
// digit after a character that is neither digit nor dot, so 1.2.3 is the one number 1.
size_t ParseNumbers64(const std::string& text, int64_t* values, size_t count);
std::vector<std::string> SplitLines(const std::string& text);

// Appends the key/value pairs of the lines (after the marker's line, when a marker is
// given); true when pairs is not empty. See textutils.cpp for the line format.
bool ParseKeyValues(const std::string& text, KeyValuePairs& pairs, const std::string& separators,
                    const std::string& marker = std::string());
// Pairs (separator ":") from the section name up to the next "[".
void ParseKeyValueSection(const std::string& section, const std::string& text, KeyValuePairs& pairs);

typedef std::function<uint8_t(const std::string& piece)> ValueConverter;
// Appends one converted byte per blank-separated piece of the lines after the marker's
// line, up to an empty line or one that starts with an upper-case letter.
std::vector<uint8_t>& ParseValueList(std::vector<uint8_t>& values, const std::string& text,
                                     const std::string& marker, const ValueConverter& convert);

// The first hardware address written as six hex pairs joined by the separator, upper
// case; empty when there is none.
wxString FindMACAddress(const std::string& text, char separator);
// Both 17 characters and equal apart from the separators.
bool IsSameMAC(const wxString& a, const wxString& b);
// The first dotted IPv4 address (four digit groups, three dots); empty when none.
wxString FindIPAddress(const std::string& text);
// A dotted address as a number for ordering: the parts read as "%u.%u.%u.%u" reads
// them (missing parts 0), then a*2^24 + b*2^16 + c*2^8 + d.
uint64_t DottedAddressValue(const wxString& text);

// A text shown as text in HTML, never as markup: "<", ">", "&" and both quotes escaped.
wxString EscapeHtml(const wxString& text);
// Escapes a text for the body or subject of a "mailto:" link.
wxString URLEncode(const wxString& text);
// UTF-7 (RFC 2152) of 8-bit text, each byte taken as the character of the same code.
std::string EncodeUTF7(const std::string& text);
