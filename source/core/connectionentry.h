#pragma once

#include <wx/string.h>

#include <cstdint>

// One NAT connection of the router's table. The countries point at names the country
// table keeps (an empty text when unknown); the addresses are also kept as numbers for
// sorting, and the flags as image indexes (-1 for none).
struct CConnectionEntry
{
    static const wxString& NoCountry()
    {
        static const wxString empty;
        return empty;
    }

    // a ready-made text of the whole row; used in place of the cells when not empty
    wxString m_text;
    wxString m_protocol;
    wxString m_ttl;
    wxString m_state;
    const wxString* m_srcCountry = &NoCountry();
    wxString m_src;
    wxString m_srcHost;
    wxString m_srcPort;
    const wxString* m_dstCountry = &NoCountry();
    wxString m_dst;
    wxString m_dstHost;
    wxString m_dstPort;

    uint64_t m_srcValue = 0;
    uint64_t m_dstValue = 0;
    int m_srcFlag = -1;
    int m_dstFlag = -1;
};
