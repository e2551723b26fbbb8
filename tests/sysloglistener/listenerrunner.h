#pragma once

// Runs a CSysLogListener on loopback in its own thread and collects what it delivers.

#include "sysloglistener/sysloglistener.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class CListenerRunner
{
public:
    // Both listeners on 127.0.0.1, any free ports, short session time-outs.
    explicit CListenerRunner(std::map<cSysLogOption, int> options = {})
    {
        m_listener.SetBindAddress("127.0.0.1");
        m_listener.SetOption(SLOPT_LISTENERS, SL_LISTEN_ALL);
        m_listener.SetOption(SLOPT_UDP_PORT, 0);
        m_listener.SetOption(SLOPT_3195_PORT, 0);
        m_listener.SetOption(SLOPT_IDLE_TIMEOUT_MS, 5000);
        m_listener.SetOption(SLOPT_FRAME_TIMEOUT_MS, 5000);
        for (const auto& o : options)
            m_listener.SetOption(o.first, o.second);
        m_setup = m_listener.SetupListeners(&CListenerRunner::OnMessage, this);
        m_thread = std::thread([this] { m_result = m_listener.Run(); });
    }

    ~CListenerRunner() { Stop(); }

    void Stop()
    {
        if (!m_thread.joinable())
            return;
        m_listener.RequestStop();
        m_thread.join();
    }

    cSysLogResult SetupResult() const { return m_setup; }
    cSysLogResult RunResult() const { return m_result; }
    CSysLogListener& Listener() { return m_listener; }
    int UdpPort() const { return m_listener.UdpPort(); }
    int TcpPort() const { return m_listener.Rfc3195Port(); }

    // True when at least count messages arrived within timeoutMs.
    bool WaitFor(size_t count, int timeoutMs = 3000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return m_messages.size() >= count; });
    }

    std::vector<CSysLogMessage> Messages()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages.size();
    }

private:
    static void OnMessage(void* user, const CSysLogMessage& msg)
    {
        CListenerRunner* me = static_cast<CListenerRunner*>(user);
        std::lock_guard<std::mutex> lock(me->m_mutex);
        me->m_messages.push_back(msg);
        me->m_cv.notify_all();
    }

    CSysLogListener m_listener;
    cSysLogResult m_setup = SLR_OK;
    cSysLogResult m_result = SLR_OK;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<CSysLogMessage> m_messages;
};
