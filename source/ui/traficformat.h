#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

// A traffic amount in the unit the reference calls for: bytes in KiB, MiB and GiB, bits
// (the amounts times 8) in kbit, Mbit and Gbit; below the first step a whole number.
// A reference of 0 is the amount itself.
wxString FormatTraffic(uint64_t amount, uint64_t reference, bool bits);
// A value-axis label of the traffic graph (bits per second) scaled by the binary unit
// the reference reaches.
wxString FormatRateLabel(uint64_t value, uint64_t reference);
// The traffic graph's value labels from 0 to the axis maximum.
std::vector<wxString> TraficValueLabels(uint64_t axisMax, int divisions, uint64_t reference);
// Its time labels: "now", then the elapsed time in the unit of a division, the leftmost
// followed by " " and the unit word.
std::vector<wxString> TraficTimeLabels(int64_t window, int divisions);
