#pragma once

#include <wx/event.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Asks the update server for its manifest on a thread of its own and hands the reply to
// the GUI thread. Destroying the object drops a reply still to come: the thread runs on
// until its request ends but then touches nothing of the object.
class CUpdateCheck : public wxEvtHandler
{
public:
    struct Reply
    {
        // No connection, no reply, or a status other than 2xx.
        bool failed = true;
        int attempts = 0; // connections tried
        std::string body;
    };
    typedef std::function<void(const Reply& reply)> Handler;

    static constexpr int kAttempts = 3;
    static constexpr int kTimeoutMs = 10000;
    static constexpr int kRetryPauseMs = 1000;

    CUpdateCheck() = default;
    ~CUpdateCheck() override;
    CUpdateCheck(const CUpdateCheck&) = delete;
    CUpdateCheck& operator=(const CUpdateCheck&) = delete;

    // Asks server ("host" or "host:port", port 80 by default) for the path; the handler
    // runs on the GUI thread with the reply. False, with nothing done, while a check
    // runs (the handler of the running check included).
    bool Start(const std::string& server, const std::string& path, Handler handler);
    bool IsRunning() const { return m_running; }
    // The time-out of one request and the pause after a connection that failed.
    void SetTimeouts(int requestMs, int retryPauseMs);

    // False for an empty host or a port that is not 1 to 65535.
    static bool SplitServer(const std::string& server, std::string& host, uint16_t& port);
    // The manifest's path on the server, naming the running version.
    static std::string RequestPath(const std::string& version);

private:
    struct Shared;
    void OnReply(const Reply& reply);

    std::shared_ptr<Shared> m_shared;
    Handler m_handler;
    bool m_running = false;
    int m_timeoutMs = kTimeoutMs;
    int m_retryPauseMs = kRetryPauseMs;
};
