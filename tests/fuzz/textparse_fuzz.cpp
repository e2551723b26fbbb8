// Feeds any text to the shell-output readers. The first byte picks keys, separators
// and the table's minimum header size; the rest is the router's text.
#include "core/texttable.h"
#include "core/textutils.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void Check(bool ok, const char* what)
{
    if (!ok)
    {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

const char* const kKeys[] = {"MemTotal", "ip_conntrack", "cpu", "eth0", ":", "", "No such", "[", "Tone number"};
const char* const kDelims[] = {" :\n\r\t", " \n\t", ",", "", " |"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned sel = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string key = kKeys[sel % (sizeof kKeys / sizeof kKeys[0])];
    const std::string delims = kDelims[(sel >> 4) % (sizeof kDelims / sizeof kDelims[0])];

    Check(GetFirstNumber(text) >= 0, "first number is not negative");
    Check(GetNumberAfterKey(text, key) >= 0, "number after key is not negative");
    GetLineWithKey(text, key, false);
    const std::string stripped = GetLineWithKey(text, key, true);
    Check(stripped.find_first_of("\r\n") == std::string::npos, "strip leaves no line ends");
    Check(GetLineAfterKeyLine(text, key).find('\n') == std::string::npos, "one line");

    int64_t numbers[4];
    const size_t read = ParseNumbers64(text, numbers, 4);
    Check(read <= 4, "at most count numbers");
    for (size_t i = 0; i < 4; ++i)
        Check(numbers[i] >= 0 && (i < read || numbers[i] == 0), "numbers read or zero");

    const std::vector<std::string> lines = SplitLines(text);
    for (const std::string& line : lines)
        Check(line.size() <= 511 || (lines.size() == 1 && line == text), "lines within the limit");

    KeyValuePairs pairs;
    ParseKeyValues(text, pairs, delims.empty() ? ":" : delims, key);
    ParseKeyValueSection(key, text, pairs);
    for (const auto& p : pairs)
        Check(!p.first.empty() && !p.second.empty(), "pairs have key and value");
    std::vector<uint8_t> values;
    ParseValueList(values, text, key, [](const std::string& piece) {
        Check(piece.size() <= 31, "pieces within the limit");
        return static_cast<uint8_t>(piece.size());
    });

    for (const char sep : {':', '-'})
    {
        const wxString mac = FindMACAddress(text, sep);
        Check(mac.empty() || mac.length() == 17, "hardware address length");
        Check(mac.empty() || IsSameMAC(mac, mac), "hardware address matches itself");
    }
    const wxString ip = FindIPAddress(text);
    Check(ip.empty() || ip.Freq('.') == 3, "address has three dots");
    URLEncode(WidenBytes(text));
    Check(EncodeUTF7(text).size() <= 5 * text.size(), "UTF-7 size");

    CTextTable table;
    SplitTable(text, table, delims, sel % 8);
    for (size_t r = 0; r <= table.m_rows.size(); ++r)
    {
        if (r < table.m_rows.size())
            Check(table.m_rows[r].size() >= table.m_header.size(), "rows as wide as the header");
        for (size_t c = 0; c <= table.m_header.size(); ++c)
        {
            GetCell(table, c, r);
            if (c < table.m_header.size())
            {
                GetCellByHeader(table, table.m_header[c], r, sel % 3);
                GetCellULong(table, table.m_header[c], r);
            }
        }
    }
    SplitVigorTable(text, table);
    for (const auto& row : table.m_rows)
        Check(row.size() == 5 && row[1] != "0", "Vigor rows");
    return 0;
}
