#pragma once

#include <wx/string.h>

#include <cstdint>

// The IPv4 address of the router host, shared by everything that needs it as an
// address: a dotted host as it is, a name through the resolver. Looked up once per
// host; a name that did not resolve is tried again after kRetrySeconds.
class CRouterAddress
{
public:
    static const int64_t kRetrySeconds = 60;

    // The address (network order) of host at time now (seconds); false when it does
    // not resolve.
    bool Get(const wxString& host, int64_t now, uint32_t& address);
    // The same as dotted text; empty when it does not resolve.
    wxString GetDotted(const wxString& host, int64_t now);

    // One lookup, without the cache.
    static bool Resolve(const wxString& host, uint32_t& address);

private:
    wxString m_host;
    uint32_t m_address = 0; // network order
    bool m_known = false;
    int64_t m_lookupTime = 0; // of the last lookup of m_host
};
