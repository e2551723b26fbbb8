#include "core/ip2countrydb.h"

#include "core/charclass.h"
#include "core/iflagimagelist.h"
#include "core/textutils.h"

#include <wx/dir.h>

#include <arpa/inet.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string_view>

namespace
{
const char* const kRangeFile = "ip-to-country.csv";
const char* const kEmptyFlag = "empty.png";

// A decimal number of at most 32 bits, the whole field.
bool ParseAddressNumber(std::string_view text, uint32_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : text)
    {
        if (!charclass::IsDigit(static_cast<unsigned char>(c)))
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// The name's first character kept, every upper-case letter after it in lower case.
std::string Capitalised(std::string_view name)
{
    std::string out(name);
    for (size_t i = 1; i < out.size(); ++i)
        if (charclass::IsUpper(static_cast<unsigned char>(out[i])))
            out[i] = static_cast<char>(out[i] - 'A' + 'a');
    return out;
}

bool InBlock(uint32_t address, uint32_t block, int bits)
{
    const uint32_t mask = bits == 0 ? 0 : ~uint32_t(0) << (32 - bits);
    return (address & mask) == block;
}

constexpr uint32_t Addr(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
}
} // namespace

CIP2CountryDB::CIP2CountryDB(const wxString& folder, IFlagImageList& flags) : m_images(flags)
{
    try
    {
        Load(folder);
    }
    catch (...)
    {
        m_flags.clear();
        m_countries.clear();
        m_ranges.clear();
    }
}

uint16_t CIP2CountryDB::PackCountryCode(const char* code)
{
    if (!code || !code[0])
        return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(code[0]) |
                                 (static_cast<unsigned char>(code[1]) << 8));
}

bool CIP2CountryDB::IsPublicAddress(uint32_t address)
{
    static const struct
    {
        uint32_t block;
        int bits;
    } kNotPublic[] = {
        {Addr(0, 0, 0, 0), 8},      {Addr(10, 0, 0, 0), 8},    {Addr(100, 64, 0, 0), 10},
        {Addr(127, 0, 0, 0), 8},    {Addr(169, 254, 0, 0), 16}, {Addr(172, 16, 0, 0), 12},
        {Addr(192, 0, 0, 0), 24},   {Addr(192, 168, 0, 0), 16}, {Addr(198, 18, 0, 0), 15},
        {Addr(224, 0, 0, 0), 3},
    };
    for (const auto& b : kNotPublic)
        if (InBlock(address, b.block, b.bits))
            return false;
    return true;
}

bool CIP2CountryDB::IsPublicAddress(const wxString& dotted)
{
    in_addr parsed{};
    if (!dotted.IsAscii() || inet_pton(AF_INET, dotted.ToStdString().c_str(), &parsed) != 1)
        return false;
    return IsPublicAddress(ntohl(parsed.s_addr));
}

void CIP2CountryDB::Load(const wxString& folder)
{
    wxString dir = folder;
    if (!dir.empty() && !dir.EndsWith("/"))
        dir += "/";
    LoadFlags(dir);
    if (!m_flags.empty())
        LoadRanges(dir + kRangeFile);
}

void CIP2CountryDB::LoadFlags(const wxString& folder)
{
    if (!wxDir::Exists(folder))
        return;
    wxDir dir(folder);
    if (!dir.IsOpened())
        return;
    // The blank flag first; no code maps to it. Without it there are no flags.
    if (m_images.AddFlag(folder + kEmptyFlag) < 0)
        return;
    wxString file;
    for (bool more = dir.GetFirst(&file, "*.ico", wxDIR_FILES); more; more = dir.GetNext(&file))
    {
        if (file.length() < 2 || !file.IsAscii())
            continue;
        const std::string name = file.Upper().ToStdString();
        if (!charclass::IsAlpha(static_cast<unsigned char>(name[0])) ||
            !charclass::IsAlpha(static_cast<unsigned char>(name[1])))
            continue;
        const int index = m_images.AddFlag(folder + file);
        if (index >= 0)
            m_flags[PackCountryCode(name.c_str())] = index;
    }
}

bool CIP2CountryDB::ParseLine(const std::string& line, Range& range, Country& country) const
{
    std::string_view rest(line);
    if (!rest.empty() && rest.back() == '\r')
        rest.remove_suffix(1);
    // Fields are separated by commas, also inside quotes; the quotes are dropped.
    std::string_view fields[5];
    size_t count = 0;
    while (count < 5)
    {
        const size_t comma = rest.find(',');
        std::string_view field = rest.substr(0, comma);
        if (!field.empty() && field.front() == '"')
            field.remove_prefix(1);
        if (!field.empty() && field.back() == '"')
            field.remove_suffix(1);
        fields[count++] = field;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (count < 5 || fields[2].size() < 2)
        return false;
    if (!ParseAddressNumber(fields[0], range.m_first) || !ParseAddressNumber(fields[1], range.m_last) ||
        range.m_first > range.m_last)
        return false;
    const std::string code(fields[2]);
    range.m_code = PackCountryCode(code.c_str());
    country.m_code = range.m_code;
    country.m_code3 = std::string(fields[3]);
    country.m_name = Capitalised(fields[4]);
    return true;
}

uint16_t CIP2CountryDB::AddCountry(Country&& country)
{
    country.m_wideName = WidenBytes(country.m_name);
    m_countries.push_back(std::move(country));
    return static_cast<uint16_t>(m_countries.size() - 1);
}

void CIP2CountryDB::LoadRanges(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    if (!in)
        return;
    // One country record for all ranges of the same code, three-letter code and name.
    std::map<std::string, uint16_t> byKey;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.size() > kMaxLine)
            break;
        Range range{};
        Country country;
        if (!ParseLine(line, range, country))
            continue;
        std::string key(reinterpret_cast<const char*>(&country.m_code), 2);
        key += '\0' + country.m_code3 + '\0' + country.m_name;
        auto found = byKey.find(key);
        if (found == byKey.end())
        {
            if (m_countries.size() > UINT16_MAX)
                continue;
            found = byKey.emplace(key, AddCountry(std::move(country))).first;
        }
        range.m_country = found->second;
        m_ranges.push_back(range);
    }
    // The search needs the ranges in address order.
    if (!std::is_sorted(m_ranges.begin(), m_ranges.end(),
                        [](const Range& a, const Range& b) { return a.m_first < b.m_first; }))
        std::stable_sort(m_ranges.begin(), m_ranges.end(),
                         [](const Range& a, const Range& b) { return a.m_first < b.m_first; });
    m_blockStarts.assign(kBlocks + 1, 0);
    size_t j = 0;
    for (uint64_t block = 0; block <= kBlocks; ++block)
    {
        while (j < m_ranges.size() && m_ranges[j].m_last < block << 16)
            ++j;
        m_blockStarts[block] = static_cast<uint32_t>(j);
    }
}

int CIP2CountryDB::FindRange(uint32_t address) const
{
    if (m_ranges.empty())
        return -1;
    if (m_blockStarts.size() != kBlocks + 1)
        return FindRange(address, 0, static_cast<int>(m_ranges.size()) - 1);
    // A range holding the address ends in its block or is the first to end after it.
    const size_t block = address >> 16;
    return FindRange(address, static_cast<int>(m_blockStarts[block]),
                     static_cast<int>(m_blockStarts[block + 1]));
}

int CIP2CountryDB::FindRange(uint32_t address, int low, int high) const
{
    if (low < 0)
        low = 0;
    if (high >= static_cast<int>(m_ranges.size()))
        high = static_cast<int>(m_ranges.size()) - 1;
    while (low <= high)
    {
        const int middle = low + (high - low) / 2;
        const Range& r = m_ranges[static_cast<size_t>(middle)];
        if (r.m_first <= address && address <= r.m_last)
            return middle;
        if (address < r.m_first)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

int CIP2CountryDB::GetFlagIndex(uint16_t code) const
{
    const auto found = m_flags.find(code);
    return found == m_flags.end() ? -1 : found->second;
}

std::pair<int, wxString> CIP2CountryDB::Lookup(uint32_t address)
{
    int image = -1;
    const Country* country = LookupCountry(address, image);
    return country ? std::make_pair(image, country->m_wideName) : std::make_pair(-1, wxString());
}

const CIP2CountryDB::Country* CIP2CountryDB::LookupCountry(uint32_t address, int& image)
{
    image = -1;
    if (!IsPublicAddress(address))
        return nullptr;
    if (m_cache.size() <= kCacheLimit)
    {
        const auto cached = m_cache.find(address);
        if (cached != m_cache.end())
        {
            image = cached->second.m_image;
            return &m_countries[cached->second.m_country];
        }
    }
    else
        m_cache.clear();
    const int at = FindRange(address);
    if (at < 0)
        return nullptr;
    const Range& range = m_ranges[static_cast<size_t>(at)];
    const int flag = GetFlagIndex(range.m_code);
    if (flag < 0)
        return nullptr;
    m_cache[address] = Hit{flag, range.m_country};
    image = flag;
    return &m_countries[range.m_country];
}

int CIP2CountryDB::GetImageIndex(uint32_t address)
{
    return Lookup(address).first;
}

wxString CIP2CountryDB::GetCountryName(uint32_t address)
{
    return Lookup(address).second;
}
