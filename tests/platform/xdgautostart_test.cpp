#include "platform/xdgautostart.h"

#include "peers/testutil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace
{
// Sets or clears an environment variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};
} // namespace

TEST(XdgAutostart, ExecArgumentsAreQuotedAndReadBack)
{
    struct Case
    {
        std::string arg;
        std::string quoted;   // as it stands in the file
    } cases[] = {
        {"/usr/bin/velmora", "\"/usr/bin/velmora\""},
        {"/opt/My Apps/velmora", "\"/opt/My Apps/velmora\""},
        {"/a\"b", "\"/a\\\\\"b\""},
        {"/a`b$c", "\"/a\\\\`b\\\\$c\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/100%/v", "\"/100%%/v\""},
        {"/a'b;c|d&e<f>g~h*i?j#k(l)m", "\"/a'b;c|d&e<f>g~h*i?j#k(l)m\""},
        {"/tab\there", "\"/tab\\there\""},
        {"/line\nfeed\r", "\"/line\\nfeed\\r\""},
        {"/Gr\xc3\xbc\xc3\x9f" "e/\xe2\x82\xac", "\"/Gr\xc3\xbc\xc3\x9f" "e/\xe2\x82\xac\""},
    };
    for (const Case& c : cases)
    {
        std::string q;
        ASSERT_TRUE(QuoteExecArgument(c.arg, &q)) << c.arg;
        EXPECT_EQ(q, c.quoted) << c.arg;
        std::vector<std::string> args;
        ASSERT_TRUE(SplitExecValue(q + " --s", &args)) << q;
        EXPECT_EQ(args, (std::vector<std::string>{c.arg, "--s"})) << q;
    }
}

TEST(XdgAutostart, TextsAnEntryCannotHoldAreRefused)
{
    for (const std::string& arg : {std::string("/a\x01"), std::string("/a\x7f"), std::string("/a\0b", 4),
                                   std::string("/\xff"), std::string("/\xc3"), std::string("/\xc0\xaf"),
                                   std::string("/\xed\xa0\x80"), std::string("/\xf4\x90\x80\x80")})
    {
        std::string q = "unchanged";
        EXPECT_FALSE(QuoteExecArgument(arg, &q));
        EXPECT_EQ(q, "unchanged");
    }
}

TEST(XdgAutostart, ExecValuesWrittenByOthers)
{
    struct Case
    {
        std::string value;
        bool ok;
        std::vector<std::string> args;
    } cases[] = {
        {"velmora --s", true, {"velmora", "--s"}},
        {"  velmora   --s  ", true, {"velmora", "--s"}},
        {"velmora %U", true, {"velmora"}},
        {"velmora --level=50%%", true, {"velmora", "--level=50%"}},
        {"\"/a b/v\" \"\"", true, {"/a b/v", ""}},
        {"\"/a\\\"b\"", true, {"/a\"b"}},
        {"\"/path\\swith\"", true, {"/path with"}},
        {"/path\\swith", true, {"/path", "with"}},
        {"\"/a b", false, {}},
        {"\"/a\\qb\"", false, {}},
        {"velmora %", false, {}},
        {"", false, {}},
        {"%f", false, {}},
        {"\"\" --s", false, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args{"stale"};
        EXPECT_EQ(SplitExecValue(c.value, &args), c.ok) << c.value;
        if (c.ok)
        {
            EXPECT_EQ(args, c.args) << c.value;
        }
    }
}

TEST(XdgAutostart, ConfigurationHome)
{
    struct Case
    {
        const char* xdg;
        const char* home;
        std::string want;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg"},
        {"relative", "/home/u", "/home/u/.config"},
        {"", "/home/u/", "/home/u/.config"},
        {nullptr, "/home/u", "/home/u/.config"},
    };
    for (const Case& c : cases)
    {
        ScopedEnv x("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(XdgConfigHome(), c.want) << (c.xdg ? c.xdg : "(unset)");
        EXPECT_EQ(AutostartEntryPath("velmora"), c.want + "/autostart/velmora.desktop");
    }
}

class XdgAutostartFiles : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = testutil::MakeTempDir("autostart"); }
    void TearDown() override { testutil::RemoveTree(m_dir); }
    std::string m_dir;
};

TEST_F(XdgAutostartFiles, EntryIsWrittenInMissingFoldersReadAndRemoved)
{
    const std::string path = m_dir + "/new/autostart/velmora.desktop";
    ASSERT_TRUE(WriteDesktopEntry(path, "Velmora", "\"/usr/bin/velmora\" --s"));
    EXPECT_EQ(testutil::ReadFile(path),
              "[Desktop Entry]\nType=Application\nName=Velmora\nExec=\"/usr/bin/velmora\" --s\n");
    struct stat st;
    ASSERT_EQ(stat((m_dir + "/new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    std::string exec;
    ASSERT_TRUE(ReadDesktopEntryExec(path, &exec));
    EXPECT_EQ(exec, "\"/usr/bin/velmora\" --s");

    ASSERT_TRUE(WriteDesktopEntry(path, "Velmora", "/bin/other"));
    ASSERT_TRUE(ReadDesktopEntryExec(path, &exec));
    EXPECT_EQ(exec, "/bin/other");

    EXPECT_TRUE(RemoveDesktopEntry(path));
    EXPECT_FALSE(ReadDesktopEntryExec(path, &exec));
    EXPECT_TRUE(RemoveDesktopEntry(path));
}

TEST_F(XdgAutostartFiles, EntriesWrittenByOthers)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool ok;
        std::string exec;
    } cases[] = {
        {"comments, CR LF, blanks around =", "# c\r\n[Desktop Entry]\r\nName=V\r\nExec = v --s\r\n", true, "v --s"},
        {"Exec of another group", "[Desktop Action x]\nExec=a\n[Desktop Entry]\nName=V\n", false, ""},
        {"first Exec wins", "[Desktop Entry]\nExec=a\nExec=b\n", true, "a"},
        {"localised key is another key", "[Desktop Entry]\nExec[de]=a\n", false, ""},
        {"hidden", "[Desktop Entry]\nExec=a\nHidden=true\n", false, ""},
        {"not hidden", "[Desktop Entry]\nExec=a\nHidden=false\n", true, "a"},
        {"no group", "Exec=a\n", false, ""},
        {"binary", std::string("\0\xff[Desktop Entry]\0Exec", 22), false, ""},
        {"empty", "", false, ""},
    };
    const std::string path = m_dir + "/x.desktop";
    for (const Case& c : cases)
    {
        testutil::WriteFile(path, c.text);
        std::string exec = "stale";
        EXPECT_EQ(ReadDesktopEntryExec(path, &exec), c.ok) << c.what;
        if (c.ok)
        {
            EXPECT_EQ(exec, c.exec) << c.what;
        }
    }
    std::string exec;
    EXPECT_FALSE(ReadDesktopEntryExec(m_dir + "/absent.desktop", &exec));
    EXPECT_FALSE(ReadDesktopEntryExec(m_dir, &exec));
}

TEST_F(XdgAutostartFiles, UnwritablePlacesAndBadTextsFail)
{
    testutil::WriteFile(m_dir + "/file", "x");
    EXPECT_FALSE(WriteDesktopEntry(m_dir + "/file/autostart/velmora.desktop", "Velmora", "v"));
    EXPECT_FALSE(WriteDesktopEntry("relative/velmora.desktop", "Velmora", "v"));
    EXPECT_FALSE(WriteDesktopEntry("", "Velmora", "v"));
    EXPECT_FALSE(WriteDesktopEntry(m_dir + "/a.desktop", "Velmora", "v\nHidden=true"));
    EXPECT_FALSE(WriteDesktopEntry(m_dir + "/a.desktop", "Vel\nmora", "v"));
    struct stat st;
    EXPECT_NE(stat((m_dir + "/a.desktop").c_str(), &st), 0);
}
