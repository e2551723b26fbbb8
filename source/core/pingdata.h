#pragma once

#include "core/pingresult.h"
#include "core/rgbcolour.h"

#include <wx/string.h>

#include <cstdint>

// One host pinged from this PC, with its run-time state.
class CPingData
{
public:
    wxString m_host;
    int m_interval = 30;     // seconds
    int m_actCount = 3;      // failed pings in a row before the action
    int m_action = 0;
    wxString m_file;         // program or script of the action
    CRGBColour m_colour;     // of its graph line
    int m_status = 0;        // 0 active, otherwise paused

    // Not stored.
    int m_failures = 0;      // in a row
    int64_t m_lastAction = -1; // -1: never
    int64_t m_lastPing = 0;
    int m_totalFailures = 0;
    CPingResult m_lastResult;
    uint64_t m_generation = 0; // of the host list it belongs to
};
