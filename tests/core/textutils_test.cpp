#include "core/textutils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace
{
std::string ToCRLF(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

const std::string kMeminfo = "MemTotal:        14336 kB\nMemFree:          1928 kB\nBuffers:  812 kB\n";
const std::string kIfconfig =
    "eth0      Link encap:Ethernet  HWaddr 00:0f:b5:3c:12:ab  \n"
    "          inet addr:192.168.1.1  Bcast:192.168.1.255  Mask:255.255.255.0\n"
    "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n";
const std::string kNoFile = "cat: /proc/net/ip_conntrack: No such file or directory\n";
} // namespace

TEST(TextUtils, NumbersFromShellOutput)
{
    const std::pair<std::string, int32_t> first[] = {
        {"", 0},
        {kNoFile, 0},
        {"no digits here", 0},
        {"MemTotal:        1234 kB", 1234},
        {"-42 below", 42},
        {"65536\r\n", 65536},
        {"99999999999", std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : first)
        EXPECT_EQ(GetFirstNumber(c.first), c.second) << c.first;

    for (const std::string& text : {kMeminfo, ToCRLF(kMeminfo)})
    {
        EXPECT_EQ(GetNumberAfterKey(text, "MemTotal"), 14336);
        EXPECT_EQ(GetNumberAfterKey(text, "MemFree"), 1928);
        EXPECT_EQ(GetNumberAfterKey(text, "Cached"), 0);
    }
    // busybox 2.4 slabinfo: the first number of the key's line.
    EXPECT_EQ(GetNumberAfterKey("ip_dst_cache  16 24 160 1 1 1\nip_conntrack  12 48 352 2 4 1 : 252 126\n",
                                "ip_conntrack"),
              12);
}

TEST(TextUtils, ParseNumbers64CountsRunsOfDigitsAndDots)
{
    int64_t v[4];
    EXPECT_EQ(ParseNumbers64("cpu  1234 0 567 89012 12 0 3\n", v, 4), 4u);
    EXPECT_EQ(v[0], 1234);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 567);
    EXPECT_EQ(v[3], 89012);
    EXPECT_EQ(ParseNumbers64("1.2.3 44", v, 4), 2u);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 44);
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(ParseNumbers64("9223372036854775808 x", v, 1), 1u);
    EXPECT_EQ(v[0], std::numeric_limits<int64_t>::max());
    v[0] = 7;
    EXPECT_EQ(ParseNumbers64("", v, 4), 0u);
    EXPECT_EQ(v[0], 0);
}

TEST(TextUtils, LinesWithKeys)
{
    for (const std::string& text : {kIfconfig, ToCRLF(kIfconfig)})
    {
        const std::string cr = text == kIfconfig ? "" : "\r";
        EXPECT_EQ(GetLineWithKey(text, "Mask:", false),
                  "          inet addr:192.168.1.1  Bcast:192.168.1.255  Mask:255.255.255.0" + cr);
        EXPECT_EQ(GetLineWithKey(text, "MTU:", true), "1500  Metric:1" + std::string(cr.empty() ? "" : " "));
        EXPECT_EQ(GetLineAfterKeyLine(text, "eth0"),
                  "          inet addr:192.168.1.1  Bcast:192.168.1.255  Mask:255.255.255.0" + cr);
        EXPECT_EQ(GetLineWithKey(text, "wlan0", false), "");
        EXPECT_EQ(GetLineAfterKeyLine(text, "MTU"), "");
    }
    EXPECT_EQ(GetLineWithKey("first\nkey   value\r\n", "key", true), "value ");
    EXPECT_EQ(GetLineWithKey("", "", false), "");
    EXPECT_EQ(GetLineWithKey(kNoFile, "cat", false), "");
    EXPECT_EQ(GetLineAfterKeyLine(kNoFile + "x\n", "cat"), "");
    // Only lines ended by a line feed count.
    EXPECT_EQ(GetLineAfterKeyLine("key\nnext", "key"), "");
    EXPECT_EQ(GetLineAfterKeyLine("a\nkey", "key"), "");

    // 511 characters are one line; 512 end the search.
    const std::string l511(511, 'x'), l512(512, 'x');
    EXPECT_EQ(GetLineWithKey(l511 + "\nkey 1\n", "key", true), "1");
    EXPECT_EQ(GetLineWithKey(l512 + "\nkey 1\n", "key", true), "");
    EXPECT_EQ(GetLineWithKey(l511 + "\r\nkey 1\n", "key", true), "");
}

TEST(TextUtils, SplitLinesKeepsEmptyLinesUpToTheLimit)
{
    EXPECT_TRUE(SplitLines("").empty());
    EXPECT_EQ(SplitLines("a\r\nb\n\nc"), (std::vector<std::string>{"a\r", "b", "", "c"}));
    EXPECT_EQ(SplitLines("a\n"), (std::vector<std::string>{"a", ""}));
    const std::string l511(511, 'x'), l512(512, 'y');
    EXPECT_EQ(SplitLines(l511 + "\n" + l512 + "\nz"), (std::vector<std::string>{l511}));
    EXPECT_EQ(SplitLines(l512 + "\nz"), (std::vector<std::string>{l512 + "\nz"}));
}

TEST(TextUtils, KeyValuePairs)
{
    const std::string status = "SSID: \"Home Net\"\n"
                               "Mode: Managed     RSSI: -45 dBm     noise: -90 dBm\n"
                               "BSSID: 00:11:22:33:44:55  Capability: ESS\n"
                               ": no key\n"
                               "Empty:\n";
    const KeyValuePairs expected = {{"SSID", "\"Home Net\""},
                                    {"Mode", "Managed"},
                                    {"RSSI", "-45 dBm"},
                                    {"noise", "-90 dBm"},
                                    {"BSSID", "00:11:22:33:44:55  Capability: ESS"}};
    for (const std::string& text : {status, ToCRLF(status)})
    {
        KeyValuePairs pairs;
        EXPECT_TRUE(ParseKeyValues(text, pairs, ":"));
        EXPECT_EQ(pairs, expected);
    }

    // A marker skips its own line, unless it starts the text.
    const std::string bits = "Modem\nTone number  Bits\n32 15\n  33   14    34 0\n";
    KeyValuePairs pairs;
    EXPECT_TRUE(ParseKeyValues(bits, pairs, " ", "Tone number"));
    EXPECT_EQ(pairs, (KeyValuePairs{{"32", "15"}, {"33", "14"}, {"34", "0"}}));
    pairs.clear();
    EXPECT_FALSE(ParseKeyValues(bits, pairs, " ", "Carrier"));
    EXPECT_TRUE(ParseKeyValues("A: 1\nB: 2\n", pairs, ":", "A:"));
    EXPECT_EQ(pairs, (KeyValuePairs{{"A", "1"}, {"B", "2"}}));
    pairs.clear();
    EXPECT_FALSE(ParseKeyValues("x A: 1\n", pairs, ":", "A:"));

    // Lines past the limit end the parse.
    pairs.clear();
    EXPECT_FALSE(ParseKeyValues(std::string(600, 'k') + ": v\nA: 1\n", pairs, ":"));
}

TEST(TextUtils, KeyValueSections)
{
    const std::string stats = "[Total time]\nCRC:   5     ES:   2\n[Latest 15 minutes]\nCRC:   1\n";
    KeyValuePairs pairs;
    ParseKeyValueSection("Total time", stats, pairs);
    EXPECT_EQ(pairs, (KeyValuePairs{{"CRC", "5"}, {"ES", "2"}}));
    pairs.clear();
    ParseKeyValueSection("Latest 15 minutes", stats, pairs); // the last section
    ParseKeyValueSection("Showtime", stats, pairs);
    EXPECT_TRUE(pairs.empty());
}

TEST(TextUtils, ValueListsAfterAMarker)
{
    const auto toByte = [](const std::string& piece) { return static_cast<uint8_t>(std::atoi(piece.c_str())); };
    const std::string table = "DSL Modem US Bit Allocation:\n1 2 3\n4  5\nDSL Modem DS Bit Allocation:\n9 9\n";
    std::vector<uint8_t> us;
    EXPECT_EQ(&ParseValueList(us, table, "DSL Modem US", toByte), &us);
    EXPECT_EQ(us, (std::vector<uint8_t>{1, 2, 3, 4, 0, 5}));
    std::vector<uint8_t> ds{7};
    ParseValueList(ds, ToCRLF(table), "DSL Modem DS", toByte);
    EXPECT_EQ(ds, (std::vector<uint8_t>{7, 9, 9}));

    // An empty line ends the list; a piece over 31 characters ends its line.
    std::vector<uint8_t> v;
    ParseValueList(v, "m\n1 " + std::string(32, '2') + " 3\n4\n\n5\n", "m", toByte);
    EXPECT_EQ(v, (std::vector<uint8_t>{1, 4}));
}

TEST(TextUtils, FindsHardwareAddresses)
{
    const std::pair<std::string, const char*> colon[] = {
        {kIfconfig, "00:0F:B5:3C:12:AB"},
        {"? (192.168.1.100) at 00:11:22:aa:bb:cc [ether]  on br0\r\n", "00:11:22:AA:BB:CC"},
        {"assoclist 00:90:4B:12:34:56", "00:90:4B:12:34:56"},
        {"addr 12:34:56:78:9a:bc:de", "12:34:56:78:9A:BC"},
        // net-tools inet6: not a hardware address, though it starts like one
        {"        inet6 fe80::2fc:ff:fe00:1  prefixlen 64  scopeid 0x20<link>", ""},
        {"00:11:22:33:44", ""},
        {"zz:11:22:33:44:55", ""},
        {"", ""},
    };
    for (const auto& c : colon)
        EXPECT_EQ(FindMACAddress(c.first, ':'), wxString(c.second)) << c.first;
    EXPECT_EQ(FindMACAddress("MAC: 00-50-7f-AB-CD-EF\r\n", '-'), wxString("00-50-7F-AB-CD-EF"));
    EXPECT_EQ(FindMACAddress("MAC: 00-50-7f-AB-CD-EF\r\n", ':'), wxString());

    EXPECT_TRUE(IsSameMAC(wxS("00:11:22:33:44:AA"), wxS("00-11-22-33-44-AA")));
    EXPECT_FALSE(IsSameMAC(wxS("00:11:22:33:44:AA"), wxS("00:11:22:33:44:aa")));
    EXPECT_FALSE(IsSameMAC(wxS("00:11:22:33:44:A"), wxS("00:11:22:33:44:A")));
}

TEST(TextUtils, FindsIPv4Addresses)
{
    const std::pair<const char*, const char*> cases[] = {
        {"          inet addr:192.168.1.1  Bcast:192.168.1.255", "192.168.1.1"},
        {"WAN IP: 10.0.0.138 (dhcp)\r\n", "10.0.0.138"},
        {"x1.2.3.4y", "1.2.3.4"},
        {"1.2.3", ""},
        {"1.2.3.4.5", ""},
        {"1.2.3.4.5 and 6.7.8.9", "6.7.8.9"},
        {"1..2.3", ""},
        {"version 1.2.3.", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindIPAddress(c.first), wxString(c.second)) << c.first;
}

TEST(TextUtils, URLEncodeKeepsSafeASCIIAndEscapesUTF8)
{
    const std::pair<wxString, wxString> cases[] = {
        {wxS("abcXYZ019*-_@"), wxS("abcXYZ019*-_@")},
        {wxS("a b.c"), wxS("a%20b%2Ec")},
        {wxS("1\n2\t"), wxS("1%0D%0A2%09")},
        {wxString(wxUniChar(0xE9)), wxS("%C3%A9")},
        {wxString(wxUniChar(0x20AC)), wxS("%E2%82%AC")},
        {wxString(wxUniChar(0x1F600)), wxS("%F0%9F%98%80")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLEncode(c.first), c.second) << c.first;
}

TEST(TextUtils, EscapeHtmlLeavesNoMarkup)
{
    const std::pair<wxString, wxString> cases[] = {
        {wxS("G.DMT"), wxS("G.DMT")},
        {wxS("<b>x</b> & 'y' \"z\""), wxS("&lt;b&gt;x&lt;/b&gt; &amp; &#39;y&#39; &quot;z&quot;")},
        {wxString(wxUniChar(0xE9)), wxString(wxUniChar(0xE9))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeHtml(c.first), c.second) << c.first;
}

TEST(TextUtils, EncodeUTF7)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a+b", "a+-b"},
        {"a b", "a+ACA-b"},
        {"A\r\nB", "A+AA0ACg-B"},
        {"++", "+ACsAKw-"},
        {"1.5:(ok)?,'-", "1.5:(ok)?,'-"},
        {"/", "+AC8-"},
        {"\xE9t\xE9", "+AOk-t+AOk-"},
        {"\xFF", "+AP8-"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeUTF7(c.first), c.second) << c.first;
}

TEST(TextUtils, WidenBytesKeepsEveryByte)
{
    const std::string bytes("a\xE9\xFF\x80", 4);
    const wxString wide = WidenBytes(bytes);
    ASSERT_EQ(wide.length(), 4u);
    EXPECT_EQ(wide[1], wxUniChar(0xE9));
    EXPECT_EQ(wide[2], wxUniChar(0xFF));
    EXPECT_EQ(wide[3], wxUniChar(0x80));
}

TEST(TextUtils, DottedAddressesAsNumbers)
{
    const std::pair<const char*, uint64_t> cases[] = {
        {"192.168.1.10", (192ull << 24) + (168 << 16) + (1 << 8) + 10},
        {"10.0.0.7", (10ull << 24) + 7},
        {"9.255.255.255", (9ull << 24) + 0xFFFFFF},
        {"1.2", (1ull << 24) + (2 << 16)},     // missing parts are 0
        {"1.2.3.4:80", (1ull << 24) + (2 << 16) + (3 << 8) + 4},
        {"", 0},
        {"host.lan", 0},
        {"1..3.4", 1ull << 24},                // reading stops at the empty part
        {" 7. 8.9.10", (7ull << 24) + (8 << 16) + (9 << 8) + 10}, // blanks before a number, as %u skips them
        {"1.2.3.256", (1ull << 24) + (2 << 16) + (3 << 8) + 256},  // parts are not cut at 255
    };
    for (const auto& c : cases)
        EXPECT_EQ(DottedAddressValue(c.first), c.second) << c.first;
    // numeric order, not text order
    EXPECT_LT(DottedAddressValue("9.0.0.1"), DottedAddressValue("10.0.0.1"));
    EXPECT_LT(DottedAddressValue("10.0.0.9"), DottedAddressValue("10.0.0.10"));
}
