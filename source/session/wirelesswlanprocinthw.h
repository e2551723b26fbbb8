#pragma once

#include "session/wirelesshw.h"

// An AR7 access point: the station table under /proc/wlan/mgmt/staTable.
class CWirelessWLANProcIntHW : public CWirelessHW
{
public:
    explicit CWirelessWLANProcIntHW(ILink& link) : CWirelessHW(link) {}

    // The raw text is the station table.
    std::string GetStatus(std::string& raw) override;
    std::string GetUIDescription() override;
};
