// The Connections page's rows, protocol counts and tips, without a window: documents as
// the Linux processor writes them, countries from the generated table of the build.

#include "core/connectiontable.h"
#include "core/connectiontips.h"
#include "core/filter.h"
#include "core/filtermatcher.h"
#include "core/iflagimagelist.h"
#include "core/ip2countrydb.h"
#include "core/protocolcounts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Every flag file gets the next index.
class CountingFlags : public IFlagImageList
{
public:
    int AddFlag(const wxString&) override { return m_next++; }

private:
    int m_next = 0;
};

std::string Entry(const std::string& proto, const std::string& src, const std::string& sport, const std::string& dst,
                  const std::string& dport, const std::string& ttl, const std::string& status)
{
    return "<entry proto=\"" + proto + "\" dst_ip=\"" + dst + "\" dst_port=\"" + dport + "\" src_ip=\"" + src +
           "\" src_port=\"" + sport + "\" ttl=\"" + ttl + "\" status=\"" + status + "\"/>\r\n";
}

std::string Conlist(const std::vector<std::string>& entries)
{
    std::string doc = "<conlist>\r\n";
    for (const std::string& e : entries)
        doc += e;
    return doc + "</conlist>\r\n";
}

class ConnectionTable : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_flags = new CountingFlags;
        s_db = new CIP2CountryDB(std::string(VELMORA_BUILD_DIR) + "/ip2country/", *s_flags);
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        delete s_flags;
    }
    void SetUp() override
    {
        if (!VELMORA_HAVE_IP2COUNTRY)
            GTEST_SKIP() << "the build has no country table";
    }

    // Loads the document and shows every row in document order.
    void Load(const std::string& doc)
    {
        ASSERT_TRUE(table.Load(doc, s_db));
        table.Filter(CFilterMatcher(), false);
    }
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> out;
        for (size_t r = 0; r < table.Rows().GetVisibleCount(); ++r)
            out.push_back(CConnectionTable::GetCell(*table.Rows().GetVisible(static_cast<long>(r)), column).ToStdString());
        return out;
    }

    static CountingFlags* s_flags;
    static CIP2CountryDB* s_db;
    CConnectionTable table;
};
CountingFlags* ConnectionTable::s_flags = nullptr;
CIP2CountryDB* ConnectionTable::s_db = nullptr;

TEST_F(ConnectionTable, RowsTakeTheAttributesAndPublicPeersTheirCountries)
{
    Load(Conlist({Entry("tcp", "10.1.2.3", "50432", "210.5.6.7", "443", "7439", "ESTABLISHED"),
                  Entry("udp", "172.16.0.9", "38211", "203.0.113.10", "53", "179", ""),
                  Entry("tcp", "8.8.8.8", "53", "192.168.10.20", "40000", "30", "TIME_WAIT"),
                  "<entry proto=\"icmp\"/>\r\n"}));
    ASSERT_EQ(table.Rows().GetVisibleCount(), 4u);
    const CConnectionEntry& first = *table.Rows().GetVisible(0);
    EXPECT_EQ(first.m_protocol, "tcp");
    EXPECT_EQ(first.m_ttl, "7439");
    EXPECT_EQ(first.m_state, "ESTABLISHED");
    EXPECT_EQ(first.m_src, "10.1.2.3");
    EXPECT_EQ(first.m_srcPort, "50432");
    EXPECT_EQ(first.m_dst, "210.5.6.7");
    EXPECT_EQ(first.m_dstPort, "443");
    EXPECT_TRUE(first.m_srcHost.empty() && first.m_dstHost.empty() && first.m_text.empty());
    EXPECT_EQ(first.m_srcValue, (10u << 24) + (1u << 16) + (2u << 8) + 3u);

    // private, shared and documentation peers: no country, no flag
    EXPECT_EQ(Column(3), (std::vector<std::string>{"", "", "United states", ""}));
    EXPECT_EQ(Column(7), (std::vector<std::string>{"China", "", "", ""}));
    EXPECT_EQ(first.m_srcFlag, -1);
    EXPECT_GE(first.m_dstFlag, 0);
    EXPECT_EQ(first.m_dstFlag, s_db->GetImageIndex((210u << 24) + (5u << 16) + (6u << 8) + 7u));
    EXPECT_EQ(table.Rows().GetVisible(1)->m_dstFlag, -1);
    EXPECT_EQ(table.Rows().GetVisible(2)->m_dstFlag, -1);
    // a missing attribute is empty text
    EXPECT_EQ(Column(4)[3], "");
    EXPECT_EQ(Column(8)[3], "");
}

TEST_F(ConnectionTable, OnlyAConlistReplacesTheRowsAndAnEmptyOneEmptiesThem)
{
    Load(Conlist({Entry("tcp", "10.0.0.2", "1", "8.8.8.8", "53", "5", "")}));
    for (const char* bad : {"", "<conlist><entry", "<other><entry proto=\"tcp\"/></other>"})
    {
        EXPECT_FALSE(table.Load(bad, s_db)) << bad;
        EXPECT_EQ(table.Rows().GetAll().size(), 1u) << bad;
    }
    for (const char* empty : {"<conlist/>\r\n", "<conlist>\r\n</conlist>\r\n"})
    {
        Load(Conlist({Entry("tcp", "10.0.0.2", "1", "8.8.8.8", "53", "5", "")}));
        Load(empty);
        EXPECT_EQ(table.Rows().GetAll().size(), 0u) << empty;
        EXPECT_EQ(table.Rows().GetVisibleCount(), 0u) << empty;
    }
}

TEST_F(ConnectionTable, ASrcCountryRuleTestsTheCountryNotTheAddress)
{
    Load(Conlist({Entry("tcp", "8.8.8.8", "1", "210.5.6.7", "2", "5", ""),
                  Entry("tcp", "210.5.6.7", "3", "8.8.8.8", "4", "5", ""),
                  Entry("tcp", "10.0.0.1", "5", "8.8.4.4", "6", "5", "")}));
    CFilter filter;
    filter.m_rules.emplace_back(3, CFilterRule::RULE_EQUAL, "China");
    table.Filter(CFilterMatcher(&filter), false);
    EXPECT_EQ(Column(4), (std::vector<std::string>{"210.5.6.7"}));
    // the same value on the source column finds no country text there
    CFilter onAddress;
    onAddress.m_rules.emplace_back(4, CFilterRule::RULE_EQUAL, "China");
    table.Filter(CFilterMatcher(&onAddress), false);
    EXPECT_EQ(table.Rows().GetVisibleCount(), 0u);
}

TEST_F(ConnectionTable, HostNamesStandForAddressesInTheFilterOnlyWhenWanted)
{
    Load(Conlist({Entry("tcp", "8.8.8.8", "1", "10.0.0.2", "2", "5", ""),
                  Entry("tcp", "1.1.1.1", "3", "10.0.0.2", "4", "5", "")}));
    table.Rows().GetAll()[0].m_srcHost = "dns.google";
    CFilter filter;
    filter.m_rules.emplace_back(4, CFilterRule::RULE_EQUAL, "dns.google");
    table.Filter(CFilterMatcher(&filter), true);
    EXPECT_EQ(Column(4), (std::vector<std::string>{"8.8.8.8"}));
    table.Filter(CFilterMatcher(&filter), false);
    EXPECT_EQ(table.Rows().GetVisibleCount(), 0u);
}

TEST_F(ConnectionTable, EachColumnSortsBothWaysByItsKind)
{
    Load(Conlist({Entry("udp", "9.0.0.1", "900", "10.0.0.9", "80", "25", "B"),
                  Entry("TCP", "10.0.0.10", "80", "2.1.0.0", "1000", "100", "A"),
                  Entry("icmp", "8.8.8.8", "x", "210.5.6.7", "9", "7", "C")}));
    struct Case
    {
        int column;
        std::vector<std::string> ascending; // of the column's own cells
    } cases[] = {
        {0, {"TCP", "icmp", "udp"}},                      // ordinal: upper case first
        {1, {"7", "25", "100"}},                          // decimal, not text
        {2, {"A", "B", "C"}},
        {3, {"", "United states", "United states"}},
        {4, {"8.8.8.8", "9.0.0.1", "10.0.0.10"}},         // as numbers
        {5, {"x", "80", "900"}},                          // not a number counts as 0
        {6, {"2.1.0.0", "10.0.0.9", "210.5.6.7"}},
        {7, {"", "China", "United states"}}, // 2.1.0.0 is registered in the US
        {8, {"9", "80", "1000"}},
    };
    for (const Case& c : cases)
    {
        table.Sort(c.column, false);
        EXPECT_EQ(Column(c.column), c.ascending) << c.column;
        table.Sort(c.column, true);
        EXPECT_EQ(Column(c.column), std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend())) << c.column;
    }
}

TEST(ProtocolCounts, ProtocolsCountByTheirTextWithoutCase)
{
    std::vector<CConnectionEntry> entries(7);
    const char* protocols[] = {"tcp", "TCP", "udp", "UDP", "icmp", "igmp", ""};
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].m_protocol = protocols[i];
    const CProtocolCounts c = CProtocolCounts::Count(entries);
    EXPECT_EQ(c.m_tcp, 2u);
    EXPECT_EQ(c.m_udp, 2u);
    EXPECT_EQ(c.m_icmp, 1u);
    EXPECT_EQ(c.m_other, 2u);
    EXPECT_EQ(c.m_total, 7u);
    EXPECT_EQ(CProtocolCounts::Count({}).m_total, 0u);
}

TEST(ConnectionNumbers, DecimalsReadAsTheirLeadingNumber)
{
    EXPECT_EQ(CConnectionTable::DecimalValue("432000"), 432000);
    EXPECT_EQ(CConnectionTable::DecimalValue("12abc"), 12);
    EXPECT_EQ(CConnectionTable::DecimalValue("abc"), 0);
    EXPECT_EQ(CConnectionTable::DecimalValue(""), 0);
    EXPECT_EQ(CConnectionTable::DecimalValue("-5"), -5);
}

// --- the tips ---

std::vector<CConnectionEntry> Udp(size_t udp, size_t tcp)
{
    std::vector<CConnectionEntry> entries(udp + tcp);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].m_protocol = i < udp ? "udp" : "tcp";
        entries[i].m_ttl = wxString::Format("%d", static_cast<int>(i));
    }
    return entries;
}

TEST(ConnectionTips, TheUdpTipStartsAtHalfTheTable)
{
    CConnectionTips tips;
    int rows = -1;
    wxString page = tips.Build(Udp(512, 10), 1024, false, "/img/", rows);
    EXPECT_EQ(rows, 1);
    EXPECT_NE(page.find("Too many UDP connections[512 of 1024, 50%]"), wxString::npos) << page;
    EXPECT_NE(page.find("<tr><td><img src='/img/perfomance_error.png'>&nbsp;<b>Too many"), wxString::npos);
    EXPECT_NE(page.find("bt.transp_disposition to 5"), wxString::npos);

    page = tips.Build(Udp(511, 10), 1024, false, "/img/", rows);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(page.find("Too many UDP"), wxString::npos);
    // "UDP" in other case is no UDP connection for the tip
    std::vector<CConnectionEntry> upper = Udp(600, 0);
    for (CConnectionEntry& e : upper)
        e.m_protocol = "UDP";
    tips.Build(upper, 1024, false, "/img/", rows);
    EXPECT_EQ(rows, 0);
    // the table size not yet known
    tips.Build(Udp(600, 0), 1, false, "/img/", rows);
    EXPECT_EQ(rows, 0);
}

TEST(ConnectionTips, TimeoutsAboveTheRecommendedGiveFixLinks)
{
    CConnectionTips tips;
    CNatParams nat;
    nat.m_tcpEstablished = 432000;
    nat.m_tcpLastAck = 31;
    nat.m_tcpClose = 5; // below: no tip
    nat.m_udpTimeout = 180;
    tips.SetCurrent(nat);
    int rows = 0;
    // while the table size is unknown only the TCP tips show
    wxString page = tips.Build(Udp(1, 0), 1, false, "", rows);
    EXPECT_EQ(rows, 2);
    EXPECT_NE(page.find("NAT TCP ESTABLISHED timeout is too high[432000 instead of 3600]</b></td><td></td><td><a "
                        "href='ip_conntrack_tcp_timeout_established'>Click to Fix it!</a>"),
              wxString::npos)
        << page;
    EXPECT_NE(page.find("<tr bgcolor='#F0F0F0'><td><img src='perfomance_error.png'>&nbsp;<b>NAT TCP LAST_ACK timeout "
                        "is too high[31 instead of 30]"),
              wxString::npos)
        << page;
    page = tips.Build(Udp(3, 0), 1024, false, "", rows);
    EXPECT_EQ(rows, 3);
    EXPECT_NE(page.find("NAT UDP timeout is too high[2 sec]</b></td><td></td><td><a "
                        "href='fix_nat_udp_timeout'>Click to Fix it!</a>"),
              wxString::npos)
        << page;
    // the web optimisation keeps the TCP time-outs as they are
    tips.Build(Udp(3, 0), 1024, true, "", rows);
    EXPECT_EQ(rows, 1);
    // no entries, no tips
    page = tips.Build({}, 1024, false, "", rows);
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(page.StartsWith("<html><body><center><b><font size='4'>Performance and Optimization Tips</font></b>"
                                "</center><table><table border='0'"));
    EXPECT_TRUE(page.EndsWith("How to fix it</b></th></tr></table></body></html>"));

    EXPECT_EQ(tips.FindTimeout("ip_conntrack_tcp_timeout_close")->m_recommended, 10u);
    EXPECT_EQ(tips.FindTimeout("fix_nat_udp_timeout"), nullptr);
}

TEST(ConnectionTips, AFixKeepsTheRoutersSoundValuesUnlessCustomSettingsAreOn)
{
    CConnectionTips tips;
    CNatParams nat;
    nat.m_tcpEstablished = 432000; // too high: not kept
    nat.m_tcpClose = 0;            // unknown: not kept
    nat.m_tcpSynSent = 100;
    tips.SetCurrent(nat);
    const auto values = tips.FixValues("ip_conntrack_tcp_timeout_established", 7200, false);
    const std::vector<std::pair<wxString, wxString>> expected = {
        {"ip_conntrack_generic_timeout", "600"},       {"ip_conntrack_tcp_timeout_syn_sent", "100"},
        {"ip_conntrack_tcp_timeout_syn_recv", "60"},   {"ip_conntrack_tcp_timeout_fin_wait", "120"},
        {"ip_conntrack_tcp_timeout_time_wait", "120"}, {"ip_conntrack_tcp_timeout_close_wait", "60"},
        {"ip_conntrack_tcp_timeout_last_ack", "30"},   {"ip_conntrack_tcp_timeout_established", "7200"}};
    EXPECT_EQ(values, expected);
    EXPECT_EQ(tips.FixValues("ip_conntrack_udp_timeout", 60, true),
              (std::vector<std::pair<wxString, wxString>>{{"ip_conntrack_udp_timeout", "60"}}));
}
} // namespace
