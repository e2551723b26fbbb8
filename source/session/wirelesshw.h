#pragma once

#include <memory>
#include <string>

class ILink;

// A wireless driver: status and associated stations on the router.
class CWirelessHW
{
public:
    virtual ~CWirelessHW() = default;
    // The "wirelessui" settings-panel description.
    virtual std::string GetUIDescription() = 0;
    virtual void ApplyStartup(const std::string& exec) = 0;
    // The "wireless" status document; may fill raw with the driver's output.
    virtual std::string GetStatus(std::string& raw) = 0;
    virtual void Execute(const std::string& settings) = 0;

    // The driver that fits the router, or null.
    static std::unique_ptr<CWirelessHW> Detect(ILink& link);
};
