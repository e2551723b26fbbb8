#include "core/ilogfileowner.h"
#include "core/logfile.h"
#include "peers/testutil.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filename.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>
#include <vector>

namespace
{
struct Notice
{
    std::string text;
    bool notSaved;
};

// Records the notices; optionally writes each saved one through a writer, as the
// application log does.
class Owner : public ILogFileOwner
{
public:
    void OnLogFileNotice(const wxString& text, bool notSaved) override
    {
        notices.push_back({text.ToStdString(wxConvUTF8), notSaved});
        if (writer && !notSaved)
            writer->Write(text);
    }
    std::vector<Notice> notices;
    CLogFile* writer = nullptr;
};

// Local noon of a day in the week of Monday 7 December 2026.
int64_t Noon(int day, wxDateTime::Month month = wxDateTime::Dec)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), month, 2026, 12).GetTicks();
}

void SetModified(const std::string& file, int64_t when)
{
    utimbuf t{static_cast<time_t>(when), static_cast<time_t>(when)};
    ASSERT_EQ(utime(file.c_str(), &t), 0);
}

class LogFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = testutil::MakeTempDir("logfile");
        m_log.SetDisplayName(wxS("Application log"));
        m_log.SetFolder(wxString::FromUTF8(m_dir));
    }
    void TearDown() override { testutil::RemoveTree(m_dir); }

    std::string Path(const std::string& weekday) const { return m_dir + "/" + weekday + ".log"; }

    std::string m_dir;
    int64_t m_now = Noon(10); // Thursday
    Owner m_owner;
    CLogFile m_log{&m_owner, [this] { return m_now; }};
};

TEST_F(LogFile, OneFilePerWeekdayNamedInFull)
{
    const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int i = 0; i < 7; ++i)
    {
        m_now = Noon(7 + i);
        EXPECT_EQ(m_log.GetFileName().ToStdString(), Path(names[i]));
        m_log.Write(wxString::Format("line %d", i));
        EXPECT_EQ(testutil::ReadFile(Path(names[i])), "line " + std::to_string(i) + "\r\n");
    }
    EXPECT_TRUE(m_owner.notices.empty());
}

TEST_F(LogFile, WritesUtf8WithCrLf)
{
    m_log.Write(wxString::FromUTF8("Grüße \xe2\x82\xac"));
    m_log.Write(wxS(""));
    EXPECT_EQ(testutil::ReadFile(Path("Thursday")), "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\r\n\r\n");
}

TEST_F(LogFile, NewlyOpenedFileIsAppendedToOnlyWhenModifiedToday)
{
    struct Case
    {
        const char* name;
        bool exists;
        int64_t modifiedBefore; // seconds before now
        const char* expected;
    };
    const Case cases[] = {
        {"restart the same day", true, 3 * 3600, "old\r\nnew\r\n"},
        {"modified just after midnight", true, 12 * 3600 - 60, "old\r\nnew\r\n"},
        {"modified yesterday evening", true, 12 * 3600 + 60, "new\r\n"},
        {"a week old", true, 7 * 86400, "new\r\n"},
        {"no file", false, 0, "new\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testutil::RemoveTree(m_dir);
        ASSERT_EQ(mkdir(m_dir.c_str(), 0700), 0);
        if (c.exists)
        {
            testutil::WriteFile(Path("Thursday"), "old\r\n");
            SetModified(Path("Thursday"), m_now - c.modifiedBefore);
        }
        CLogFile fresh(&m_owner, [this] { return m_now; });
        fresh.SetFolder(wxString::FromUTF8(m_dir));
        fresh.Write(wxS("new"));
        EXPECT_EQ(testutil::ReadFile(Path("Thursday")), c.expected);
    }
    EXPECT_TRUE(m_owner.notices.empty());
}

TEST_F(LogFile, NextDayReplacesTheFileOfAWeekAgo)
{
    testutil::WriteFile(Path("Friday"), "last week\r\n");
    SetModified(Path("Friday"), Noon(4));
    m_log.Write(wxS("thursday"));
    m_now = Noon(11) - 12 * 3600 + 5; // just after midnight
    m_log.Write(wxS("friday 1"));
    m_log.Write(wxS("friday 2"));
    EXPECT_EQ(testutil::ReadFile(Path("Thursday")), "thursday\r\n");
    EXPECT_EQ(testutil::ReadFile(Path("Friday")), "friday 1\r\nfriday 2\r\n");
}

TEST_F(LogFile, AnotherFolderOrASharedFolderKeepsTodaysLines)
{
    m_now = std::time(nullptr); // the files' own times count here
    const std::string other = m_dir + "/other";
    const std::string name = wxFileName(m_log.GetFileName()).GetFullName().ToStdString();
    m_log.Write(wxS("a"));
    m_log.SetFolder(wxString::FromUTF8(other));
    m_log.Write(wxS("b"));
    CLogFile second(&m_owner, [this] { return m_now; });
    second.SetFolder(wxString::FromUTF8(m_dir));
    second.Write(wxS("c"));
    m_log.SetFolder(wxString::FromUTF8(m_dir));
    m_log.Write(wxS("d"));
    EXPECT_EQ(testutil::ReadFile(m_dir + "/" + name), "a\r\nc\r\nd\r\n");
    EXPECT_EQ(testutil::ReadFile(other + "/" + name), "b\r\n");
}

TEST_F(LogFile, CreatesMissingFolders)
{
    const std::string deep = m_dir + "/a/b/c";
    m_log.SetFolder(wxString::FromUTF8(deep));
    m_log.Write(wxS("x"));
    EXPECT_EQ(testutil::ReadFile(deep + "/Thursday.log"), "x\r\n");
}

TEST_F(LogFile, FileOverTheLimitIsEmptiedAndTheNoticeFollowsTheLine)
{
    struct Case
    {
        int limit;
        int64_t size;
        bool truncated;
    };
    const Case cases[] = {
        {1, 1048577, true},
        {1, 1048576, false},
        {0, 1048577, false},
        {-1, 1048577, false},
        {4096, 100, false}, // 4096 MB does not fit in 32 bits
    };
    m_owner.writer = &m_log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        SCOPED_TRACE(c.size);
        m_owner.notices.clear();
        testutil::WriteFile(Path("Thursday"), std::string(static_cast<size_t>(c.size), 'o'));
        SetModified(Path("Thursday"), m_now);
        m_log.SetSizeLimit(c.limit);
        m_log.Write(wxS("line"));
        const std::string got = testutil::ReadFile(Path("Thursday"));
        if (c.truncated)
        {
            const std::string notice = "Application log:" + Path("Thursday") +
                                       "  file exceeds the limit and will be truncated.";
            EXPECT_EQ(got, "line\r\n" + notice + "\r\n");
            ASSERT_EQ(m_owner.notices.size(), 1u);
            EXPECT_EQ(m_owner.notices[0].text, notice);
            EXPECT_FALSE(m_owner.notices[0].notSaved);
        }
        else
        {
            EXPECT_EQ(got.size(), static_cast<size_t>(c.size) + 6);
            EXPECT_EQ(got.substr(got.size() - 6), "line\r\n");
            EXPECT_TRUE(m_owner.notices.empty());
        }
    }
}

TEST_F(LogFile, EmptyFolderWritesAndReportsNothing)
{
    m_log.SetFolder(wxString());
    EXPECT_FALSE(m_log.IsEnabled());
    m_log.Write(wxS("x"));
    EXPECT_TRUE(m_owner.notices.empty());
    EXPECT_TRUE(testutil::ReadFile(Path("Thursday")).empty());
}

TEST_F(LogFile, UnwritableFileIsReportedAsNotSaved)
{
    const std::string blocker = m_dir + "/plain";
    testutil::WriteFile(blocker, "not a folder");
    struct Case
    {
        std::string folder;
        std::string file;
    };
    const Case cases[] = {
        {blocker, blocker + "/Thursday.log"},      // the folder is a file
        {m_dir + "/dir", m_dir + "/dir/Thursday.log"}, // the file is a folder
    };
    ASSERT_EQ(mkdir((m_dir + "/dir").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((m_dir + "/dir/Thursday.log").c_str(), 0700), 0);
    for (const Case& c : cases)
    {
        m_owner.notices.clear();
        m_log.SetFolder(wxString::FromUTF8(c.folder));
        EXPECT_TRUE(m_log.IsEnabled());
        m_log.Write(wxS("x"));
        ASSERT_EQ(m_owner.notices.size(), 1u);
        EXPECT_EQ(m_owner.notices[0].text, "Application log:" + c.file + " save failed.");
        EXPECT_TRUE(m_owner.notices[0].notSaved);
    }
    EXPECT_EQ(testutil::ReadFile(blocker), "not a folder");
}

TEST(LogFileWithoutOwner, FailsQuietly)
{
    CLogFile log;
    log.SetFolder(wxS("/proc/no/such/folder"));
    EXPECT_NO_THROW(log.Write(wxS("x")));
}
} // namespace
