#pragma once

#include "core/connectionentry.h"
#include "core/listrows.h"

#include <wx/string.h>

#include <cstdint>
#include <string>

class CFilterMatcher;
class CIP2CountryDB;

// The rows of the Connections page: read from a "conlist" document, filtered by column
// position and sorted by list column. Columns: 0 protocol, 1 TTL, 2 state, 3 source
// country, 4 source, 5 source port, 6 destination, 7 destination country, 8 destination
// port.
class CConnectionTable
{
public:
    enum
    {
        COLUMNS = 9
    };

    // Replaces the rows with the document's "entry" elements, countries looked up in db
    // (may be null). False, with the rows kept, when the text is empty, does not parse or
    // is no "conlist".
    bool Load(const std::string& xml, CIP2CountryDB* db);
    void Clear() { m_rows.Clear(); }

    // The visible rows become those whose cells pass the matcher (hosts: the host names
    // stand for the addresses where known), in document order.
    void Filter(const CFilterMatcher& matcher, bool hosts);
    // Sorts the visible rows by a list column.
    void Sort(int column, bool descending);

    // The stored text of a cell (the address, never the host name).
    static const wxString& GetCell(const CConnectionEntry& entry, int column);
    // Decimal text as a number; text that is no number gives 0.
    static int64_t DecimalValue(const wxString& text);
    // Dotted text as an address with the first octet in the high byte; false when it is
    // no address.
    static bool ParseAddress(const char* text, uint32_t& address);

    CListRows<CConnectionEntry>& Rows() { return m_rows; }
    const CListRows<CConnectionEntry>& Rows() const { return m_rows; }

private:
    CListRows<CConnectionEntry> m_rows;
};
