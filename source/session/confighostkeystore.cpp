#include "session/confighostkeystore.h"

#include "core/configdata.h"
#include "platform/settingsfile.h"

#include <cctype>
#include <cstdio>

CConfigHostKeyStore::CConfigHostKeyStore(CConfigData& config) : m_config(config)
{
}

std::string CConfigHostKeyStore::ValueName(const std::string& router)
{
    std::string name = "velmora/hostkeys/";
    for (const char ch : router)
    {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
            name += ch;
        else
        {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            name += hex;
        }
    }
    return name;
}

bool CConfigHostKeyStore::Find(const std::string& router, std::string& fingerprint)
{
    CSettingsFile* config = m_config.GetConfig();
    wxString value;
    if (!config || !config->Read(wxString::FromAscii(ValueName(router).c_str()), value) || !value.IsAscii())
        return false;
    fingerprint = value.ToStdString();
    return true;
}

void CConfigHostKeyStore::Remember(const std::string& router, const std::string& fingerprint)
{
    if (CSettingsFile* config = m_config.GetConfig())
        config->Write(wxString::FromAscii(ValueName(router).c_str()), wxString::FromAscii(fingerprint.c_str()));
}
