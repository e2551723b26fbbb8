#pragma once

#include "session/hostkeystore.h"

#include <string>

class CConfigData;

// Host-key fingerprints kept with the connection settings, one value per router under
// "velmora/hostkeys". The settings file serialises the link worker's and the GUI
// thread's reads and writes.
class CConfigHostKeyStore : public IHostKeyStore
{
public:
    explicit CConfigHostKeyStore(CConfigData& config);

    bool Find(const std::string& router, std::string& fingerprint) override;
    // Nothing is remembered when the settings cannot be written.
    void Remember(const std::string& router, const std::string& fingerprint) override;

    // The value name of a router: characters other than letters, digits, '.', '-' and
    // '_' are written as %XX, so that any "host:port" text makes one plain name.
    static std::string ValueName(const std::string& router);

private:
    CConfigData& m_config;
};
