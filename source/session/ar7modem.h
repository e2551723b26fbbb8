#pragma once

#include "session/adslmodem.h"

#include <cstdint>

// An AR7 modem: statistics under /proc/avalanche, commands written into
// /proc/sys/dev/dslmod.
class CAR7Modem : public CADSLModem
{
public:
    explicit CAR7Modem(ILink& link) : CADSLModem(link) {}

    std::string GetStatistics(std::string& raw) override;
    std::string GetUIDescription() override;
    // True when at least one command was accepted (no "cannot create", no "such file").
    bool Execute(const std::string& execSet) override;

    // The name of the g_ar7Modes row with the code, else "Unknown".
    static std::string GetModeName(unsigned code);
    // A bit-allocation token: hexadecimal ("0e" is 14); above 255 gives 255.
    static uint8_t ParseToneBits(const std::string& token);
    // An SNR token: hexadecimal, signed 16-bit, / 85.04, cut to a whole number; below 1
    // gives 0, above 255 gives 255.
    static uint8_t ParseToneSnr(const std::string& token);
};
