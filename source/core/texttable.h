#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A table cut out of shell output: the header cells and the data rows, 8-bit texts.
class CTextTable
{
public:
    void Clear()
    {
        m_header.clear();
        m_rows.clear();
    }

    std::vector<std::string> m_header;
    std::vector<std::vector<std::string>> m_rows;
};

// Cuts a table with a header line (see texttable.cpp); rows are split at any of the
// delimiter characters and kept when they have at least as many cells as the header.
void SplitTable(const std::string& text, CTextTable& table, const std::string& delimiters,
                size_t minHeaderCells);
// Rows of five cells (split at blank, ":", CR, LF, tab) whose first cell starts with a
// digit and whose second is not "0"; no header.
void SplitVigorTable(const std::string& text, CTextTable& table);

// Cells widened byte for byte; empty outside the table.
wxString GetCell(const CTextTable& table, size_t column, size_t row);
// The cell under the n-th header cell (from 0) that equals name.
wxString GetCellByHeader(const CTextTable& table, const std::string& name, size_t row, size_t n = 0);
// The leading decimal digits of the cell under the first header cell name, modulo 2^32.
uint32_t GetCellULong(const CTextTable& table, const std::string& name, size_t row);
