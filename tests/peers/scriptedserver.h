#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A byte-exact TCP server on 127.0.0.1 for telnet edge cases. Every accepted
// connection runs the same script of steps, one connection after the other; after
// the last step the connection stays open and is read until the client closes it.
// Bytes the client sends are recorded during every step.
//
//   CScriptedServer s;
//   s.Send(CScriptedServer::Iac(251, 1)).Pause(50).Send("login: ").ExpectText("\r\n");
//   ASSERT_TRUE(s.Start());
class CScriptedServer
{
public:
    CScriptedServer() = default;
    ~CScriptedServer();
    CScriptedServer(const CScriptedServer&) = delete;
    CScriptedServer& operator=(const CScriptedServer&) = delete;

    // Script building (before Start).
    CScriptedServer& Send(const std::string& bytes);                  // one send() call (large data: as many as needed)
    CScriptedServer& SendBytewise(const std::string& bytes, int gapMs = 5); // 1-byte blocks
    CScriptedServer& Pause(int ms);                                   // silence, ends early on Stop
    CScriptedServer& Expect(size_t count, int timeoutMs = 5000);      // until count more bytes came
    CScriptedServer& ExpectText(const std::string& text, int timeoutMs = 5000); // until text came
    CScriptedServer& ReadIdle(int idleMs, int timeoutMs = 5000);      // until idleMs of silence
    CScriptedServer& Reset();                                         // RST: SO_LINGER 0, close
    CScriptedServer& Close();                                         // orderly close

    // Listens on a free port and serves in its own thread. False when no socket.
    bool Start();
    // Ends every step at once, closes the connection and joins the thread.
    void Stop();
    int Port() const { return m_port; }

    // All bytes received so far, over all connections, in order.
    std::string Received() const;
    // Bytes received on connection n (0-based); empty when there is none.
    std::string ReceivedOn(size_t n) const;
    size_t Connections() const;
    // True once at least count bytes came in total.
    bool WaitReceived(size_t count, int timeoutMs) const;
    bool WaitConnections(size_t count, int timeoutMs) const;
    // True once the script of connection n has ended (finished, reset or closed).
    bool WaitScriptDone(size_t n, int timeoutMs) const;

    // The three bytes IAC cmd option.
    static std::string Iac(int cmd, int option);

private:
    enum class Kind { Send, SendBytewise, Pause, Expect, ExpectText, ReadIdle, Reset, Close };
    struct Step
    {
        Kind kind;
        std::string data;
        int ms;
        size_t count;
    };

    CScriptedServer& Add(Kind kind, const std::string& data, int ms, size_t count);
    void Serve();
    // Runs the script on one connection; false when it closed the socket itself.
    bool RunScript(int fd, size_t conn);
    // All of data, in one send() when the socket buffer takes it; ends early on Stop.
    bool SendData(int fd, const std::string& data);
    // Waits up to ms for input (recorded) or Stop; -1 on close/error/stop, 0 on time-out, 1 on data.
    int ReadFor(int fd, size_t conn, int ms);
    bool Stopping() const { return m_stop.load(); }

    std::vector<Step> m_steps;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_received;
    std::string m_all;
    size_t m_scriptsDone = 0;
};
