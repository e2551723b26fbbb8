#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <string>

class CConParams;
class CSecretKeyFile;
class CSettingsFile;

// Typed access to the program's single stored values ("velmora/..." of the application
// "tovin"): per user, with the machine-wide settings as fallback for reading. Readers of
// required values throw CRTException(RTE_CONFIG) when the value is missing; every
// operation throws RTE_SOCKET when there is no configuration object, except the few
// noted. The router password and the key passphrase are stored protected.
class CConfigData
{
public:
    // The settings of the current user (XDG configuration folder).
    CConfigData();
    // Given files; an empty user file means no configuration object.
    CConfigData(const std::string& userFile, const std::string& machineFile);
    virtual ~CConfigData();
    CConfigData(const CConfigData&) = delete;
    CConfigData& operator=(const CConfigData&) = delete;

    wxString GetUser() const;
    wxString GetPassword() const;
    wxString GetIP() const;
    uint16_t GetPort() const;
    int GetProto() const;             // 0 when missing or without configuration
    bool GetSSHKeys() const;
    wxString GetSSHPubKey() const;
    wxString GetSSHPrvKey() const;
    wxString GetSSHPhrase() const;
    wxString GetLogin() const;        // "login" when missing
    wxString GetShell() const;        // "sh" when missing
    wxString GetHttpBeforeConnect() const;
    bool GetEnableHttpBeforeConnect() const;
    int GetLang() const;              // the stored language id
    wxString GetProperties() const;
    wxString GetPing() const;
    wxString GetFilters(int n) const;
    wxString GetMacList(int n) const;
    wxString GetOptXML() const;
    wxString GetPortForward() const;
    wxString GetADSLTweak() const;    // empty when missing or without configuration
    wxString GetChainSeed() const;    // empty when missing or without configuration
    bool GetEnableIPResolve() const;

    void SetFilters(const wxString& text, int n);
    void SetMacList(const wxString& text, int n);
    void SetChainSeed(const wxString& text); // does nothing without configuration

    // The thirteen connection values, saved together; the password and the passphrase
    // protected. RTE_CONFIG with a message when they cannot be protected or saved.
    void SetConnection(const CConParams& params);
    void SetPassword(const wxString& password);
    void SetSSHPhrase(const wxString& phrase);

    // Protected form of a secret for the value `context`, and back; a value without the
    // protection mark is returned as it is (stored in clear by an older version).
    // RTE_CONFIG with a message when the key file is missing, foreign or damaged.
    wxString Protect(const wxString& plain, const std::string& context) const;
    wxString Unprotect(const wxString& stored, const std::string& context) const;

    // The configuration object, through which the other values are written; null when
    // there is none.
    CSettingsFile* GetConfig() const { return m_config.get(); }
    // Why there is no configuration object.
    const wxString& GetError() const { return m_error; }

private:
    void Open(const std::string& userFile, const std::string& machineFile);
    CSettingsFile& Config() const;
    bool ReadText(const char* name, wxString& value) const;
    wxString RequiredText(const char* name) const;
    wxString OptionalText(const char* name, const wxString& def) const;
    bool ReadNumber(const char* name, long& value) const;
    bool OptionalFlag(const char* name) const;
    void WriteText(const wxString& name, const wxString& text);
    void WriteSecret(const char* name, const wxString& plain);

    std::unique_ptr<CSettingsFile> m_config;
    std::unique_ptr<CSecretKeyFile> m_keys;
    wxString m_error;
};
