#pragma once

#include <wx/string.h>

#include <cstdint>

// Told of host names the reverse-DNS worker found; called on the GUI thread (from the
// event loop), once for each caller's cookie.
class CIPResolverObserver
{
public:
    virtual ~CIPResolverObserver() = default;

    // address in network byte order, as CIPResolver::Lookup took it.
    virtual void OnIPResolved(uint32_t address, const wxString& name, int cookie) = 0;
};
