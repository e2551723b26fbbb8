#pragma once

#include <wx/string.h>

// One station associated with the router's access point, from an "entry" element of the
// "wireless" document.
class CWirelessStation
{
public:
    wxString m_mac;
    wxString m_rateSet;
    wxString m_idle;
    wxString m_timeInNetwork;
    wxString m_stateText;
    int m_state = 0;
    int m_txFailures = 0;
    int m_rxUnicast = 0;
    int m_rxMulticast = 0;
    int m_txRate = 0;
    int m_rxRate = 0;
    int m_signal = 0; // percent
};
