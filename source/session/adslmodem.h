#pragma once

#include <memory>
#include <string>

class ILink;

// An ADSL modem driver: line statistics and settings on the router.
class CADSLModem
{
public:
    virtual ~CADSLModem() = default;
    // The "adslui" settings-panel description.
    virtual std::string GetUIDescription() = 0;
    // Carries out an "exec" command set once after detection.
    virtual void ApplyStartup(const std::string& exec) = 0;
    // The "adsl" statistics document; fills raw with the tools' output.
    virtual std::string GetStatistics(std::string& raw) = 0;
    // Carries out an "exec" command set; true when it was carried out.
    virtual bool Execute(const std::string& exec) = 0;

    // The driver that fits the router, or null.
    static std::unique_ptr<CADSLModem> Detect(ILink& link);
};
