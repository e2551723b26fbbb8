#include "core/configdata.h"

#include "core/conparams.h"
#include "core/rtexception.h"
#include "platform/secretkeyfile.h"
#include "platform/settingsfile.h"

#include <wx/intl.h>

#include <climits>
#include <utility>
#include <vector>

namespace
{
const char kAppName[] = "tovin";
const char kKeyFile[] = "tovin.key";

wxString Indexed(const char* name, int n)
{
    return wxString::Format("%s_%d", name, n);
}

std::string ToUtf8(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}
} // namespace

CConfigData::CConfigData()
{
    std::string user, machine;
    CSettingsFile::DefaultPaths(kAppName, user, machine);
    Open(user, machine);
}

CConfigData::CConfigData(const std::string& userFile, const std::string& machineFile)
{
    Open(userFile, machineFile);
}

CConfigData::~CConfigData() = default;

void CConfigData::Open(const std::string& userFile, const std::string& machineFile)
{
    std::unique_ptr<CSettingsFile> config(new CSettingsFile(userFile, machineFile));
    if (!config->IsOk())
    {
        m_error = config->GetError();
        return;
    }
    m_keys.reset(new CSecretKeyFile(config->GetFolder() + "/" + kKeyFile));
    m_config = std::move(config);
}

CSettingsFile& CConfigData::Config() const
{
    if (!m_config)
        throw CRTException(RTE_SOCKET, m_error);
    return *m_config;
}

bool CConfigData::ReadText(const char* name, wxString& value) const
{
    return Config().Read(name, value);
}

wxString CConfigData::RequiredText(const char* name) const
{
    wxString value;
    if (!ReadText(name, value))
        throw CRTException(RTE_CONFIG);
    return value;
}

wxString CConfigData::OptionalText(const char* name, const wxString& def) const
{
    wxString value;
    return ReadText(name, value) ? value : def;
}

bool CConfigData::ReadNumber(const char* name, long& value) const
{
    return Config().Read(name, value) && value >= INT32_MIN && value <= INT32_MAX;
}

bool CConfigData::OptionalFlag(const char* name) const
{
    long value = 0;
    return ReadNumber(name, value) && value != 0;
}

wxString CConfigData::GetUser() const
{
    return RequiredText("velmora/user");
}

wxString CConfigData::GetPassword() const
{
    return Unprotect(RequiredText("velmora/password"), "velmora/password");
}

wxString CConfigData::GetIP() const
{
    return RequiredText("velmora/ip");
}

uint16_t CConfigData::GetPort() const
{
    long value = 0;
    if (!ReadNumber("velmora/port", value) || value < 0 || value > 65535)
        throw CRTException(RTE_CONFIG);
    return static_cast<uint16_t>(value);
}

int CConfigData::GetProto() const
{
    long value = 0;
    if (!m_config || !ReadNumber("velmora/proto", value))
        return 0;
    return static_cast<int>(value);
}

bool CConfigData::GetSSHKeys() const
{
    return OptionalFlag("velmora/sshkeys");
}

wxString CConfigData::GetSSHPubKey() const
{
    return OptionalText("velmora/sshpubkey", wxString());
}

wxString CConfigData::GetSSHPrvKey() const
{
    return OptionalText("velmora/sshprvkey", wxString());
}

wxString CConfigData::GetSSHPhrase() const
{
    return Unprotect(OptionalText("velmora/sshphrase", wxString()), "velmora/sshphrase");
}

wxString CConfigData::GetLogin() const
{
    return OptionalText("velmora/login", wxS("login"));
}

wxString CConfigData::GetShell() const
{
    return OptionalText("velmora/shell", wxS("sh"));
}

wxString CConfigData::GetHttpBeforeConnect() const
{
    return OptionalText("velmora/httpbeforeconnect", wxS("/setup.cgi?todo=debug"));
}

bool CConfigData::GetEnableHttpBeforeConnect() const
{
    return OptionalFlag("velmora/enablehttpbeforeconnect");
}

int CConfigData::GetLang() const
{
    long value = 0;
    if (!ReadNumber("velmora/lang", value))
        throw CRTException(RTE_CONFIG);
    return static_cast<int>(value);
}

wxString CConfigData::GetProperties() const
{
    return RequiredText("velmora/properties");
}

wxString CConfigData::GetPing() const
{
    return RequiredText("velmora/ping");
}

wxString CConfigData::GetFilters(int n) const
{
    return RequiredText(Indexed("velmora/filters", n).c_str());
}

wxString CConfigData::GetMacList(int n) const
{
    return RequiredText(Indexed("velmora/maclist", n).c_str());
}

wxString CConfigData::GetOptXML() const
{
    return RequiredText("velmora/optxml");
}

wxString CConfigData::GetPortForward() const
{
    return RequiredText("velmora/portforward");
}

wxString CConfigData::GetADSLTweak() const
{
    return m_config ? OptionalText("velmora/adsltweak", wxString()) : wxString();
}

wxString CConfigData::GetChainSeed() const
{
    return m_config ? OptionalText("velmora/chainseed", wxString()) : wxString();
}

bool CConfigData::GetEnableIPResolve() const
{
    return OptionalFlag("velmora/enableipresolve");
}

void CConfigData::WriteText(const wxString& name, const wxString& text)
{
    if (!Config().Write(name, text))
        throw CRTException(RTE_CONFIG, m_config->GetError());
}

void CConfigData::SetFilters(const wxString& text, int n)
{
    WriteText(Indexed("velmora/filters", n), text);
}

void CConfigData::SetMacList(const wxString& text, int n)
{
    WriteText(Indexed("velmora/maclist", n), text);
}

void CConfigData::SetChainSeed(const wxString& text)
{
    if (m_config)
        m_config->Write("velmora/chainseed", text);
}

wxString CConfigData::Protect(const wxString& plain, const std::string& context) const
{
    Config();
    std::string secret = ToUtf8(plain);
    std::string stored;
    wxString error;
    const bool ok = m_keys->Protect(secret, context, stored, error);
    std::fill(secret.begin(), secret.end(), '\0');
    if (!ok)
        throw CRTException(RTE_CONFIG, error);
    return wxString::FromAscii(stored.c_str());
}

wxString CConfigData::Unprotect(const wxString& stored, const std::string& context) const
{
    if (!stored.StartsWith("enc1:"))
        return stored;
    Config();
    std::string plain;
    wxString error;
    if (!stored.IsAscii() || !m_keys->Unprotect(stored.ToStdString(), context, plain, error))
        throw CRTException(RTE_CONFIG, error.empty() ? wxString(_("The stored secret is damaged")) : error);
    wxString text = wxString::FromUTF8(plain.data(), plain.size());
    std::fill(plain.begin(), plain.end(), '\0');
    return text;
}

void CConfigData::WriteSecret(const char* name, const wxString& plain)
{
    WriteText(name, Protect(plain, name));
}

void CConfigData::SetPassword(const wxString& password)
{
    WriteSecret("velmora/password", password);
}

void CConfigData::SetSSHPhrase(const wxString& phrase)
{
    WriteSecret("velmora/sshphrase", phrase);
}

void CConfigData::SetConnection(const CConParams& p)
{
    auto number = [](long v) { return wxString::Format("%ld", v); };
    const std::vector<std::pair<wxString, wxString>> values = {
        {"velmora/user", p.m_user},
        {"velmora/password", Protect(p.m_password, "velmora/password")},
        {"velmora/ip", p.m_host},
        {"velmora/port", number(p.m_port)},
        {"velmora/proto", number(p.m_proto)},
        {"velmora/sshkeys", number(p.m_useSSHKeys ? 1 : 0)},
        {"velmora/sshpubkey", p.m_pubKeyPath},
        {"velmora/sshprvkey", p.m_prvKeyPath},
        {"velmora/sshphrase", Protect(p.m_passphrase, "velmora/sshphrase")},
        {"velmora/login", p.m_loginPrompt},
        {"velmora/shell", p.m_shell},
        {"velmora/httpbeforeconnect", p.m_httpRequest},
        {"velmora/enablehttpbeforeconnect", number(p.m_sendHttpRequest ? 1 : 0)},
    };
    if (!Config().Write(values))
        throw CRTException(RTE_CONFIG, m_config->GetError());
}
