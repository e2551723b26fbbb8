/*
 * Stores timed snapshots of one series and picks the one to draw. Every addition goes to the front
 * and may trigger a trim, which averages older neighbours within the same local hour.
 */
#include "ui/lineseries.h"

#include <ctime>

void CLineSeries::AddSnapshot(const std::vector<int>& values, int64_t now, int tones)
{
    m_snapshots.push_front(Snapshot{now, values});
    Trim(now, tones);
}

// Compares calendar fields, not distance: 10:59 and 11:00 differ. A time that cannot be converted
// matches nothing.
bool CLineSeries::SameHour(int64_t a, int64_t b)
{
    const time_t ta = static_cast<time_t>(a), tb = static_cast<time_t>(b);
    struct tm la, lb;
    if (!localtime_r(&ta, &la) || !localtime_r(&tb, &lb))
        return false;
    return la.tm_year == lb.tm_year && la.tm_yday == lb.tm_yday && la.tm_hour == lb.tm_hour;
}

void CLineSeries::Trim(int64_t now, int tones)
{
    // Eleven snapshots from one hour shrink to six: the newest unchanged plus five means.
    if (m_snapshots.size() <= kTrimAbove)
        return;
    std::deque<Snapshot> kept;
    kept.push_back(m_snapshots.front());
    // pairs of one clock hour become their mean; a pair across an hour goes
    for (size_t i = 1; i + 1 < m_snapshots.size(); i += 2)
    {
        const Snapshot& newer = m_snapshots[i];
        const Snapshot& older = m_snapshots[i + 1];
        // Newest first, so everything from this pair on is dropped.
        if (now - older.time > kKeepSeconds)
            break;
        if (!SameHour(newer.time, older.time))
            continue;
        Snapshot mean;
        mean.time = newer.time;
        mean.values.resize(static_cast<size_t>(tones > 0 ? tones : 0));
        for (size_t t = 0; t < mean.values.size(); ++t)
        {
            // Tones missing from a shorter snapshot count as 0; the 64-bit sum cannot overflow.
            const int64_t a = t < newer.values.size() ? newer.values[t] : 0;
            const int64_t b = t < older.values.size() ? older.values[t] : 0;
            mean.values[t] = static_cast<int>((a + b) / 2);
        }
        kept.push_back(std::move(mean));
    }
    m_snapshots.swap(kept);
}

// The pointer refers into the history, so use it before the next AddSnapshot.
const CLineSeries::Snapshot* CLineSeries::ShownSnapshot(int64_t now) const
{
    for (const Snapshot& s : m_snapshots)
        if (SameHour(s.time, now))
            return &s;
    return nullptr;
}
