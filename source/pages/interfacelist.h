#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

// The byte counters of one router interface from an "intstat" document.
struct CInterfaceCounters
{
    wxString name;
    uint64_t recv = 0;
    uint64_t transm = 0;
};

// The router interfaces the Bandwidth page knows, in the order first seen, and the one
// it prefers to show: the last one seen whose name holds "ppp".
class CInterfaceList
{
public:
    // What one "intstat" document held.
    struct Update
    {
        bool parsed = false;  // the text is well formed
        bool intstat = false; // and its root is "intstat"
        std::vector<CInterfaceCounters> entries;
        bool added = false; // a name was new
    };

    // Reads the document; new names are appended, the preferred name follows the entries.
    Update Read(const std::string& xml);

    const std::vector<wxString>& GetNames() const { return m_names; }
    const wxString& GetPreferred() const { return m_preferred; }
    // The index of the name to select first: the preferred one (any case), else the
    // first; -1 while no name is known.
    int DefaultSelection() const;

    // A decimal counter; anything that does not start with a digit gives 0, a number
    // past 64 bits the largest one.
    static uint64_t ParseCounter(const std::string& text);

private:
    std::vector<wxString> m_names;
    wxString m_preferred;
};
