#pragma once

#include <array>
#include <string>

// The update server's answer: the manifest it returns (root "velmora" with the offered
// version, an optional child "win" with the download address and its own version) and
// what a finished check shows for it.
class CUpdateManifest
{
public:
    // What a finished check shows.
    enum Answer
    {
        ANSWER_NONE,        // nothing
        ANSWER_UNREACHABLE, // the server could not be asked
        ANSWER_LATEST,      // this version is the latest
        ANSWER_UPDATE       // the update dialog for GetVersion and GetAddress
    };

    // Reads a reply body (UTF-8; every character above 127 becomes '_'). False when it
    // is not a manifest: not XML, or another root element. The address is kept only
    // when it is an http:// or https:// address.
    bool Parse(const std::string& body);
    const std::string& GetVersion() const { return m_version; }
    const std::string& GetAddress() const { return m_address; }

    // The answer to a finished request against the running version. A failed request
    // (no connection, no reply, a status other than 2xx) is reported only when not
    // silent; a manifest without version or address shows nothing in both modes.
    Answer Decide(bool requestFailed, const std::string& body, bool silent, const std::string& current);

    // Major, minor and build: up to three decimal numbers joined by points. A part that
    // is not a number (or does not fit 32 bits) and a missing part read as 0.
    static std::array<unsigned, 3> ReadVersion(const std::string& text);
    static bool IsNewerVersion(const std::string& version, const std::string& current);
    static bool IsDownloadAddress(const std::string& address);
    // UTF-8 with every character above 127 (and every byte that is not UTF-8) as '_'.
    static std::string ToAscii(const std::string& utf8);

private:
    std::string m_version;
    std::string m_address;
};
