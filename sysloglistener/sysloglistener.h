#pragma once

#include "sysloglistener/syslogmessage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBeepSession;

// Options of CSysLogListener::SetOption.
enum cSysLogOption
{
    SLOPT_LISTENERS = 1,        // bit set of SL_LISTEN_*; default SL_LISTEN_UDP
    SLOPT_3195_PORT = 2,        // TCP port of the RFC 3195 listener; default 601 (0: any free port)
    SLOPT_MAX_SESSIONS = 3,     // RFC 3195 sessions served at once, 1..256; default 16
    SLOPT_UDP_PORT = 4,         // UDP port; default 514 (0: any free port)
    SLOPT_MAX_MESSAGE = 5,      // longest message kept in bytes, 480..65535; default 8192
    SLOPT_IDLE_TIMEOUT_MS = 6,  // a silent session is closed after this; default 300000
    SLOPT_FRAME_TIMEOUT_MS = 7  // an unfinished BEEP frame is given up after this; default 30000
};

// Listeners for SLOPT_LISTENERS. The RFC 3195 listener runs when a profile is chosen.
enum
{
    SL_LISTEN_UDP = 1,
    SL_LISTEN_3195_RAW = 2,
    SL_LISTEN_3195_COOKED = 4,
    SL_LISTEN_ALL = 7
};

enum cSysLogResult
{
    SLR_OK = 0,
    SLR_BAD_OPTION = 1,     // unknown option
    SLR_BAD_VALUE = 2,      // value out of range, or no call-back
    SLR_NOT_SET_UP = 3,     // Run before SetupListeners
    SLR_ALREADY_SET_UP = 4, // options are fixed once the listeners are set up
    SLR_NO_LISTENER = 5,    // nothing to listen on: none chosen, or none could be bound
    SLR_BIND_FAILED = 6,    // a chosen port could not be bound (LastError, FailedPorts)
    SLR_SYSTEM_ERROR = 7    // a socket call failed (LastError)
};

// A syslog receiver: plain UDP and RFC 3195 (BEEP, RAW and COOKED profiles) on one
// thread and one poll loop. Use: set options, SetupListeners with the message
// call-back, Run on the receiving thread; RequestStop from any thread ends Run.
// All other calls belong to one thread and must not overlap Run.
class CSysLogListener
{
public:
    CSysLogListener();
    ~CSysLogListener();
    CSysLogListener(const CSysLogListener&) = delete;
    CSysLogListener& operator=(const CSysLogListener&) = delete;

    cSysLogResult SetOption(cSysLogOption option, int value);
    int GetOption(cSysLogOption option) const;
    // Dotted IPv4 address the listeners bind to; default "0.0.0.0" (all interfaces).
    cSysLogResult SetBindAddress(const std::string& address);

    // Opens the chosen listeners; callback(user, msg) then gets every message on the
    // thread of Run. SLR_BIND_FAILED when a port could not be bound: the listeners that
    // could be bound stay open and Run serves them (UdpPort, Rfc3195Port tell which).
    cSysLogResult SetupListeners(CSysLogCallback callback, void* user);

    // Serves until RequestStop (also when that came first). SLR_OK when stopped.
    cSysLogResult Run();
    // Ends Run within a moment; safe from any thread, also before Run starts.
    void RequestStop();

    const std::string& LastError() const { return m_error; }
    const std::vector<int>& FailedPorts() const { return m_failedPorts; }
    // Bound ports (0: not listening); useful with port option 0.
    int UdpPort() const { return m_udpPort; }
    int Rfc3195Port() const { return m_tcpPort; }

    // Counters since set-up; read them after Run returns (or from its thread).
    uint64_t MessagesDelivered() const { return m_delivered; }
    uint64_t SessionsAccepted() const { return m_accepted; }
    uint64_t SessionsRefused() const { return m_refused; }      // over the session limit
    uint64_t SessionsAborted() const { return m_aborted; }      // broke the protocol or timed out
    const std::string& LastSessionError() const { return m_lastSessionError; }

private:
    struct CConnection
    {
        int fd = -1;
        std::unique_ptr<CBeepSession> session;
        long long lastInputMs = 0;
        long long frameSinceMs = 0; // when the unfinished frame began (0: none)
    };

    static void Deliver(void* self, const CSysLogMessage& msg);
    bool OpenSocket(bool udp, int port, int& fd, int& bound);
    void ReadDatagrams();
    void AcceptSessions(long long now);
    // False when the connection is to be closed.
    bool ServeInput(CConnection& c, long long now);
    bool ServeOutput(CConnection& c);
    void DropConnection(size_t index, const std::string& why);
    int PollTimeout(long long now) const;

    int m_options[8] = {};
    std::string m_bindAddress = "0.0.0.0";
    CSysLogCallback m_callback = nullptr;
    void* m_user = nullptr;
    bool m_setUp = false;

    int m_wakeFd = -1;
    std::atomic<bool> m_stop{false};
    int m_udpFd = -1;
    int m_tcpFd = -1;
    int m_udpPort = 0;
    int m_tcpPort = 0;
    std::vector<CConnection> m_connections;
    std::vector<char> m_buffer;
    CSysLogMessage m_msg;
    // The sender of the last datagram, to skip formatting the same address again.
    uint32_t m_lastAddr = 0;
    uint16_t m_lastPort = 0;
    bool m_haveLast = false;

    std::string m_error;
    std::vector<int> m_failedPorts;
    std::string m_lastSessionError;
    uint64_t m_delivered = 0;
    uint64_t m_accepted = 0;
    uint64_t m_refused = 0;
    uint64_t m_aborted = 0;
};
