// Wireless drivers: detection, the "wireless" document and the "wirelessui"
// description, on fake links and on the fixture routers behind busybox telnetd.

#include "drivertestutil.h"
#include "fakelink.h"
#include "session/wirelesshw.h"
#include "session/wirelessproghw.h"
#include "session/wirelesswlanprocinthw.h"

#include <gtest/gtest.h>

using namespace drivertest;

namespace
{
// For the tool driver the prefix is part of the answer, so one comparison checks both the driver
// chosen and the interface its commands will name.
std::string KindOf(const CWirelessHW* w)
{
    if (!w)
        return "none";
    if (auto* p = dynamic_cast<const CWirelessProgHW*>(w))
        return "prog:" + p->GetPrefix();
    if (dynamic_cast<const CWirelessWLANProcIntHW*>(w))
        return "ar7";
    return "other";
}

// Neither heading line contains a colon, whereas in an interface row a colon follows the name.
const char kNetDevHead[] =
    "Inter-|   Receive                                                |  Transmit\r\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
    "carrier compressed\r\n";

// Names go in unchanged, so a test can also plant one that is not a valid interface name. An empty
// list gives the headings alone.
std::string NetDev(const std::vector<std::string>& names)
{
    std::string text = std::string("\r\n") + kNetDevHead;
    for (const std::string& n : names)
        text += "  " + n +
                ":    1200      12    0    0    0     0          0         0     1200      12    0    0    0     0"
                "       0          0\r\n";
    return text;
}

std::string Status(const std::string& xml, const char* name)
{
    return ChildAttribute(xml, "status", name);
}

// A "wl" router on a fake link whose wireless interface is wl0.
void MakeWl(CFakeLink& link)
{
    // With these two replies detection settles on the prefix "wl -i wl0", so replies for later
    // commands must be set under that prefix and not under plain "wl".
    link.Set("wl txpwr", "19 dBm");
    link.Set("cat /proc/net/dev", NetDev({"lo", "eth0", "eth1", "wl0"}));
}
} // namespace

// ---------------------------------------------------------------- detection

TEST(WirelessDetect, PicksTheToolThenTheStationTableOnFakeLinks)
{
    // The cases follow the order of preference: wl, then wlctl, then the station table. A tool
    // counts as present unless its reply is a shell error, so even an empty reply selects wl. The
    // interface is named in the prefix only if a wireless name is found; with just eth0 and eth1
    // the prefix stays "wl" and the tool picks its own default.
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> replies;
        const char* kind;
    } cases[] = {
        {"wl, interface wl0 among eth0 and eth1",
         {{"wl txpwr", "19 dBm"}, {"cat /proc/net/dev", NetDev({"lo", "eth0", "eth1", "wl0"})}}, "prog:wl -i wl0"},
        {"wl, the wireless interface is eth1",
         {{"wl txpwr", "19 dBm"}, {"cat /proc/net/dev", NetDev({"eth0", "eth1"})}},
         "prog:wl"},
        {"wl, no /proc/net/dev", {{"wl txpwr", ""}}, "prog:wl"},
        {"wl unknown, wlctl", {{"wl txpwr", "sh: wl: not found"}, {"wlctl txpwr", "16"}}, "prog:wlctl"},
        {"a name that is not an interface name is not used",
         {{"wl txpwr", "1"}, {"cat /proc/net/dev", NetDev({"wl0;reboot", "eth0"})}}, "prog:wl"},
        {"neither tool, a station table",
         {{"wl txpwr", "sh: wl: not found"}, {"wlctl txpwr", "-sh: wlctl: No such file or directory"},
          {"cat /proc/wlan/mgmt/staTable", "Mac State\r\n"}},
         "ar7"},
        {"neither tool, no station table",
         {{"wl txpwr", "sh: wl: not found"}, {"wlctl txpwr", "sh: wlctl: not found"}}, "none"},
        {"neither tool, the table's error text",
         {{"wl txpwr", "sh: wl: not found"}, {"wlctl txpwr", "sh: wlctl: not found"},
          {"cat /proc/wlan/mgmt/staTable", "cat: /proc/wlan/mgmt/staTable: No such file or directory"}},
         "none"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new link for each case keeps replies set for one case from answering the next. A
        // command with no reply set yields empty text.
        CFakeLink link;
        link.Connect(CConParams());
        for (const auto& r : c.replies)
            link.Set(r.first, r.second);
        // The temporary owner lives until the end of the full expression, so the raw pointer is
        // still valid while KindOf reads it.
        EXPECT_EQ(KindOf(CWirelessHW::Detect(link).get()), c.kind);
    }
}

TEST(WirelessDetect, OnTheFixtureRouters)
{
    const struct { const char* fixture; const char* kind; } cases[] = {
        {"wireless-wl", "prog:wl -i wl0"},
        {"wireless-wlctl", "prog:wlctl"},
        {"wireless-ar7", "ar7"},
        {"adsl-ar7", "none"},
        {"adsl-prog", "none"},
        {"basic", "none"},
        {"vigor", "none"}, // "% Unknown command: ..." for the tools and the table
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        FixtureRouter router(c.fixture);
        std::string why;
        // The skip leaves the whole test, so the fixtures after this one are not tried either.
        if (!router.Connect(why))
            GTEST_SKIP() << why;
        EXPECT_EQ(KindOf(CWirelessHW::Detect(router.link).get()), c.kind) << router.link.GetTranscript();
    }
}

TEST(WirelessDetect, InterfaceNames)
{
    // With several candidates the first in the listing wins, here wl0 over wl1. Ethernet names
    // never qualify, and no match gives an empty string.
    EXPECT_EQ(CWirelessProgHW::FindWirelessInterface(NetDev({"lo", "eth0", "wl0", "wl1"})), wxString("wl0"));
    EXPECT_EQ(CWirelessProgHW::FindWirelessInterface(NetDev({"eth0", "wlan0"})), wxString("wlan0"));
    EXPECT_EQ(CWirelessProgHW::FindWirelessInterface(NetDev({"eth0", "eth1"})), wxString());
    EXPECT_EQ(CWirelessProgHW::FindWirelessInterface(""), wxString());
    CFakeLink link;
    // The constructor is given names directly here, so it has to check them itself and not rely on
    // the search. The name becomes part of a shell command line: "wl0 ; reboot" would run a second
    // command. A dot is accepted, while blanks, shell characters and the 18-character name make
    // the prefix fall back to the bare tool name; Linux allows 15 characters in an interface name.
    EXPECT_EQ(CWirelessProgHW(link, wxS("wl0.1"), "wl").GetPrefix(), "wl -i wl0.1");
    EXPECT_EQ(CWirelessProgHW(link, wxS("wl0 ; reboot"), "wl").GetPrefix(), "wl");
    EXPECT_EQ(CWirelessProgHW(link, wxS("wl$(reboot)"), "wlctl").GetPrefix(), "wlctl");
    EXPECT_EQ(CWirelessProgHW(link, wxS("wl0123456789abcdef"), "wl").GetPrefix(), "wl");
    EXPECT_EQ(CWirelessProgHW(link, wxString(), "wl").GetPrefix(), "wl");
}

// ---------------------------------------------------------------- wl / wlctl

TEST(WirelessProgHW, StatusAndStationsFromWl)
{
    FixtureRouter router("wireless-wl");
    std::string why;
    if (!router.Connect(why))
        GTEST_SKIP() << why;
    std::unique_ptr<CWirelessHW> hw = CWirelessHW::Detect(router.link);
    // Also guards the calls below: a null driver reads as "none" and stops the test before hw is
    // used.
    ASSERT_EQ(KindOf(hw.get()), "prog:wl -i wl0");
    // This driver must leave the caller's string alone; the station table driver, in contrast,
    // stores the table text in it.
    std::string raw = "untouched";
    const std::string xml = hw->GetStatus(raw);
    EXPECT_EQ(raw, "untouched");
    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse(xml)) << doc.GetError() << "\n" << xml;

    // Covers both sources of the status element: the pairs split out of the status listing, and
    // the replies to single queries such as radio or txpwr. An attribute exists once, so when both
    // supply the same name the single query's reply has to win.
    const std::pair<const char*, const char*> expected[] = {
        {"SSID", "Velmora-AP"}, // without its quotes
        // the listing's columns are separated by one tab; each is a pair of its own
        {"Mode", "Managed"}, {"RSSI", "0 dBm"}, {"SNR", "0 dB"}, {"Flags", "RSSI on-channel"}, {"Channel", "6"},
        {"BSSID", "00:90:4C:5A:6B:7C"}, {"Capability", "ESS ShortSlot"},
        {"Supported_Rates", "[ 1(b) 2(b) 5.5(b) 6 9 11(b) 12 18 24 36 48 54 ]"},
        {"Chanspec", "2.4GHz channel 6 20MHz (0x1006)"}, {"Control_channel", "6"},
        // keys that are no XML names as they stand
        {"_802.11N_Capabilities", "20MHz SGI20"}, {"Supported_MCS_", "[ 0 1 2 3 4 5 6 7 ]"},
        // the single queries, the noise reply replacing the listing's "noise"
        {"radio", "on"}, {"rate", "54 Mbps"}, {"noise", "-92"}, {"isup", "1"}, {"pwr_percent", "100"},
        {"txpwr", "19 dBm (79 qdBm)"}, {"wepstatus", "0"}, {"wsec", "4"}, {"wpa_auth", "0x80 WPA2-PSK"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(Status(xml, e.first), e.second) << e.first;
    // A carriage return right before a closing quote would mean that a line ending was left on a
    // value.
    EXPECT_FALSE(Contains(xml, "\r\""));

    const std::vector<Station> stations = Stations(xml);
    ASSERT_EQ(stations.size(), 2u);
    const Station& a = stations[0];
    EXPECT_EQ(a.mac, "00:90:4B:1C:2D:3E");
    EXPECT_EQ(a["rateset"], "[ 1 2 5.5 6 9 11 12 18 24 36 48 54 ]");
    EXPECT_EQ(a["idle"], "2 seconds");
    EXPECT_EQ(a["in_network"], "4711 seconds");
    EXPECT_EQ(a["state"], "AUTHENTICATED ASSOCIATED AUTHORIZED");
    EXPECT_EQ(a["tx"], "110215");
    EXPECT_EQ(a["tx_failures"], "12");
    EXPECT_EQ(a["rx_ucast"], "94571");
    EXPECT_EQ(a["rx_mbcast"], "73");
    EXPECT_EQ(a["tx_rate"], "65000 kbps");
    EXPECT_EQ(a["rx_rate"], "58500 kbps");
    EXPECT_EQ(a["signal"], "32"); // rssi -60, noise -92
    const Station& b = stations[1];
    EXPECT_EQ(b.mac, "00:1E:C2:AB:CD:EF");
    EXPECT_EQ(b["state"], "AUTHENTICATED ASSOCIATED");
    EXPECT_FALSE(b.Has("signal")); // rssi 0

    const std::string received = router.Received();
    // Each station is queried by its address, and these commands must carry the interface prefix
    // as well.
    EXPECT_TRUE(Contains(received, "wl -i wl0 sta_info 00:90:4B:1C:2D:3E"));
    EXPECT_TRUE(Contains(received, "wl -i wl0 rssi 00:1E:C2:AB:CD:EF"));
}

// Newer wl tools print the transmit counter as "tx data pkts:".
TEST(WirelessProgHW, StationsFromNewerWl)
{
    FixtureRouter router("wireless-wl-new");
    std::string why;
    if (!router.Connect(why))
        GTEST_SKIP() << why;
    std::unique_ptr<CWirelessHW> hw = CWirelessHW::Detect(router.link);
    ASSERT_EQ(KindOf(hw.get()), "prog:wl -i wl0");
    std::string raw;
    const std::vector<Station> stations = Stations(hw->GetStatus(raw));
    ASSERT_EQ(stations.size(), 2u);
    // Rows are matched to stations by index, so they must stand in the order of the association
    // list. The size check above keeps the index within both.
    const struct
    {
        const char* mac;
        const char *tx, *failures, *ucast, *mbcast, *txRate, *state;
    } want[] = {
        {"00:90:4B:1C:2D:3E", "110215", "12", "94571", "73", "65000 kbps", "AUTHENTICATED ASSOCIATED AUTHORIZED"},
        {"00:1E:C2:AB:CD:EF", "31", "0", "17", "2", "1000 kbps", "AUTHENTICATED ASSOCIATED"},
    };
    for (size_t i = 0; i < stations.size(); ++i)
    {
        const Station& s = stations[i];
        SCOPED_TRACE(s.mac);
        EXPECT_EQ(s.mac, want[i].mac);
        EXPECT_EQ(s["tx"], want[i].tx);
        EXPECT_EQ(s["tx_failures"], want[i].failures);
        EXPECT_EQ(s["rx_ucast"], want[i].ucast);
        EXPECT_EQ(s["rx_mbcast"], want[i].mbcast);
        EXPECT_EQ(s["tx_rate"], want[i].txRate);
        EXPECT_EQ(s["state"], want[i].state);
    }
}

TEST(WirelessProgHW, TransmitCounterOfEitherLayout)
{
    // The second reply holds several near misses: "tx data bytes", "tx ucast pkts", "rx data pkts"
    // and, after the wanted line, "tx data pkts retried". Matching too loosely could give 900, 6,
    // 3 or 2 in place of 7. With neither layout present the attribute is still written, as "0".
    const struct
    {
        const char* what;
        std::string info;
        const char* tx;
    } cases[] = {
        {"tx pkts", "\r\nSTA 00:11:22:33:44:55:\r\n\t tx pkts: 5\r\n\t tx failures: 1\r\n", "5"},
        {"tx data pkts",
         "\r\nSTA 00:11:22:33:44:55:\r\n\t tx data pkts: 7\r\n\t tx data bytes: 900\r\n\t tx ucast pkts: 6\r\n"
         "\t tx failures: 1\r\n\t rx data pkts: 3\r\n\t tx data pkts retried: 2\r\n",
         "7"},
        {"neither", "\r\nSTA 00:11:22:33:44:55:\r\n\t tx failures: 1\r\n", "0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFakeLink link;
        link.Connect(CConParams());
        link.Set("wl assoclist", "assoclist 00:11:22:33:44:55");
        link.Set("wl sta_info 00:11:22:33:44:55", c.info);
        // An empty interface name gives the plain prefix "wl", which is why the replies above are
        // set without "-i".
        CWirelessProgHW hw(link, wxString(), "wl");
        std::string raw;
        const std::vector<Station> stations = Stations(hw.GetStatus(raw));
        ASSERT_EQ(stations.size(), 1u);
        EXPECT_EQ(stations[0]["tx"], c.tx);
        EXPECT_EQ(stations[0]["tx_failures"], "1");
    }
}

TEST(WirelessProgHW, StatusFromWlctlWithoutAnInterface)
{
    FixtureRouter router("wireless-wlctl");
    std::string why;
    if (!router.Connect(why))
        GTEST_SKIP() << why;
    std::unique_ptr<CWirelessHW> hw = CWirelessHW::Detect(router.link);
    ASSERT_EQ(KindOf(hw.get()), "prog:wlctl");
    std::string raw;
    // The fixture covers the opposite values to the wl one: radio off, WEP on, and an SSID with a
    // blank in it that must survive the splitting of the listing.
    const std::string xml = hw->GetStatus(raw);
    EXPECT_EQ(Status(xml, "SSID"), "Velmora Office");
    EXPECT_EQ(Status(xml, "Capability"), "ESS WEP ShortSlot");
    EXPECT_EQ(Status(xml, "radio"), "off"); // 0x0001
    EXPECT_EQ(Status(xml, "wepstatus"), "1");
    EXPECT_EQ(Status(xml, "wpa_auth"), "0x00 Disabled");
    const std::vector<Station> stations = Stations(xml);
    ASSERT_EQ(stations.size(), 1u);
    EXPECT_EQ(stations[0].mac, "00:21:6A:44:55:66");
    EXPECT_EQ(stations[0]["signal"], "17"); // -71 - -88
    EXPECT_EQ(stations[0]["tx_rate"], "54000 kbps");
}

TEST(WirelessProgHW, RepliesOnAFakeLink)
{
    CFakeLink link;
    link.Connect(CConParams());
    MakeWl(link);
    // The first two status requests get empty text and the third gets the listing, so the driver
    // has to ask again, and has to stop once it has an answer.
    int statusCalls = 0;
    link.SetHandler("wl -i wl0 status", [&]() -> std::string {
        // The odd keys show how names are made valid for XML. A leading digit gets an underscore
        // in front, so "1st key" becomes "_1st_key", and each character that is not allowed
        // becomes one underscore: in <odd>&key" the bracket and ampersand in the middle give the
        // double underscore of "_odd__key_". The dot in "802.11 mode" is legal and stays.
        return ++statusCalls < 3 ? std::string()
                                 : "SSID: \"a\"\"b\"\r\n802.11 mode: g\r\n1st key: x\r\n<odd>&key\": y\r\n"
                                   "Mode: Master   Channel: 11\r\n";
    });
    link.Set("wl -i wl0 radio", "0x0001");
    link.Set("wl -i wl0 noise", "-95");
    // The middle line has no address and must not produce a station. The last address is in lower
    // case but has to be sent in upper case.
    link.Set("wl -i wl0 assoclist",
             "assoclist 00:11:22:AA:BB:CC\r\nassoclist nothing here\r\nassoclist 00:11:22:dd:ee:ff");
    // One reply wraps the number in words and the other is the bare number; both must be read.
    link.Set("wl -i wl0 rssi 00:11:22:AA:BB:CC", "rssi is -40");
    // Set under the upper-case address only. If the driver sent the address as listed, this reply
    // would not be found and the signal of 45, which is -50 - -95, could not come out.
    link.Set("wl -i wl0 rssi 00:11:22:DD:EE:FF", "-50\r\n");
    std::unique_ptr<CWirelessHW> hw = CWirelessHW::Detect(link);
    ASSERT_EQ(KindOf(hw.get()), "prog:wl -i wl0");
    std::string raw;
    const std::string xml = hw->GetStatus(raw);
    EXPECT_EQ(statusCalls, 3);
    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse(xml)) << doc.GetError() << "\n" << xml;
    EXPECT_EQ(Status(xml, "SSID"), "a\"b"); // of two quotes in a row, the second stays
    EXPECT_EQ(Status(xml, "_802.11_mode"), "g");
    EXPECT_EQ(Status(xml, "_1st_key"), "x");
    EXPECT_EQ(Status(xml, "_odd__key_"), "y");
    EXPECT_EQ(Status(xml, "Mode"), "Master");
    EXPECT_EQ(Status(xml, "Channel"), "11");
    EXPECT_EQ(Status(xml, "radio"), "off");
    EXPECT_EQ(Status(xml, "rate"), ""); // an empty reply is kept as it is
    const std::vector<Station> stations = Stations(xml);
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[0]["signal"], "55"); // -40 - -95
    EXPECT_FALSE(stations[0].Has("rateset")); // no sta_info reply
    EXPECT_EQ(stations[1].mac, "00:11:22:DD:EE:FF");
    EXPECT_EQ(stations[1]["signal"], "45");
    // the station's address goes into the commands as FindMACAddress gave it
    for (const std::string& s : link.Sent())
        EXPECT_FALSE(Contains(s, "nothing")) << s;
}

// Most commands have no reply here, so this shows what is left when the tool is nearly silent: the
// status element is still written from the single queries, and the station still gets its signal.
TEST(WirelessProgHW, QuietToolAndPositiveNoise)
{
    CFakeLink link;
    link.Connect(CConParams());
    link.Set("wl radio", "radio is on");
    link.Set("wl noise", "3");
    link.Set("wl assoclist", "assoclist 00:11:22:33:44:55");
    link.Set("wl rssi 00:11:22:33:44:55", "-70");
    CWirelessProgHW hw(link, wxString(), "wl");
    std::string raw;
    const std::string xml = hw.GetStatus(raw);
    EXPECT_TRUE(HasChild(xml, "status"));
    EXPECT_EQ(Status(xml, "radio"), "<none>"); // not a hexadecimal number
    EXPECT_EQ(Status(xml, "noise"), "3");
    EXPECT_EQ(Stations(xml).at(0)["signal"], "-70"); // a positive noise counts as 0
    // With no answer at all the driver gives up after four requests for the status listing.
    size_t statusTries = 0;
    for (const std::string& s : link.Sent())
        statusTries += s == "wl status";
    EXPECT_EQ(statusTries, 4u);
    EXPECT_EQ(hw.GetUIDescription(), "<wirelessui name=\"Generic Wireless\"/>\r\n");
    // This driver offers no settings, so Execute reports false and ApplyStartup does nothing. The
    // loop below confirms that neither passed the item's command on to the router.
    EXPECT_FALSE(hw.Execute("<exec startup=\"true\"><exec_item id=\"x\" value=\"\">reboot</exec_item></exec>"));
    hw.ApplyStartup("<exec startup=\"true\"><exec_item id=\"x\" value=\"\">reboot</exec_item></exec>");
    for (const std::string& s : link.Sent())
        EXPECT_FALSE(Contains(s, "reboot"));
}

// ---------------------------------------------------------------- AR7

TEST(WirelessWLANProcIntHW, StationsFromTheTable)
{
    FixtureRouter router("wireless-ar7");
    std::string why;
    if (!router.Connect(why))
        GTEST_SKIP() << why;
    std::unique_ptr<CWirelessHW> hw = CWirelessHW::Detect(router.link);
    ASSERT_EQ(KindOf(hw.get()), "ar7");
    std::string raw;
    const std::string xml = hw->GetStatus(raw);
    // Here the caller's string receives the table as the router printed it.
    EXPECT_TRUE(Contains(raw, "RateAcx"));
    // The table describes stations only, so no status element is written.
    EXPECT_FALSE(HasChild(xml, "status"));
    const std::vector<Station> stations = Stations(xml);
    ASSERT_EQ(stations.size(), 3u);
    EXPECT_EQ(stations[0].mac, "00:11:22:33:44:55");
    EXPECT_EQ(stations[0]["state"], "ASSOCIATED");
    // In this driver the signal is a rate derived from the RateAcx column, read as a hexadecimal
    // mask. 400 sets bit 10, which maps to 72, and 1000 sets bit 12, which maps to 108.
    EXPECT_EQ(stations[0]["signal"], "72"); // RateAcx 400
    EXPECT_EQ(stations[1].mac, "00:0F:B5:3C:12:AB"); // written 00-0f-b5-3c-12-ab
    EXPECT_EQ(stations[1]["signal"], "108"); // RateAcx 1000
    EXPECT_EQ(stations[2]["state"], "AUTHENTICATED");
    EXPECT_EQ(stations[2]["signal"], "0");
    EXPECT_FALSE(stations[0].Has("rateset"));
    EXPECT_EQ(hw->GetUIDescription(), "<wirelessui name=\"AR7\"/>\r\n");
}

TEST(WirelessWLANProcIntHW, EmptyTablesStillGiveADocument)
{
    CFakeLink link;
    link.Connect(CConParams());
    CWirelessWLANProcIntHW hw(link);
    // Starts out non-empty to show that the driver overwrites it even when the router returns
    // nothing.
    std::string raw = "x";
    EXPECT_EQ(hw.GetStatus(raw), "<wireless/>\r\n");
    EXPECT_EQ(raw, "");
    // A heading without rows must give the same empty document as no reply at all.
    link.Set("cat /proc/wlan/mgmt/staTable", "\r\nMac               Aid State  Rate RateAcx Rssi\r\n");
    EXPECT_EQ(hw.GetStatus(raw), "<wireless/>\r\n");
}

TEST(Wireless, RateMasks)
{
    // The index is the bit number, so bit 0 maps to 2 and bit 12 to 108.
    const unsigned units[] = {2, 4, 11, 12, 18, 22, 24, 36, 44, 48, 72, 96, 108};
    for (unsigned i = 0; i < 13; ++i)
        EXPECT_EQ(RateMaskToUnits(1ul << i), units[i]) << i;
    // A mask must have exactly one of its usable bits set to name a rate: none (0) and two (3)
    // both give 0.
    EXPECT_EQ(RateMaskToUnits(0), 0u);
    EXPECT_EQ(RateMaskToUnits(3), 0u);
    // 0x2000 is bit 13, just past the table, so it counts as an empty mask. In 0x2400 that bit is
    // dropped, and the remaining 0x400 is bit 10.
    EXPECT_EQ(RateMaskToUnits(0x2000), 0u);
    EXPECT_EQ(RateMaskToUnits(0x2400), 72u); // only the lower 13 bits count
}
