#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the ADSL page's graphs take from one "adsl" statistics document: the SNR margins
// and attenuations, the error counters, and per-tone bits and SNR when the line is up.
class CADSLGraphFeed
{
public:
    // A sample: the series (untranslated) and the figure.
    typedef std::pair<const char*, uint64_t> Sample;

    // false when the document does not parse; the graphs then stay as they are.
    bool Read(const std::string& xml);

    bool m_up = false;
    std::vector<Sample> m_levels; // SNR margins and attenuations
    std::vector<Sample> m_errors; // counters, added when not 0
    // Per-tone values by tone; a list is empty when the document has none. Tones below
    // 0 or from the graph's 512 on are left out.
    std::vector<int> m_upBits, m_downBits, m_snr;
    bool m_hasUpBits = false, m_hasDownBits = false, m_hasSnr = false;

    static const int kTones = 512;
};
