// The router host's address: dotted hosts as they are, names through the resolver of a
// network namespace whose own hosts file is changed while the cache holds its answer.
#include "logic/routeraddress.h"

#include "peers/netnamespace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

TEST(RouterAddress, DottedHostsNeedNoLookup)
{
    const struct
    {
        const char* host;
        const char* dotted;
    } cases[] = {{"192.168.1.1", "192.168.1.1"}, {"10.0.0.254", "10.0.0.254"}, {"", ""}};
    for (const auto& c : cases)
    {
        CRouterAddress cache;
        EXPECT_EQ(cache.GetDotted(wxString::FromUTF8(c.host), 1000), wxString::FromUTF8(c.dotted)) << c.host;
    }
}

TEST(RouterAddress, NameLookedUpOncePerHostAndAFailureRetriedAfterAMinute)
{
    const std::string why = netns::WhyUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    std::string reply, error;
    ASSERT_TRUE(netns::Run(
        [] {
            netns::Ip({"link", "set", "lo", "up"});
            std::ostringstream out;
            CRouterAddress cache;
            auto look = [&](const char* host, int64_t now) {
                out << cache.GetDotted(wxString::FromUTF8(host), now).utf8_str() << ";";
            };
            netns::UseHostsFile("127.0.0.1 localhost\n");
            look("gw.velmora.test", 1000); // not known yet
            netns::UseHostsFile("127.0.0.1 localhost\n192.168.77.1 gw.velmora.test\n10.20.0.1 b.velmora.test\n");
            look("gw.velmora.test", 1059); // the failure holds for a minute
            look("gw.velmora.test", 1060);
            netns::UseHostsFile("127.0.0.1 localhost\n192.168.99.1 gw.velmora.test\n10.20.0.1 b.velmora.test\n");
            look("gw.velmora.test", 5000); // a known host is not looked up again
            look("b.velmora.test", 5000);  // another host is
            look("gw.velmora.test", 5000);
            return out.str();
        },
        &reply, &error))
        << error;
    EXPECT_EQ(reply, ";;192.168.77.1;192.168.77.1;10.20.0.1;192.168.99.1;");
}
