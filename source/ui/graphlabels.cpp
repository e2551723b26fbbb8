#include "ui/graphlabels.h"

#include <wx/intl.h>

#include <algorithm>
#include <climits>
#include <ctime>

namespace
{
unsigned ToUnsigned(uint64_t value)
{
    return static_cast<unsigned>(std::min<uint64_t>(value, UINT_MAX));
}

int64_t SecondsPerDivision(int64_t window, int divisions)
{
    return divisions > 0 ? window / divisions : window;
}
} // namespace

CTimeUnit ChooseTimeUnit(int64_t secondsPerDivision, bool longWords)
{
    const struct
    {
        int64_t seconds;
        wxString shortWord, longWord;
    } units[] = {{1, _("sec"), _("seconds")}, {60, _("min"), _("minutes")}, {3600, _("hours"), _("hours")}};
    CTimeUnit unit;
    for (const auto& u : units)
        if (secondsPerDivision / u.seconds < 60)
        {
            unit.seconds = u.seconds;
            unit.word = longWords ? u.longWord : u.shortWord;
            break;
        }
    return unit;
}

std::vector<wxString> LevelRelativeLabels(int64_t window, int divisions)
{
    const int64_t perDivision = SecondsPerDivision(window, divisions);
    const CTimeUnit unit = ChooseTimeUnit(perDivision, false);
    std::vector<wxString> labels(1);
    for (int i = 1; i <= divisions; ++i)
    {
        wxString label = wxString::Format(wxS("-%u"), ToUnsigned(static_cast<uint64_t>(i * perDivision / unit.seconds)));
        if (i == divisions)
            label += unit.word;
        labels.push_back(label);
    }
    return labels;
}

wxString ClockLabel(int64_t time)
{
    const time_t t = static_cast<time_t>(time);
    struct tm local;
    char text[64];
    if (!localtime_r(&t, &local) || std::strftime(text, sizeof text, "%X", &local) == 0)
        return wxString();
    wxString label(text, wxConvLibc);
    const int colon = label.Find(':', true);
    if (colon != wxNOT_FOUND)
        label.Truncate(static_cast<size_t>(colon));
    return label;
}

std::vector<wxString> LevelClockLabels(int64_t window, int divisions, int64_t now)
{
    const int64_t perDivision = SecondsPerDivision(window, divisions);
    std::vector<wxString> labels{_("now")};
    for (int i = 1; i <= divisions; ++i)
        labels.push_back(ClockLabel(now - i * perDivision));
    return labels;
}

std::vector<wxString> LevelValueLabels(uint64_t axisMax, int divisions, const wxString& unit)
{
    const uint64_t step = divisions > 0 ? axisMax / static_cast<uint64_t>(divisions) : axisMax;
    std::vector<wxString> labels(1);
    for (int i = 1; i <= divisions; ++i)
        labels.push_back(wxString::Format(wxS("%3.u %s"), ToUnsigned(step * static_cast<uint64_t>(i)), unit));
    return labels;
}

std::vector<wxString> ToneLabels(int tones, int divisions)
{
    std::vector<wxString> labels;
    const int step = divisions > 0 ? tones / divisions : tones;
    for (int i = 0; i <= divisions; ++i)
        labels.push_back(wxString::Format(wxS("%u"), static_cast<unsigned>(std::max(step * i, 0))));
    labels.back() += wxS(" ") + _("Tone");
    return labels;
}

std::vector<wxString> FrequencyLabels(int tones, int divisions, double khzPerTone)
{
    std::vector<wxString> labels;
    const int step = divisions > 0 ? tones / divisions : tones;
    for (int i = 0; i <= divisions; ++i)
        labels.push_back(wxString::Format(wxS("%u"), static_cast<unsigned>(std::max(step * i * khzPerTone, 0.0))));
    labels.back() += wxS(" ") + _("kHz");
    return labels;
}

std::vector<wxString> LineValueLabels(int maximum, int divisions, const wxString& unit, bool rightAxis)
{
    const int step = divisions > 0 ? std::max(maximum, 0) / divisions : std::max(maximum, 0);
    std::vector<wxString> labels(1);
    const int last = rightAxis ? divisions - 1 : divisions;
    for (int i = 1; i <= last; ++i)
        labels.push_back(wxString::Format(wxS("%3.u %s"), static_cast<unsigned>(step * i), unit));
    return labels;
}
