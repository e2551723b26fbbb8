#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class IFlagImageList;

// Maps public IPv4 addresses to a country: a flag (an index into the image list the
// table was given) and the country's name. Reads the flag icons "<code>.ico" and the
// range file "ip-to-country.csv" of one folder. GUI thread only.
//
// Addresses are numbers with the first octet in the most significant byte.
class CIP2CountryDB
{
public:
    static const size_t kCacheLimit = 10000;
    static const size_t kBlocks = 65536;
    // Lines of the range file are at most this long; a longer one ends the reading.
    static const size_t kMaxLine = 254;

    struct Country
    {
        uint16_t m_code;     // packed two-letter code
        std::string m_code3; // three-letter code, 8-bit text
        std::string m_name;  // 8-bit text, capitalised
        wxString m_wideName; // the name widened byte for byte
    };
    struct Range
    {
        uint32_t m_first; // both bounds belong to the range
        uint32_t m_last;
        uint16_t m_code;
        uint16_t m_country; // index into the countries
    };

    // Loads the folder (ending in '/' or not) into flags. Anything missing or unreadable
    // leaves the table incomplete or empty; lookups then find nothing.
    CIP2CountryDB(const wxString& folder, IFlagImageList& flags);

    // The flag index, -1 when unknown (also for every address that is not public).
    int GetImageIndex(uint32_t address);
    // The country name, empty when unknown.
    wxString GetCountryName(uint32_t address);
    // (flag index, name), or (-1, empty). Found countries are cached; a country without a
    // flag has no name either.
    std::pair<int, wxString> Lookup(uint32_t address);
    // The same without copying the name: the country (it lives as long as the table) and
    // its flag index in image, or null and -1.
    const Country* LookupCountry(uint32_t address, int& image);

    // The index of the range holding the address among ranges low..high; -1 when none
    // does (always on an empty table).
    int FindRange(uint32_t address) const;
    int FindRange(uint32_t address, int low, int high) const;

    // The image index of a packed code; -1 without a flag.
    int GetFlagIndex(uint16_t code) const;
    size_t GetFlagCount() const { return m_flags.size(); }
    size_t GetRangeCount() const { return m_ranges.size(); }
    const Range& GetRange(size_t index) const { return m_ranges[index]; }
    const Country& GetCountry(const Range& range) const { return m_countries[range.m_country]; }
    size_t GetCacheSize() const { return m_cache.size(); }

    // The first two characters as one number, the first in the low byte.
    static uint16_t PackCountryCode(const char* code);
    // False for addresses that are never a peer on the Internet: this network (0/8),
    // private (10/8, 172.16/12, 192.168/16), shared (100.64/10), loopback (127/8), link
    // local (169.254/16), protocol assignments (192.0.0/24), benchmarking (198.18/15),
    // multicast and reserved (224/3 and up). The documentation blocks count as public:
    // examples use them (the generated table has no rows for them).
    static bool IsPublicAddress(uint32_t address);
    // The same for dotted text; false when the text is no dotted IPv4 address.
    static bool IsPublicAddress(const wxString& dotted);

private:
    void Load(const wxString& folder);
    void LoadFlags(const wxString& folder);
    void LoadRanges(const wxString& path);
    // One line of the range file; false when it holds no range.
    bool ParseLine(const std::string& line, Range& range, Country& country) const;
    // Appends the country (its wide name made here); its index.
    uint16_t AddCountry(Country&& country);

    struct Hit
    {
        int m_image;
        uint16_t m_country;
    };

    IFlagImageList& m_images;
    std::unordered_map<uint16_t, int> m_flags;
    std::vector<Country> m_countries;
    std::vector<Range> m_ranges;
    // For each /16 block of addresses (and one past the last): the first range that ends
    // in it or later, so a lookup searches only the few ranges of its block.
    std::vector<uint32_t> m_blockStarts;
    std::unordered_map<uint32_t, Hit> m_cache;
};
