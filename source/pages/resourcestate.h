#pragma once

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <string>

// The counter groups of the performance page ("NAT Table", "Memory", "Routing Cache")
// and their values as the resource monitor's "state" document gives them.
class CResourceState
{
public:
    enum Group
    {
        GROUP_NAT,
        GROUP_MEMORY,
        GROUP_ROUTING,
        GROUP_COUNT
    };
    static const size_t kRows = 5;
    typedef std::array<wxString, kRows> Values;

    struct Row
    {
        const char* caption;   // untranslated
        const char* attribute; // of the group's child
    };
    struct GroupInfo
    {
        const char* title; // untranslated
        const char* child; // element of the "state" document
        Row rows[kRows];
    };
    // The groups in the order they stand on the page.
    static const GroupInfo& Info(Group group);
    // What every value shows before the first document: nine blanks and a zero.
    static const wxString& InitialValue();

    // Reads a "state" document: false when it does not parse (nothing is kept then).
    // A group whose child is missing is not found; a missing attribute reads empty.
    bool Read(const std::string& xml);
    bool Found(Group group) const { return m_found[group]; }
    const Values& Get(Group group) const { return m_values[group]; }

private:
    std::array<bool, GROUP_COUNT> m_found{};
    std::array<Values, GROUP_COUNT> m_values;
};
