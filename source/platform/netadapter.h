#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One Ethernet-type network interface of this PC. IPv4 values are in host byte order.
class CNetAdapter
{
public:
    struct Address
    {
        uint32_t ip;
        uint32_t mask;
    };

    std::string m_name;
    unsigned m_index = 0;                // interface index
    std::vector<uint8_t> m_hwAddress;    // empty when the system gives none
    std::vector<Address> m_ipv4;         // in the order the system lists them
    std::vector<uint32_t> m_gateways;    // default routes through this interface
};
