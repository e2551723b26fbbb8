#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

// The current time of the graphs in seconds since the epoch; tests give their own.
typedef std::function<int64_t()> GraphClock;

inline int64_t SystemGraphTime()
{
    return static_cast<int64_t>(std::time(nullptr));
}
