#pragma once

#include <memory>
#include <string>

class ILink;

// An ADSL modem driver: reads the line statistics of the router's DSL modem
// into the "adsl" document, describes its settings for the settings panel (an "adslui"
// document) and carries out "exec" command sets built by that panel.
class CADSLModem
{
public:
    explicit CADSLModem(ILink& link) : m_link(link) {}
    virtual ~CADSLModem() = default;
    CADSLModem(const CADSLModem&) = delete;
    CADSLModem& operator=(const CADSLModem&) = delete;

    // The "adsl" document, or empty when the modem gave nothing; raw receives the
    // statistics text as the router printed it.
    virtual std::string GetStatistics(std::string& raw) = 0;
    // The "adslui" settings-panel description.
    virtual std::string GetUIDescription() = 0;
    // Carries out a stored set when it parses and its root has startup="true".
    virtual void ApplyStartup(const std::string& execSet);
    // Carries out the commands of an "exec" set; see each driver for the result. Only
    // commands rebuilt from this driver's description are sent (adslexecset.h).
    virtual bool Execute(const std::string& execSet) = 0;

    // After login: the command-line tool ("adslctl", else "adsl"), then the AR7 /proc
    // interface; null when neither is there.
    static std::unique_ptr<CADSLModem> Detect(ILink& link);

    // Time-outs: the statistics tools and files, and one setting command.
    static const int kStatsTimeoutMs = 10000;
    static const int kSettingTimeoutMs = 200;

protected:
    ILink& m_link;
};

// One row of the generic modulation choices.
struct CADSLModulation
{
    const char* code;
    const char* name;
    const char* description; // translated
};
extern const CADSLModulation g_adslModulations[8];

// One row of the AR7 training modes.
struct CAR7Mode
{
    unsigned short code;
    const char* name;        // translated
    const char* description; // translated
};
extern const CAR7Mode g_ar7Modes[11];
