#include "peers/testutil.h"
#include "platform/atomicfile.h"
#include "platform/settingsfile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <map>
#include <thread>
#include <vector>

namespace
{
class SettingsFile : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = testutil::MakeTempDir("settings");
        m_user = m_dir + "/home/tovin/tovin.conf";
        m_machine = m_dir + "/etc/tovin/tovin.conf";
    }
    void TearDown() override { testutil::RemoveTree(m_dir); }

    std::vector<std::string> FilesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder.c_str()))
        {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }

    std::string m_dir, m_user, m_machine;
};

wxString AllBytes()
{
    std::wstring w;
    for (wchar_t c = 1; c < 256; ++c)
        w += c;
    return wxString(w);
}
} // namespace

TEST_F(SettingsFile, ValuesComeBackExactlyFromTheFile)
{
    const std::vector<wxString> values = {
        wxString(),
        wxS("  leading and trailing  "),
        wxS("\"quoted\""),
        wxS("back\\slash \\n not a line end"),
        wxS("two\r\nlines\nand\ta tab"),
        wxS("$HOME ${XDG_CONFIG_HOME} %s %d %%"),
        wxS("; not a comment # nor this [group] a=b"),
        wxS("<properties e_nat_opt=\"true\">\r\n<property id=\"1\"/>\r\n</properties>\r\n"),
        AllBytes(),
        wxString::FromUTF8("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"),
    };
    {
        CSettingsFile f(m_user, m_machine);
        ASSERT_TRUE(f.IsOk()) << f.GetError();
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_TRUE(f.Write(wxString::Format("velmora/v%zu", i), values[i])) << f.GetError();
    }
    CSettingsFile again(m_user, m_machine);
    for (size_t i = 0; i < values.size(); ++i)
    {
        wxString got;
        ASSERT_TRUE(again.Read(wxString::Format("velmora/v%zu", i), got)) << i;
        EXPECT_EQ(got, values[i]) << i;
    }
    wxString missing;
    EXPECT_FALSE(again.Read("velmora/none", missing));
}

TEST_F(SettingsFile, NumbersAndTextAreDistinguished)
{
    CSettingsFile f(m_user, "");
    ASSERT_TRUE(f.Write("velmora/port", 65535L));
    ASSERT_TRUE(f.Write("velmora/neg", -7L));
    ASSERT_TRUE(f.Write("velmora/text", wxS("12abc")));
    long n = 0;
    EXPECT_TRUE(f.Read("velmora/port", n));
    EXPECT_EQ(n, 65535);
    EXPECT_TRUE(f.Read("velmora/neg", n));
    EXPECT_EQ(n, -7);
    EXPECT_FALSE(f.Read("velmora/text", n));
    EXPECT_FALSE(f.Read("velmora/none", n));
}

TEST_F(SettingsFile, MachineWideValuesAreReadWhereTheUserHasNone)
{
    ASSERT_TRUE(MakeFolders(FolderOf(m_machine), 0755));
    const std::string machineText = "[velmora]\nuser=admin-machine\nport=2222\nlang=158\n";
    testutil::WriteFile(m_machine, machineText);

    CSettingsFile f(m_user, m_machine);
    wxString user;
    long port = 0;
    ASSERT_TRUE(f.Read("velmora/user", user));
    EXPECT_EQ(user, wxString("admin-machine"));
    ASSERT_TRUE(f.Read("velmora/port", port));
    EXPECT_EQ(port, 2222);

    ASSERT_TRUE(f.Write("velmora/user", wxS("me")));
    ASSERT_TRUE(f.Read("velmora/user", user));
    EXPECT_EQ(user, wxString("me"));
    EXPECT_EQ(testutil::ReadFile(m_machine), machineText);

    CSettingsFile again(m_user, m_machine);
    ASSERT_TRUE(again.Read("velmora/user", user));
    EXPECT_EQ(user, wxString("me"));
    ASSERT_TRUE(again.Read("velmora/port", port));
    EXPECT_EQ(port, 2222);
}

TEST_F(SettingsFile, FilesArePrivateAndEnvironmentIsNotExpanded)
{
    setenv("VELMORA_TEST_VAR", "expanded", 1);
    CSettingsFile f(m_user, "");
    ASSERT_TRUE(f.Write("velmora/path", wxS("$VELMORA_TEST_VAR/x")));
    struct stat st;
    ASSERT_EQ(stat(m_user.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(f.GetFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(FilesIn(f.GetFolder()), std::vector<std::string>{"tovin.conf"});

    wxString got;
    ASSERT_TRUE(CSettingsFile(m_user, "").Read("velmora/path", got));
    EXPECT_EQ(got, wxString("$VELMORA_TEST_VAR/x"));
    unsetenv("VELMORA_TEST_VAR");
}

TEST_F(SettingsFile, AnUnreadableUserFileIsNeverOverwritten)
{
    ASSERT_TRUE(MakeFolders(m_user, 0700)); // a folder where the file should be
    CSettingsFile f(m_user, "");
    EXPECT_FALSE(f.IsOk());
    EXPECT_NE(f.GetError().Find(wxString::FromUTF8(m_user)), wxNOT_FOUND) << f.GetError();
    EXPECT_FALSE(f.Write("velmora/user", wxS("x")));
    wxString v;
    EXPECT_FALSE(f.Read("velmora/user", v));
    struct stat st;
    ASSERT_EQ(stat(m_user.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    CSettingsFile none("", "");
    EXPECT_FALSE(none.IsOk());
    EXPECT_FALSE(none.GetError().empty());
}

TEST_F(SettingsFile, AFailedSaveIsReportedAndRetriedWithTheNextWrite)
{
    ASSERT_TRUE(MakeFolders(m_dir + "/home", 0700));
    testutil::WriteFile(m_dir + "/home/tovin", "a file where the folder should be");
    CSettingsFile f(m_user, "");
    ASSERT_TRUE(f.IsOk());
    EXPECT_FALSE(f.Write("velmora/user", wxS("first")));
    EXPECT_NE(f.GetError().Find("tovin"), wxNOT_FOUND) << f.GetError();
    EXPECT_EQ(testutil::ReadFile(m_dir + "/home/tovin"), "a file where the folder should be");

    unlink((m_dir + "/home/tovin").c_str());
    ASSERT_TRUE(f.Write("velmora/ip", wxS("second"))) << f.GetError();
    CSettingsFile again(m_user, "");
    wxString v;
    ASSERT_TRUE(again.Read("velmora/user", v));
    EXPECT_EQ(v, wxString("first"));
}

TEST_F(SettingsFile, TextThatIsNotUtf8AndForeignLinesSurviveASave)
{
    ASSERT_TRUE(MakeFolders(FolderOf(m_user), 0700));
    testutil::WriteFile(m_user, "; a comment\n[velmora]\nuser=caf\xE9\nthis line is no entry\n", 0600);
    CSettingsFile f(m_user, "");
    ASSERT_TRUE(f.IsOk());
    wxString user;
    ASSERT_TRUE(f.Read("velmora/user", user));
    EXPECT_EQ(user, wxString(L"caf\u00E9"));
    ASSERT_TRUE(f.Write("velmora/ip", wxS("10.0.0.1")));
    const std::string text = testutil::ReadFile(m_user);
    EXPECT_NE(text.find("; a comment"), std::string::npos) << text;
    EXPECT_NE(text.find("this line is no entry"), std::string::npos) << text;
    EXPECT_NE(text.find("user=caf\xC3\xA9"), std::string::npos) << text;
}

TEST_F(SettingsFile, AProcessKilledBeforeTheRenameLeavesTheOldSettings)
{
    {
        CSettingsFile f(m_user, "");
        ASSERT_TRUE(f.Write("velmora/password", wxS("old")));
        ASSERT_TRUE(f.Write("velmora/user", wxS("old-user")));
    }
    const std::string before = testutil::ReadFile(m_user);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        CSettingsFile f(m_user, "");
        f.SetBeforeReplaceHook([] { kill(getpid(), SIGKILL); });
        f.Write("velmora/user", wxString('n', 100000));
        _exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(testutil::ReadFile(m_user), before);
    // The complete new content was on the disk beside it, under another name.
    bool sawTemp = false;
    for (const std::string& name : FilesIn(FolderOf(m_user)))
        if (name != "tovin.conf")
            sawTemp = testutil::ReadFile(FolderOf(m_user) + "/" + name).find(std::string(100000, 'n')) !=
                      std::string::npos;
    EXPECT_TRUE(sawTemp);

    CSettingsFile after(m_user, "");
    wxString user;
    ASSERT_TRUE(after.Read("velmora/user", user));
    EXPECT_EQ(user, wxString("old-user"));
    ASSERT_TRUE(after.Write("velmora/user", wxS("new-user")));
    ASSERT_TRUE(CSettingsFile(m_user, "").Read("velmora/user", user));
    EXPECT_EQ(user, wxString("new-user"));
}

TEST_F(SettingsFile, WritesFromTwoThreadsAreAllKept)
{
    CSettingsFile f(m_user, "");
    auto writer = [&f](int t) {
        for (int i = 0; i < 40; ++i)
            f.Write(wxString::Format("velmora/hostkeys/t%d_%d", t, i), wxString::Format("%d", i));
    };
    std::thread a(writer, 1), b(writer, 2);
    a.join();
    b.join();
    CSettingsFile again(m_user, "");
    for (int t = 1; t <= 2; ++t)
        for (int i = 0; i < 40; ++i)
        {
            wxString v;
            ASSERT_TRUE(again.Read(wxString::Format("velmora/hostkeys/t%d_%d", t, i), v));
            EXPECT_EQ(v, wxString::Format("%d", i));
        }
}

TEST(SettingsPaths, FollowTheXdgRules)
{
    struct Case
    {
        std::map<std::string, std::string> env;
        const char* user;
    };
    const Case cases[] = {
        {{{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}}, "/x/cfg/tovin/tovin.conf"},
        {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.config/tovin/tovin.conf"},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/tovin/tovin.conf"},
        {{{"HOME", "/home/u"}}, "/home/u/.config/tovin/tovin.conf"},
        {{}, ""},
    };
    for (const Case& c : cases)
    {
        std::string user, machine;
        CSettingsFile::DefaultPaths("tovin", user, machine, [&c](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(machine, "/etc/xdg/tovin/tovin.conf");
    }
}

TEST(AtomicFile, ReplacesWholeOrLeavesTheOldFile)
{
    const std::string dir = testutil::MakeTempDir("atomic");
    const std::string path = dir + "/f";
    testutil::WriteFile(path, "old", 0644);
    {
        CAtomicFile f(path);
        ASSERT_TRUE(f.Write("new but never committed"));
        EXPECT_EQ(testutil::ReadFile(path), "old");
    }
    struct stat st;
    std::string error;
    ASSERT_TRUE(CAtomicFile::Replace(path, "new", &error)) << error;
    EXPECT_EQ(testutil::ReadFile(path), "new");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(system(("test $(ls -A " + dir + " | wc -l) -eq 1").c_str()), 0);

    EXPECT_FALSE(CAtomicFile::Replace(dir + "/no/such/folder/f", "x", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    testutil::RemoveTree(dir);
}
