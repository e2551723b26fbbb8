#include "session/memhostkeystore.h"

bool CMemHostKeyStore::Find(const std::string& router, std::string& fingerprint)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_keys.find(router);
    if (it == m_keys.end())
        return false;
    fingerprint = it->second;
    return true;
}

void CMemHostKeyStore::Remember(const std::string& router, const std::string& fingerprint)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_keys[router] = fingerprint;
}

void CMemHostKeyStore::Forget(const std::string& router)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_keys.erase(router);
}
