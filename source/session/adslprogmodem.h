#pragma once

#include "session/adslmodem.h"

// A modem driven by a command-line tool ("adslctl" or "adsl"): "info --stats", "--Bits"
// and "--SNR" for the statistics, "configure" and "connection" for the settings.
class CADSLProgModem : public CADSLModem
{
public:
    CADSLProgModem(ILink& link, const std::string& tool);

    std::string GetStatistics(std::string& raw) override;
    std::string GetUIDescription() override;
    // The outcome of the last command run; false when none ran or the set does not parse.
    bool Execute(const std::string& execSet) override;

    // The tool name, a blank, "configure " when the text begins with '-', the text;
    // true when the reply holds neither "invalid" nor "too many".
    bool RunToolCommand(const std::string& text);

    const std::string& GetTool() const { return m_tool; }

private:
    std::string m_tool;
};
