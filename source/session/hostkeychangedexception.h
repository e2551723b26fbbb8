#pragma once

#include "core/rtexception.h"

#include <string>

// A router showed another SSH host key than the one remembered for it: RTE_SSH_SESSION
// for every catcher, with what a user needs to decide whether to accept the new key.
class CHostKeyChangedException : public CRTException
{
public:
    // router: the host-key store's key ("host:port"); the fingerprints as the store keeps them.
    CHostKeyChangedException(const std::string& router, const std::string& known, const std::string& seen);

    const std::string& GetRouter() const { return m_router; }
    const std::string& GetKnown() const { return m_known; }
    const std::string& GetSeen() const { return m_seen; }

private:
    std::string m_router;
    std::string m_known;
    std::string m_seen;
};
