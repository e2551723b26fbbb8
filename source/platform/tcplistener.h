#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// One listening TCP socket of the current network namespace.
class CTcpListener
{
public:
    bool m_v6 = false;          // from the IPv6 table
    std::string m_address;      // local address as inet_ntop writes it ("0.0.0.0", "::")
    uint16_t m_port = 0;
    uint64_t m_inode = 0;       // socket inode
    pid_t m_pid = -1;           // owning process, -1 when not found
    std::string m_exePath;      // that process's executable
};
