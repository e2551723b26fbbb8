#pragma once

#include "core/filter.h"
#include "core/filterrulematcher.h"

#include <wx/string.h>

#include <vector>

// The selected filter of a list page made ready for its cells: the first rule of each
// column position, prepared once. Without a filter, or for a position without a rule,
// every cell passes.
class CFilterMatcher
{
public:
    CFilterMatcher() = default;
    explicit CFilterMatcher(const CFilter* filter) { Set(filter); }

    // Prepares the rules of the filter (null: no filter).
    void Set(const CFilter* filter);
    bool Accepts(int position, const wxString& cell) const
    {
        const CFilterRuleMatcher* rule = RuleFor(position);
        return !rule || rule->Passes(cell);
    }
    // Whether a rule looks at the position's cells at all (a page may skip making them).
    bool HasRule(int position) const { return RuleFor(position) != nullptr; }
    bool IsEmpty() const { return m_rules.empty(); }

private:
    const CFilterRuleMatcher* RuleFor(int position) const
    {
        if (position < 0 || static_cast<size_t>(position) >= m_slot.size() || m_slot[position] < 0)
            return nullptr;
        return &m_rules[static_cast<size_t>(m_slot[position])];
    }

    std::vector<CFilterRuleMatcher> m_rules;
    // Index into m_rules by column position; -1 where no rule applies.
    std::vector<int> m_slot;
};
