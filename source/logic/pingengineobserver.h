#pragma once

#include "core/pingresult.h"

// Told of each round of echoes; called on the ping engine's thread.
class CPingEngineObserver
{
public:
    virtual ~CPingEngineObserver() = default;
    virtual void OnPingResult(int index, const CPingResult& result) = 0;
};
