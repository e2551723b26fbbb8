#include "platform/adapters.h"

#include "platform/readfile.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

namespace
{
bool IsEthernetType(const std::string& sysClassNet, const std::string& name)
{
    std::string text;
    if (!ReadWholeFile(sysClassNet + "/" + name + "/type", &text, 64))
        return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text == "1";
}

struct IfAddrsDeleter
{
    void operator()(ifaddrs* a) const
    {
        if (a)
            freeifaddrs(a);
    }
};
} // namespace

bool IsValidInterfaceName(const std::string& name)
{
    if (name.empty() || name.size() >= IFNAMSIZ || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c <= ' ' || c == '/' || c == 127)
            return false;
    return true;
}

std::string FormatIPv4(uint32_t ip)
{
    in_addr a{};
    a.s_addr = htonl(ip);
    char buf[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &a, buf, sizeof buf) ? std::string(buf) : std::string();
}

bool ParseIPv4(const std::string& text, uint32_t* ip)
{
    if (text.find('\0') != std::string::npos)
        return false;
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    *ip = ntohl(a.s_addr);
    return true;
}

std::vector<std::pair<std::string, uint32_t>> ParseDefaultRoutes(const std::string& text)
{
    const uint32_t RTF_UP_FLAG = 0x1, RTF_GATEWAY_FLAG = 0x2;
    std::vector<std::pair<std::string, uint32_t>> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string iface, dest, gw, flags, refcnt, use, metric, mask;
        if (!(fields >> iface >> dest >> gw >> flags >> refcnt >> use >> metric >> mask))
            continue;
        uint32_t d, g, m;
        if (!IsValidInterfaceName(iface) || !ParseHexDigits(dest, 8, &d) || !ParseHexDigits(gw, 8, &g) ||
            !ParseHexDigits(mask, 8, &m) || flags.empty() || flags.size() > 8)
            continue;
        uint32_t f;
        if (!ParseHexDigits(std::string(8 - flags.size(), '0') + flags, 8, &f))
            continue;
        if (d != 0 || m != 0 || g == 0 || (f & (RTF_UP_FLAG | RTF_GATEWAY_FLAG)) != (RTF_UP_FLAG | RTF_GATEWAY_FLAG))
            continue;
        out.emplace_back(iface, ntohl(g));
    }
    return out;
}

std::vector<CNetAdapter> ListEthernetAdapters(const std::string& sysClassNet, const std::string& procNetRoute)
{
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0)
        return {};
    std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);

    std::map<std::string, CNetAdapter> byName;
    std::vector<std::string> order;
    auto adapter = [&](const std::string& name) -> CNetAdapter& {
        auto it = byName.find(name);
        if (it == byName.end())
        {
            it = byName.emplace(name, CNetAdapter()).first;
            it->second.m_name = name;
            order.push_back(name);
        }
        return it->second;
    };

    for (ifaddrs* a = raw; a; a = a->ifa_next)
    {
        if (!a->ifa_name || !a->ifa_addr)
            continue;
        // IPv4 addresses with a label ("eth0:1") belong to the interface before the colon.
        std::string name(a->ifa_name);
        name = name.substr(0, name.find(':'));
        if (!IsValidInterfaceName(name))
            continue;
        if (a->ifa_addr->sa_family == AF_INET)
        {
            sockaddr_in addr, mask{};
            std::memcpy(&addr, a->ifa_addr, sizeof addr);
            if (a->ifa_netmask)
                std::memcpy(&mask, a->ifa_netmask, sizeof mask);
            adapter(name).m_ipv4.push_back({ntohl(addr.sin_addr.s_addr), ntohl(mask.sin_addr.s_addr)});
        }
        else if (a->ifa_addr->sa_family == AF_PACKET)
        {
            sockaddr_ll ll;
            std::memcpy(&ll, a->ifa_addr, sizeof ll);
            CNetAdapter& ad = adapter(name);
            if (ll.sll_ifindex > 0)
                ad.m_index = static_cast<unsigned>(ll.sll_ifindex);
            size_t len = std::min<size_t>(ll.sll_halen, sizeof ll.sll_addr);
            ad.m_hwAddress.assign(ll.sll_addr, ll.sll_addr + len);
        }
    }

    std::string routes;
    std::vector<std::pair<std::string, uint32_t>> gateways;
    if (ReadWholeFile(procNetRoute, &routes))
        gateways = ParseDefaultRoutes(routes);

    std::vector<CNetAdapter> out;
    for (const std::string& name : order)
    {
        CNetAdapter& ad = byName[name];
        if (ad.m_index == 0)
            ad.m_index = if_nametoindex(name.c_str());
        if (ad.m_index == 0 || !IsEthernetType(sysClassNet, name))
            continue;
        for (const auto& g : gateways)
            if (g.first == name)
                ad.m_gateways.push_back(g.second);
        out.push_back(std::move(ad));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const CNetAdapter& x, const CNetAdapter& y) { return x.m_index < y.m_index; });
    return out;
}
