#include "core/texttable.h"

#include "core/charclass.h"
#include "core/linereader.h"
#include "core/textutils.h"

#include <string_view>

namespace
{
// Marks the delimiter bytes of a set.
struct CharSet
{
    explicit CharSet(std::string_view chars)
    {
        for (const char c : chars)
            in[static_cast<unsigned char>(c)] = true;
    }
    bool operator()(char c) const { return in[static_cast<unsigned char>(c)]; }
    bool in[256] = {};
};

// Splits at runs of delimiters; no empty cells. expected: the usual cell count.
void SplitCells(std::string_view line, const CharSet& delim, std::vector<std::string>& cells, size_t expected = 8)
{
    cells.clear();
    cells.reserve(expected);
    size_t i = 0;
    const size_t n = line.size();
    while (i < n)
    {
        while (i < n && delim(line[i]))
            ++i;
        const size_t start = i;
        while (i < n && !delim(line[i]))
            ++i;
        if (i > start)
            cells.emplace_back(line.substr(start, i - start));
    }
}

// Empty, also when only the carriage return of a CR LF line end is left.
bool IsEmptyLine(std::string_view line)
{
    return line.empty() || (line.size() == 1 && line[0] == '\r');
}

bool StartsLower(const std::string& cell)
{
    return !cell.empty() && charclass::IsLower(static_cast<unsigned char>(cell[0]));
}

const std::string* FindCell(const CTextTable& table, const std::string& name, size_t row, size_t n)
{
    if (row >= table.m_rows.size())
        return nullptr;
    for (size_t col = 0; col < table.m_header.size(); ++col)
    {
        if (table.m_header[col] != name)
            continue;
        if (n-- > 0)
            continue;
        const std::vector<std::string>& cells = table.m_rows[row];
        return col < cells.size() ? &cells[col] : nullptr;
    }
    return nullptr;
}
} // namespace

// Lines end at line feeds and an empty line ends the table. The header is the first
// line behind which no "|" follows that has at least minHeaderCells cells when split
// at blanks, "|", CR, LF and tab. Without any "|" from the header line on, header
// words that start in lower case are joined to the word before them (so "HW address"
// stays one cell) and a lower-case first word is dropped. Lines before the header are
// ignored.
void SplitTable(const std::string& text, CTextTable& table, const std::string& delimiters,
                size_t minHeaderCells)
{
    table.Clear();
    static const CharSet headerDelim(" |\n\r\t");
    const CharSet delim(delimiters);
    const size_t lastPipe = text.rfind('|');
    CLineReader lines(text);
    std::string_view line;
    std::vector<std::string> cells;
    bool haveHeader = false;
    while (lines.Next(line))
    {
        if (IsEmptyLine(line))
            break;
        if (haveHeader)
        {
            SplitCells(line, delim, cells, table.m_header.size());
            if (cells.size() >= table.m_header.size())
                table.m_rows.push_back(std::move(cells));
            continue;
        }
        const size_t lineStart = lines.LineStart();
        const size_t lineEnd = lineStart + line.size();
        if (lastPipe != std::string::npos && lastPipe > lineEnd)
            continue;
        SplitCells(line, headerDelim, cells);
        if (lastPipe == std::string::npos || lastPipe < lineStart)
        {
            std::vector<std::string> joined;
            for (size_t i = 0; i < cells.size(); ++i)
            {
                if (i > 0 && StartsLower(cells[i]))
                    joined.back() += " " + cells[i];
                else
                    joined.push_back(std::move(cells[i]));
            }
            if (!joined.empty() && StartsLower(joined[0]))
                joined.erase(joined.begin());
            cells.swap(joined);
        }
        if (cells.empty() || cells.size() < minHeaderCells)
            continue;
        table.m_header = std::move(cells);
        haveHeader = true;
    }
}

void SplitVigorTable(const std::string& text, CTextTable& table)
{
    table.Clear();
    static const CharSet delim(" :\n\r\t");
    const std::string all = text + "\n";
    CLineReader lines(all);
    std::string_view line;
    std::vector<std::string> cells;
    while (lines.Next(line))
    {
        if (line.size() > CLineReader::MAX_LINE)
            break;
        SplitCells(line, delim, cells, 5);
        if (cells.size() == 5 && charclass::IsDigit(static_cast<unsigned char>(cells[0][0])) && cells[1] != "0")
            table.m_rows.push_back(std::move(cells));
    }
}

wxString GetCell(const CTextTable& table, size_t column, size_t row)
{
    if (row >= table.m_rows.size() || column >= table.m_rows[row].size())
        return wxString();
    return WidenBytes(table.m_rows[row][column]);
}

wxString GetCellByHeader(const CTextTable& table, const std::string& name, size_t row, size_t n)
{
    const std::string* cell = FindCell(table, name, row, n);
    return cell ? WidenBytes(*cell) : wxString();
}

uint32_t GetCellULong(const CTextTable& table, const std::string& name, size_t row)
{
    const std::string* cell = FindCell(table, name, row, 0);
    uint32_t value = 0;
    if (cell)
    {
        for (const char c : *cell)
        {
            if (!charclass::IsDigit(static_cast<unsigned char>(c)))
                break;
            value = value * 10u + static_cast<uint32_t>(c - '0');
        }
    }
    return value;
}
