#include "session/wirelesshw.h"

std::unique_ptr<CWirelessHW> CWirelessHW::Detect(ILink&)
{
    // No wireless driver is known yet.
    return nullptr;
}
