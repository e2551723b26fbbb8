#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A small blocking HTTP/1.0 GET over IPv4, bounded by a time-out and by the size of
// the reply it keeps.
class CHttpGet
{
public:
    CHttpGet(const std::string& host, uint16_t port, int timeoutMs);

    void SetHeader(const std::string& name, const std::string& value);
    // Basic credentials; nothing is sent for an empty user.
    void SetCredentials(const std::string& user, const std::string& password);

    // True when a response came; its status line and body are then available. The path
    // must start with '/' and hold no blanks or control characters.
    bool Get(const std::string& path);
    int GetStatus() const { return m_status; }
    // True when the last Get reached the server (a failure after that is the request's).
    bool Connected() const { return m_connected; }
    const std::string& GetBody() const { return m_body; }

    static bool IsValidPath(const std::string& path);

    // The most of a reply that is kept; a longer reply fails the request.
    static constexpr size_t kMaxReply = 1024 * 1024;

private:
    std::string m_host;
    uint16_t m_port;
    int m_timeoutMs;
    std::string m_headers;
    int m_status;
    bool m_connected;
    std::string m_body;
};
