#pragma once

#include <string>

// A page that keeps "exec" command sets for the router (applied at every start-up) and
// sends them at once.
class IGUIXMLExecutor
{
public:
    virtual ~IGUIXMLExecutor() = default;
    virtual void StoreStartupXml(const std::string& xml) = 0;
    // Empty when none is kept.
    virtual std::string LoadStartupXml() = 0;
    virtual void ExecuteXml(const std::string& xml) = 0;
};
