#pragma once

#include <memory>

class CRTSocket;

// Owns the router link's socket and creates it on first use for the protocol kind.
class CSocketHolder
{
public:
    explicit CSocketHolder(int proto = 0);
    ~CSocketHolder();
    CSocketHolder(const CSocketHolder&) = delete;
    CSocketHolder& operator=(const CSocketHolder&) = delete;

    void SetProto(int proto) { m_proto = proto; }
    int GetProto() const { return m_proto; }
    // Telnet for kind 0, SSH for kind 1; any other kind throws RTE_SOCKET.
    CRTSocket& GetSocket();
    CRTSocket* Peek() const { return m_socket.get(); }
    void Release();

private:
    int m_proto;
    std::unique_ptr<CRTSocket> m_socket;
};
