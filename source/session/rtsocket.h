#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>

class CConParams;

// Blocking IPv4 TCP client socket of the router session. Every failure is thrown as
// CRTException. Send and receive time out after one second.
class CRTSocket
{
public:
    CRTSocket();
    virtual ~CRTSocket();
    CRTSocket(const CRTSocket&) = delete;
    CRTSocket& operator=(const CRTSocket&) = delete;

    // Counts as connected only when the peer sends something within 10 seconds.
    virtual void Connect(const std::string& host, uint16_t port);
    virtual int Send(const char* bytes, int length);
    // Bytes received, 0 when nothing came within the time-out or the peer closed.
    virtual int Recv(char* buffer, int size);
    virtual int Close();
    // Reads and discards whatever arrives within 25 ms of the previous block.
    virtual int Drain();
    // The same for at most maxMs; false when input was still coming then.
    bool DrainWithin(int maxMs);
    virtual void Login(const CConParams& params);
    virtual bool IsOpen() const;
    virtual bool IsConnected() const;
    virtual bool WaitReadable(int ms);
    virtual bool PollReadable(int ms);
    virtual wxString GetLineEnd() const;

    int GetHandle() const { return m_fd; }

protected:
    // After a failed socket call: returns when the error is a time-out or an
    // interruption, otherwise clears the connected flag and throws RTE_SOCKET.
    void CheckError(int err);
    int CloseTcp();
    // Drain, for at most maxMs when it is not negative; cut tells whether it stopped early.
    int DrainFor(int maxMs, bool& cut);
    void RequireConnected() const;

    bool m_connected;
    int m_fd;
};
