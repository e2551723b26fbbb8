#pragma once

#include "core/filterrule.h"

#include <vector>

// A named filter of one list page. Built-in filters are made by the monitoring logic
// and never stored.
class CFilter
{
public:
    std::vector<CFilterRule> m_rules;
    wxString m_name;
    bool m_active = false;
    bool m_builtIn = false;
};
