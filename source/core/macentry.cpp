#include "core/macentry.h"

CMACEntry::CMACEntry(bool allowed) : m_schedEnabled(false)
{
    if (allowed)
        m_schedule.set();
}

std::string ScheduleToText(const CMACEntry& entry)
{
    std::string text(CMACEntry::HOURS, '0');
    for (size_t i = 0; i < CMACEntry::HOURS; ++i)
        if (entry.m_schedule[i])
            text[i] = '1';
    return text;
}

void ScheduleFromText(CMACEntry& entry, const std::string& text)
{
    if (text.size() != CMACEntry::HOURS)
        return;
    for (size_t i = 0; i < CMACEntry::HOURS; ++i)
        entry.m_schedule[i] = text[i] == '1';
}

int HourOfWeek(std::time_t when)
{
    std::tm local{};
    if (!localtime_r(&when, &local))
        return -1;
    return local.tm_wday * 24 + local.tm_hour;
}

bool IsBlockedAtHour(const CMACEntry& entry, int hourOfWeek)
{
    if (!entry.m_schedEnabled || hourOfWeek < 0 || hourOfWeek >= CMACEntry::HOURS)
        return false;
    return !entry.m_schedule[static_cast<size_t>(hourOfWeek)];
}

bool IsBlockedNow(const CMACEntry& entry, std::time_t when)
{
    if (!entry.m_schedEnabled)
        return false;
    return IsBlockedAtHour(entry, HourOfWeek(when));
}

bool IsBlockedNow(const CMACEntry& entry)
{
    return IsBlockedNow(entry, std::time(nullptr));
}
