/*
 * Keeps a bounded log of records and a filtered, sorted view of it. Add queues rows, and Update
 * moves those that pass the filter into the view, so the effects of Add, Refilter and SetSort show
 * only after Update. Rows are shared between the lists, and their rising sequence numbers tell
 * which have left the log.
 */
#include "pages/syslogrows.h"

#include <algorithm>

void CSysLogRows::Add(const CSysLogRecord& record)
{
    RowPtr row = std::make_shared<const Row>(Row{record, m_nextSequence++});
    m_all.push_back(row);
    m_new.push_back(std::move(row));
    if (m_all.size() > m_limit)
    {
        // Only the log drops the row here; the view may hold it until the next Update.
        m_all.pop_front();
        m_trimmed = true;
    }
}

void CSysLogRows::Update(const Accept& accept)
{
    if (m_refilter)
    {
        m_visible.clear();
        // Replaces the queue instead of adding to it, since queued rows still in the log would
        // otherwise appear twice.
        m_new.assign(m_all.begin(), m_all.end());
        m_refilter = false;
        m_trimmed = false;
    }
    // With a limit of 3 and rows 0 to 4 added, this is 2, so rows 0 and 1 leave the view and the
    // queue.
    const uint64_t oldest = m_all.empty() ? m_nextSequence : m_all.front()->sequence;
    if (m_trimmed)
    {
        m_visible.erase(std::remove_if(m_visible.begin(), m_visible.end(),
                                       [oldest](const RowPtr& r) { return r->sequence < oldest; }),
                        m_visible.end());
        m_trimmed = false;
    }
    for (RowPtr& row : m_new)
        if (row->sequence >= oldest && (!accept || accept(row->record)))
            m_visible.push_back(std::move(row));
    m_new.clear();
    Sort();
}

void CSysLogRows::Refilter()
{
    m_refilter = true;
}

void CSysLogRows::Clear()
{
    m_all.clear();
    m_visible.clear();
    m_new.clear();
    m_refilter = false;
    m_trimmed = false;
}

void CSysLogRows::SetSort(int column, bool ascending)
{
    m_sortColumn = column;
    m_ascending = ascending;
}

bool CSysLogRows::Less(const Row& a, const Row& b) const
{
    const CSysLogRecord& x = a.record;
    const CSysLogRecord& y = b.record;
    int order = 0;
    auto compare = [](auto p, auto q) { return p < q ? -1 : (q < p ? 1 : 0); };
    switch (m_sortColumn)
    {
    case 0: order = compare(x.m_severity, y.m_severity); break;
    case 1: order = compare(x.m_receiveTime, y.m_receiveTime); break;
    case 2: order = x.m_eventTime.compare(y.m_eventTime); break;
    case 3: order = x.m_host.compare(y.m_host); break;
    case 4: order = x.m_tag.compare(y.m_tag); break;
    case 5: order = compare(x.m_facility, y.m_facility); break;
    case 6: order = x.m_message.compare(y.m_message); break;
    }
    // Equal keys in arrival order, so a pass gives the same picture as the one before.
    if (order == 0)
        order = compare(a.sequence, b.sequence);
    // Descending order reverses ties as well, so the newest of equal rows comes first.
    return m_ascending ? order < 0 : order > 0;
}

void CSysLogRows::Sort()
{
    auto less = [this](const RowPtr& a, const RowPtr& b) { return Less(*a, *b); };
    if (!std::is_sorted(m_visible.begin(), m_visible.end(), less))
        std::sort(m_visible.begin(), m_visible.end(), less);
}

const CSysLogRecord* CSysLogRows::GetVisible(long row) const
{
    // Do not keep the pointer across Update or Clear, which can release the row.
    return row >= 0 && static_cast<size_t>(row) < m_visible.size() ? &m_visible[static_cast<size_t>(row)]->record
                                                                    : nullptr;
}
