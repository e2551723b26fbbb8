#pragma once

// What the settings-panel tests share: the ADSL drivers' own descriptions and statistics
// from the fixture routers, an executor that records what the panel stores and sends,
// and readers for "exec" sets.

#include "core/xmldoc.h"
#include "session/adslexecset.h"
#include "session/adslmodem.h"
#include "session/drivertestutil.h"
#include "ui/iguixmlexecutor.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace xmlguitest
{
// A modem found on a fixture router, with its description and one statistics document.
struct RealModem
{
    std::string description, statistics;
};

// The driver on the fixture ("adsl-prog", "adsl-ar7") behind busybox telnetd; false
// with why when the router cannot run here or has no modem. more, when given, runs with
// the driver before the link goes (a description under another language).
inline bool FromFixture(const char* fixture, RealModem& out, std::string& why,
                        const std::function<void(CADSLModem&)>& more = nullptr)
{
    drivertest::FixtureRouter router(fixture);
    if (!router.Connect(why))
        return false;
    std::unique_ptr<CADSLModem> modem = CADSLModem::Detect(router.link);
    if (!modem)
    {
        why = std::string("no ADSL driver on ") + fixture;
        return false;
    }
    std::string raw;
    out.description = modem->GetUIDescription();
    out.statistics = modem->GetStatistics(raw);
    if (more)
        more(*modem);
    return true;
}

// Stores in memory and records every call.
class CRecordingExecutor : public IGUIXMLExecutor
{
public:
    void StoreStartupXml(const std::string& xml) override
    {
        stored.push_back(xml);
        startup = xml;
    }
    std::string LoadStartupXml() override
    {
        ++loads;
        return startup;
    }
    void ExecuteXml(const std::string& xml) override { executed.push_back(xml); }

    std::string startup;
    std::vector<std::string> stored, executed;
    int loads = 0;
};

// An exec item as read back: id, value, command.
struct ExecItem
{
    std::string id, value, command;
    bool operator==(const ExecItem& o) const { return id == o.id && value == o.value && command == o.command; }
};
inline std::ostream& operator<<(std::ostream& os, const ExecItem& i)
{
    return os << "{" << i.id << ", " << i.value << ", " << i.command << "}";
}

// The items of a set in document order; "startup" gets its root's attribute.
inline std::vector<ExecItem> ReadSet(const std::string& set, std::string* startup = nullptr)
{
    std::vector<ExecItem> items;
    CXMLDoc doc;
    if (!doc.Parse(set) || !doc.FindElement("exec"))
        return items;
    if (startup)
        *startup = doc.GetAttribute("startup");
    while (doc.FindChildElement("exec_item"))
        items.push_back({doc.GetChildAttribute("id"), doc.GetChildAttribute("value"), doc.GetChildText()});
    return items;
}

// The commands the driver of the description runs for the set.
inline std::vector<std::string> DriverCommands(const std::string& description, const std::string& set)
{
    std::vector<std::string> out;
    for (const CExecCommand& c : BuildExecCommands(description, set))
        out.push_back(c.command);
    return out;
}

inline std::vector<std::string> Commands(const std::vector<ExecItem>& items)
{
    std::vector<std::string> out;
    for (const ExecItem& i : items)
        out.push_back(i.command);
    return out;
}
} // namespace xmlguitest
