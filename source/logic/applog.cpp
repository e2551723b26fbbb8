#include "logic/applog.h"

#include "core/propertystorage.h"
#include "logic/iapplogview.h"

#include <wx/datetime.h>
#include <wx/intl.h>

#include <algorithm>
#include <ctime>
#include <tuple>

namespace
{
bool TimeLess(const CAppLogEntry& a, const CAppLogEntry& b)
{
    return a.m_time < b.m_time;
}

bool PropertyLess(const CAppLogEntry& a, const CAppLogEntry& b)
{
    return a.m_propertyId < b.m_propertyId;
}

// By text; two entries without text by reaction.
bool TextLess(const CAppLogEntry& a, const CAppLogEntry& b)
{
    if (a.m_text != b.m_text)
        return a.m_text < b.m_text;
    return a.m_text.empty() && a.m_reaction < b.m_reaction;
}
} // namespace

CAppLog::CAppLog(Clock clock) : m_clock(std::move(clock)), m_file(this, m_clock)
{
}

CAppLog::~CAppLog()
{
    IAppLogView* view = m_view;
    m_view = nullptr;
    if (view)
        view->OnAppLogGone();
}

int64_t CAppLog::Now() const
{
    return m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
}

void CAppLog::Add(CAppLogEntry entry, int64_t window)
{
    const int64_t now = Now();
    entry.m_time = now;
    if (m_entries.size() >= kMaxEntries)
        m_entries.erase(std::min_element(m_entries.begin(), m_entries.end(), TimeLess));
    if (window != 0)
    {
        for (const CAppLogEntry& e : m_entries)
            if (e.m_text == entry.m_text && now - e.m_time <= window)
                return;
    }
    m_entries.push_back(entry);
    Sort(m_sortColumn);
    if (!entry.m_notSaved)
        Save(entry);
    if (m_view)
        m_view->OnAppLogChanged();
}

void CAppLog::Sort(int column)
{
    m_sortColumn = column;
    bool (*less)(const CAppLogEntry&, const CAppLogEntry&) = nullptr;
    switch (column)
    {
    case 0: less = TimeLess; break;
    case 1: less = PropertyLess; break;
    case 2: less = TextLess; break;
    default: return;
    }
    if (m_descending)
        std::sort(m_entries.begin(), m_entries.end(),
                  [less](const CAppLogEntry& a, const CAppLogEntry& b) { return less(b, a); });
    else
        std::sort(m_entries.begin(), m_entries.end(), less);
}

wxString CAppLog::FormatLine(const CAppLogEntry& entry)
{
    return wxDateTime(static_cast<time_t>(entry.m_time)).Format(wxS("%c")) + wxS("\t") +
           wxString::Format(wxS("%-12s"), entry.GetSourceText()) + wxS("\t") + entry.GetEventText();
}

void CAppLog::Save(const CAppLogEntry& entry)
{
    m_file.SetDisplayName(_("Application log"));
    m_file.SetFolder(m_settings ? m_settings->GetAppLogSaveFile() : wxString());
    m_file.SetSizeLimit(m_settings ? m_settings->GetInt("applog_save_lim", 0) : 0);
    m_file.Write(FormatLine(entry));
}

void CAppLog::OnLogFileNotice(const wxString& text, bool notSaved)
{
    CAppLogEntry entry(text);
    entry.m_notSaved = notSaved;
    Add(entry);
}

void CAppLog::AddAppLogText(const wxString& text)
{
    Add(CAppLogEntry(text));
}
