#pragma once

#include <wx/string.h>

#include <string>

class CConParams;

// A logged-in session with the router's command shell. Commands go out as 7-bit text;
// what the router prints comes back byte for byte.
class ILink
{
public:
    virtual ~ILink() = default;
    virtual void Init() = 0;
    virtual void Connect(const CConParams& params) = 0;
    // Contents of a router file; empty when it is missing.
    virtual std::string ReadFile(const wxString& path) = 0;
    // Output of one command line, without its echo and the closing prompt line.
    virtual std::string Execute(const wxString& command, int timeoutMs) = 0;
    // Sends text as it is (no line end) and returns the raw reply.
    virtual std::string ExecuteRaw(const wxString& text, int timeoutMs) = 0;
    virtual void Disconnect() = 0;
    // The most recent few KiB received, with passwords masked.
    virtual std::string GetTranscript() const = 0;
    virtual bool IsConnected() const = 0;
};
