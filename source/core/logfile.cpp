#include "core/logfile.h"

#include "core/ilogfileowner.h"

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <ctime>

namespace
{
const int64_t kMegabyte = 1048576;

wxDateTime Local(int64_t seconds)
{
    return wxDateTime(static_cast<time_t>(seconds));
}

bool ModifiedOn(const wxString& file, const wxDateTime& day)
{
    if (!wxFileName::FileExists(file))
        return false;
    const wxDateTime modified = wxFileName(file).GetModificationTime();
    return modified.IsValid() && modified.IsSameDate(day);
}

bool WriteAll(wxFile& file, const wxString& line)
{
    const wxString full = line + wxS("\r\n");
    const wxScopedCharBuffer text = full.utf8_str();
    return file.Write(text.data(), text.length()) == text.length();
}
} // namespace

CLogFile::CLogFile(ILogFileOwner* owner, Clock clock) : m_owner(owner), m_clock(std::move(clock))
{
}

int64_t CLogFile::Now() const
{
    return m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
}

bool CLogFile::IsEnabled() const
{
    return !m_folder.empty() && m_folder.find(wxUniChar(0)) == wxString::npos &&
           wxFileName::DirName(m_folder).IsOk();
}

wxString CLogFile::GetFileName() const
{
    const wxDateTime now = Local(Now());
    wxFileName name(m_folder, wxDateTime::GetWeekDayName(now.GetWeekDay(), wxDateTime::Name_Full), wxS("log"));
    {
        wxLogNull quiet;
        if (!wxFileName::DirExists(m_folder))
            wxFileName::Mkdir(m_folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    return name.GetFullPath();
}

void CLogFile::Write(const wxString& line)
{
    if (!IsEnabled())
        return;
    wxString file;
    bool truncated = false;
    try
    {
        wxLogNull quiet;
        file = GetFileName();
        const bool append = file == m_lastFile || ModifiedOn(file, Local(Now()));
        m_lastFile = file;

        wxFile out;
        if (!out.Open(file, append ? wxFile::write_append : wxFile::write, wxS_DEFAULT))
        {
            ReportSaveFailed(file);
            return;
        }
        if (m_limit > 0 && out.Length() > static_cast<int64_t>(m_limit) * kMegabyte)
        {
            out.Close();
            if (!out.Open(file, wxFile::write, wxS_DEFAULT))
            {
                ReportSaveFailed(file);
                return;
            }
            truncated = true;
        }
        const bool written = WriteAll(out, line);
        if (!out.Close() || !written)
            ReportSaveFailed(file);
    }
    catch (...)
    {
        ReportSaveFailed(file);
    }
    // Only now: the notice may be written to this very file.
    if (truncated)
        Tell(m_displayName + wxS(":") + file + wxS(" ") + _(" file exceeds the limit and will be truncated."), false);
}

void CLogFile::ReportSaveFailed(const wxString& file)
{
    Tell(m_displayName + wxS(":") + file + _(" save failed."), true);
}

void CLogFile::Tell(const wxString& text, bool notSaved)
{
    if (!m_owner)
        return;
    try
    {
        m_owner->OnLogFileNotice(text, notSaved);
    }
    catch (...)
    {
    }
}
