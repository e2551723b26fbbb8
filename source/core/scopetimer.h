#pragma once

#include <chrono>
#include <string>

// Development aid: writes "<name>, time: <ms>\n" to the debug output when it goes out
// of scope.
class CScopeTimer
{
public:
    explicit CScopeTimer(const std::string& name);
    ~CScopeTimer();

    CScopeTimer(const CScopeTimer&) = delete;
    CScopeTimer& operator=(const CScopeTimer&) = delete;

private:
    std::string m_name;
    std::chrono::steady_clock::time_point m_start;
};
