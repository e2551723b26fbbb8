#pragma once

#include "session/hostkeystore.h"

#include <map>
#include <mutex>

// Host-key fingerprints kept for the life of the process.
class CMemHostKeyStore : public IHostKeyStore
{
public:
    bool Find(const std::string& router, std::string& fingerprint) override;
    void Remember(const std::string& router, const std::string& fingerprint) override;
    void Forget(const std::string& router);

private:
    std::mutex m_lock;
    std::map<std::string, std::string> m_keys;
};
