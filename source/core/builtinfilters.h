#pragma once

#include "core/filter.h"

#include <vector>

// Adds the filters every list page has without storing them (the monitoring logic).
class IBuiltInFilters
{
public:
    virtual ~IBuiltInFilters() = default;
    virtual void AddBuiltInFilters(int set, std::vector<CFilter>& filters) = 0;
};
