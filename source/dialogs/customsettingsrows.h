#pragma once

#include "session/natparams.h"

#include <cstdint>
#include <string>
#include <vector>

// One kernel value of the custom settings: its category ("NAT", "TCP", "ICMP"), its name
// (also the label) and its starting value.
struct CustomSettingRow
{
    const char* category;
    std::string name;
    uint32_t value;
};

// The custom settings in category order, starting from the recommended values and the
// router's: each NAT time-out is the smaller of the two, the table size is the router's.
// "tcp_rfc1337 " keeps its trailing blank: stored lists use that name.
std::vector<CustomSettingRow> CustomSettingsRows(const CNatParams& router);
