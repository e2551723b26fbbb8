#pragma once

#include "session/syslogrecord.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The messages of the Syslog page: every kept message (the newest ones, at most a
// limit), the visible ones that passed the filter in display order, and the new ones
// not yet filtered. Messages are shared between the lists, never copied.
class CSysLogRows
{
public:
    enum { DEFAULT_LIMIT = 10000 };

    // Whether a message passes the page's filter.
    typedef std::function<bool(const CSysLogRecord& record)> Accept;

    explicit CSysLogRows(size_t limit = DEFAULT_LIMIT) : m_limit(limit) {}

    // Kept and waiting for the next Update; the oldest beyond the limit go.
    void Add(const CSysLogRecord& record);
    // Filters the new messages onto the visible ones (all kept ones after Refilter),
    // drops visible ones no longer kept and sorts.
    void Update(const Accept& accept);
    // The next Update rebuilds the visible list from every kept message.
    void Refilter();
    void Clear();

    // column: 0 severity, 1 receive time, 2 event time, 3 sender, 4 tag, 5 facility,
    // 6 message text.
    void SetSort(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsAscending() const { return m_ascending; }
    void Sort();

    size_t GetVisibleCount() const { return m_visible.size(); }
    // Null past the end.
    const CSysLogRecord* GetVisible(long row) const;
    size_t GetKeptCount() const { return m_all.size(); }
    const CSysLogRecord& GetKept(size_t index) const { return m_all[index]->record; }
    bool HasNew() const { return !m_new.empty() || m_refilter; }
    size_t GetLimit() const { return m_limit; }
    // Messages added since the page was made.
    uint64_t GetAddedCount() const { return m_nextSequence; }

private:
    struct Row
    {
        CSysLogRecord record;
        uint64_t sequence;
    };
    typedef std::shared_ptr<const Row> RowPtr;

    bool Less(const Row& a, const Row& b) const;

    size_t m_limit;
    uint64_t m_nextSequence = 0;
    std::deque<RowPtr> m_all;
    std::vector<RowPtr> m_visible;
    std::vector<RowPtr> m_new;
    bool m_refilter = false;
    bool m_trimmed = false;
    int m_sortColumn = 1;
    bool m_ascending = true;
};
