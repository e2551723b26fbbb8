#include "core/configdata.h"
#include "core/propertystorage.h"
#include "core/rtexception.h"
#include "core/textutils.h"
#include "peers/configfolder.h"
#include "platform/settingsfile.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
enum Kind
{
    BOOL,
    INT,
    TEXT,
    TEXTA,
    LIST,
    COLOUR
};

typedef std::function<std::string(const CPropertyStorage&)> NamedReader;

struct OptionCase
{
    const char* key;
    Kind kind;
    const char* def;    // what the reader gives while the key is missing
    const char* value;  // a value to set (lists: items joined by '#')
    const char* stored; // the attribute text that is stored
    NamedReader named;  // the key's named reader, when it has one
};

std::string B(bool b)
{
    return b ? "true" : "false";
}
std::string I(long long n)
{
    return std::to_string(n);
}
std::string Join(const CPropertyStorage::TextList& items)
{
    std::string out;
    for (const std::string& i : items)
        out += (out.empty() ? "" : "|") + i;
    return out;
}
std::string S(const wxString& s)
{
    return s.ToStdString();
}
std::string C(const CRGBColour& c)
{
    return ColourToText(c);
}

#define NAMED(expr) [](const CPropertyStorage& s) { return expr; }

const OptionCase kOptions[] = {
    {"e_nat_opt", BOOL, "false", "true", "true", nullptr},
    {"e_nat_sz_opt", BOOL, "false", "true", "true", NAMED(B(s.GetNATSizeOpt()))},
    {"e_p2p_opt", BOOL, "false", "true", "true", NAMED(B(s.GetP2POpt()))},
    {"e_www_opt", BOOL, "false", "true", "true", NAMED(B(s.GetWWWOpt()))},
    {"e_tcp_opt", BOOL, "false", "true", "true", nullptr},
    {"e_icmp_opt", BOOL, "false", "true", "true", nullptr},
    {"e_advanced_opt", BOOL, "false", "true", "true", NAMED(B(s.GetAdvancedOpt()))},
    {"e_startup_script_opt", BOOL, "false", "true", "true", nullptr},
    {"e_startup_script_file", TEXT, "", "C:/scripts/start.sh", "C:/scripts/start.sh",
     NAMED(S(s.GetStartupScriptFile()))},
    {"e_proc_kill", BOOL, "true", "false", "false", NAMED(B(s.GetProcKill()))},
    {"proc_list", LIST, "", "tr69c#tr64", "tr69c#tr64#", NAMED(Join(s.GetProcList()))},
    {"e_mod_unload", BOOL, "true", "false", "false", nullptr},
    {"mod_list", LIST, "", "ip_nat_sip", "ip_nat_sip#", NAMED(Join(s.GetModList()))},
    {"sl_udp_port", INT, "514", "1514", "1514", NAMED(I(s.GetSysLogUDPPort()))},
    {"sl_rt_only_opt", BOOL, "false", "true", "true", nullptr},
    {"sl_log_mac_blocks", BOOL, "false", "true", "true", nullptr},
    {"sl_log_enable_autosave", BOOL, "false", "true", "true", nullptr},
    {"sl_log_dir", TEXT, "", "/var/log/router", "/var/log/router", NAMED(S(s.GetSysLogDir()))},
    {"sl_log_file_limit", INT, "0", "10", "10", nullptr},
    {"sl_log_autoconf", BOOL, "true", "false", "false", nullptr},
    {"sl_log_autoconf_lvl", INT, "4", "7", "7", nullptr},
    {"smtp_srv", TEXT, "", "mail.example.org", "mail.example.org", NAMED(S(s.GetSMTPServer()))},
    {"smtp_srv_port", INT, "25", "587", "587", nullptr},
    {"smtp_user", TEXT, "", "monitor", "monitor", NAMED(S(s.GetSMTPUser()))},
    {"smtp_from", TEXT, "", "router@example.org", "router@example.org", NAMED(S(s.GetSMTPFrom()))},
    {"smtp_to", TEXT, "", "me@example.org", "me@example.org", NAMED(S(s.GetSMTPTo()))},
    {"smtp_app_log", BOOL, "false", "true", "true", nullptr},
    {"smtp_sys_log", BOOL, "false", "true", "true", nullptr},
    {"smtp_save_syslog_level", INT, "3", "5", "5", nullptr},
    {"smtp_send_int", INT, "3600", "-600", "-600", NAMED(I(s.GetSMTPSendInterval()))},
    {"sched_reboot_enbl", BOOL, "false", "true", "true", nullptr},
    {"sched_reboot", TEXTA, "", "0101", "0101", NAMED(s.GetSchedReboot())},
    {"applog_save_enbl", BOOL, "false", "true", "true", nullptr},
    {"applog_save_flnm", TEXT, "", "/home/me/logs", "/home/me/logs", NAMED(S(s.GetAppLogSaveFile()))},
    {"applog_save_lim", INT, "0", "2", "2", nullptr},
    {"applog_int", INT, "-1", "900", "900", nullptr},
    {"applog_perf_enbl", BOOL, "false", "true", "true", nullptr},
    {"applog_conn_enbl", BOOL, "false", "true", "true", nullptr},
    {"applog_bndw_enbl", BOOL, "false", "true", "true", nullptr},
    {"applog_acc_enbl", BOOL, "false", "true", "true", nullptr},
    {"applog_adsl_enbl", BOOL, "false", "true", "true", nullptr},
    {"applog_wrlss_enbl", BOOL, "false", "true", "true", nullptr},
    {"applog_ping_enbl", BOOL, "false", "true", "true", nullptr},
    {"gui_show_hp", BOOL, "true", "false", "false", nullptr},
    {"gui_check_upd", BOOL, "true", "false", "false", nullptr},
    {"gui_updt_speed", INT, "10", "5", "5", nullptr},
    {"gui_upd_server", TEXT, "velmora.example.org", "127.0.0.1:8080", "127.0.0.1:8080", NAMED(S(s.GetUpdateServer()))},
    {"clr_recv", COLOUR, "rgb(0, 128, 255)", "rgb(1, 2, 3)", "rgb(1, 2, 3)", NAMED(C(s.GetRecvColour()))},
    {"clr_transm", COLOUR, "rgb(255, 128, 128)", "RED", "RED", NAMED(C(s.GetTransmColour()))},
    {"pf_auto", BOOL, "false", "true", "true", nullptr},
    {"pf_auto_st", INT, "1024", "2048", "2048", NAMED(I(s.GetPFAutoStartPort()))},
    {"pf_allow_policy", BOOL, "false", "true", "true", NAMED(B(s.GetPFAllowPolicy()))},
    {"pf_allow", LIST, "", "emule.exe#utorrent.exe", "emule.exe#utorrent.exe#", NAMED(Join(s.GetPFAllowList()))},
    {"pf_block_policy", BOOL, "true", "false", "false", nullptr},
    {"pf_block", LIST, "", "System", "System#", NAMED(Join(s.GetPFBlockList()))},
};

CPropertyStorage::TextList Split(const std::string& text)
{
    CPropertyStorage::TextList items;
    size_t from = 0;
    while (from <= text.size() && !text.empty())
    {
        size_t hash = text.find('#', from);
        if (hash == std::string::npos)
            hash = text.size();
        items.push_back(text.substr(from, hash - from));
        from = hash + 1;
    }
    return items;
}

std::string Read(const CPropertyStorage& s, const OptionCase& c)
{
    if (c.named)
        return c.named(s);
    switch (c.kind)
    {
    case BOOL:
        return B(s.GetBool(c.key, std::string(c.def) == "true"));
    case INT:
        return I(s.GetInt(c.key, std::stoi(c.def)));
    case TEXTA:
        return s.GetStringA(c.key);
    case LIST:
        return Join(s.GetList(c.key));
    default:
        return S(s.GetString(c.key));
    }
}

void Write(CPropertyStorage& s, const OptionCase& c)
{
    switch (c.kind)
    {
    case BOOL:
        s.SetBool(c.key, std::string(c.value) == "true");
        break;
    case INT:
        s.SetInt(c.key, std::stoi(c.value));
        break;
    case TEXTA:
        s.SetStringA(c.key, c.value);
        break;
    case LIST:
        s.SetList(c.key, Split(c.value));
        break;
    default:
        s.SetString(c.key, wxString(c.value));
    }
}

std::string ReadBack(const OptionCase& c)
{
    if (c.kind == LIST)
    {
        std::string v = c.value;
        for (char& ch : v)
            if (ch == '#')
                ch = '|';
        return v;
    }
    return c.value;
}

std::string StoredDocument(const CConfigData& config)
{
    wxString text;
    config.GetConfig()->Read("velmora/properties", text);
    return text.ToStdString();
}

class Store : public testing::Test
{
protected:
    Store() : m_config(m_folder.user, m_folder.machine) {}

    // Stores a properties document as an older version would have.
    void StoreDocument(const std::string& text)
    {
        ASSERT_TRUE(m_config.GetConfig()->Write("velmora/properties", WidenBytes(text)));
    }

    ConfigFolder m_folder;
    CConfigData m_config;
};
} // namespace

TEST_F(Store, EveryOptionKeyHasItsDefaultAndIsStoredAndReadBack)
{
    {
        CPropertyStorage s(&m_config, nullptr);
        for (const OptionCase& c : kOptions)
            EXPECT_EQ(Read(s, c), c.def) << c.key;
        for (const OptionCase& c : kOptions)
        {
            Write(s, c);
            EXPECT_EQ(Read(s, c), ReadBack(c)) << c.key;
            // Saved at once.
            EXPECT_NE(StoredDocument(m_config).find(std::string(c.key) + "=\"" + c.stored + "\""), std::string::npos)
                << c.key;
        }
    }
    CPropertyStorage again(&m_config, nullptr);
    again.Load();
    for (const OptionCase& c : kOptions)
        EXPECT_EQ(Read(again, c), ReadBack(c)) << c.key;
}

TEST_F(Store, EmptyAttributesGiveTheDefaultAndFlagsAreTrueOnlyForTrue)
{
    StoreDocument("<properties gui_show_hp=\"\" gui_check_upd=\"TRUE\" e_proc_kill=\"1\" sl_udp_port=\"\" "
                  "applog_int=\"\" clr_recv=\"no colour\" proc_list=\"\" e_nat_opt=\"true\">"
                  "<property id=\"1\" w_lvl=\"80\" a_lvl=\"95\" w_strat=\"0\" a_strat=\"2\" repair=\"true\"/>"
                  "</properties>");
    CPropertyStorage s(&m_config, nullptr);
    s.Load();
    EXPECT_TRUE(s.GetBool("gui_show_hp", true));
    EXPECT_FALSE(s.GetBool("gui_check_upd", true));
    EXPECT_FALSE(s.GetProcKill());
    EXPECT_EQ(s.GetSysLogUDPPort(), 514);
    EXPECT_EQ(s.GetInt("applog_int", -1), -1);
    EXPECT_EQ(s.GetRecvColour(), CRGBColour(0, 128, 255));
    EXPECT_TRUE(s.GetProcList().empty());
    EXPECT_TRUE(s.GetBool("e_nat_opt", false));
}

TEST_F(Store, NumbersAreSignedThirtyTwoBitOrTheDefault)
{
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},          {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX}, {"2147483648", 7},
        {"-2147483649", 7},  {"99999999999999999999", 7}, {"12abc", 7},         {"abc", 7},
        {" 15 ", 15},        {"+3", 3},                 {"-", 7},               {"0x10", 7},
    };
    CPropertyStorage s(&m_config, nullptr);
    for (const auto& c : cases)
    {
        s.SetStringA("gui_updt_speed", c.text);
        EXPECT_EQ(s.GetInt("gui_updt_speed", 7), c.expected) << c.text;
    }
}

TEST_F(Store, ListsDropRepeatsAndStopAtAnOverlongItem)
{
    CPropertyStorage s(&m_config, nullptr);
    s.SetList("proc_list", {"a", "b", "a"});
    EXPECT_EQ(s.GetStringA("proc_list"), "a#b#");
    s.SetList("proc_list", {});
    EXPECT_EQ(s.GetStringA("proc_list"), "");
    s.SetStringA("proc_list", "##x###y#" + std::string(510, 'k') + "#" + std::string(511, 'l') + "#z#");
    EXPECT_EQ(s.GetList("proc_list"), (CPropertyStorage::TextList{"x", "y", std::string(510, 'k')}));
}

TEST_F(Store, TextsAreStoredSevenBit)
{
    CPropertyStorage s(&m_config, nullptr);
    s.SetString("smtp_user", wxString::FromUTF8("J\xC3\xBCrgen \xD0\x96"));
    EXPECT_EQ(s.GetSMTPUser(), wxString("J_rgen _"));
    s.SetStringA("sl_log_dir", "/d\xE9j\xE0");
    EXPECT_EQ(s.GetSysLogDir(), wxString("/d_j_"));
    CPropertyStorage again(&m_config, nullptr);
    again.Load();
    EXPECT_EQ(again.GetSMTPUser(), wxString("J_rgen _"));
}

TEST_F(Store, StartupScriptNeedsTheOptionAndAFile)
{
    const struct
    {
        const char* opt;
        const char* file;
        bool expected;
    } cases[] = {{"true", "/s.sh", true}, {"true", "", false}, {"false", "/s.sh", false}, {"", "/s.sh", false}};
    CPropertyStorage s(&m_config, nullptr);
    for (const auto& c : cases)
    {
        s.SetStringA("e_startup_script_opt", c.opt);
        s.SetStringA("e_startup_script_file", c.file);
        EXPECT_EQ(s.GetStartupScriptOpt(), c.expected) << c.opt << " " << c.file;
    }
}

TEST_F(Store, FirstStartAppliesTheDefaults)
{
    int autostart = -1;
    CPropertyStorage s(&m_config, nullptr);
    s.SetAutostartWriter([&](bool on) { autostart = on; });
    s.Load();
    EXPECT_EQ(autostart, 1);

    const struct
    {
        int id;
        int warn, alarm, warnReaction, alarmReaction;
    } rows[] = {{1, 80, 95, 0, 2}, {2, 80, 99, 0, 0}, {3, 90, 95, 1, 1}, {4, 80, 99, 0, 2}};
    for (const auto& r : rows)
    {
        CProperty p;
        s.GetProperty(r.id, p);
        EXPECT_EQ(p.m_warnLevel, r.warn) << r.id;
        EXPECT_EQ(p.m_alarmLevel, r.alarm) << r.id;
        EXPECT_EQ(p.m_warnReaction, r.warnReaction) << r.id;
        EXPECT_EQ(p.m_alarmReaction, r.alarmReaction) << r.id;
        EXPECT_TRUE(p.m_repair) << r.id;
        EXPECT_NE(p.m_modified, 0) << r.id;
    }
    EXPECT_TRUE(s.GetBool("e_nat_opt", false));
    EXPECT_TRUE(s.GetNATSizeOpt());
    EXPECT_EQ(s.GetStringA("pf_block"), "System#advapi#vmware-authd.exe#");
    EXPECT_EQ(s.GetStringA("proc_list"), "tr69c#tr64#siproxd#");
    EXPECT_EQ(s.GetStringA("mod_list"), "ip_nat_h323#ip_conntrack_h323#ip_nat_sip#ip_conntrack_sip#");
    EXPECT_EQ(s.GetStringA("sl_rt_only_opt"), "false");
    EXPECT_TRUE(s.GetBool("pf_auto", false));
    const auto actions = s.GetActions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions.at(0).m_pattern, wxString("table full, dropping packet"));
    EXPECT_EQ(actions.at(0).m_reaction, REACT_REBOOT);

    const std::string stored = StoredDocument(m_config);
    for (const char* part : {"<property id=\"1\" w_lvl=\"80\" a_lvl=\"95\" w_strat=\"0\" a_strat=\"2\" repair=\"true\"/>",
                             "<property id=\"4\"", "e_nat_sz_opt=\"true\"", "pf_auto=\"true\"", "mod_list="})
        EXPECT_NE(stored.find(part), std::string::npos) << part << "\n" << stored;
    // The default reaction reaches the settings with the next save.
    EXPECT_EQ(stored.find("<action"), std::string::npos);
    s.Save();
    EXPECT_NE(StoredDocument(m_config).find("<action id=\"0\" pattern=\"table full, dropping packet\" act=\"2\"/>"),
              std::string::npos)
        << StoredDocument(m_config);
}

TEST_F(Store, AStoredDocumentIsReadWithItsThresholdsAndReactions)
{
    StoreDocument("<properties gui_updt_speed=\"3\">\r\n"
                  "<property id=\"2\" w_lvl=\"300\" a_lvl=\"70\" w_strat=\"3\" a_strat=\"1\" repair=\"TRUE\"/>\r\n"
                  "<action id=\"258\" pattern=\"  kernel: oops  \" act=\"1\"/>\r\n"
                  "<action id=\"3\" pattern=\"x\" act=\"3\"/>\r\n"
                  "<action id=\"4\" pattern=\"\" act=\"2\"/>\r\n"
                  "<action id=\"5\" pattern=\"run me\" act=\"3\" run=\"/bin/fix\"/>\r\n"
                  "</properties>\r\n");
    int autostart = -1;
    CPropertyStorage s(&m_config, nullptr);
    s.SetAutostartWriter([&](bool on) { autostart = on; });
    s.Load();
    EXPECT_EQ(autostart, -1); // no defaults
    EXPECT_EQ(s.GetInt("gui_updt_speed", 10), 3);
    CProperty p;
    s.GetProperty(2, p);
    EXPECT_EQ(p.m_warnLevel, 44); // kept in 8 bits
    EXPECT_EQ(p.m_alarmLevel, 70);
    EXPECT_EQ(p.m_warnReaction, 3);
    EXPECT_EQ(p.m_alarmReaction, 1);
    EXPECT_FALSE(p.m_repair);
    CProperty nat;
    s.GetProperty(1, nat);
    EXPECT_EQ(nat.m_warnLevel, 66); // not stored: the caller's record stays

    const auto actions = s.GetActions();
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions.at(2).m_pattern, wxString("kernel: oops"));
    EXPECT_EQ(actions.at(2).m_reaction, REACT_FLUSH);
    EXPECT_EQ(actions.at(3).m_reaction, REACT_NONE); // run without a program
    EXPECT_EQ(actions.at(5).m_reaction, REACT_SCRIPT);
    EXPECT_EQ(actions.at(5).m_program, wxString("/bin/fix"));
}

TEST_F(Store, ABadThresholdKeepsTheOptionsAndAppliesTheDefaultsOnTop)
{
    StoreDocument("<properties gui_updt_speed=\"3\" e_nat_opt=\"false\" smtp_srv=\"mx\">"
                  "<property id=\"1\" w_lvl=\"10\" a_lvl=\"20\" w_strat=\"1\" a_strat=\"1\" repair=\"false\"/>"
                  "<property id=\"0\" w_lvl=\"10\"/></properties>");
    CPropertyStorage s(&m_config, nullptr);
    s.Load();
    EXPECT_EQ(s.GetInt("gui_updt_speed", 10), 3);
    EXPECT_EQ(s.GetSMTPServer(), wxString("mx"));
    EXPECT_TRUE(s.GetBool("e_nat_opt", false)); // the defaults wrote it
    CProperty p;
    s.GetProperty(1, p);
    EXPECT_EQ(p.m_warnLevel, 80);
    EXPECT_TRUE(p.m_repair);
}

TEST_F(Store, AForeignDocumentIsReplacedByAFreshOne)
{
    for (const char* foreign : {"<settings e_nat_opt=\"false\" smtp_srv=\"mx\"/>", "not xml at all", ""})
    {
        StoreDocument(foreign);
        CPropertyStorage s(&m_config, nullptr);
        s.Load();
        EXPECT_TRUE(s.GetBool("e_nat_opt", false)) << foreign;
        EXPECT_TRUE(s.GetSMTPServer().empty()) << foreign;
        s.SetString("smtp_srv", wxS("mail"));
        const std::string stored = StoredDocument(m_config);
        EXPECT_EQ(stored.compare(0, 12, "<properties "), 0) << stored;
        EXPECT_EQ(stored.find("settings"), std::string::npos) << stored;
        EXPECT_NE(stored.find("smtp_srv=\"mail\""), std::string::npos) << stored;
    }
}

TEST_F(Store, ThresholdsAndReactionsAreSavedTogether)
{
    CPropertyStorage s(&m_config, nullptr);
    s.Load();
    for (int id = PROP_NAT; id <= PROP_CPU; ++id)
    {
        CProperty p;
        s.GetProperty(id, p);
        p.m_warnLevel = static_cast<uint8_t>(10 + id);
        p.m_alarmLevel = static_cast<uint8_t>(50 + id);
        p.m_warnReaction = REACT_SCRIPT;
        p.m_alarmReaction = id % 4;
        p.m_warnScript = wxS("/only/in/memory");
        p.m_repair = id == PROP_NAT;
        s.SetProperty(id, p);
    }
    CPropertyStorage::ActionMap actions;
    actions[1].m_pattern = wxS("DoS attack");
    actions[1].m_reaction = REACT_SCRIPT;
    actions[1].m_program = wxS("/usr/bin/notify <&>");
    actions[6].m_pattern = wxS("link down");
    actions[6].m_reaction = REACT_FLUSH;
    s.SetActions(actions);
    s.Save();

    CPropertyStorage again(&m_config, nullptr);
    again.Load();
    for (int id = PROP_NAT; id <= PROP_CPU; ++id)
    {
        CProperty p;
        again.GetProperty(id, p);
        EXPECT_EQ(p.m_warnLevel, 10 + id);
        EXPECT_EQ(p.m_alarmLevel, 50 + id);
        EXPECT_EQ(p.m_warnReaction, REACT_SCRIPT);
        EXPECT_EQ(p.m_alarmReaction, id % 4);
        EXPECT_EQ(p.m_repair, id == PROP_NAT);
        EXPECT_TRUE(p.m_warnScript.empty());
    }
    const auto back = again.GetActions();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.at(1).m_program, wxString("/usr/bin/notify <&>"));
    EXPECT_EQ(back.at(6).m_pattern, wxString("link down"));
    EXPECT_TRUE(back.at(6).m_program.empty());
}

TEST_F(Store, AnUnchangedThresholdKeepsItsTime)
{
    CPropertyStorage s(&m_config, nullptr);
    CProperty p;
    s.SetProperty(PROP_MEMORY, p); // equal to a new record: nothing stored
    EXPECT_FALSE(s.HasChanged(PROP_MEMORY, p));

    p.m_alarmLevel = 91;
    s.SetProperty(PROP_MEMORY, p);
    EXPECT_TRUE(s.HasChanged(PROP_MEMORY, p));
    CProperty stored;
    s.GetProperty(PROP_MEMORY, stored);
    EXPECT_NE(stored.m_modified, 0);

    s.SetProperty(PROP_MEMORY, stored);
    EXPECT_FALSE(s.HasChanged(PROP_MEMORY, stored));
    // A second change in the same second is still seen as a change.
    CProperty next = stored;
    next.m_alarmLevel = 92;
    s.SetProperty(PROP_MEMORY, next);
    EXPECT_TRUE(s.HasChanged(PROP_MEMORY, stored));
    EXPECT_FALSE(s.HasChanged(PROP_CPU, stored));
}

TEST_F(Store, TheSMTPPasswordIsNeverStoredInClear)
{
    const wxString password = wxString::FromUTF8("Smtp-S3cret-\xC3\xB6");
    {
        CPropertyStorage s(&m_config, nullptr);
        s.SetSMTPPassword(password);
        EXPECT_EQ(s.GetSMTPPassword(), password);
        EXPECT_EQ(s.GetStringA("smtp_passw").compare(0, 5, "enc1:"), 0);
        s.SetString("smtp_passw", wxS("Other-Smtp-Secret"));
        EXPECT_EQ(s.GetSMTPPassword(), wxString("Other-Smtp-Secret"));
        s.SetSMTPPassword(password);
    }
    const std::string files = m_folder.AllFiles();
    EXPECT_NE(files.find("smtp_passw"), std::string::npos);
    EXPECT_EQ(files.find("Smtp-S3cret"), std::string::npos);
    EXPECT_EQ(files.find("Other-Smtp"), std::string::npos);

    CPropertyStorage again(&m_config, nullptr);
    again.Load();
    EXPECT_EQ(again.GetSMTPPassword(), password);
}

TEST_F(Store, AnSMTPPasswordStoredInClearIsStillRead)
{
    StoreDocument("<properties smtp_passw=\"old-clear\"/>");
    CPropertyStorage s(&m_config, nullptr);
    s.Load();
    EXPECT_EQ(s.GetSMTPPassword(), wxString("old-clear"));
}

TEST_F(Store, AnSMTPPasswordUnderADamagedKeyIsAClearError)
{
    CPropertyStorage s(&m_config, nullptr);
    s.SetSMTPPassword(wxS("pw"));
    testutil::WriteFile(m_config.GetConfig()->GetFolder() + "/tovin.key", "x", 0600);
    try
    {
        s.GetSMTPPassword();
        ADD_FAILURE();
    }
    catch (const CRTException& e)
    {
        EXPECT_EQ(e.GetReason(), RTE_CONFIG);
        EXPECT_NE(e.GetText().Find("damaged"), wxNOT_FOUND) << e.GetText();
    }
}

TEST_F(Store, TheLanguageIsStoredAsItsNumber)
{
    CPropertyStorage s(&m_config, nullptr);
    EXPECT_EQ(s.GetLanguage(), 0);
    s.SetLanguage(158);
    EXPECT_EQ(m_config.GetLang(), 158);
    EXPECT_EQ(CPropertyStorage(&m_config, nullptr).GetLanguage(), 158);
    ASSERT_TRUE(m_config.GetConfig()->Write("velmora/lang", wxS("Russian")));
    EXPECT_EQ(s.GetLanguage(), 0);
}

TEST(StoreWithoutConfiguration, LoadsDefaultsInMemoryAndRefusesToSave)
{
    CConfigData none("", "");
    for (CConfigData* config : {&none, static_cast<CConfigData*>(nullptr)})
    {
        CPropertyStorage s(config, nullptr);
        EXPECT_NO_THROW(s.Load());
        CProperty p;
        s.GetProperty(PROP_ROUTING, p);
        EXPECT_EQ(p.m_warnLevel, 90);
        try
        {
            s.Save();
            ADD_FAILURE();
        }
        catch (const CRTException& e)
        {
            EXPECT_EQ(e.GetReason(), RTE_SOCKET);
        }
        EXPECT_EQ(s.GetLanguage(), 0);
        EXPECT_NO_THROW(s.SetLanguage(58));
    }
}
