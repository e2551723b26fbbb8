#include "session/adslmodem.h"

std::unique_ptr<CADSLModem> CADSLModem::Detect(ILink&)
{
    // No ADSL driver is known yet.
    return nullptr;
}
