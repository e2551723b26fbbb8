#pragma once

#include <string>

// Remembers the SSH host-key fingerprint of each router, keyed by "host:port".
class IHostKeyStore
{
public:
    virtual ~IHostKeyStore() = default;
    // False when nothing is remembered for the router.
    virtual bool Find(const std::string& router, std::string& fingerprint) = 0;
    virtual void Remember(const std::string& router, const std::string& fingerprint) = 0;
};
