#pragma once

#include <cstdint>

// A notebook page: its help topic and the time window of its graphs.
class ITabedPageUI
{
public:
    virtual ~ITabedPageUI() = default;
    // The help panel's topic for the page.
    virtual int GetHelpTopic() = 0;
    virtual bool HasTimeRange() { return false; }
    // Seconds.
    virtual int64_t GetTimeRange() { return 0; }
    virtual void SetTimeRange(int32_t) {}
};
