// The country table: a small folder in the table's own format with stand-in flags, and
// the folder the build generates from the real data.

#include "core/iflagimagelist.h"
#include "core/ip2countrydb.h"
#include "peers/testutil.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <arpa/inet.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
const std::string kIcon("\0\0\1\0", 4);

// Takes a file whose first bytes are an icon's or a PNG's; hands out indices from
// `next` on, as an image list that already holds pictures would.
class FakeFlags : public IFlagImageList
{
public:
    explicit FakeFlags(int next = 0) : m_next(next) {}
    int AddFlag(const wxString& path) override
    {
        const std::string data = testutil::ReadFile(path.ToStdString());
        if (data.compare(0, 4, kIcon) != 0 && data.compare(0, 4, "\x89PNG") != 0)
            return -1;
        const int index = m_next++;
        added[wxFileName(path).GetFullName().ToStdString()] = index;
        return index;
    }
    std::map<std::string, int> added;

private:
    int m_next;
};

uint32_t Addr(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
}

uint16_t Code(const char* code)
{
    return CIP2CountryDB::PackCountryCode(code);
}

// The fixture's ranges, CR LF line ends as a table edited on Windows would have; ZZ has
// no flag, 172.16/12 stands for a range the data wrongly gives a country.
const char* const kRanges =
    "\"16777216\",\"16777471\",\"AU\",\"AUS\",\"AUSTRALIA\"\r\n"         // 1.0.0.0-1.0.0.255
    "\"16777472\",\"16778239\",\"CN\",\"CHN\",\"CHINA\"\r\n"             // 1.0.1.0-1.0.3.255
    "\"33554432\",\"50331647\",\"FR\",\"FRA\",\"FRANCE\"\r\n"            // 2.0.0.0/8
    "\"67108864\",\"67109119\",\"ZZ\",\"ZZZ\",\"NOWHERE\"\r\n"           // 4.0.0.0/24
    "\"2147483648\",\"2147483903\",\"US\",\"USA\",\"UNITED STATES\"\r\n" // 128.0.0.0/24
    "\"2886729728\",\"2887778303\",\"AU\",\"AUS\",\"AUSTRALIA\"\r\n"     // 172.16.0.0/12
    "\"3232235520\",\"3232235775\",\"KR\",\"KOR\",\"KOREA, REPUBLIC OF\"\r\n" // 192.168.0.0/24
    "\"3386572800\",\"3386573055\",\"KR\",\"KOR\",\"KOREA, REPUBLIC OF\"\r\n" // 201.219.0.0/24
    "\"3523215360\",\"3523215615\",\"CI\",\"CIV\",\"C\xF4TE D'IVOIRE\"\r\n"    // 210.0.0.0/24
    "\"3758096128\",\"3758096255\",\"JP\",\"JPN\",\"JAPAN\"\r\n";        // 223.255.255.0-127

class CountryFolder : public testing::Test
{
protected:
    void SetUp() override { m_dir = testutil::MakeTempDir("ip2country") + "/"; }
    void TearDown() override { testutil::RemoveTree(m_dir); }

    void Write(const std::string& name, const std::string& data) { testutil::WriteFile(m_dir + name, data); }
    void WriteFlags(const std::vector<std::string>& codes)
    {
        Write("empty.png", "\x89PNG blank");
        for (const std::string& code : codes)
            Write(code + ".ico", kIcon + code);
    }
    void WriteStandard()
    {
        WriteFlags({"au", "cn", "fr", "us", "kr", "ci", "jp"});
        Write("ip-to-country.csv", kRanges);
    }

    std::string m_dir;
};

TEST_F(CountryFolder, LooksUpAddressesInTheirRanges)
{
    WriteStandard();
    FakeFlags flags;
    CIP2CountryDB db(m_dir, flags);
    ASSERT_EQ(db.GetRangeCount(), 10u);
    EXPECT_EQ(flags.added.at("empty.png"), 0);

    struct Case
    {
        const char* what;
        uint32_t address;
        const char* code; // nullptr: nothing found
        const wxString name;
    };
    const Case cases[] = {
        {"first address of the first range", Addr(1, 0, 0, 0), "au", "Australia"},
        {"last address of a range", Addr(1, 0, 3, 255), "cn", "China"},
        {"first address of a range", Addr(1, 0, 1, 0), "cn", "China"},
        {"inside a wide range", Addr(2, 200, 7, 9), "fr", "France"},
        {"first octet 128", Addr(128, 0, 0, 0), "us", "United states"},
        {"first octet above 128", Addr(210, 0, 0, 77), "ci", wxString::FromUTF8("C\xC3\xB4te d'ivoire")},
        {"last range of the file", Addr(223, 255, 255, 127), "jp", "Japan"},
        {"name cut at the comma", Addr(201, 219, 0, 1), "kr", "Korea"},
        {"between two ranges", Addr(3, 0, 0, 1), nullptr, ""},
        {"below the first range", Addr(0, 255, 255, 255), nullptr, ""},
        {"above the last range", Addr(223, 255, 255, 128), nullptr, ""},
        {"a code without a flag", Addr(4, 0, 0, 5), nullptr, ""},
        {"a private address in a range", Addr(172, 16, 0, 9), nullptr, ""},
        {"another private one", Addr(192, 168, 0, 1), nullptr, ""},
    };
    for (const Case& c : cases)
    {
        const int expected = c.code ? flags.added.at(std::string(c.code) + ".ico") : -1;
        EXPECT_EQ(db.GetImageIndex(c.address), expected) << c.what;
        EXPECT_EQ(db.GetCountryName(c.address), c.name) << c.what;
        const auto both = db.Lookup(c.address);
        EXPECT_EQ(both.first, expected) << c.what;
        EXPECT_EQ(both.second, c.name) << c.what;
    }
}

TEST_F(CountryFolder, EveryRangeIsFoundByItsFirstAndLastAddress)
{
    WriteStandard();
    FakeFlags flags;
    CIP2CountryDB db(m_dir, flags);
    const int n = static_cast<int>(db.GetRangeCount());
    for (int i = 0; i < n; ++i)
    {
        const CIP2CountryDB::Range& r = db.GetRange(static_cast<size_t>(i));
        EXPECT_EQ(db.FindRange(r.m_first), i);
        EXPECT_EQ(db.FindRange(r.m_last), i);
        EXPECT_EQ(db.FindRange(r.m_first, i, i), i);
    }
    EXPECT_EQ(db.FindRange(Addr(128, 0, 0, 1), 0, 3), -1) << "outside the ranges searched";
    EXPECT_EQ(db.GetCountry(db.GetRange(0)).m_code3, "AUS");
}

TEST_F(CountryFolder, CodesMapToTheIndexTheImageListGave)
{
    WriteStandard();
    Write("cn.ico", "not a picture");
    FakeFlags flags(7);
    CIP2CountryDB db(m_dir, flags);
    EXPECT_EQ(flags.added.at("empty.png"), 7);
    EXPECT_EQ(flags.added.count("cn.ico"), 0u);
    EXPECT_EQ(db.GetFlagCount(), 6u);
    for (const auto& [file, index] : flags.added)
    {
        if (file != "empty.png")
        {
            EXPECT_EQ(db.GetFlagIndex(Code(wxString(file).Upper().ToStdString().c_str())), index) << file;
        }
    }
    // an icon that did not load leaves its country without flag and name
    EXPECT_EQ(db.GetImageIndex(Addr(1, 0, 1, 0)), -1);
    EXPECT_EQ(db.GetCountryName(Addr(1, 0, 1, 0)), "");
}

TEST_F(CountryFolder, WithoutIconsTheRangesAreNotRead)
{
    WriteFlags({});
    Write("ip-to-country.csv", kRanges);
    FakeFlags flags;
    CIP2CountryDB db(m_dir, flags);
    EXPECT_EQ(db.GetRangeCount(), 0u);
    EXPECT_EQ(db.FindRange(Addr(1, 0, 0, 0)), -1);
    EXPECT_EQ(db.GetImageIndex(Addr(1, 0, 0, 0)), -1);
    EXPECT_EQ(db.GetCountryName(Addr(1, 0, 0, 0)), "");
}

TEST_F(CountryFolder, MissingPartsLeaveAnEmptyTable)
{
    {
        FakeFlags flags;
        CIP2CountryDB db(m_dir + "absent/", flags);
        EXPECT_EQ(db.GetRangeCount(), 0u);
        EXPECT_EQ(db.FindRange(0), -1);
        EXPECT_EQ(db.FindRange(Addr(1, 0, 0, 0), 0, 0), -1);
        EXPECT_EQ(db.Lookup(Addr(8, 8, 8, 8)).first, -1);
    }
    {
        // icons and ranges, but no blank flag
        WriteStandard();
        std::remove((m_dir + "empty.png").c_str());
        FakeFlags flags;
        CIP2CountryDB db(m_dir, flags);
        EXPECT_EQ(db.GetFlagCount(), 0u);
        EXPECT_EQ(db.GetRangeCount(), 0u);
    }
    {
        // flags without a range file; the folder named without its slash
        WriteStandard();
        std::remove((m_dir + "ip-to-country.csv").c_str());
        FakeFlags flags;
        CIP2CountryDB db(m_dir.substr(0, m_dir.size() - 1), flags);
        EXPECT_EQ(db.GetFlagCount(), 7u);
        EXPECT_EQ(db.GetRangeCount(), 0u);
        EXPECT_EQ(db.GetCountryName(Addr(1, 0, 0, 0)), "");
    }
}

TEST_F(CountryFolder, BadLinesAreSkippedAndALongLineEndsTheFile)
{
    WriteFlags({"au", "us", "fr"});
    // 254 characters: the longest line read
    std::string longName(254 - std::string("\"33554432\",\"50331647\",\"FR\",\"FRA\",\"\"").size(), 'X');
    const std::string ranges = "\"16777216\",\"16777471\",\"AU\",\"AUS\",\"AUSTRALIA\"\n"
                               "\"junk\",\"16777471\",\"AU\",\"AUS\",\"AUSTRALIA\"\n"
                               "\"16777990\",\"16777472\",\"AU\",\"AUS\",\"BACKWARDS\"\n"
                               "\"16777472\",\"16778239\",\"AU\"\n"
                               "\"99999999999\",\"99999999999\",\"AU\",\"AUS\",\"TOO BIG\"\n"
                               "\n"
                               "\"33554432\",\"50331647\",\"FR\",\"FRA\",\"" + longName + "\"\n"
                               "\"2147483648\",\"2147483903\",\"US\",\"USA\",\"" + std::string(240, 'Y') + "\"\n"
                               "\"3758096128\",\"3758096255\",\"US\",\"USA\",\"NOT READ\"\n";
    Write("ip-to-country.csv", ranges);
    FakeFlags flags;
    CIP2CountryDB db(m_dir, flags);
    ASSERT_EQ(db.GetRangeCount(), 2u);
    EXPECT_EQ(db.GetCountryName(Addr(1, 0, 0, 9)), "Australia");
    EXPECT_EQ(db.GetCountryName(Addr(2, 0, 0, 9)).length(), longName.size());
    EXPECT_EQ(db.GetImageIndex(Addr(128, 0, 0, 1)), -1);
    EXPECT_EQ(db.GetImageIndex(Addr(223, 255, 255, 1)), -1);
}

TEST_F(CountryFolder, RangesOutOfOrderAreSortedForTheSearch)
{
    WriteFlags({"au", "us"});
    Write("ip-to-country.csv", "\"2147483648\",\"2147483903\",\"US\",\"USA\",\"UNITED STATES\"\n"
                               "\"16777216\",\"16777471\",\"AU\",\"AUS\",\"AUSTRALIA\"\n");
    FakeFlags flags;
    CIP2CountryDB db(m_dir, flags);
    EXPECT_EQ(db.GetCountryName(Addr(1, 0, 0, 1)), "Australia");
    EXPECT_EQ(db.GetCountryName(Addr(128, 0, 0, 1)), "United states");
}

TEST_F(CountryFolder, TheCacheIsEmptiedPastTenThousandAddresses)
{
    WriteStandard();
    FakeFlags flags;
    CIP2CountryDB db(m_dir, flags);
    const uint32_t base = Addr(2, 0, 0, 0);
    for (uint32_t i = 0; i < CIP2CountryDB::kCacheLimit; ++i)
        ASSERT_EQ(db.GetCountryName(base + i), "France");
    EXPECT_EQ(db.GetCacheSize(), 10000u);
    // cached ones answer without growing it, misses are not cached
    EXPECT_EQ(db.GetCountryName(base), "France");
    EXPECT_EQ(db.GetCountryName(Addr(4, 0, 0, 1)), "");
    EXPECT_EQ(db.GetCountryName(Addr(3, 0, 0, 1)), "");
    EXPECT_EQ(db.GetCacheSize(), 10000u);
    EXPECT_EQ(db.GetCountryName(base + 10000), "France");
    EXPECT_EQ(db.GetCacheSize(), 10001u);
    // the next lookup, even of a cached address, empties it; then it fills again
    EXPECT_EQ(db.GetCountryName(base), "France");
    EXPECT_EQ(db.GetCacheSize(), 1u);
    EXPECT_EQ(db.GetCountryName(Addr(1, 0, 0, 1)), "Australia");
    EXPECT_EQ(db.GetCacheSize(), 2u);
}

TEST(CountryCode, PacksTheFirstCharacterIntoTheLowByte)
{
    EXPECT_EQ(CIP2CountryDB::PackCountryCode("US"), 'U' | ('S' << 8));
    EXPECT_EQ(CIP2CountryDB::PackCountryCode("USA"), CIP2CountryDB::PackCountryCode("US"));
    EXPECT_EQ(CIP2CountryDB::PackCountryCode(""), 0);
}

TEST(PublicAddress, OnlyAddressesOfTheInternetArePublic)
{
    struct Case
    {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {
        {"8.8.8.8", true},          {"210.5.6.7", true},         {"203.0.113.10", true},
        {"1.0.0.0", true},          {"223.255.255.255", true},   {"172.15.255.255", true},
        {"172.32.0.0", true},       {"100.63.255.255", true},    {"100.128.0.0", true},
        {"192.169.0.1", true},      {"198.20.0.1", true},        {"11.0.0.1", true},
        {"10.1.2.3", false},        {"172.16.0.9", false},       {"172.31.255.255", false},
        {"192.168.1.1", false},     {"127.0.0.1", false},        {"169.254.7.7", false},
        {"100.64.0.1", false},      {"0.1.2.3", false},          {"192.0.0.9", false},
        {"198.18.0.1", false},      {"198.19.255.255", false},   {"224.0.0.1", false},
        {"240.0.0.1", false},       {"255.255.255.255", false},  {"", false},
        {"1.2.3", false},           {"8.8.8.8 ", false},         {"host.example", false},
        {"256.1.1.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CIP2CountryDB::IsPublicAddress(wxString(c.address)), c.isPublic) << c.address;
    EXPECT_FALSE(CIP2CountryDB::IsPublicAddress(Addr(10, 0, 0, 0)));
    EXPECT_TRUE(CIP2CountryDB::IsPublicAddress(Addr(9, 255, 255, 255)));
}

// --- the generated folder of the build ---

class GeneratedTable : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!VELMORA_HAVE_IP2COUNTRY)
            return;
        s_flags = new FakeFlags;
        s_db = new CIP2CountryDB(Folder(), *s_flags);
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        delete s_flags;
        s_db = nullptr;
        s_flags = nullptr;
    }
    void SetUp() override
    {
        if (!VELMORA_HAVE_IP2COUNTRY)
            GTEST_SKIP() << "the build has no country table (see the cmake warning)";
    }
    static std::string Folder() { return std::string(VELMORA_BUILD_DIR) + "/ip2country/"; }

    static FakeFlags* s_flags;
    static CIP2CountryDB* s_db;
};
FakeFlags* GeneratedTable::s_flags = nullptr;
CIP2CountryDB* GeneratedTable::s_db = nullptr;

TEST_F(GeneratedTable, EveryLineIsARangeFoundByItsFirstAndLastAddressAndNoGapIsFound)
{
    std::ifstream in(Folder() + "ip-to-country.csv");
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    ASSERT_GT(lines, 100000u);
    ASSERT_EQ(s_db->GetRangeCount(), lines);
    for (size_t i = 0; i < lines; ++i)
    {
        const CIP2CountryDB::Range& r = s_db->GetRange(i);
        if (i > 0)
        {
            const uint32_t previousLast = s_db->GetRange(i - 1).m_last;
            ASSERT_GT(r.m_first, previousLast) << "range " << i << " overlaps the one before";
            // the addresses between two ranges belong to none
            if (r.m_first - previousLast > 1)
            {
                ASSERT_EQ(s_db->FindRange(previousLast + 1), -1) << "after range " << i - 1;
                ASSERT_EQ(s_db->FindRange(r.m_first - 1), -1) << "before range " << i;
            }
        }
        ASSERT_EQ(s_db->FindRange(r.m_first), static_cast<int>(i));
        ASSERT_EQ(s_db->FindRange(r.m_last), static_cast<int>(i));
        ASSERT_EQ(s_db->GetCountry(r).m_code3.size(), 3u) << "range " << i;
        ASSERT_FALSE(s_db->GetCountry(r).m_name.empty()) << "range " << i;
    }
}

TEST_F(GeneratedTable, WellKnownAddressesHaveTheirRegistrysCountry)
{
    struct Case
    {
        const char* address; // whose network
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {"8.8.8.8", "US", "United states"},    // Google, ARIN
        {"193.0.6.139", "NL", "Netherlands"},  // RIPE NCC
        {"202.12.29.205", "AU", "Australia"},  // APNIC
        {"200.3.14.10", "UY", "Uruguay"},      // LACNIC
        {"133.1.1.1", "JP", "Japan"},          // Osaka University
        {"129.132.0.1", "CH", "Switzerland"},  // ETH Zurich
        {"130.237.0.1", "SE", "Sweden"},       // KTH Stockholm
    };
    for (const Case& c : cases)
    {
        in_addr parsed{};
        ASSERT_EQ(inet_pton(AF_INET, c.address, &parsed), 1);
        const uint32_t address = ntohl(parsed.s_addr);
        const int at = s_db->FindRange(address);
        ASSERT_GE(at, 0) << c.address;
        EXPECT_EQ(s_db->GetRange(static_cast<size_t>(at)).m_code, Code(c.code)) << c.address;
        const auto found = s_db->Lookup(address);
        EXPECT_EQ(found.first, s_flags->added.at(wxString(c.code).Lower().ToStdString() + ".ico")) << c.address;
        EXPECT_EQ(found.second, c.name) << c.address;
    }
}

TEST_F(GeneratedTable, AddressesOffTheInternetHaveNoRange)
{
    for (const char* address : {"10.1.2.3", "172.16.0.9", "192.168.1.1", "127.0.0.1", "203.0.113.10", "100.64.0.1"})
    {
        in_addr parsed{};
        ASSERT_EQ(inet_pton(AF_INET, address, &parsed), 1);
        EXPECT_EQ(s_db->FindRange(ntohl(parsed.s_addr)), -1) << address;
        EXPECT_EQ(s_db->GetImageIndex(ntohl(parsed.s_addr)), -1) << address;
    }
}

TEST_F(GeneratedTable, EveryIconIsACodeAndTheBlankFlagComesFirst)
{
    EXPECT_EQ(s_flags->added.at("empty.png"), 0);
    EXPECT_GT(s_db->GetFlagCount(), 200u);
    EXPECT_EQ(s_db->GetFlagCount() + 1, s_flags->added.size());
    for (const auto& [file, index] : s_flags->added)
    {
        EXPECT_TRUE(file == "empty.png" || file.size() == 6) << file;
        EXPECT_GE(index, 0);
    }
}
} // namespace
