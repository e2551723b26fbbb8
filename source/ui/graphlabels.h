#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

// The axis texts of the level and per-tone graphs, one per grid line from i = 0 (the
// right end of a time axis, the bottom of a value axis, the left end of the tone axis).

struct CTimeUnit
{
    int64_t seconds = 1;
    wxString word; // translated; empty when no unit fits
};

// The first of seconds, minutes and hours in which a division holds fewer than 60 units;
// the words short ("sec") or long ("seconds").
CTimeUnit ChooseTimeUnit(int64_t secondsPerDivision, bool longWords);

// Above the level graph: "", "-24", ..., the leftmost followed directly by the unit.
std::vector<wxString> LevelRelativeLabels(int64_t window, int divisions);
// Below it: "now", then the local times of day back from now.
std::vector<wxString> LevelClockLabels(int64_t window, int divisions, int64_t now);
// The local time in the locale's format, without what follows its last ":" (seconds).
wxString ClockLabel(int64_t time);
// "", then "%3.u %s" with i times the value step and the unit.
std::vector<wxString> LevelValueLabels(uint64_t axisMax, int divisions, const wxString& unit);

// The tone numbers over the divisions, the last followed by " Tone".
std::vector<wxString> ToneLabels(int tones, int divisions);
// The frequencies of those tones in whole kHz, the last followed by " kHz".
std::vector<wxString> FrequencyLabels(int tones, int divisions, double khzPerTone);
// "", then "%3.u %s" with i times maximum / divisions; without the top one for the
// right axis.
std::vector<wxString> LineValueLabels(int maximum, int divisions, const wxString& unit, bool rightAxis);
