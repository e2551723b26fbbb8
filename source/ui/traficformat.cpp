/*
 * Turns traffic amounts, rates and graph axes into translated text. A reference passed beside the
 * value picks the unit, so the labels of one axis share a unit whatever their own size.
 * TraficValueLabels spreads values over the axis and sends each through FormatRateLabel.
 */
#include "ui/traficformat.h"

#include "ui/graphlabels.h"
#include "ui/graphmath.h"

#include <wx/intl.h>

#include <algorithm>
#include <climits>

wxString FormatTraffic(uint64_t amount, uint64_t reference, bool bits)
{
    if (bits)
    {
        amount = MulDiv(amount, 8, 1);
        reference = MulDiv(reference, 8, 1);
    }
    if (reference == 0)
        reference = amount;
    struct Step
    {
        uint64_t size;
        wxString format;
    };
    // Largest step first, as the loop takes the first one the reference reaches: 512 with a
    // reference of 2048 gives 0.5 KiB. Both tables need the same length, or the conditional in the
    // loop no longer yields an array.
    const Step byteSteps[] = {{1073741824, _("%.1f GiB")}, {1048576, _("%.1f MiB")}, {1024, _("%.1f KiB")}};
    const Step bitSteps[] = {{1000000000, _("%.1f Gbit")}, {1000000, _("%.1f Mbit")}, {1000, _("%.1f kbit")}};
    for (const Step& step : bits ? bitSteps : byteSteps)
        if (reference >= step.size)
            return wxString::Format(step.format, static_cast<double>(amount) / static_cast<double>(step.size));
    // The format takes an unsigned, so a larger amount is capped instead of wrapping.
    const unsigned whole = static_cast<unsigned>(std::min<uint64_t>(amount, UINT_MAX));
    if (bits)
        return wxString::Format(wxPLURAL("%u bit", "%u bits", whole), whole);
    return wxString::Format(wxPLURAL("%u byte", "%u bytes", whole), whole);
}

wxString FormatRateLabel(uint64_t value, uint64_t reference)
{
    // Exactly 1024 still counts as plain bits; from 1025 on at least the Kibit step matches.
    if (reference <= 1024)
        return wxString::Format(_("%.1f bits/s"), static_cast<double>(value));
    const struct
    {
        uint64_t size;
        wxString format;
    } steps[] = {{1073741824, _("%.1f Gibit/s")}, {1048576, _("%.1f Mibit/s")}, {1024, _("%.1f Kibit/s")}};
    for (const auto& step : steps)
        if (reference >= step.size)
            return wxString::Format(step.format, static_cast<double>(value) / static_cast<double>(step.size));
    return wxString();
}

std::vector<wxString> TraficValueLabels(uint64_t axisMax, int divisions, uint64_t reference)
{
    std::vector<wxString> labels;
    const uint64_t count = static_cast<uint64_t>(std::max(divisions, 1));
    // Both ends are included: an axis of 4096 in 4 divisions gives the five values 0, 1024, 2048,
    // 3072 and 4096.
    for (uint64_t i = 0; i <= count; ++i)
        labels.push_back(FormatRateLabel(MulDiv(i, axisMax, count), reference));
    return labels;
}

std::vector<wxString> TraficTimeLabels(int64_t window, int divisions)
{
    // Rounded down to whole seconds: a window of 100 in 3 divisions gives 33, and the leftmost
    // label stands for 99.
    const int64_t perDivision = divisions > 0 ? window / divisions : window;
    const CTimeUnit unit = ChooseTimeUnit(perDivision, true);
    std::vector<wxString> labels{_("now")};
    for (int i = 1; i <= divisions; ++i)
    {
        const uint64_t elapsed = static_cast<uint64_t>(std::max<int64_t>(i * perDivision / unit.seconds, 0));
        wxString label = wxString::Format(wxS("%u"), static_cast<unsigned>(std::min<uint64_t>(elapsed, UINT_MAX)));
        if (i == divisions && !unit.word.empty())
            label += wxS(" ") + unit.word;
        labels.push_back(label);
    }
    return labels;
}
