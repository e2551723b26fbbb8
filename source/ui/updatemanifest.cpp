/*
 * Turns the reply of an update request into an offered version and a download address, and decides
 * what a finished check shows. Decide drives the work: Parse flattens the body to ASCII, reads it
 * as XML and fills the two members, then the version is compared part by part with the running
 * one. The members hold the result of the latest Parse or Decide, so they are read after it.
 * Malformed text becomes an empty string, a zero or false along the way, not an error.
 */
#include "ui/updatemanifest.h"

#include "core/xmldoc.h"

#include <cstdint>

namespace
{
std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t from = text.find_first_not_of(blanks);
    if (from == std::string::npos)
        return std::string();
    return text.substr(from, text.find_last_not_of(blanks) - from + 1);
}

// Ten digits at most are let in, so the sum cannot overflow 64 bits. A value past 32 bits then
// reads as 0: "4294967295" is kept, "4294967296" gives 0.
unsigned PartNumber(const std::string& part)
{
    if (part.empty() || part.size() > 10)
        return 0;
    uint64_t n = 0;
    for (char c : part)
    {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n > UINT32_MAX ? 0 : static_cast<unsigned>(n);
}

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i)
    {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}
} // namespace

std::string CUpdateManifest::ToAscii(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80)
        {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence, and 1 for a byte that cannot start one.
        // C3 A9 is one character and gives one '_'; C3 followed by 'a' gives '_' and then the 'a'
        // itself, as only the bad byte is consumed.
        size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 1;
        for (size_t k = 1; k < len; ++k)
            if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80)
            {
                len = 1; // not UTF-8: the byte alone
                break;
            }
        out += '_';
        i += len;
    }
    return out;
}

bool CUpdateManifest::Parse(const std::string& body)
{
    // Cleared before anything can fail, so a bad reply leaves no earlier offer behind.
    m_version.clear();
    m_address.clear();
    CXMLDoc doc;
    if (!doc.Parse(ToAscii(body)) || !doc.FindElement("velmora"))
        return false;
    m_version = Trimmed(doc.GetAttribute("version"));
    if (doc.FindChildElement("win"))
    {
        const std::string address = Trimmed(doc.GetChildText());
        if (IsDownloadAddress(address))
            m_address = address;
        // The version of "win" wins over the root's: with "2.1" at the root and "2.0.5" here,
        // 2.0.5 is offered.
        const std::string version = Trimmed(doc.GetChildAttribute("version"));
        if (!version.empty())
            m_version = version;
    }
    return true;
}

CUpdateManifest::Answer CUpdateManifest::Decide(bool requestFailed, const std::string& body, bool silent,
                                                const std::string& current)
{
    if (requestFailed)
    {
        m_version.clear();
        m_address.clear();
        return silent ? ANSWER_NONE : ANSWER_UNREACHABLE;
    }
    if (!Parse(body) || m_version.empty() || m_address.empty())
        return ANSWER_NONE;
    if (IsNewerVersion(m_version, current))
        return ANSWER_UPDATE;
    return silent ? ANSWER_NONE : ANSWER_LATEST;
}

std::array<unsigned, 3> CUpdateManifest::ReadVersion(const std::string& text)
{
    std::array<unsigned, 3> parts = {0, 0, 0};
    const std::string version = Trimmed(text);
    size_t from = 0;
    for (unsigned& part : parts)
    {
        const size_t dot = version.find('.', from);
        // "1.4" stops after its second part and leaves the third at 0; a fourth part is not read.
        // After a final point `from` equals the size, which substr accepts and answers with an
        // empty part.
        part = PartNumber(version.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    return parts;
}

bool CUpdateManifest::IsNewerVersion(const std::string& version, const std::string& current)
{
    // lexicographic over (major, minor, build)
    return ReadVersion(version) > ReadVersion(current);
}

bool CUpdateManifest::IsDownloadAddress(const std::string& address)
{
    size_t rest = 0;
    if (StartsWithNoCase(address, "http://"))
        rest = 7;
    else if (StartsWithNoCase(address, "https://"))
        rest = 8;
    else
        return false;
    if (address.size() <= rest || address[rest] == '/')
        return false;
    for (unsigned char c : address)
        if (c <= 32 || c >= 127)
            return false;
    return true;
}
