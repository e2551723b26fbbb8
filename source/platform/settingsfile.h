#pragma once

#include <wx/string.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class wxFileConfig;

// The program's settings as an INI-style file per user, with a machine-wide file read
// where the user's file has no value (nothing is written there). Names are paths such
// as "velmora/user". Every write saves the user's file at once, atomically and private
// to the user; environment variables in values are never expanded. Thread safe.
class CSettingsFile
{
public:
    // userFile is read and written; machineFile (may be empty) is only read. When the
    // user's file exists but cannot be read the object is not usable (IsOk false), so
    // that nothing overwrites it.
    CSettingsFile(const std::string& userFile, const std::string& machineFile);
    ~CSettingsFile();
    CSettingsFile(const CSettingsFile&) = delete;
    CSettingsFile& operator=(const CSettingsFile&) = delete;

    typedef std::function<const char*(const char*)> EnvReader;
    // The files of an application by the XDG rules: $XDG_CONFIG_HOME (an absolute path)
    // or else $HOME/.config, then "<app>/<app>.conf"; the machine-wide one under
    // /etc/xdg. The user file is empty when no folder is known.
    static void DefaultPaths(const std::string& app, std::string& userFile, std::string& machineFile,
                             const EnvReader& getEnv = EnvReader());

    bool IsOk() const { return m_user != nullptr; }
    const wxString& GetError() const { return m_error; }
    const std::string& GetUserFile() const { return m_userFile; }
    // Folder of the user's file.
    std::string GetFolder() const;

    // False when neither file holds the value (or a number does not parse).
    bool Read(const wxString& name, wxString& value) const;
    bool Read(const wxString& name, long& value) const;

    // False when the object is not usable or the file could not be saved; the value
    // then stays in memory and is saved with the next successful write.
    bool Write(const wxString& name, const wxString& value);
    bool Write(const wxString& name, long value);
    // Several values saved together.
    bool Write(const std::vector<std::pair<wxString, wxString>>& values);

    // Called after the new content is on the disk and before it replaces the old file.
    void SetBeforeReplaceHook(std::function<void()> hook) { m_beforeReplace = std::move(hook); }

private:
    static std::unique_ptr<wxFileConfig> LoadFile(const std::string& path, bool& readable, wxString& error);
    bool Save();

    mutable std::mutex m_lock;
    std::string m_userFile;
    std::unique_ptr<wxFileConfig> m_user;
    std::unique_ptr<wxFileConfig> m_machine;
    wxString m_error;
    std::function<void()> m_beforeReplace;
};
