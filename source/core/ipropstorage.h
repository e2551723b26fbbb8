#pragma once

#include "core/property.h"

// Threshold records of the settings store, by resource id.
class IPropStorage
{
public:
    virtual ~IPropStorage() = default;
    // True when the stored record of the id has another modification time; false for an
    // unknown id.
    virtual bool HasChanged(int id, const CProperty& property) const = 0;
    // Copies the stored record; leaves `property` as it is for an unknown id.
    virtual void GetProperty(int id, CProperty& property) const = 0;
    // Stores the record, stamped with the time, unless it equals the stored one (or a new
    // record's defaults for an unknown id). Does not save.
    virtual void SetProperty(int id, const CProperty& property) = 0;
};
