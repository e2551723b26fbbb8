#include "logic/routeraddress.h"

#include "platform/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>

bool CRouterAddress::Resolve(const wxString& host, uint32_t& address)
{
    if (host.empty())
        return false;
    const wxScopedCharBuffer name = host.utf8_str();
    in_addr numeric{};
    if (inet_aton(name.data(), &numeric) != 0)
    {
        address = numeric.s_addr;
        return true;
    }
    AddrInfoPtr found = ResolveHost(name.data(), 23);
    if (!found || !found->ai_addr || found->ai_family != AF_INET)
        return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    return true;
}

bool CRouterAddress::Get(const wxString& host, int64_t now, uint32_t& address)
{
    if (host != m_host || (!m_known && now - m_lookupTime >= kRetrySeconds))
    {
        m_host = host;
        m_lookupTime = now;
        m_known = Resolve(m_host, m_address);
    }
    if (m_known)
        address = m_address;
    return m_known;
}

wxString CRouterAddress::GetDotted(const wxString& host, int64_t now)
{
    uint32_t address = 0;
    if (!Get(host, now, address))
        return wxString();
    in_addr a{};
    a.s_addr = address;
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &a, text, sizeof text) ? wxString::FromAscii(text) : wxString();
}
