#include "session/socketholder.h"

#include "core/conparams.h"
#include "session/rsshsocket.h"
#include "session/rtelnetsocket.h"
#include "core/rtexception.h"

#include <new>

CSocketHolder::CSocketHolder(int proto) : m_proto(proto)
{
}

CSocketHolder::~CSocketHolder() = default;

CRTSocket& CSocketHolder::GetSocket()
{
    if (!m_socket)
    {
        try
        {
            if (m_proto == CConParams::PROTO_TELNET)
                m_socket = std::make_unique<CRTelnetSocket>();
            else if (m_proto == CConParams::PROTO_SSH)
                m_socket = std::make_unique<CRSSHSocket>();
        }
        catch (const std::bad_alloc&)
        {
        }
        if (!m_socket)
            throw CRTException(RTE_SOCKET);
    }
    return *m_socket;
}

void CSocketHolder::Release()
{
    m_socket.reset();
}
