#pragma once

#include <wx/string.h>

// One rule of a list filter: a column, a rule code and the value it compares with.
class CFilterRule
{
public:
    // The rule codes as stored. A code outside them passes every cell.
    enum Code
    {
        RULE_ANY = 0,
        RULE_GREATER = 1,
        RULE_GREATER_EQUAL = 2,
        RULE_EQUAL = 3,
        RULE_NOT_EQUAL = 4,
        RULE_LESS = 5,
        RULE_LESS_EQUAL = 6,
        RULE_REGEXP = 7
    };

    CFilterRule() = default;
    CFilterRule(int column, int rule, const wxString& value) : m_column(column), m_rule(rule), m_value(value) {}

    int m_column = 0;
    int m_rule = 0;
    wxString m_value;
};
