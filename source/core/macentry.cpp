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

bool IsBlockedNow(const CMACEntry& entry, std::time_t when)
{
    if (!entry.m_schedEnabled)
        return false;
    std::tm local{};
    if (!localtime_r(&when, &local))
        return false;
    const size_t hour = static_cast<size_t>(local.tm_wday * 24 + local.tm_hour);
    return hour < CMACEntry::HOURS && !entry.m_schedule[hour];
}

bool IsBlockedNow(const CMACEntry& entry)
{
    return IsBlockedNow(entry, std::time(nullptr));
}
