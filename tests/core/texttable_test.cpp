#include "core/texttable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

const char* const kDelims = " :\n\r\t";

const std::string kNetDev =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
    "carrier compressed\n"
    "    lo:    1234      10    0    0    0     0          0         0     1234      10    0    0    0     0       "
    "0          0\n"
    "  eth0:4294967301 1000 0 0 0 0 0 0 5000 20 0 0 0 0 0 0\n"
    "  ppp0: 1 2\n";

const std::string kArp = "IP address       HW type     Flags       HW address            Mask     Device\n"
                         "192.168.1.100    0x1         0x2         00:11:22:33:44:55     *        br0\n"
                         "192.168.1.101    0x1         0x0         00:00:00:00:00:00     *        br0\n";

const std::string kRoute = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                           "br0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                           "ppp0\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";

const std::string kSlab =
    "slabinfo - version: 2.1\n"
    "# name            <active_objs> <num_objs> <objsize> <objperslab> <pagesperslab> : tunables <limit> "
    "<batchcount> <sharedfactor> : slabdata <active_slabs> <num_slabs> <sharedavail>\n"
    "ip_conntrack          21     30    256   15    1 : tunables  120   60    0 : slabdata      2      2      0\n"
    "ip_dst_cache          40     45    256   15    1 : tunables  120   60    0 : slabdata      3      3      0\n";
} // namespace

TEST(TextTable, CutsRouterTablesWithLFAndCRLF)
{
    for (const bool crlf : {false, true})
    {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        auto text = [&](const std::string& t) { return crlf ? ToCRLF(t) : t; };
        CTextTable t;

        SplitTable(text(kNetDev), t, kDelims, 6);
        ASSERT_EQ(t.m_header.size(), 17u);
        EXPECT_EQ(t.m_header[0], "face"); // "|" behind it: no joining, nothing dropped
        ASSERT_EQ(t.m_rows.size(), 2u);    // ppp0 has too few cells
        EXPECT_EQ(GetCellByHeader(t, "face", 1), wxString("eth0"));
        EXPECT_EQ(GetCellByHeader(t, "bytes", 1, 0), wxString("4294967301"));
        EXPECT_EQ(GetCellByHeader(t, "bytes", 1, 1), wxString("5000"));
        EXPECT_EQ(GetCellByHeader(t, "bytes", 1, 2), wxString());
        EXPECT_EQ(GetCellULong(t, "bytes", 0), 1234u);
        EXPECT_EQ(GetCellULong(t, "bytes", 1), 5u); // modulo 2^32

        SplitTable(text(kRoute), t, kDelims, 6);
        ASSERT_EQ(t.m_header.size(), 11u);
        ASSERT_EQ(t.m_rows.size(), 2u);
        EXPECT_EQ(GetCellByHeader(t, "Iface", 1), wxString("ppp0"));
        EXPECT_EQ(GetCellByHeader(t, "Destination", 1), wxString("00000000"));
        EXPECT_EQ(GetCellByHeader(t, "IRTT", 1), wxString("0"));

        SplitTable(text(kSlab), t, kDelims, 6);
        ASSERT_EQ(t.m_header.size(), 14u);
        EXPECT_EQ(t.m_header[0], "# name");
        EXPECT_EQ(t.m_header[6], ": tunables");
        ASSERT_EQ(t.m_rows.size(), 2u);
        EXPECT_EQ(GetCell(t, 0, 1), wxString("ip_dst_cache"));
        EXPECT_EQ(GetCellULong(t, "<active_objs>", 0), 21u);
        EXPECT_EQ(GetCellULong(t, "<num_objs>", 1), 45u);

        SplitTable(text(kArp), t, " \n\t", 6);
        EXPECT_EQ(t.m_header, (std::vector<std::string>{"IP address", "HW type", "Flags", "HW address", "Mask",
                                                         "Device"}));
        ASSERT_EQ(t.m_rows.size(), 2u);
        EXPECT_EQ(GetCellByHeader(t, "IP address", 1), wxString("192.168.1.101"));
        EXPECT_EQ(GetCellByHeader(t, "HW address", 0), wxString("00:11:22:33:44:55"));
    }
}

TEST(TextTable, HeaderRules)
{
    CTextTable t;
    // Lower-case words join the word before them; a lower-case first word goes.
    SplitTable("name Proto Local address Foreign address State\ntcp 1.2.3.4:80 5.6.7.8:1 EST\n", t, " ", 4);
    EXPECT_EQ(t.m_header, (std::vector<std::string>{"Proto", "Local address", "Foreign address", "State"}));
    ASSERT_EQ(t.m_rows.size(), 1u);
    // A "|" in the header line: the words stay apart.
    SplitTable("Proto | Local address Foreign address State\ntcp 1 2 3 4 5\n", t, " ", 4);
    EXPECT_EQ(t.m_header.size(), 6u);
    // A "|" behind a line: that line cannot be the header.
    SplitTable("Proto Local State\ntcp | x y\n", t, " |", 3);
    EXPECT_EQ(t.m_header, (std::vector<std::string>{"tcp", "x", "y"}));
    // Too short header candidates are skipped, and so are lines before the header.
    SplitTable("A B\n1 2\nA B C\n1 2 3\n4 5\n", t, " ", 3);
    EXPECT_EQ(t.m_header, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(t.m_rows, (std::vector<std::vector<std::string>>{{"1", "2", "3"}}));
    // Runs of delimiters give no empty cells; more cells than the header are fine.
    SplitTable("A B\n1,,2,3\n", t, ",", 1);
    EXPECT_EQ(t.m_rows, (std::vector<std::vector<std::string>>{{"1", "2", "3"}}));
}

TEST(TextTable, EmptyLinesEndTheTable)
{
    CTextTable t;
    SplitTable("\nA B C\n1 2 3\n", t, " ", 1);
    EXPECT_TRUE(t.m_header.empty());
    EXPECT_TRUE(t.m_rows.empty());
    SplitTable("A B\n1 2\n\n3 4\n", t, " ", 1);
    EXPECT_EQ(t.m_rows.size(), 1u);
    SplitTable("A B\r\n1 2\r\n\r\n3 4\r\n", t, " \r\n", 1);
    EXPECT_EQ(t.m_rows.size(), 1u);
    SplitTable("", t, " ", 1);
    EXPECT_TRUE(t.m_header.empty());
}

TEST(TextTable, CellsOutsideTheTableAreEmpty)
{
    CTextTable t;
    SplitTable("A B\n1 \xE9\n", t, " ", 1);
    EXPECT_EQ(GetCell(t, 1, 0), wxString(wxUniChar(0xE9))); // 8-bit data, widened byte for byte
    EXPECT_EQ(GetCell(t, 2, 0), wxString());
    EXPECT_EQ(GetCell(t, 0, 1), wxString());
    EXPECT_EQ(GetCellByHeader(t, "C", 0), wxString());
    EXPECT_EQ(GetCellByHeader(t, "A", 1), wxString());
    EXPECT_EQ(GetCellULong(t, "B", 0), 0u);
    EXPECT_EQ(GetCellULong(t, "A", 0), 1u);
}

TEST(TextTable, VigorNatRows)
{
    const std::string text = "Index Protocol Port Local IP:Port\n"
                             "   1 TCP 8080 192.168.1.10:80\n"
                             "   2 0 0 0.0.0.0:0\n"
                             "   x UDP 53 192.168.1.11:53\n"
                             "  12 UDP 5060 192.168.1.12:5060 extra\n"
                             "  13 UDP 6000 192.168.1.13:6000\n"
                             "--- MORE ---   ['q': Quit, 'Enter': New Lines, 'Space Bar': Next Page] ---\n";
    for (const std::string& t : {text, ToCRLF(text)})
    {
        CTextTable table;
        SplitVigorTable(t, table);
        EXPECT_TRUE(table.m_header.empty());
        EXPECT_EQ(table.m_rows, (std::vector<std::vector<std::string>>{{"1", "TCP", "8080", "192.168.1.10", "80"},
                                                                       {"13", "UDP", "6000", "192.168.1.13", "6000"}}));
    }
    CTextTable table;
    SplitVigorTable(std::string(512, 'x') + "\n1 TCP 1 2 3\n", table);
    EXPECT_TRUE(table.m_rows.empty());
    SplitVigorTable(std::string(511, 'x') + "\n1 TCP 1 2 3", table);
    EXPECT_EQ(table.m_rows.size(), 1u);
}
