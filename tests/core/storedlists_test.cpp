#include "core/builtinfilters.h"
#include "core/configdata.h"
#include "core/propertystorage.h"
#include "core/rtexception.h"
#include "core/textutils.h"
#include "peers/configfolder.h"
#include "platform/settingsfile.h"

#include <gtest/gtest.h>

namespace
{
// Bytes of a stored value (each character narrowed to its byte).
std::string StoredBytes(const CConfigData& config, const char* name)
{
    wxString text;
    if (!config.GetConfig()->Read(name, text))
        return "(missing)";
    std::string bytes;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        bytes += static_cast<char>((*it).GetValue() & 0xFF);
    return bytes;
}

class BuiltIns : public IBuiltInFilters
{
public:
    void AddBuiltInFilters(int set, std::vector<CFilter>& filters) override
    {
        CFilter f;
        f.m_name = wxString::Format("built-in %d", set);
        f.m_builtIn = true;
        filters.push_back(f);
    }
};

class Lists : public testing::Test
{
protected:
    Lists() : m_config(m_folder.user, ""), m_store(&m_config, &m_builtIns) {}

    void Store(const char* name, const std::string& bytes)
    {
        ASSERT_TRUE(m_config.GetConfig()->Write(name, WidenBytes(bytes)));
    }

    ConfigFolder m_folder;
    CConfigData m_config;
    BuiltIns m_builtIns;
    CPropertyStorage m_store;
};

const wxString kCyrillic = wxString::FromUTF8("\xD0\xA4\xD0\xB8\xD0\xBB\xD1\x8C\xD1\x82\xD1\x80 \xC3\xBC");
} // namespace

TEST_F(Lists, StoredDocumentsHaveTheirFormat)
{
    m_store.SaveAdvancedList({{wxS("ip_conntrack_max"), wxS("4096")}});
    CFilter f;
    f.m_name = wxS("Web");
    f.m_active = true;
    f.m_rules = {CFilterRule(2, 1, wxS("80"))};
    m_store.SaveFilters(3, {f});
    CMACList white(0);
    white.m_blockOthers = true;
    CMACEntry e;
    e.m_mac = "00:11:22:AA:BB:CC";
    e.m_schedule.reset(0);
    white.m_entries = {e};
    m_store.SaveMacList(white);
    CPortForwardRule r;
    r.m_name = wxS("ssh");
    r.m_proto = 1;
    r.m_ip = wxS("192.168.1.2");
    r.m_firstPort = 22;
    r.m_lastPort = 22;
    r.m_targetPort = 2222;
    m_store.SavePortForward({r});
    CPingData h;
    h.m_host = wxS("8.8.8.8");
    h.m_colour = CRGBColour(255, 0, 0);
    m_store.SavePing({h});

    const std::string sched = "0" + std::string(167, '1');
    const struct
    {
        const char* name;
        std::string doc;
    } cases[] = {
        {"velmora/optxml", "<opt_advanced>\r\n<entry name=\"ip_conntrack_max\">4096</entry>\r\n</opt_advanced>\r\n"},
        {"velmora/filters_3", "<filters>\r\n<filter active=\"true\" name=\"Web\">\r\n<rule id=\"2\" op=\"1\" val=\"80\"/>\r\n"
                              "</filter>\r\n</filters>\r\n"},
        {"velmora/maclist_0", "<maclist block_others=\"true\">\r\n<mac sched=\"" + sched +
                                  "\" sched_enbl=\"false\">00:11:22:AA:BB:CC</mac>\r\n</maclist>\r\n"},
        {"velmora/portforward", "<portforward>\r\n<entry name=\"ssh\" proto=\"1\" ip=\"192.168.1.2\" from=\"22\" "
                                "from_to=\"22\" to=\"2222\" enabled=\"true\"/>\r\n</portforward>\r\n"},
        {"velmora/ping", "<ping>\r\n<entry ip=\"8.8.8.8\" intrvl=\"30\" act_cnt=\"3\" act=\"0\" file=\"\" color=\"RED\" "
                         "status=\"0\"/>\r\n</ping>\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredBytes(m_config, c.name), c.doc) << c.name;
}

TEST_F(Lists, CustomSettingsRoundTripSevenBit)
{
    EXPECT_TRUE(m_store.GetAdvancedList().empty());
    m_store.SaveAdvancedList({{wxS("a"), wxS("1")}, {wxS("b"), wxString::FromUTF8("\xC3\xA9t\xC3\xA9")}, {wxS("a"), wxS("3")}});
    m_store.SetAdvancedValue(wxS("a"), wxS("2"));
    m_store.SetAdvancedValue(wxS("c"), wxS("<&>"));
    const CPropertyStorage::AdvancedList expected = {
        {wxS("a"), wxS("2")}, {wxS("b"), wxS("_t_")}, {wxS("a"), wxS("3")}, {wxS("c"), wxS("<&>")}};
    EXPECT_EQ(m_store.GetAdvancedList(), expected);

    Store("velmora/optxml", "<opt_advanced><entry name=\"x\">1</entry>");
    EXPECT_TRUE(m_store.GetAdvancedList().empty());
    Store("velmora/optxml", "<other><entry name=\"x\">1</entry><skip/></other>");
    EXPECT_EQ(m_store.GetAdvancedList(), (CPropertyStorage::AdvancedList{{wxS("x"), wxS("1")}}));
}

TEST_F(Lists, FiltersKeepUtf8TextsByteForByteAndGetTheBuiltInOnes)
{
    CFilter named;
    named.m_name = kCyrillic;
    named.m_rules = {CFilterRule(1, 4, wxString::FromUTF8("\xE2\x82\xAC 100")), CFilterRule(7, 0, wxS("a\"b<c"))};
    CFilter plain;
    plain.m_name = wxS("plain");
    plain.m_active = true;
    CFilter builtIn;
    builtIn.m_name = wxS("never stored");
    builtIn.m_builtIn = true;
    m_store.SaveFilters(2, {named, builtIn, plain});

    EXPECT_NE(StoredBytes(m_config, "velmora/filters_2").find(std::string(kCyrillic.utf8_str())), std::string::npos);
    EXPECT_EQ(StoredBytes(m_config, "velmora/filters_2").find("never stored"), std::string::npos);

    const std::vector<CFilter> back = CPropertyStorage(&m_config, &m_builtIns).LoadFilters(2);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].m_name, kCyrillic);
    EXPECT_FALSE(back[0].m_active);
    ASSERT_EQ(back[0].m_rules.size(), 2u);
    EXPECT_EQ(back[0].m_rules[0].m_column, 1);
    EXPECT_EQ(back[0].m_rules[0].m_rule, 4);
    EXPECT_EQ(back[0].m_rules[0].m_value, wxString::FromUTF8("\xE2\x82\xAC 100"));
    EXPECT_EQ(back[0].m_rules[1].m_value, wxString("a\"b<c"));
    EXPECT_EQ(back[1].m_name, wxString("plain"));
    EXPECT_TRUE(back[1].m_active);
    EXPECT_TRUE(back[1].m_rules.empty());
    EXPECT_EQ(back[2].m_name, wxString("built-in 2"));

    for (const std::string& bad : {std::string("(missing)"), std::string("<filters><filter")})
    {
        if (bad != "(missing)")
            Store("velmora/filters_5", bad);
        const std::vector<CFilter> only = m_store.LoadFilters(5);
        ASSERT_EQ(only.size(), 1u) << bad;
        EXPECT_TRUE(only[0].m_builtIn);
    }
}

TEST_F(Lists, MacListsKeepSchedulesAndTheBlackListNeverBlocksOthers)
{
    CMACList white(0);
    white.m_blockOthers = true;
    CMACEntry a;
    a.m_mac = "00:11:22:33:44:55";
    a.m_schedEnabled = true;
    for (size_t h = 0; h < CMACEntry::HOURS; h += 5)
        a.m_schedule.reset(h);
    CMACEntry b;
    b.m_mac = "AA:BB:CC:DD:EE:FF";
    white.m_entries = {a, b};
    m_store.SaveMacList(white);
    CMACList black(1);
    black.m_blockOthers = true;
    black.m_entries = {b};
    m_store.SaveMacList(black);

    const CMACList w = m_store.LoadMacList(0);
    EXPECT_EQ(w.m_kind, 0);
    EXPECT_TRUE(w.m_blockOthers);
    ASSERT_EQ(w.m_entries.size(), 2u);
    EXPECT_EQ(w.m_entries[0].m_mac, a.m_mac);
    EXPECT_TRUE(w.m_entries[0].m_schedEnabled);
    EXPECT_EQ(w.m_entries[0].m_schedule, a.m_schedule);
    EXPECT_FALSE(w.m_entries[1].m_schedEnabled);
    EXPECT_TRUE(w.m_entries[1].m_schedule.all());

    const CMACList bl = m_store.LoadMacList(1);
    EXPECT_EQ(bl.m_kind, 1);
    EXPECT_FALSE(bl.m_blockOthers);
    ASSERT_EQ(bl.m_entries.size(), 1u);

    Store("velmora/maclist_0", "<maclist><mac sched=\"" + std::string(167, '0') + "\" sched_enbl=\"true\">x</mac></maclist>");
    const CMACList shortSched = m_store.LoadMacList(0);
    ASSERT_EQ(shortSched.m_entries.size(), 1u);
    EXPECT_TRUE(shortSched.m_entries[0].m_schedule.all());
    EXPECT_TRUE(shortSched.m_entries[0].m_schedEnabled);

    for (const char* bad : {"<other><mac>x</mac></other>", "<maclist><mac>x</mac>", ""})
    {
        Store("velmora/maclist_0", bad);
        const CMACList empty = m_store.LoadMacList(0);
        EXPECT_TRUE(empty.m_entries.empty()) << bad;
        EXPECT_EQ(empty.m_kind, 0);
    }
}

TEST_F(Lists, PortForwardRulesRoundTripAndAutomaticOnesAreNotStored)
{
    CPortForwardRule manual;
    manual.m_name = wxS("games");
    manual.m_proto = 2;
    manual.m_ip = wxS("10.0.0.5");
    manual.m_firstPort = 27000;
    manual.m_lastPort = 27015;
    manual.m_targetPort = 27000;
    manual.m_enabled = false;
    CPortForwardRule automatic = manual;
    automatic.m_automatic = true;
    automatic.m_name = wxS("auto");
    m_store.SavePortForward({automatic, manual});

    const auto back = m_store.LoadPortForward();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].m_name, wxString("games"));
    EXPECT_EQ(back[0].m_proto, 2);
    EXPECT_EQ(back[0].m_ip, wxString("10.0.0.5"));
    EXPECT_EQ(back[0].m_firstPort, 27000);
    EXPECT_EQ(back[0].m_lastPort, 27015);
    EXPECT_EQ(back[0].m_targetPort, 27000);
    EXPECT_FALSE(back[0].m_enabled);
    EXPECT_FALSE(back[0].m_automatic);

    Store("velmora/portforward", "<portforward><entry name=\"x\" from=\"80\" from_to=\"0\" to=\"8080\"/>"
                                 "<entry from=\"70000\" from_to=\"-5\" to=\"abc\" enabled=\"FALSE\"/></portforward>");
    const auto read = m_store.LoadPortForward();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].m_lastPort, 80);
    EXPECT_TRUE(read[0].m_enabled);
    EXPECT_EQ(read[1].m_firstPort, 0);
    EXPECT_EQ(read[1].m_lastPort, 0);
    EXPECT_EQ(read[1].m_targetPort, 0);
    EXPECT_TRUE(read[1].m_enabled);

    Store("velmora/portforward", "<portforward><entry");
    EXPECT_TRUE(m_store.LoadPortForward().empty());
}

TEST_F(Lists, PingHostsKeepUtf8TextsAndColoursAndStartWithFreshState)
{
    CPingData a;
    a.m_host = wxString::FromUTF8("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84");
    a.m_interval = 60;
    a.m_actCount = 5;
    a.m_action = 4;
    a.m_file = wxString::FromUTF8("/opt/\xC3\xA9tat.sh");
    a.m_colour = CRGBColour(12, 34, 56);
    a.m_status = 1;
    a.m_failures = 9;
    a.m_lastAction = 1234;
    CPingData b;
    b.m_host = wxS("1.1.1.1");
    b.m_colour = CRGBColour(0, 0, 255);
    m_store.SavePing({a, b});

    const std::string bytes = StoredBytes(m_config, "velmora/ping");
    EXPECT_NE(bytes.find("ip=\"" + std::string(a.m_host.utf8_str()) + "\""), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("color=\"rgb(12, 34, 56)\""), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("color=\"BLUE\""), std::string::npos) << bytes;

    const auto back = m_store.LoadPing();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].m_host, a.m_host);
    EXPECT_EQ(back[0].m_interval, 60);
    EXPECT_EQ(back[0].m_actCount, 5);
    EXPECT_EQ(back[0].m_action, 4);
    EXPECT_EQ(back[0].m_file, a.m_file);
    EXPECT_EQ(back[0].m_colour, a.m_colour);
    EXPECT_EQ(back[0].m_status, 1);
    EXPECT_EQ(back[0].m_failures, 0);
    EXPECT_EQ(back[0].m_lastAction, -1);
    EXPECT_EQ(back[1].m_colour, b.m_colour);

    Store("velmora/ping", "<ping><entry ip=\"h\"/></ping>");
    const auto bare = m_store.LoadPing();
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].m_interval, 0);
    EXPECT_EQ(bare[0].m_actCount, 0);
    Store("velmora/ping", "<ping");
    EXPECT_TRUE(m_store.LoadPing().empty());
}

TEST(ListsWithoutConfiguration, LoadEmptyAndOnlyFiltersAndMacListsThrow)
{
    CConfigData none("", "");
    BuiltIns builtIns;
    CPropertyStorage s(&none, &builtIns);
    EXPECT_TRUE(s.GetAdvancedList().empty());
    EXPECT_EQ(s.LoadFilters(0).size(), 1u);
    EXPECT_TRUE(s.LoadMacList(1).m_entries.empty());
    EXPECT_TRUE(s.LoadPortForward().empty());
    EXPECT_TRUE(s.LoadPing().empty());
    EXPECT_NO_THROW(s.SaveAdvancedList({}));
    EXPECT_NO_THROW(s.SetAdvancedValue(wxS("a"), wxS("b")));
    EXPECT_NO_THROW(s.SavePortForward({}));
    EXPECT_NO_THROW(s.SavePing({}));
    EXPECT_THROW(s.SaveFilters(0, {}), CRTException);
    EXPECT_THROW(s.SaveMacList(CMACList(0)), CRTException);
}
