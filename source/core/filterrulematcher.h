#pragma once

#include "core/filterrule.h"
#include "core/textmask.h"

#include <wx/string.h>

#include <memory>

class wxRegEx;

// One filter rule made ready for testing many cells: the mask and the regular
// expression are prepared once. Comparisons are by character code, never numeric,
// over the characters both texts have.
class CFilterRuleMatcher
{
public:
    explicit CFilterRuleMatcher(const CFilterRule& rule);
    ~CFilterRuleMatcher();
    CFilterRuleMatcher(CFilterRuleMatcher&& other) noexcept;
    CFilterRuleMatcher& operator=(CFilterRuleMatcher&& other) noexcept;

    bool Passes(const wxString& cell) const;
    int GetCode() const { return m_code; }

private:
    // "=": the same text, or the whole cell matches the value as a wildcard mask.
    bool Equals(const wxString& cell) const;

    int m_code;
    wxString m_value;
    CTextMask m_mask;
    // Compiled for a regular-expression rule; null when it does not compile.
    std::unique_ptr<wxRegEx> m_regex;
};
