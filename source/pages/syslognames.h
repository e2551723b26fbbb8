#pragma once

#include <wx/string.h>

#include <cstdint>

class CSysLogRecord;

// The texts of a syslog message as the Syslog page shows them.
class CSysLogNames
{
public:
    enum { COLUMN_COUNT = 7 };

    // Translated; an unknown value as its number.
    static wxString SeverityName(int severity);
    static wxString FacilityName(int facility);
    // The picture of a severity among count pictures, -1 for none.
    static int SeverityImage(int severity, int count);
    // Local time in the translated "%c" form.
    static wxString FormatTime(int64_t seconds);
    // The cell text of a message at a column position; empty for another position.
    static wxString CellText(const CSysLogRecord& record, int column);
};
