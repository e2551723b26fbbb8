/*
 * Fetches a document over HTTP on a detached thread and returns the reply through the event loop.
 * Start copies what the thread needs, Fetch does the blocking work there, and CallAfter brings the
 * result to OnReply, which calls the handler. The thread reaches the object only through Shared,
 * whose mutex keeps posting a reply and destroying the object apart.
 */
#include "ui/updatecheck.h"

#include "platform/httpget.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

// What the thread shares with the object: the object, cleared when it goes.
struct CUpdateCheck::Shared
{
    std::mutex mutex;
    CUpdateCheck* owner;
};

namespace
{
CUpdateCheck::Reply Fetch(const std::string& host, uint16_t port, const std::string& path, int timeoutMs,
                          int retryPauseMs)
{
    CUpdateCheck::Reply reply;
    for (;;)
    {
        CHttpGet http(host, port, timeoutMs);
        http.SetHeader("Content-type", "text/html; charset=utf-8");
        ++reply.attempts;
        const bool answered = http.Get(path);
        if (http.Connected())
        {
            // a request that failed once connected is not repeated
            reply.failed = !answered || http.GetStatus() / 100 != 2;
            if (!reply.failed)
                reply.body = http.GetBody();
            return reply;
        }
        // The reply still has its initial failed = true here; three attempts mean two pauses.
        if (reply.attempts >= CUpdateCheck::kAttempts)
            return reply;
        std::this_thread::sleep_for(std::chrono::milliseconds(retryPauseMs));
    }
}
} // namespace

CUpdateCheck::~CUpdateCheck()
{
    if (m_shared)
    {
        // Waits for a post in progress; a reply already queued is then discarded by the
        // wxEvtHandler destructor.
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->owner = nullptr;
    }
}

void CUpdateCheck::SetTimeouts(int requestMs, int retryPauseMs)
{
    m_timeoutMs = requestMs;
    m_retryPauseMs = retryPauseMs;
}

bool CUpdateCheck::SplitServer(const std::string& server, std::string& host, uint16_t& port)
{
    const size_t colon = server.find(':');
    host = server.substr(0, colon);
    port = 80;
    if (host.empty())
        return false;
    if (colon == std::string::npos)
        return true;
    const std::string digits = server.substr(colon + 1);
    // At most 5 digits keep std::stoul in range, and the digit check refuses a sign, a blank or a
    // second colon. 70000 passes here and fails the range check below.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long n = std::stoul(digits);
    if (n < 1 || n > 65535)
        return false;
    port = static_cast<uint16_t>(n);
    return true;
}

std::string CUpdateCheck::RequestPath(const std::string& version)
{
    return "/download/vlmversion.xml?v=" + version;
}

bool CUpdateCheck::Start(const std::string& server, const std::string& path, Handler handler)
{
    if (m_running)
        return false;
    m_running = true;
    m_handler = std::move(handler);
    std::string host;
    uint16_t port = 0;
    if (!SplitServer(server, host, port))
    {
        // Posted and not called directly, so the handler does not run inside Start; the default
        // reply means failed with 0 attempts.
        CallAfter([this] { OnReply(Reply()); });
        return true;
    }
    if (!m_shared)
    {
        m_shared = std::make_shared<Shared>();
        m_shared->owner = this;
    }
    try
    {
        std::thread([shared = m_shared, host, port, path, timeoutMs = m_timeoutMs, pauseMs = m_retryPauseMs] {
            const Reply reply = Fetch(host, port, path, timeoutMs, pauseMs);
            // Held until the post is done, so the owner cannot go away between the test and
            // CallAfter.
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->owner)
                shared->owner->CallAfter([owner = shared->owner, reply] { owner->OnReply(reply); });
        }).detach();
    }
    catch (const std::system_error&)
    {
        CallAfter([this] { OnReply(Reply()); });
    }
    return true;
}

void CUpdateCheck::OnReply(const Reply& reply)
{
    const Handler handler = std::move(m_handler);
    m_handler = nullptr;
    // Clears the flag after the handler, even if that throws. The handler must therefore not
    // destroy this object.
    struct Done
    {
        bool& running;
        ~Done() { running = false; }
    } done{m_running};
    if (handler)
        handler(reply);
}
