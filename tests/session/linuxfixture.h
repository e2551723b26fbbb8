#pragma once

#include "peers/testutil.h"

#include <string>

// The Linux router fixtures as the router link hands them over.
namespace linuxfixture
{
// A text as ReadFile returns it: CR LF line ends, the line end of the echo in front,
// the last line end cut off with the prompt.
inline std::string AsRead(const std::string& data)
{
    std::string out = "\r\n";
    for (const char c : data)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    if (out.size() >= 4 && out.compare(out.size() - 2, 2, "\r\n") == 0)
        out.erase(out.size() - 2);
    return out;
}

// A file of a fixture folder, as stored.
inline std::string Fixture(const std::string& folder, const std::string& rel)
{
    return testutil::ReadFile(testutil::TestsPath("fixtures/" + folder + "/" + rel));
}

// A router file of a fixture as ReadFile returns it.
inline std::string RouterFile(const std::string& folder, const std::string& path)
{
    return AsRead(Fixture(folder, "files" + path));
}

// Without the line ends in front (an Execute reply starts with one over SSH only).
inline std::string SkipLineEnds(const std::string& text)
{
    const size_t at = text.find_first_not_of("\r\n");
    return at == std::string::npos ? std::string() : text.substr(at);
}
} // namespace linuxfixture
