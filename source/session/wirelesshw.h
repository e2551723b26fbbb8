#pragma once

#include <memory>
#include <string>

class ILink;

// A wireless driver: the state of the router's access point and its
// associated stations as the "wireless" document, and a "wirelessui" description whose
// only content is the driver's name. Neither driver carries out settings.
class CWirelessHW
{
public:
    explicit CWirelessHW(ILink& link) : m_link(link) {}
    virtual ~CWirelessHW() = default;
    CWirelessHW(const CWirelessHW&) = delete;
    CWirelessHW& operator=(const CWirelessHW&) = delete;

    // The "wireless" document (always one); a driver may fill raw with what it read.
    virtual std::string GetStatus(std::string& raw) = 0;
    // The "wirelessui" description.
    virtual std::string GetUIDescription() = 0;
    // Does nothing.
    virtual void ApplyStartup(const std::string& set);
    // Sends nothing; false.
    virtual bool Execute(const std::string& set);

    // After login: "wl", then "wlctl", then the AR7 station table; null when none is there.
    static std::unique_ptr<CWirelessHW> Detect(ILink& link);

    static const int kTimeoutMs = 1500;
    static const int kStatusTimeoutMs = 1000;

protected:
    ILink& m_link;
};

// The rate of a single-bit rate mask (lower 13 bits) in units of 500 kbit/s; 0 for any
// other value.
unsigned RateMaskToUnits(unsigned long mask);
