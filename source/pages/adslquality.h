#pragma once

#include <wx/string.h>

// The quality word of an ADSL line figure, and whether it is a problem worth an entry
// in the application log. Figures are in dB and compared as unsigned numbers.
class CADSLQuality
{
public:
    static CADSLQuality Attenuation(unsigned long db);
    static CADSLQuality Margin(unsigned long db);

    wxString m_word; // translated
    bool m_problem = false;
};
