#pragma once

#include "core/property.h"

#include <wx/string.h>

#include <cstdint>

class IGUIBind;
class IPropStorage;

// One kind of data a page shows: the request codes to poll, how often, the thresholds
// of a level task and the observer that receives the results. Copied by value.
class CPollingTask
{
public:
    CPollingTask() = default;
    // A plain task (both codes equal) or a level task (propertyId not 0).
    CPollingTask(int requestCode, int levelCode, IGUIBind* observer, int64_t period = 0, int propertyId = 0,
                 IPropStorage* store = nullptr);

    // Stores the maximum and tells the observer.
    void SetMaximum(unsigned maximum);
    // Reloads the thresholds from the store and tells the observer both levels.
    void UpdateProperty();
    // Percentage of the current value (0 while the maximum is unknown).
    uint8_t GetPercent() const;
    // "NAT: 512/1024 [50%]", "CPU: 7%", or "n/a" while the maximum is unknown.
    wxString GetLevelText() const;
    bool IsLevelTask() const { return m_propertyId != 0; }

    // value * 100 / maximum in 64 bits, clamped to a byte; 0 when maximum is 0.
    static uint8_t Percent(uint64_t value, uint64_t maximum);

    bool m_enabled = true;
    bool m_oneShot = false;   // disabled after its first non-empty text
    int m_requestCode = 0;    // maximum (level task) or data (plain task)
    int m_levelCode = 0;      // current value; equals the request code for a plain task
    int64_t m_lastRun = 0;    // time of the last answer of either code
    int64_t m_period = 0;     // seconds between answers, on top of the base interval
    unsigned m_zoneCount = 0; // samples in one zone in a row
    bool m_warningFired = false;
    int m_propertyId = 0;     // cPanelType; 0 for a plain task
    IPropStorage* m_store = nullptr;
    CProperty m_property;
    unsigned m_maximum = 0;
    unsigned m_value = 0;
    IGUIBind* m_observer = nullptr;
};
