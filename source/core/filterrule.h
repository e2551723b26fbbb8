#pragma once

#include <wx/string.h>

// One rule of a list filter: a column, a rule code and the value it compares with.
class CFilterRule
{
public:
    CFilterRule() = default;
    CFilterRule(int column, int rule, const wxString& value) : m_column(column), m_rule(rule), m_value(value) {}

    int m_column = 0;
    int m_rule = 0;
    wxString m_value;
};
