#include "core/filterrulematcher.h"

#include <wx/log.h>
#include <wx/regex.h>

#include <algorithm>
#include <string>

CFilterRuleMatcher::CFilterRuleMatcher(const CFilterRule& rule)
    : m_code(rule.m_rule), m_value(rule.m_value), m_mask(rule.m_value)
{
    if (m_code == CFilterRule::RULE_REGEXP)
    {
        // a bad expression would be logged by the toolkit; it just matches nothing
        wxLogNull quiet;
        m_regex.reset(new wxRegEx);
        if (!m_regex->Compile(m_value, wxRE_EXTENDED))
            m_regex.reset();
    }
}

CFilterRuleMatcher::~CFilterRuleMatcher() = default;
CFilterRuleMatcher::CFilterRuleMatcher(CFilterRuleMatcher&& other) noexcept = default;
CFilterRuleMatcher& CFilterRuleMatcher::operator=(CFilterRuleMatcher&& other) noexcept = default;

bool CFilterRuleMatcher::Equals(const wxString& cell) const
{
    if (cell == m_value)
        return true;
    return m_mask.HasWildcards() && m_mask.Matches(cell);
}

namespace
{
// Character codes compared as far as both texts go: a text and its prefix compare
// equal, so for "> 100" the cell "9" is greater and "1000" is not.
int CompareCommon(const wxString& cell, const wxString& value)
{
    const size_t n = std::min(cell.length(), value.length());
    return std::char_traits<wxStringCharType>::compare(cell.wx_str(), value.wx_str(), n);
}
} // namespace

bool CFilterRuleMatcher::Passes(const wxString& cell) const
{
    switch (m_code)
    {
    case CFilterRule::RULE_EQUAL:
        return Equals(cell);
    case CFilterRule::RULE_NOT_EQUAL:
        return !Equals(cell);
    case CFilterRule::RULE_GREATER:
        return CompareCommon(cell, m_value) > 0;
    case CFilterRule::RULE_LESS:
        return CompareCommon(cell, m_value) < 0;
    case CFilterRule::RULE_GREATER_EQUAL:
        return CompareCommon(cell, m_value) >= 0;
    case CFilterRule::RULE_LESS_EQUAL:
        return CompareCommon(cell, m_value) <= 0;
    case CFilterRule::RULE_REGEXP:
    {
        if (!m_regex)
            return false;
        wxLogNull quiet;
        return m_regex->Matches(cell);
    }
    default:
        return true;
    }
}
