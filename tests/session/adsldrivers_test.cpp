// ADSL drivers: detection, the "adsl" document, the "adslui" descriptions
// and "exec" sets, on fake links and on the fixture routers behind busybox telnetd.

#include "drivertestutil.h"
#include "fakelink.h"
#include "session/adslexecset.h"
#include "session/adslmodem.h"
#include "session/adslprogmodem.h"
#include "session/ar7modem.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace drivertest;

namespace
{
const char kExec[] = "/proc/sys/dev/dslmod";

std::string KindOf(const CADSLModem* m)
{
    if (!m)
        return "none";
    if (auto* p = dynamic_cast<const CADSLProgModem*>(m))
        return "prog:" + p->GetTool();
    if (dynamic_cast<const CAR7Modem*>(m))
        return "ar7";
    return "other";
}

// What the fake link was sent, without the statistics and tone listings.
std::vector<std::string> SettingCommands(const CFakeLink& link)
{
    std::vector<std::string> out;
    for (const std::string& s : link.Sent())
        if (!Contains(s, " info --") && !Contains(s, "cat "))
            out.push_back(s);
    return out;
}

std::string Stat(const std::string& xml, const char* name)
{
    return ChildAttribute(xml, "stat", name);
}
} // namespace

// ---------------------------------------------------------------- detection

TEST(ADSLDetect, PicksTheToolThenTheAR7InterfaceOnFakeLinks)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> replies;
        const char* kind;
    } cases[] = {
        {"adslctl answers",
         {{"adslctl info --stats", "adslctl: ADSL driver and PHY status\r\nStatus: Idle"}},
         "prog:adslctl"},
        {"adslctl unknown, adsl answers",
         {{"adslctl info --stats", "sh: adslctl: not found"}, {"adsl info --stats", "Status: Showtime"}},
         "prog:adsl"},
        {"an empty reply counts as the tool", {{"adslctl info --stats", ""}}, "prog:adslctl"},
        {"neither tool, AR7 statistics file",
         {{"adslctl info --stats", "sh: adslctl: not found"},
          {"adsl info --stats", "-sh: adsl: No such file or directory"},
          {"cat /proc/avalanche/avsar_modem_stats", "\r\nAR7 DSL Modem Statistics:\r\n"}},
         "ar7"},
        {"neither tool, a file without the title",
         {{"adslctl info --stats", "sh: adslctl: not found"},
          {"adsl info --stats", "sh: adsl: not found"},
          {"cat /proc/avalanche/avsar_modem_stats", "something else"}},
         "none"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFakeLink link;
        link.Connect(CConParams());
        for (const auto& r : c.replies)
            link.Set(r.first, r.second);
        EXPECT_EQ(KindOf(CADSLModem::Detect(link).get()), c.kind);
    }
}

TEST(ADSLDetect, OnTheFixtureRouters)
{
    const struct { const char* fixture; const char* kind; } cases[] = {
        {"adsl-prog", "prog:adslctl"},
        {"adsl-prog-down", "prog:adslctl"},
        {"adsl-ar7", "ar7"},
        {"wireless-ar7", "ar7"},
        {"wireless-wl", "none"},
        {"basic", "none"},
        {"vigor", "none"}, // "% Unknown command: adslctl info --stats" is no tool
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        FixtureRouter router(c.fixture);
        std::string why;
        if (!router.Connect(why))
            GTEST_SKIP() << why;
        EXPECT_EQ(KindOf(CADSLModem::Detect(router.link).get()), c.kind) << router.link.GetTranscript();
    }
}

TEST(ADSLDetect, TheAdslToolOnARealShell)
{
    FixtureRouter router("basic");
    router.Peer().AddCommand("adsl info --stats", "adsl: ADSL driver and PHY status\nStatus: Idle\n");
    std::string why;
    if (!router.Connect(why))
        GTEST_SKIP() << why;
    EXPECT_EQ(KindOf(CADSLModem::Detect(router.link).get()), "prog:adsl");
    EXPECT_TRUE(Contains(router.Received(), "adslctl info --stats"));
}

// ---------------------------------------------------------------- the generic tool

TEST(ADSLProgModem, StatisticsInShowtime)
{
    FixtureRouter router("adsl-prog");
    std::string why;
    if (!router.Connect(why))
        GTEST_SKIP() << why;
    CADSLProgModem modem(router.link, "adslctl");
    std::string raw;
    const std::string xml = modem.GetStatistics(raw);
    ASSERT_FALSE(xml.empty());
    CXMLDoc doc;
    EXPECT_TRUE(doc.Parse(xml)) << doc.GetError();
    EXPECT_TRUE(Contains(raw, "Training Status:"));
    EXPECT_FALSE(Contains(raw, "router#"));

    const std::pair<const char*, const char*> expected[] = {
        {"link_pw_state", "L0"}, {"mode", "G.DMT"},
        {"channel", "Interleave"}, // the second "Channel" line wins
        {"trellis", "ON"}, {"status", "No Defect"}, {"training_status", "Showtime"},
        {"dsnr", "12"}, {"usnr", "14"}, // 12.1 and 14.5: a run of digits and dots is one number
        {"dattn", "31"}, {"uattn", "17"}, {"dconrate", "7616"}, {"uconrate", "800"},
        {"dmaxrate", "9388"}, {"umaxrate", "1012"}, {"dpower", "17"}, {"upower", "12"},
        {"isup", "true"}, {"d_hec_err", "41"}, {"u_hec_err", "3"}, {"d_ocd_err", "7"},
        {"d_lcd_err", "0"}, {"u_lcd_err", "0"}, {"d_sfe_err", "14"}, {"u_sfe_err", "2"},
        {"d_sf_err", "3195482"}, {"u_sf_err", "3195471"},
        // the "Total time" section, not the 15-minute or 1-day ones after it
        {"crc_err", "14"}, {"esec_err", "9"}, {"los_err", "1"}, {"lof_err", "0"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(Stat(xml, e.first), e.second) << e.first;
    EXPECT_FALSE(Contains(xml, "\r\"")); // a trailing CR is never part of a value

    // 256 tones: pairs 0 to 30 are upstream, tone 0 left out
    const auto up = Tones(xml, "u_bits");
    ASSERT_EQ(up.size(), 30u);
    EXPECT_EQ(up.front().first, "1");
    EXPECT_EQ(up.back().first, "30");
    EXPECT_EQ(ToneValue(up, "6"), "0");
    EXPECT_EQ(ToneValue(up, "7"), "2");
    EXPECT_EQ(ToneValue(up, "20"), "11");
    const auto down = Tones(xml, "d_bits");
    ASSERT_EQ(down.size(), 225u);
    EXPECT_EQ(down.front().first, "31");
    EXPECT_EQ(down.back().first, "255");
    EXPECT_EQ(ToneValue(down, "38"), "14");
    EXPECT_EQ(ToneValue(down, "96"), "0");
    EXPECT_EQ(ToneValue(down, "255"), "1");

    const auto snr = Tones(xml, "snr_bits1");
    ASSERT_EQ(snr.size(), 255u);
    EXPECT_EQ(ToneValue(snr, "32"), "0.0000");
    EXPECT_EQ(ToneValue(snr, "33"), "46.0000");
    EXPECT_EQ(ToneValue(snr, "255"), "0"); // -0.2500 reads as negative
    EXPECT_EQ(ToneValue(snr, "0"), "<none>");
}

TEST(ADSLProgModem, StatisticsWithTheLineDown)
{
    FixtureRouter router("adsl-prog-down");
    std::string why;
    if (!router.Connect(why))
        GTEST_SKIP() << why;
    CADSLProgModem modem(router.link, "adslctl");
    std::string raw;
    const std::string xml = modem.GetStatistics(raw);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(Stat(xml, "isup"), "false");
    EXPECT_EQ(Stat(xml, "training_status"), "Idle");
    EXPECT_EQ(Stat(xml, "mode"), "<none>"); // "Mode:" followed only by tabs is no pair
    EXPECT_EQ(Stat(xml, "channel"), "FAST, Upstream rate = 0 Kbps, Downstream rate = 0 Kbps");
    EXPECT_EQ(Stat(xml, "dconrate"), "0");
    EXPECT_EQ(Stat(xml, "los_err"), "3");
    EXPECT_EQ(Stat(xml, "lof_err"), "1");
    EXPECT_FALSE(HasChild(xml, "u_bits"));
    EXPECT_FALSE(HasChild(xml, "d_bits"));
    EXPECT_FALSE(HasChild(xml, "snr_bits1"));
}

TEST(ADSLProgModem, NothingFromTheToolGivesNoDocument)
{
    CFakeLink link;
    link.Connect(CConParams());
    CADSLProgModem modem(link, "adsl");
    std::string raw = "kept";
    EXPECT_EQ(modem.GetStatistics(raw), "");
    EXPECT_EQ(raw, "kept");
    EXPECT_EQ(link.Sent(), (std::vector<std::string>{"adsl info --stats"}));
}

TEST(ADSLProgModem, TonesArePairsOfBlankSeparatedRows)
{
    CFakeLink link;
    link.Connect(CConParams());
    link.Set("adslctl info --stats", "Status: Showtime\r\n");
    // tab-separated rows are no pairs; a trailing blank and CR are not part of a value
    link.Set("adslctl info --Bits", "Status: Showtime\r\n\r\nTone number      Bit Allocation\r\n"
                                    "   0          0\r\n   1          5   \r\n   2\t\t6\r\n   3          7");
    link.Set("adslctl info --SNR", "\r\nTone number      SNR\r\n   1        -3.5\r\n   2         12.25\r\n");
    CADSLProgModem modem(link, "adslctl");
    std::string raw;
    const std::string xml = modem.GetStatistics(raw);
    EXPECT_EQ(Tones(xml, "u_bits"), (std::vector<std::pair<std::string, std::string>>{{"1", "5"}, {"3", "7"}}));
    EXPECT_FALSE(HasChild(xml, "d_bits")); // fewer than 32 pairs: no downstream tones
    EXPECT_EQ(Tones(xml, "snr_bits1"), (std::vector<std::pair<std::string, std::string>>{{"1", "0"}, {"2", "12.25"}}));
    EXPECT_EQ(Stat(xml, "isup"), "true");
}

TEST(ADSLProgModem, Description)
{
    CFakeLink link;
    CADSLProgModem modem(link, "adslctl");
    const std::string ui = modem.GetUIDescription();
    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse(ui)) << doc.GetError();
    ASSERT_TRUE(doc.FindElement("adslui"));
    EXPECT_EQ(doc.GetAttribute("name"), "Generic ADSL");
    EXPECT_TRUE(Contains(ui, "<block name=\"Modulation:\" block_id=\"mode\">"));
    EXPECT_TRUE(Contains(ui, "<ui type=\"check\" id=\"a\" stat_id=\"Multi Mode\" name=\"Multi Mode\" desc=\"Auto\" "
                             "value_from=\"mode\" value_to=\"--mod %s\"/>"));
    EXPECT_TRUE(Contains(ui, "<ui type=\"check\" id=\"e\" stat_id=\"ADSL2, Annex L)\""));
    EXPECT_TRUE(Contains(ui, "<ui id=\"apply_mode\" type=\"button\" name=\"Apply\" btn_apply_block=\"mode\"/>"));
    EXPECT_TRUE(Contains(ui, "<block name=\"Actions:\">"));
    EXPECT_TRUE(Contains(ui, "<ui id=\"start\" type=\"button\" name=\"Connect\" value_to=\"connection --up\"/>"));
    EXPECT_TRUE(Contains(ui, "<ui id=\"apply_all\" type=\"button\" name=\"Apply All\" btn_apply_block=\"all\"/>"));
    EXPECT_TRUE(Contains(ui, "<block name=\"Capability:\" block_id=\"settings\">"));
    EXPECT_TRUE(Contains(ui, "<ui id=\"sra\" type=\"check\" name=\"SRA (ADSL2 only)\" value_to_on=\"--sra on\" "
                             "value_to_off=\"--sra off\"/>"));
    EXPECT_TRUE(Contains(ui, "<ui id=\"snr\" type=\"input\" input_type=\"dec\" input_from=\"1\" input_to=\"9999\" "
                             "name=\"SNR level in %\" value_to=\"--snr %d\"/>"));
    EXPECT_EQ(Count(ui, "<ui "), 8u + 1u + 3u + 6u);
    EXPECT_EQ(Count(ui, "<block "), 3u);
}

// ---------------------------------------------------------------- exec sets

TEST(ADSLProgModem, ExecuteRunsTheDescriptionsCommands)
{
    CFakeLink link;
    link.Connect(CConParams());
    link.Set("adslctl configure --sra on", "adslctl: invalid option --sra");
    CADSLProgModem modem(link, "adslctl");

    // the panel's "mode" block: two checked modulations
    EXPECT_TRUE(modem.Execute(ExecSet({{"a", "true", "--mod a"}, {"p", "true", "--mod p"}})));
    // the "settings" block, unchecked boxes give their off command, an input its number
    EXPECT_TRUE(modem.Execute(ExecSet({{"Bitswap", "true", "--bitswap on"},
                                       {"sra", "false", "--sra off"},
                                       {"Trellis", "false", "--trellis off"},
                                       {"snr", "120", "--snr 120"},
                                       {"sesdrop", "true", "--sesdrop on"}})));
    // a single button: no startup attribute, an empty value
    EXPECT_TRUE(modem.Execute(ExecSet({{"start", "", "connection --up"}}, "")));
    EXPECT_EQ(SettingCommands(link),
              (std::vector<std::string>{"adslctl configure --mod a", "adslctl configure --mod p",
                                        "adslctl configure --bitswap on", "adslctl configure --sra off",
                                        "adslctl configure --trellis off", "adslctl configure --snr 120",
                                        "adslctl configure --sesdrop on", "adslctl connection --up"}));

    // the outcome of the last command run
    EXPECT_FALSE(modem.Execute(ExecSet({{"a", "true", "--mod a"}, {"sra", "true", "--sra on"}})));
    EXPECT_TRUE(modem.Execute(ExecSet({{"sra", "true", "--sra on"}, {"a", "true", "--mod a"}})));
    // nothing run, or no set at all
    EXPECT_FALSE(modem.Execute(ExecSet({})));
    EXPECT_FALSE(modem.Execute(ExecSet({{"a", "false", ""}})));
    EXPECT_FALSE(modem.Execute("<exec startup=\"true\"><exec_item id=\"a\" value=\"true\">--mod a"));
    EXPECT_FALSE(modem.Execute(""));
}

TEST(ADSLProgModem, HostileValuesGiveNoCommand)
{
    CFakeLink link;
    link.Connect(CConParams());
    CADSLProgModem modem(link, "adslctl");
    const std::vector<Item> hostile = {
        {"snr", "5; reboot", "--snr 5; reboot"},           // not a number
        {"snr", "5", "--snr 5; reboot"},                    // text is not the description's command
        {"snr", "1234567890", "--snr 1234567890"},          // too many digits
        {"snr", "0x10", "--snr 16"},                        // not decimal
        {"Bitswap", "true", "--bitswap on; reboot"},        // an edited command
        {"Bitswap", "true", "--bitswap on\nreboot"},        // a second line
        {"Bitswap", "yes", "--bitswap on"},                 // a state other than true/false
        {"start", "", "connection --up && reboot"},         // an edited button
        {"a", "true", "--mod a`reboot`"},                   // an edited modulation
        {"x", "true", "--mod x"},                           // an id the description lacks
        {"evil", "", "reboot"},                             // no such item at all
        {"", "", "reboot"},                                 // no id
        {"apply_mode", "", "reboot"},                       // a block button has no command
    };
    for (const Item& i : hostile)
    {
        SCOPED_TRACE(i.id + " / " + i.command);
        EXPECT_FALSE(modem.Execute(ExecSet({i})));
        EXPECT_TRUE(BuildExecCommands(modem.GetUIDescription(), ExecSet({i})).empty());
    }
    modem.ApplyStartup(ExecSet(hostile));
    EXPECT_TRUE(SettingCommands(link).empty());

    // a good item among hostile ones still runs, alone
    EXPECT_TRUE(modem.Execute(ExecSet({hostile[0], {"snr", "-7", "--snr -7"}, hostile[4]})));
    EXPECT_EQ(SettingCommands(link), (std::vector<std::string>{"adslctl configure --snr -7"}));
}

TEST(ADSLModem, StartupSetsApplyOnlyWhenMarked)
{
    CFakeLink link;
    link.Connect(CConParams());
    CADSLProgModem modem(link, "adslctl");
    const std::vector<Item> items = {{"t", "true", "--mod t"}};
    modem.ApplyStartup(ExecSet(items, "false"));
    modem.ApplyStartup(ExecSet(items, ""));
    modem.ApplyStartup("not xml");
    EXPECT_TRUE(SettingCommands(link).empty());
    modem.ApplyStartup(ExecSet(items, "true"));
    EXPECT_EQ(SettingCommands(link), (std::vector<std::string>{"adslctl configure --mod t"}));
}

TEST(ADSLExecSet, CommandFormats)
{
    std::string out;
    EXPECT_TRUE(FormatTextCommand("--mod %s", "p", out));
    EXPECT_EQ(out, "--mod p");
    EXPECT_TRUE(FormatNumberCommand("echo gainv%x > x", 100, out));
    EXPECT_EQ(out, "echo gainv64 > x");
    EXPECT_TRUE(FormatNumberCommand("100%% at %d", -3, out));
    EXPECT_EQ(out, "100% at -3");
    for (const char* bad : {"%s %s", "%n", "%d", "%", "%08s", "%p", "connection --up", "100%%"})
    {
        EXPECT_FALSE(FormatTextCommand(bad, "a", out)) << bad;
        EXPECT_EQ(out, "");
    }
    EXPECT_FALSE(FormatNumberCommand("%s", 1, out));
    EXPECT_FALSE(FormatNumberCommand("gain", 1, out));
    EXPECT_FALSE(FormatNumberCommand("%d%x", 1, out));
    EXPECT_TRUE(FormatTextCommand(std::string(249, 'c') + " %s", "12345", out));
    EXPECT_FALSE(FormatTextCommand(std::string(250, 'c') + " %s", "12345", out)); // 256 characters
}

TEST(ADSLExecSet, InputTypes)
{
    const std::string ui = "<x><ui id=\"d\" type=\"input\" input_type=\"dec\" value_to=\"d%d\"/>"
                           "<block><ui id=\"s\" type=\"input\" input_type=\"str\" value_to=\"s %s\"/>"
                           "<ui id=\"o\" type=\"input\" input_type=\"hex\" value_to=\"o%d\"/>"
                           "<ui id=\"r\" type=\"radio\" value_to=\"r %s\"/></block></x>";
    auto commands = [&](const std::vector<Item>& items) {
        std::vector<std::string> out;
        for (const CExecCommand& c : BuildExecCommands(ui, ExecSet(items)))
            out.push_back(c.command);
        return out;
    };
    EXPECT_EQ(commands({{"d", "+12", "d12"}, {"d", "007", "d7"}, {"d", "12.5", "d12"}, {"d", "", "d0"}}),
              (std::vector<std::string>{"d12", "d7"}));
    EXPECT_EQ(commands({{"s", "1.5e-3", "s 1.5e-3"}, {"s", "1 2", "s 1 2"}, {"s", "a", "s a"}}),
              (std::vector<std::string>{"s 1.5e-3"}));
    EXPECT_EQ(commands({{"o", "1", "o1"}, {"r", "true", "r r"}, {"r", "false", ""}}),
              (std::vector<std::string>{"r r"}));
}

TEST(ADSLExecSet, AFormatWithoutItsOneConversionGivesNoCommand)
{
    // each format would give the exec item's text if it were used as it is
    const std::string ui = "<x><ui id=\"c\" type=\"check\" value_to=\"--mod c\"/>"
                           "<ui id=\"r\" type=\"radio\" value_to=\"--retrain\"/>"
                           "<ui id=\"d\" type=\"input\" input_type=\"dec\" value_to=\"--snr 5\"/>"
                           "<ui id=\"s\" type=\"input\" input_type=\"str\" value_to=\"--snr 5\"/>"
                           "<ui id=\"b\" type=\"button\" value_to=\"--up\"/></x>";
    const std::vector<CExecCommand> commands = BuildExecCommands(
        ui, ExecSet({{"c", "true", "--mod c"}, {"r", "true", "--retrain"}, {"d", "5", "--snr 5"},
                     {"s", "5", "--snr 5"}, {"b", "", "--up"}}));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, "--up") << "a button's command is used as it is";
}

// ---------------------------------------------------------------- AR7

TEST(AR7Modem, StatisticsFromTheProcFiles)
{
    FixtureRouter router("adsl-ar7");
    std::string why;
    if (!router.Connect(why))
        GTEST_SKIP() << why;
    CAR7Modem modem(router.link);
    std::string raw;
    const std::string xml = modem.GetStatistics(raw);
    ASSERT_FALSE(xml.empty());
    CXMLDoc doc;
    EXPECT_TRUE(doc.Parse(xml)) << doc.GetError();
    EXPECT_TRUE(Contains(raw, "AR7 DSL Modem Statistics:"));

    // the columns of one line are separated by one tab; each is a pair of its own
    const std::pair<const char*, const char*> expected[] = {
        {"uconrate", "448"}, {"dconrate", "8000"}, {"dattn", "33.5"}, {"dsnr", "9.0"},
        {"uattn", "19.5"}, {"usnr", "14"}, {"los_err", "2"}, {"sef_err", "1"},
        {"isup", "true"}, {"mode", "G.DMT"}, {"selected_mode", "1"}, {"trellis", "1"},
        {"dsc_cnt", "2"}, {"bitswap", "1"}, {"init_err", "4"},
        {"u_crc_err", "4"}, {"u_fec_err", "0"}, {"u_ncd_err", "0"}, {"u_lcd_err", "0"}, {"u_hec_err", "2"},
        {"d_crc_err", "27"}, {"d_fec_err", "1455"}, {"d_ncd_err", "1"}, {"d_lcd_err", "1"}, {"d_hec_err", "12"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(Stat(xml, e.first), e.second) << e.first;
    EXPECT_FALSE(Contains(xml, "\r\""));
    EXPECT_FALSE(Contains(xml, "\t"));

    // every row ends in a blank, which gives no tone
    const auto up = Tones(xml, "u_bits");
    ASSERT_EQ(up.size(), 32u);
    EXPECT_EQ(up.front(), std::make_pair(std::string("0"), std::string("0")));
    EXPECT_EQ(ToneValue(up, "6"), "2");
    EXPECT_EQ(ToneValue(up, "13"), "8");
    EXPECT_EQ(ToneValue(up, "31"), "0");
    const auto down = Tones(xml, "d_bits");
    ASSERT_EQ(down.size(), 256u);
    EXPECT_EQ(ToneValue(down, "200"), "4"); // 04
    EXPECT_EQ(ToneValue(down, "150"), "7"); // 07
    EXPECT_EQ(ToneValue(down, "38"), "14"); // 0e
    EXPECT_EQ(ToneValue(down, "102"), "10"); // 0a

    const auto snr = Tones(xml, "snr_bits1");
    ASSERT_EQ(snr.size(), 256u);
    EXPECT_EQ(ToneValue(snr, "40"), "80");  // 1ab3 = 6835, / 85.04 = 80.37
    EXPECT_EQ(ToneValue(snr, "38"), "47");
    EXPECT_EQ(ToneValue(snr, "255"), "0");  // ff00 is negative
    EXPECT_EQ(ToneValue(snr, "0"), "0");
}

TEST(AR7Modem, ToneTokensAndModes)
{
    EXPECT_EQ(CAR7Modem::ParseToneSnr("1AB3"), 80);
    EXPECT_EQ(CAR7Modem::ParseToneSnr("1ab3"), 80);
    EXPECT_EQ(CAR7Modem::ParseToneSnr("FF00"), 0);
    EXPECT_EQ(CAR7Modem::ParseToneSnr("0055"), 0); // 85 / 85.04 = 0.9995, below 1
    EXPECT_EQ(CAR7Modem::ParseToneSnr("0056"), 1);
    EXPECT_EQ(CAR7Modem::ParseToneSnr("7fff"), 255);
    EXPECT_EQ(CAR7Modem::ParseToneSnr(""), 0);
    EXPECT_EQ(CAR7Modem::ParseToneBits("08"), 8);
    EXPECT_EQ(CAR7Modem::ParseToneBits("0c"), 12);
    EXPECT_EQ(CAR7Modem::ParseToneBits("0F"), 15);
    EXPECT_EQ(CAR7Modem::ParseToneBits("1ff"), 255);
    EXPECT_EQ(CAR7Modem::ParseToneBits(""), 0);
    EXPECT_EQ(CAR7Modem::GetModeName(3), "G.DMT");
    EXPECT_EQ(CAR7Modem::GetModeName(8192), "ADSL2+, Annex M");
    EXPECT_EQ(CAR7Modem::GetModeName(5), "Unknown");

    CFakeLink link;
    link.Connect(CConParams());
    link.Set("cat /proc/avalanche/avsar_modem_stats", "[DSL Modem Stats]\n\tTrained Mode:\t\t0\tSelected Mode:\t\t7\n");
    CAR7Modem modem(link);
    std::string raw;
    const std::string xml = modem.GetStatistics(raw);
    EXPECT_EQ(Stat(xml, "isup"), "false");
    EXPECT_EQ(Stat(xml, "mode"), "Idle");
    EXPECT_EQ(Stat(xml, "selected_mode"), "7");
    link.Set("cat /proc/avalanche/avsar_modem_stats", "\tTrained Mode:\t\t5\n");
    EXPECT_EQ(Stat(modem.GetStatistics(raw), "mode"), "Unknown");
    link.Set("cat /proc/avalanche/avsar_modem_stats", "");
    EXPECT_EQ(modem.GetStatistics(raw), "");
}

TEST(AR7Modem, Description)
{
    CFakeLink link;
    CAR7Modem modem(link);
    const std::string ui = modem.GetUIDescription();
    CXMLDoc doc;
    ASSERT_TRUE(doc.Parse(ui)) << doc.GetError();
    ASSERT_TRUE(doc.FindElement("adslui"));
    EXPECT_EQ(doc.GetAttribute("name"), "AR7");
    EXPECT_TRUE(Contains(ui, "<ui type=\"radio\" id=\"tmode0\" stat_id=\"0\" name=\"Idle\" desc=\"Not connected\" "
                             "value_from=\"selected_mode\" value_to=\"echo %s&gt; /proc/sys/dev/dslmod\"/>"));
    EXPECT_TRUE(Contains(ui, "id=\"tmode400\" stat_id=\"1024\""));
    EXPECT_TRUE(Contains(ui, "id=\"tmode2000\" stat_id=\"8192\""));
    EXPECT_TRUE(Contains(ui, "<ui id=\"retrain\" type=\"button\" name=\"Retrain\" "
                             "value_to=\"echo &quot;retrain&quot; &gt; /proc/sys/dev/dslmod\"/>"));
    EXPECT_TRUE(Contains(ui, "<ui id=\"trellis\" type=\"check\" name=\"Trellis\" "
                             "value_to_on=\"echo &quot;trellison&quot; &gt; /proc/sys/dev/dslmod\" "
                             "value_to_off=\"echo &quot;trellisoff&quot;&gt; /proc/sys/dev/dslmod\" "
                             "value_from=\"trellis\"/>"));
    EXPECT_TRUE(Contains(ui, "<ui id=\"gainv\" type=\"input\" input_type=\"dec\" name=\"Fine Gain value\" "
                             "value_to=\"echo gainv%x &gt; /proc/sys/dev/dslmod\"/>"));
    EXPECT_EQ(Count(ui, "<ui "), 11u + 1u + 2u + 8u);
}

TEST(AR7Modem, ExecuteCountsAcceptedCommands)
{
    CFakeLink link;
    link.Connect(CConParams());
    link.Set("echo \"trellison\" > /proc/sys/dev/dslmod",
             "sh: cannot create /proc/sys/dev/dslmod: Permission denied");
    link.Set("echo \"bitswapoff\"> /proc/sys/dev/dslmod",
             "sh: can't create /proc/sys/dev/dslmod: No such file or directory");
    CAR7Modem modem(link);
    const Item fails = {"trellis", "true", "echo \"trellison\" > /proc/sys/dev/dslmod"};
    const Item fails2 = {"bitswap", "false", "echo \"bitswapoff\"> /proc/sys/dev/dslmod"};
    const Item works = {"tmode3", "true", "echo tmode3> /proc/sys/dev/dslmod"};
    EXPECT_TRUE(modem.Execute(ExecSet({fails, works})));
    EXPECT_TRUE(modem.Execute(ExecSet({works, fails})));
    EXPECT_FALSE(modem.Execute(ExecSet({fails, fails2})));
    EXPECT_FALSE(modem.Execute(ExecSet({})));
    // numbers formatted the description's way
    EXPECT_TRUE(modem.Execute(ExecSet({{"gainv", "100", "echo gainv64 > /proc/sys/dev/dslmod"},
                                       {"idepth", "64", "echo idepth64 > /proc/sys/dev/dslmod"},
                                       {"carrierperbit", "15", "echo carrierperbitf > /proc/sys/dev/dslmod"}})));
    // hostile values
    EXPECT_FALSE(modem.Execute(ExecSet({{"gainv", "1;reboot", "echo gainv1;reboot > /proc/sys/dev/dslmod"},
                                        {"tmode3", "true", "echo tmode3> /etc/passwd"},
                                        {"retrain", "", "echo \"retrain\" > /proc/sys/dev/dslmod; reboot"}})));
    std::vector<std::string> sent = SettingCommands(link);
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "echo \"trellison\" > /proc/sys/dev/dslmod", "echo tmode3> /proc/sys/dev/dslmod",
                        "echo tmode3> /proc/sys/dev/dslmod", "echo \"trellison\" > /proc/sys/dev/dslmod",
                        "echo \"trellison\" > /proc/sys/dev/dslmod", "echo \"bitswapoff\"> /proc/sys/dev/dslmod",
                        "echo gainv64 > /proc/sys/dev/dslmod", "echo idepth64 > /proc/sys/dev/dslmod",
                        "echo carrierperbitf > /proc/sys/dev/dslmod"}));
}

// ---------------------------------------------------------------- exec sets on the real shells

TEST(ADSLExec, SetsOnTheFixtureRouters)
{
    {
        FixtureRouter router("adsl-prog");
        std::string why;
        if (!router.Connect(why))
            GTEST_SKIP() << why;
        std::unique_ptr<CADSLModem> modem = CADSLModem::Detect(router.link);
        ASSERT_TRUE(modem);
        EXPECT_TRUE(modem->Execute(ExecSet({{"d", "true", "--mod d"}, {"snr", "100", "--snr 100"}})));
        EXPECT_FALSE(modem->Execute(ExecSet({{"d", "true", "--mod d"}, {"sra", "true", "--sra on"}})));
        EXPECT_FALSE(modem->Execute(ExecSet({{"snr", "1; reboot", "--snr 1; reboot"},
                                             {"stop", "", "connection --down; reboot"}})));
        const std::string received = router.Received();
        EXPECT_EQ(Count(received, "adslctl configure --mod d"), 2u);
        EXPECT_TRUE(Contains(received, "adslctl configure --snr 100"));
        EXPECT_TRUE(Contains(received, "adslctl configure --sra on"));
        EXPECT_FALSE(Contains(received, "reboot"));
        EXPECT_FALSE(Contains(received, "connection --down"));
    }
    {
        FixtureRouter router("adsl-ar7");
        std::string why;
        if (!router.Connect(why))
            GTEST_SKIP() << why;
        std::unique_ptr<CADSLModem> modem = CADSLModem::Detect(router.link);
        ASSERT_TRUE(modem);
        EXPECT_TRUE(modem->Execute(ExecSet({{"tmode10", "true", "echo tmode10> /proc/sys/dev/dslmod"},
                                            {"losalarm", "false", "echo \"losalarmoff\"> /proc/sys/dev/dslmod"}})));
        EXPECT_FALSE(modem->Execute(
            ExecSet({{"idepth", "8 > /etc/passwd", "echo idepth8 > /etc/passwd > /proc/sys/dev/dslmod"}})));
        const std::string received = router.Received();
        EXPECT_TRUE(Contains(received, "echo tmode10> /proc/sys/dev/dslmod"));
        EXPECT_TRUE(Contains(received, "echo \"losalarmoff\"> /proc/sys/dev/dslmod"));
        EXPECT_FALSE(Contains(received, "passwd"));
    }
}
