#pragma once

#include <wx/string.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The error counters of the ADSL page: the general, upstream and downstream counters of
// the "adsl" document's "stat" element, each with the value of its previous non-zero
// reading, so the page shows how much a counter rose. A counter that dropped (the modem
// restarted) starts again from its new value.
class CADSLCounters
{
public:
    enum Table
    {
        GENERAL = 0,
        UPSTREAM = 1,
        DOWNSTREAM = 2,
        TABLES = 3
    };
    struct Row
    {
        const char* attribute;
        const char* title; // untranslated
        int previous;
    };
    struct Reading
    {
        wxString title; // translated
        int value;
        int increase; // 0 after a drop or when there was no previous reading
    };
    // The text of a "stat" attribute (empty when missing).
    typedef std::function<std::string(const char* attribute)> Attributes;

    CADSLCounters();

    // The counters of a table that are not 0, with their increase; their values become
    // the previous ones. Counters read as 0 keep their previous value.
    std::vector<Reading> Read(Table table, const Attributes& stat);
    // The counters of all tables that are not 0 (title, value), for the status line; a
    // downstream counter that dropped forgets its previous value, nothing else changes.
    std::vector<std::pair<wxString, int>> Current(const Attributes& stat);

    const std::vector<Row>& GetRows(Table table) const { return m_tables[table]; }

    // The attribute's number as the C library's atol reads it.
    static int Number(const std::string& text);

private:
    std::vector<Row> m_tables[TABLES];
};
