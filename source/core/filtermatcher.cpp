#include "core/filtermatcher.h"

namespace
{
// Larger column ids than any column table has are kept out of the slot table.
const int kMaxPosition = 1024;
} // namespace

void CFilterMatcher::Set(const CFilter* filter)
{
    m_rules.clear();
    m_slot.clear();
    if (!filter)
        return;
    for (const CFilterRule& rule : filter->m_rules)
    {
        if (rule.m_column < 0 || rule.m_column >= kMaxPosition)
            continue;
        const size_t position = static_cast<size_t>(rule.m_column);
        if (position >= m_slot.size())
            m_slot.resize(position + 1, -1);
        // the first rule of a column decides
        if (m_slot[position] != -1)
            continue;
        // "Any" and unknown codes pass every cell: no rule to run
        const bool passesAll = rule.m_rule < CFilterRule::RULE_GREATER || rule.m_rule > CFilterRule::RULE_REGEXP;
        m_slot[position] = passesAll ? -2 : static_cast<int>(m_rules.size());
        if (!passesAll)
            m_rules.emplace_back(rule);
    }
    for (int& s : m_slot)
        if (s == -2)
            s = -1;
}
