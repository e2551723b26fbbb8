#include "core/configdata.h"
#include "core/conparams.h"
#include "core/rtexception.h"
#include "peers/configfolder.h"
#include "platform/atomicfile.h"
#include "platform/settingsfile.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
typedef std::function<wxString(const CConfigData&)> Reader;

wxString Num(long n)
{
    return wxString::Format("%ld", n);
}

// The reader's result, or "error N" for a CRTException.
wxString ReadOrError(const Reader& read, const CConfigData& c)
{
    try
    {
        return read(c);
    }
    catch (const CRTException& e)
    {
        return wxString::Format("error %d", e.GetReason());
    }
}

struct ValueCase
{
    const char* name;
    Reader read;
    const char* missing;  // result when the value is missing
    const char* stored;   // what is written under the name
    const char* readBack; // what the reader then gives
};

const ValueCase kValues[] = {
    {"velmora/user", [](const CConfigData& c) { return c.GetUser(); }, "error 6", "root", "root"},
    {"velmora/password", [](const CConfigData& c) { return c.GetPassword(); }, "error 6", "plain-old", "plain-old"},
    {"velmora/ip", [](const CConfigData& c) { return c.GetIP(); }, "error 6", "192.168.1.1", "192.168.1.1"},
    {"velmora/port", [](const CConfigData& c) { return Num(c.GetPort()); }, "error 6", "65535", "65535"},
    {"velmora/proto", [](const CConfigData& c) { return Num(c.GetProto()); }, "0", "1", "1"},
    {"velmora/sshkeys", [](const CConfigData& c) { return Num(c.GetSSHKeys()); }, "0", "1", "1"},
    {"velmora/sshpubkey", [](const CConfigData& c) { return c.GetSSHPubKey(); }, "", "/k/id.pub", "/k/id.pub"},
    {"velmora/sshprvkey", [](const CConfigData& c) { return c.GetSSHPrvKey(); }, "", "/k/id", "/k/id"},
    {"velmora/sshphrase", [](const CConfigData& c) { return c.GetSSHPhrase(); }, "", "old phrase", "old phrase"},
    {"velmora/login", [](const CConfigData& c) { return c.GetLogin(); }, "login", "Username:", "Username:"},
    {"velmora/shell", [](const CConfigData& c) { return c.GetShell(); }, "sh", "ash", "ash"},
    {"velmora/httpbeforeconnect", [](const CConfigData& c) { return c.GetHttpBeforeConnect(); },
     "/setup.cgi?todo=debug", "/x.cgi?a=$b", "/x.cgi?a=$b"},
    {"velmora/enablehttpbeforeconnect", [](const CConfigData& c) { return Num(c.GetEnableHttpBeforeConnect()); },
     "0", "1", "1"},
    {"velmora/lang", [](const CConfigData& c) { return Num(c.GetLang()); }, "error 6", "158", "158"},
    {"velmora/properties", [](const CConfigData& c) { return c.GetProperties(); }, "error 6", "<properties/>",
     "<properties/>"},
    {"velmora/optxml", [](const CConfigData& c) { return c.GetOptXML(); }, "error 6", "<opt_advanced/>",
     "<opt_advanced/>"},
    {"velmora/filters_0", [](const CConfigData& c) { return c.GetFilters(0); }, "error 6", "<filters/>",
     "<filters/>"},
    {"velmora/filters_12", [](const CConfigData& c) { return c.GetFilters(12); }, "error 6", "<f12/>", "<f12/>"},
    {"velmora/maclist_0", [](const CConfigData& c) { return c.GetMacList(0); }, "error 6", "<maclist/>",
     "<maclist/>"},
    {"velmora/maclist_1", [](const CConfigData& c) { return c.GetMacList(1); }, "error 6", "<black/>", "<black/>"},
    {"velmora/portforward", [](const CConfigData& c) { return c.GetPortForward(); }, "error 6", "<portforward/>",
     "<portforward/>"},
    {"velmora/ping", [](const CConfigData& c) { return c.GetPing(); }, "error 6", "<ping/>", "<ping/>"},
    {"velmora/adsltweak", [](const CConfigData& c) { return c.GetADSLTweak(); }, "", "<exec/>", "<exec/>"},
    {"velmora/chainseed", [](const CConfigData& c) { return c.GetChainSeed(); }, "", "Q7", "Q7"},
    {"velmora/enableipresolve", [](const CConfigData& c) { return Num(c.GetEnableIPResolve()); }, "0", "1", "1"},
};
} // namespace

TEST(ConfigData, EveryValueReadsItsDefaultWhenMissingAndBackWhenStored)
{
    ConfigFolder folder;
    CConfigData config(folder.user, folder.machine);
    ASSERT_NE(config.GetConfig(), nullptr) << config.GetError();
    for (const ValueCase& c : kValues)
        EXPECT_EQ(ReadOrError(c.read, config), wxString(c.missing)) << c.name;
    for (const ValueCase& c : kValues)
        ASSERT_TRUE(config.GetConfig()->Write(c.name, wxString(c.stored))) << c.name;
    CConfigData again(folder.user, folder.machine);
    for (const ValueCase& c : kValues)
        EXPECT_EQ(ReadOrError(c.read, again), wxString(c.readBack)) << c.name;
}

TEST(ConfigData, MachineWideValuesAreTheFallback)
{
    ConfigFolder folder;
    ASSERT_TRUE(MakeFolders(FolderOf(folder.machine), 0755));
    testutil::WriteFile(folder.machine, "[velmora]\nuser=site-admin\nip=10.0.0.138\nport=2323\nproto=1\n");
    CConfigData config(folder.user, folder.machine);
    EXPECT_EQ(config.GetUser(), wxString("site-admin"));
    EXPECT_EQ(config.GetIP(), wxString("10.0.0.138"));
    EXPECT_EQ(config.GetPort(), 2323);
    EXPECT_EQ(config.GetProto(), 1);

    ASSERT_TRUE(config.GetConfig()->Write("velmora/user", wxS("me")));
    EXPECT_EQ(CConfigData(folder.user, folder.machine).GetUser(), wxString("me"));
    EXPECT_EQ(CConfigData(folder.user, folder.machine).GetIP(), wxString("10.0.0.138"));
    EXPECT_EQ(testutil::ReadFile(folder.machine).find("me"), std::string::npos);
}

TEST(ConfigData, PortsOutsideSixteenBitsAreMissingValues)
{
    ConfigFolder folder;
    CConfigData config(folder.user, "");
    for (const char* stored : {"65536", "-1", "twenty-three", "4294967319", ""})
    {
        ASSERT_TRUE(config.GetConfig()->Write("velmora/port", wxString(stored)));
        try
        {
            config.GetPort();
            ADD_FAILURE() << stored;
        }
        catch (const CRTException& e)
        {
            EXPECT_EQ(e.GetReason(), RTE_CONFIG) << stored;
        }
    }
    ASSERT_TRUE(config.GetConfig()->Write("velmora/port", 0L));
    EXPECT_EQ(config.GetPort(), 0);
}

TEST(ConfigData, WithoutAConfigurationEveryOperationFailsButThree)
{
    CConfigData config("", "");
    EXPECT_EQ(config.GetConfig(), nullptr);
    for (const ValueCase& c : kValues)
    {
        const std::string name = c.name;
        const bool quiet = name == "velmora/proto" || name == "velmora/adsltweak" || name == "velmora/chainseed";
        EXPECT_EQ(ReadOrError(c.read, config), wxString(quiet ? c.missing : "error 2")) << c.name;
    }
    const std::function<void()> writers[] = {
        [&] { config.SetFilters(wxS("<filters/>"), 0); },
        [&] { config.SetMacList(wxS("<maclist/>"), 1); },
        [&] { config.SetPassword(wxS("pw")); },
        [&] { config.SetSSHPhrase(wxS("pw")); },
        [&] { config.SetConnection(CConParams()); },
    };
    for (const auto& write : writers)
        EXPECT_THROW(write(), CRTException);
    EXPECT_NO_THROW(config.SetChainSeed(wxS("ab")));
}

TEST(ConfigData, IndexedValuesAreWrittenUnderTheirNumber)
{
    ConfigFolder folder;
    CConfigData config(folder.user, "");
    config.SetFilters(wxS("<filters n=\"3\"/>"), 3);
    config.SetMacList(wxS("<maclist n=\"1\"/>"), 1);
    config.SetChainSeed(wxS("xY"));
    wxString v;
    ASSERT_TRUE(config.GetConfig()->Read("velmora/filters_3", v));
    EXPECT_EQ(v, wxString("<filters n=\"3\"/>"));
    ASSERT_TRUE(config.GetConfig()->Read("velmora/maclist_1", v));
    EXPECT_EQ(v, wxString("<maclist n=\"1\"/>"));
    EXPECT_EQ(config.GetChainSeed(), wxString("xY"));
}

TEST(ConfigData, ConnectionValuesAreWrittenTogetherWithTheSecretsProtected)
{
    ConfigFolder folder;
    CConParams p;
    p.m_loginPrompt = wxS("Login:");
    p.m_shell = wxS("/bin/sh");
    p.m_user = wxS("root");
    p.m_password = wxString::FromUTF8("R0uter-P\xC3\xA4ss");
    p.m_host = wxS("router.lan");
    p.m_port = 2222;
    p.m_proto = CConParams::PROTO_SSH;
    p.m_useSSHKeys = true;
    p.m_pubKeyPath = wxS("/keys/id.pub");
    p.m_prvKeyPath = wxS("/keys/id");
    p.m_passphrase = wxS("Key-Phrase-42");
    p.m_httpRequest = wxS("/debug.cgi");
    p.m_sendHttpRequest = true;
    {
        CConfigData config(folder.user, "");
        config.SetConnection(p);
    }
    CConfigData config(folder.user, "");
    EXPECT_EQ(config.GetLogin(), p.m_loginPrompt);
    EXPECT_EQ(config.GetShell(), p.m_shell);
    EXPECT_EQ(config.GetUser(), p.m_user);
    EXPECT_EQ(config.GetPassword(), p.m_password);
    EXPECT_EQ(config.GetIP(), p.m_host);
    EXPECT_EQ(config.GetPort(), 2222);
    EXPECT_EQ(config.GetProto(), 1);
    EXPECT_TRUE(config.GetSSHKeys());
    EXPECT_EQ(config.GetSSHPubKey(), p.m_pubKeyPath);
    EXPECT_EQ(config.GetSSHPrvKey(), p.m_prvKeyPath);
    EXPECT_EQ(config.GetSSHPhrase(), p.m_passphrase);
    EXPECT_EQ(config.GetHttpBeforeConnect(), p.m_httpRequest);
    EXPECT_TRUE(config.GetEnableHttpBeforeConnect());

    const std::string files = folder.AllFiles();
    EXPECT_NE(files.find("router.lan"), std::string::npos); // the files were read
    EXPECT_EQ(files.find("R0uter"), std::string::npos);
    EXPECT_EQ(files.find("Key-Phrase"), std::string::npos);
    wxString stored;
    ASSERT_TRUE(config.GetConfig()->Read("velmora/password", stored));
    EXPECT_TRUE(stored.StartsWith("enc1:")) << stored;
}

TEST(ConfigData, APasswordStoredInClearIsReadAndProtectedWhenWrittenAgain)
{
    ConfigFolder folder;
    CConfigData config(folder.user, "");
    ASSERT_TRUE(config.GetConfig()->Write("velmora/password", wxS("legacy-pw")));
    ASSERT_TRUE(config.GetConfig()->Write("velmora/sshphrase", wxS("legacy-phrase")));
    EXPECT_EQ(config.GetPassword(), wxString("legacy-pw"));
    EXPECT_EQ(config.GetSSHPhrase(), wxString("legacy-phrase"));

    config.SetPassword(wxS("legacy-pw"));
    config.SetSSHPhrase(wxS("legacy-phrase"));
    EXPECT_EQ(folder.AllFiles().find("legacy-"), std::string::npos);
    EXPECT_EQ(CConfigData(folder.user, "").GetPassword(), wxString("legacy-pw"));
    EXPECT_EQ(CConfigData(folder.user, "").GetSSHPhrase(), wxString("legacy-phrase"));
}

TEST(ConfigData, ADamagedOrForeignKeyFileIsAClearError)
{
    const struct
    {
        const char* what;
        std::string key;
        int mode;
        const char* message;
    } cases[] = {
        {"damaged", "short", 0600, "damaged"},
        {"foreign", std::string(32, 'f'), 0600, "another key"},
        {"shared", "", 0644, "does not belong"},
    };
    for (const auto& c : cases)
    {
        ConfigFolder folder;
        CConfigData config(folder.user, "");
        config.SetPassword(wxS("secret-1"));
        const std::string keyPath = config.GetConfig()->GetFolder() + "/tovin.key";
        const std::string key = c.key.empty() ? testutil::ReadFile(keyPath) : c.key;
        testutil::WriteFile(keyPath, key, c.mode);
        try
        {
            config.GetPassword();
            ADD_FAILURE() << c.what;
        }
        catch (const CRTException& e)
        {
            EXPECT_EQ(e.GetReason(), RTE_CONFIG) << c.what;
            EXPECT_NE(e.GetText().Find(c.message), wxNOT_FOUND) << c.what << ": " << e.GetText();
            EXPECT_NE(e.GetText().Find("tovin.key"), wxNOT_FOUND) << e.GetText();
        }
        // Writing refuses to fall back to clear text.
        if (c.key == "short")
        {
            EXPECT_THROW(config.SetPassword(wxS("secret-2")), CRTException);
            EXPECT_EQ(folder.AllFiles().find("secret-2"), std::string::npos);
        }
    }
}
