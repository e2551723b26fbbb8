#pragma once

// What a graph tells another one stacked with it on a page, so their plots line up.
class CGraphSize
{
public:
    virtual ~CGraphSize() = default;
    // Pixels left of the plot, reserved for the value labels.
    virtual int GetLeftMargin() = 0;
};
