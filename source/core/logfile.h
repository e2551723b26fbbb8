#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>

class ILogFileOwner;

// Writes lines to one file per weekday ("<folder>/<weekday>.log", the weekday's full
// name in the current language), UTF-8 with CR LF. A file opened anew is appended to
// when it was modified today, otherwise overwritten. Problems go to the owner as
// entries; nothing is thrown. GUI thread only.
class CLogFile
{
public:
    // Seconds since 1970.
    typedef std::function<int64_t()> Clock;

    // owner may be null; without a clock the system time is used.
    explicit CLogFile(ILogFileOwner* owner = nullptr, Clock clock = Clock());

    void SetDisplayName(const wxString& name) { m_displayName = name; }
    void SetFolder(const wxString& folder) { m_folder = folder; }
    // Megabytes; 0 or less means no limit.
    void SetSizeLimit(int megabytes) { m_limit = megabytes; }
    const wxString& GetDisplayName() const { return m_displayName; }
    const wxString& GetFolder() const { return m_folder; }
    int GetSizeLimit() const { return m_limit; }

    // True when the folder is set and forms a valid path.
    bool IsEnabled() const;
    // Today's file; creates the folder with its missing parents (failures ignored).
    wxString GetFileName() const;
    // Appends the line and CR LF; does nothing unless enabled.
    void Write(const wxString& line);
    // Tells the owner, in an entry that is not written to a log file.
    void ReportSaveFailed(const wxString& file);

private:
    int64_t Now() const;
    void Tell(const wxString& text, bool notSaved);

    wxString m_lastFile;
    wxString m_displayName;
    wxString m_folder;
    int m_limit = 0;
    ILogFileOwner* m_owner;
    Clock m_clock;
};
