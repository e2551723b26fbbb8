#pragma once

#include <bitset>
#include <ctime>
#include <string>

// One entry of a hardware-address access list, also the week of the scheduled reboot:
// 168 hour flags, index = weekday * 24 + hour with Sunday 0; a set flag allows the hour.
class CMACEntry
{
public:
    enum { HOURS = 168 };

    // All hours set to `allowed`, scheduling off.
    explicit CMACEntry(bool allowed = true);

    std::string m_mac;          // upper-case hex pairs joined by ':'
    bool m_schedEnabled;
    std::bitset<HOURS> m_schedule;
};

// 168 characters '0'/'1' in index order.
std::string ScheduleToText(const CMACEntry& entry);
// Hour i := (character i is '1'); a text of any other length changes nothing.
void ScheduleFromText(CMACEntry& entry, const std::string& text);
// False when scheduling is off; otherwise true when the hour of `when` (local time) is
// not allowed.
bool IsBlockedNow(const CMACEntry& entry, std::time_t when);
bool IsBlockedNow(const CMACEntry& entry);
// The hour of the week of `when` in local time (weekday * 24 + hour, Sunday 0); -1 when
// it cannot be told.
int HourOfWeek(std::time_t when);
// False when scheduling is off or the hour is outside the week; otherwise true when the
// hour is not allowed.
bool IsBlockedAtHour(const CMACEntry& entry, int hourOfWeek);
