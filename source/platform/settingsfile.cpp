#include "platform/settingsfile.h"

#include "platform/atomicfile.h"

#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/strconv.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
const size_t kMaxFileSize = 64u << 20;

// Reads the file; false with errno set when it exists but cannot be read.
bool ReadSettingsFile(const std::string& path, std::string& data)
{
    data.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR; // not there (yet)
    int err = 0;
    struct stat st;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EISDIR;
    else if (static_cast<size_t>(st.st_size) > kMaxFileSize)
        err = EFBIG;
    char buf[65536];
    while (err == 0)
    {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            err = errno;
        else if (n == 0)
            break;
        else if (data.size() + static_cast<size_t>(n) > kMaxFileSize)
            err = EFBIG;
        else
            data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    errno = err;
    return err == 0;
}

// The file's text as UTF-8; bytes that are not UTF-8 are taken as Latin-1 so that
// nothing is lost.
std::string AsUtf8(const std::string& data)
{
    wxString text = wxString::FromUTF8(data.data(), data.size());
    if (text.empty() && !data.empty())
        text = wxString(data.data(), wxConvISO8859_1, data.size());
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

std::unique_ptr<wxFileConfig> FromText(const std::string& utf8)
{
    wxLogNull quiet; // a bad line is skipped, not reported
    wxMemoryInputStream in(utf8.data(), utf8.size());
    std::unique_ptr<wxFileConfig> config(new wxFileConfig(in, wxConvUTF8));
    config->SetExpandEnvVars(false);
    config->SetRecordDefaults(false);
    return config;
}
} // namespace

CSettingsFile::CSettingsFile(const std::string& userFile, const std::string& machineFile)
    : m_userFile(userFile)
{
    if (userFile.empty())
    {
        m_error = _("No folder for the settings is known");
        return;
    }
    bool readable = false;
    std::unique_ptr<wxFileConfig> user = LoadFile(userFile, readable, m_error);
    if (!readable)
        return;
    if (!machineFile.empty())
    {
        wxString ignored;
        bool machineReadable = false;
        m_machine = LoadFile(machineFile, machineReadable, ignored);
    }
    m_user = std::move(user);
}

CSettingsFile::~CSettingsFile() = default;

std::unique_ptr<wxFileConfig> CSettingsFile::LoadFile(const std::string& path, bool& readable, wxString& error)
{
    std::string data;
    readable = ReadSettingsFile(path, data);
    if (!readable)
    {
        error = wxString::Format(_("The settings file %s cannot be read: %s"), wxString::FromUTF8(path),
                                 wxString::FromUTF8(std::strerror(errno)));
        return nullptr;
    }
    return FromText(AsUtf8(data));
}

void CSettingsFile::DefaultPaths(const std::string& app, std::string& userFile, std::string& machineFile,
                                 const EnvReader& getEnv)
{
    auto env = [&](const char* name) -> std::string {
        const char* v = getEnv ? getEnv(name) : std::getenv(name);
        return v ? std::string(v) : std::string();
    };
    std::string home = env("XDG_CONFIG_HOME");
    if (home.empty() || home[0] != '/')
    {
        const std::string user = env("HOME");
        home = (!user.empty() && user[0] == '/') ? user + "/.config" : std::string();
    }
    userFile = home.empty() ? std::string() : home + "/" + app + "/" + app + ".conf";
    machineFile = "/etc/xdg/" + app + "/" + app + ".conf";
}

std::string CSettingsFile::GetFolder() const
{
    return FolderOf(m_userFile);
}

bool CSettingsFile::Read(const wxString& name, wxString& value) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_user)
        return false;
    if (m_user->Read(name, &value))
        return true;
    return m_machine && m_machine->Read(name, &value);
}

bool CSettingsFile::Read(const wxString& name, long& value) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_user)
        return false;
    // A value of the user's that is no number hides the machine-wide one.
    if (m_user->HasEntry(name))
        return m_user->Read(name, &value);
    return m_machine && m_machine->Read(name, &value);
}

bool CSettingsFile::Write(const wxString& name, const wxString& value)
{
    return Write({{name, value}});
}

bool CSettingsFile::Write(const wxString& name, long value)
{
    return Write({{name, wxString::Format("%ld", value)}});
}

bool CSettingsFile::Write(const std::vector<std::pair<wxString, wxString>>& values)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_user)
        return false;
    for (const auto& v : values)
        if (!m_user->Write(v.first, v.second))
            return false;
    return Save();
}

bool CSettingsFile::Save()
{
    wxMemoryOutputStream out;
    if (!m_user->Save(out, wxConvUTF8))
    {
        m_error = _("The settings could not be converted for saving");
        return false;
    }
    std::string data(out.GetLength(), '\0');
    if (!data.empty())
        out.CopyTo(&data[0], data.size());

    if (!MakeFolders(GetFolder(), 0700))
    {
        m_error = wxString::Format(_("The settings folder %s cannot be made: %s"),
                                   wxString::FromUTF8(GetFolder()), wxString::FromUTF8(std::strerror(errno)));
        return false;
    }
    CAtomicFile file(m_userFile);
    if (!file.Write(data))
    {
        m_error = wxString::Format(_("The settings cannot be saved: %s"), wxString::FromUTF8(file.GetError()));
        return false;
    }
    if (m_beforeReplace)
        m_beforeReplace();
    if (!file.Commit())
    {
        m_error = wxString::Format(_("The settings cannot be saved: %s"), wxString::FromUTF8(file.GetError()));
        return false;
    }
    return true;
}
