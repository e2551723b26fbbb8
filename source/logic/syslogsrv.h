#pragma once

#include "session/commandqueue.h"
#include "sysloglistener/sysloglistener.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <mutex>
#include <string>

class CSysLogMessage;
class CSysLogRecord;

// Posted by the syslog server to its owner (id 0, no payload) when its result queue
// turns from empty to non-empty, or when it has a set-up error to report: the handler
// takes every waiting result (and TakeSetupError) in one go.
wxDECLARE_EVENT(wxEVT_SYSLOG_MESSAGE, wxThreadEvent);

// The syslog server: a joinable thread running the UDP and RFC 3195 listeners. Every
// received message becomes a CMD_SYSLOG_MESSAGE result carrying its CSysLogRecord.
// The owner creates it, calls Start, and Stop (or deletes it) to end it.
class CSysLogSrv : public wxThread, public CCommandQueue
{
public:
    // udpPort and rfc3195Port 0: any free port. listeners: SL_LISTEN_* bits.
    CSysLogSrv(wxEvtHandler* owner, int udpPort, int rfc3195Port = 601, int listeners = SL_LISTEN_ALL,
               const std::string& bindAddress = "0.0.0.0");
    ~CSysLogSrv() override;

    // Creates and runs the thread; throws CRTException RTE_SETUP when it cannot, or
    // when the server was started or stopped before.
    void Start();
    // Ends the listeners and joins the thread (well within 200 ms); from the owner's
    // thread, any number of times, also before Start.
    void Stop();

    // True while the listener loop serves at least one bound port (ports below).
    bool IsListening() const { return m_listening.load(); }
    // The bound ports; 0 when not listening there.
    int GetUdpPort() const { return m_boundUdpPort.load(); }
    int GetRfc3195Port() const { return m_bound3195Port.load(); }
    // A port that could not be bound, or any other set-up failure: the text is handed
    // out once; an event was posted when it was set. False when there is none.
    bool TakeSetupError(wxString& text);

protected:
    ExitCode Entry() override;

private:
    static void OnMessage(void* user, const CSysLogMessage& msg);
    static CSysLogRecord MakeRecord(const CSysLogMessage& msg);
    void PostMessageEvent();
    void SetSetupError(const std::string& text);

    wxEvtHandler* m_owner;
    const int m_udpPort;
    const int m_rfc3195Port;
    const int m_listeners;
    const std::string m_bindAddress;

    // Guards the listener pointer and the stop flag between Entry and Stop.
    std::mutex m_lock;
    CSysLogListener* m_listener = nullptr;
    bool m_stopping = false;
    bool m_started = false; // owner's thread only

    std::atomic<bool> m_listening{false};
    std::atomic<int> m_boundUdpPort{0};
    std::atomic<int> m_bound3195Port{0};
    std::mutex m_errorLock;
    std::string m_setupError; // 8-bit: no wxString shared between the threads
    bool m_haveSetupError = false;
};
