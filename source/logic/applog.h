#pragma once

#include "core/ilogfileowner.h"
#include "core/logfile.h"
#include "logic/applogentry.h"
#include "session/iapplog.h"

#include <cstdint>
#include <functional>
#include <vector>

class CPropertyStorage;
class IAppLogView;

// The program's journal: at most 1001 entries, kept sorted by the chosen column, each
// new one written as a line to the daily application-log file. GUI thread only.
class CAppLog : public ILogFileOwner, public IAppLog
{
public:
    // Seconds since 1970.
    typedef std::function<int64_t()> Clock;
    typedef std::vector<CAppLogEntry> Entries;

    static constexpr size_t kMaxEntries = 1001;

    // Without a clock the system time is used.
    explicit CAppLog(Clock clock = Clock());
    // An open viewer is told that the log is gone.
    ~CAppLog() override;
    CAppLog(const CAppLog&) = delete;
    CAppLog& operator=(const CAppLog&) = delete;

    // The settings store with the file options; null: no file is written.
    void SetSettings(const CPropertyStorage* settings) { m_settings = settings; }
    // The open viewer, told of every new entry; null when none is open.
    void SetView(IAppLogView* view) { m_view = view; }
    IAppLogView* GetView() const { return m_view; }

    // Stamps the entry with the time and adds it, unless an entry with the same text is
    // at most `window` seconds old (window 0: always added). The oldest entry gives way
    // once the log is full.
    void Add(CAppLogEntry entry, int64_t window = 0);
    // Remembers the column and sorts by it: 0 time, 1 resource, 2 text (reaction when
    // neither has text); any other column keeps the order.
    void Sort(int column);
    // The entry's line to the daily file.
    void Save(const CAppLogEntry& entry);
    // Time (local "%c"), tab, source padded to 12, tab, text or reaction name.
    static wxString FormatLine(const CAppLogEntry& entry);

    void SetSortDescending(bool descending) { m_descending = descending; }
    bool IsSortDescending() const { return m_descending; }
    int GetSortColumn() const { return m_sortColumn; }
    const Entries& GetEntries() const { return m_entries; }
    Entries& GetEntries() { return m_entries; }
    // The writer of the application-log file; the owner of other writers may pass this
    // log as their ILogFileOwner.
    CLogFile& GetFile() { return m_file; }

    void OnLogFileNotice(const wxString& text, bool notSaved) override;
    void AddAppLogText(const wxString& text) override;

private:
    int64_t Now() const;

    Entries m_entries;
    int m_sortColumn = 0;
    bool m_descending = false;
    const CPropertyStorage* m_settings = nullptr;
    IAppLogView* m_view = nullptr;
    Clock m_clock;
    CLogFile m_file;
};
