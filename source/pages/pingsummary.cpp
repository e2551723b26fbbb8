/*
 * Turns the text of a ping run into graph figures, line by line. Read collects three marks, a PING
 * line, a packet count without loss and a line of times, adds a figure once all three are there
 * and clears them for the next run. Scan matches the first two kinds of line, and ReadTimes takes
 * the numbers from the third. An unknown host ends the reading.
 */
#include "pages/pingsummary.h"

#include "core/charclass.h"
#include "core/linereader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace
{
using charclass::IsDigit;
using charclass::IsSpace;

void SkipSpace(std::string_view s, size_t& at)
{
    while (at < s.size() && IsSpace(static_cast<unsigned char>(s[at])))
        ++at;
}

// A scanf-like match from the start of s: a blank in the pattern takes any white space
// (none too), "%d" a signed decimal after white space, "%s" a word after white space,
// any other character itself.
bool Scan(std::string_view s, std::string_view pattern, long long* numbers = nullptr)
{
    // Text left after the pattern is ignored: "3 packets transmitted, 3 packets received, 0%
    // packet loss" matches the packet pattern and gives 3 and 3.
    size_t at = 0;
    int n = 0;
    for (size_t p = 0; p < pattern.size(); ++p)
    {
        const char c = pattern[p];
        if (c == ' ')
        {
            SkipSpace(s, at);
            continue;
        }
        if (c == '%' && p + 1 < pattern.size())
        {
            const char kind = pattern[++p];
            SkipSpace(s, at);
            if (kind == 's')
            {
                const size_t start = at;
                while (at < s.size() && !IsSpace(static_cast<unsigned char>(s[at])))
                    ++at;
                if (at == start)
                    return false;
                continue;
            }
            long long value = 0;
            // Without digits, or with a value too large for long long, the whole match fails.
            const std::from_chars_result r = std::from_chars(s.data() + at, s.data() + s.size(), value);
            if (r.ec != std::errc())
                return false;
            at = static_cast<size_t>(r.ptr - s.data());
            // The array needs room for every "%d" of the pattern. Entries may be filled even if a
            // later part fails to match, so they count only when the result is true.
            if (numbers)
                numbers[n] = value;
            ++n;
            continue;
        }
        if (at >= s.size() || s[at] != c)
            return false;
        ++at;
    }
    return true;
}

// The three numbers after the summary's key: a digit where a number is expected starts
// one; the next is expected only after a '/'.
bool ReadTimes(std::string_view s, double times[3])
{
    // In "round-trip min/avg/max = 10.9/15.8/31.2 ms" the words and " = " are passed over with
    // expect still set; 10.9 clears it and each following '/' sets it again for the next number.
    int count = 0;
    bool expect = true;
    size_t at = 0;
    while (at < s.size() && count < 3)
    {
        const char c = s[at];
        if (expect && IsDigit(static_cast<unsigned char>(c)))
        {
            double value = 0;
            const std::from_chars_result r = std::from_chars(s.data() + at, s.data() + s.size(), value);
            // A number too large becomes HUGE_VAL, which is over kLongest, so Read still adds a
            // figure, with zeros, and the summary is not lost.
            if (r.ec == std::errc::result_out_of_range)
                value = HUGE_VAL;
            else if (r.ec != std::errc())
                return false;
            times[count++] = value;
            expect = false;
            at = r.ptr > s.data() + at ? static_cast<size_t>(r.ptr - s.data()) : at + 1;
            continue;
        }
        if (c == '/')
            expect = true;
        ++at;
    }
    return count == 3;
}

unsigned WholeMilliseconds(double ms)
{
    // Drops the fraction, so 15.8 gives 15. Negative values and NaN give 0, because converting
    // them to unsigned is not defined in general.
    return ms > 0 ? static_cast<unsigned>(ms) : 0u;
}
} // namespace

std::vector<CPingFigure> CPingSummary::Read(const std::string& output)
{
    static const std::string_view kSummary("round-trip min/avg/max");
    std::vector<CPingFigure> figures;
    // The added newline ends a last line that came without one.
    const std::string text = output + "\n";
    bool ping = false, noLoss = false, times = false;
    double ms[3] = {0, 0, 0}; // min, avg, max of the last summary line
    CLineReader reader(text);
    std::string_view whole;
    while (reader.Next(whole))
    {
        // a longer line is read in pieces of the longest line
        for (size_t from = 0; from < whole.size() || from == 0; from += CLineReader::MAX_LINE)
        {
            const std::string_view line = whole.substr(from, CLineReader::MAX_LINE);
            if (Scan(line, "PING %s"))
            {
                ping = true;
                continue;
            }
            long long packets[2] = {0, 0};
            if (Scan(line, "%d packets transmitted, %d packets received", packets))
            {
                if (packets[0] == packets[1])
                    noLoss = true;
            }
            else
            {
                const size_t key = line.find(kSummary);
                // Filled apart from ms, so a line with fewer than three numbers leaves the earlier
                // times untouched.
                double read[3] = {0, 0, 0};
                if (key != std::string_view::npos && ReadTimes(line.substr(key), read))
                {
                    std::copy(read, read + 3, ms);
                    times = true;
                }
                if (ping && noLoss && times)
                {
                    CPingFigure figure;
                    if (ms[0] <= kLongest && ms[1] <= kLongest && ms[2] <= kLongest)
                    {
                        figure.rtt = WholeMilliseconds(ms[1]);
                        // The difference is taken before the fraction is dropped: 31.2 - 10.9 =
                        // 20.3 gives 20, where whole numbers would give 31 - 10 = 21.
                        figure.jitter = WholeMilliseconds(std::fabs(ms[2] - ms[0]));
                    }
                    figures.push_back(figure);
                    ping = noLoss = times = false;
                }
            }
            if (line.find("Unknown host") != std::string_view::npos)
            {
                CPingFigure figure;
                figure.unknownHost = true;
                figures.push_back(figure);
                return figures;
            }
            if (line.size() < CLineReader::MAX_LINE)
                break;
        }
    }
    return figures;
}
