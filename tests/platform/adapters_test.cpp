#include "platform/adapters.h"

#include <gtest/gtest.h>

namespace
{
const char ROUTE_HEADER[] = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

std::string RouteLine(const std::string& iface, const std::string& dest, const std::string& gw,
                      const std::string& flags, const std::string& mask)
{
    return iface + "\t" + dest + "\t" + gw + "\t" + flags + "\t0\t0\t0\t" + mask + "\t0\t0\t0\n";
}
} // namespace

TEST(Adapters, DefaultRoutesAreReadFromTheRouteTable)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, uint32_t>> want;
    } cases[] = {
        {"a default route", RouteLine("eth0", "00000000", "0101A8C0", "0003", "00000000"), {{"eth0", 0xC0A80101}}},
        {"lower-case hex", RouteLine("eth0", "00000000", "0101a8c0", "3", "00000000"), {{"eth0", 0xC0A80101}}},
        {"a network route", RouteLine("eth0", "0001A8C0", "00000000", "0001", "00FFFFFF"), {}},
        {"a host route through a gateway", RouteLine("eth0", "0501A8C0", "0101A8C0", "0007", "FFFFFFFF"), {}},
        {"not up", RouteLine("eth0", "00000000", "0101A8C0", "0002", "00000000"), {}},
        {"no gateway flag", RouteLine("eth0", "00000000", "0101A8C0", "0001", "00000000"), {}},
        {"gateway 0", RouteLine("eth0", "00000000", "00000000", "0003", "00000000"), {}},
        {"short hex", RouteLine("eth0", "00000000", "101A8C0", "0003", "00000000"), {}},
        {"not hex", RouteLine("eth0", "00000000", "0101A8CG", "0003", "00000000"), {}},
        {"flags too long", RouteLine("eth0", "00000000", "0101A8C0", "000000003", "00000000"), {}},
        {"odd interface name", RouteLine("../x", "00000000", "0101A8C0", "0003", "00000000"), {}},
        {"cut line", "eth0\t00000000\t0101A8C0\t0003\n", {}},
        {"two in order",
         RouteLine("eth1", "00000000", "010A0A0A", "0003", "00000000") +
             RouteLine("eth0", "00000000", "0101A8C0", "0003", "00000000"),
         {{"eth1", 0x0A0A0A01}, {"eth0", 0xC0A80101}}},
        {"binary junk", std::string("\0\xff\n\t\t\t", 6), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDefaultRoutes(ROUTE_HEADER + c.text), c.want) << c.what;
}

TEST(Adapters, InterfaceNames)
{
    struct Case
    {
        std::string name;
        bool valid;
    } cases[] = {
        {"eth0", true}, {"veth-a.100", true}, {"123456789012345", true}, {"1234567890123456", false},
        {"", false}, {".", false}, {"..", false}, {"a/b", false}, {"a b", false}, {"a\tb", false},
        {std::string("a\0b", 3), false}, {"a\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidInterfaceName(c.name), c.valid) << c.name;
}

TEST(Adapters, DottedAddresses)
{
    struct Case
    {
        std::string text;
        bool ok;
        uint32_t ip;
    } cases[] = {
        {"0.0.0.0", true, 0}, {"192.168.1.254", true, 0xC0A801FE}, {"255.255.255.255", true, 0xFFFFFFFF},
        {"256.1.1.1", false, 0}, {"1.2.3", false, 0}, {"1.2.3.4.5", false, 0}, {" 1.2.3.4", false, 0},
        {"1.2.3.4 ", false, 0}, {"router", false, 0}, {"", false, 0}, {std::string("1.2.3.4\0", 8), false, 0},
        {"::1", false, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t ip = 7;
        ASSERT_EQ(ParseIPv4(c.text, &ip), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(ip, c.ip) << c.text;
            EXPECT_EQ(FormatIPv4(ip), c.text);
        }
        else
        {
            EXPECT_EQ(ip, 7u) << c.text;
        }
    }
}
