#include "core/configdata.h"
#include "core/property.h"
#include "core/propertystorage.h"
#include "logic/applog.h"
#include "logic/iapplogview.h"
#include "peers/configfolder.h"
#include "peers/testutil.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class View : public IAppLogView
{
public:
    void OnAppLogChanged() override { ++calls; }
    int calls = 0;
};

std::vector<int64_t> Times(const CAppLog& log)
{
    std::vector<int64_t> t;
    for (const CAppLogEntry& e : log.GetEntries())
        t.push_back(e.m_time);
    return t;
}

std::vector<std::string> Events(const CAppLog& log)
{
    std::vector<std::string> t;
    for (const CAppLogEntry& e : log.GetEntries())
        t.push_back(e.GetEventText().ToStdString());
    return t;
}

class AppLog : public ::testing::Test
{
protected:
    int64_t m_now = 1000;
    CAppLog m_log{[this] { return m_now; }};
};

TEST_F(AppLog, EntryTimeIsTheClockWhateverTheCallerGave)
{
    CAppLogEntry e(wxS("x"));
    e.m_time = 5;
    m_log.Add(e);
    ASSERT_EQ(m_log.GetEntries().size(), 1u);
    EXPECT_EQ(m_log.GetEntries()[0].m_time, 1000);
}

TEST_F(AppLog, FullLogDropsTheOldestEntryWhateverTheOrder)
{
    struct Case
    {
        const char* name;
        int column;
        bool descending;
    };
    const Case cases[] = {
        {"ascending time", 0, false},
        {"descending time", 0, true},
        {"text, newest first", 2, false}, // texts fall as time rises
        {"unsorted", 9, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAppLog log([this] { return m_now; });
        log.SetSortDescending(c.descending);
        log.Sort(c.column);
        for (m_now = 1; m_now <= 1002; ++m_now)
            log.Add(CAppLogEntry(wxString::Format("%04d", static_cast<int>(5000 - m_now))));
        std::vector<int64_t> t = Times(log);
        ASSERT_EQ(t.size(), 1001u);
        std::sort(t.begin(), t.end());
        EXPECT_EQ(t.front(), 2);
        EXPECT_EQ(t.back(), 1002);
    }
}

TEST_F(AppLog, SameTextInsideTheWindowIsDropped)
{
    struct Case
    {
        int64_t window;
        int64_t gap;
        const char* second;
        size_t kept;
    };
    const Case cases[] = {
        {3600, 3599, "line down", 1}, {3600, 3600, "line down", 1}, {3600, 3601, "line down", 2},
        {3600, 0, "line down", 1},    {0, 0, "line down", 2},       {0, 3599, "line down", 2},
        {3600, 10, "Line down", 2},   {3600, 10, "line down ", 2},  {3600, 10, "line", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.window << " " << c.gap << " '" << c.second << "'");
        // (the view outlives the log, which tells it when it goes)
        View view;
        CAppLog log([this] { return m_now; });
        log.SetView(&view);
        m_now = 50000;
        log.Add(CAppLogEntry(wxS("line down")), c.window);
        m_now += c.gap;
        log.Add(CAppLogEntry(wxString(c.second)), c.window);
        EXPECT_EQ(log.GetEntries().size(), c.kept);
        EXPECT_EQ(view.calls, static_cast<int>(c.kept));
    }
}

TEST_F(AppLog, WindowLooksAtEveryEntryNotJustTheLast)
{
    m_log.Add(CAppLogEntry(wxS("a")));
    m_now += 5;
    m_log.Add(CAppLogEntry(wxS("b")));
    m_now += 5;
    m_log.Add(CAppLogEntry(wxS("a")), 3600);
    EXPECT_EQ(Events(m_log), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AppLog, SortsByTimeResourceOrTextBothWays)
{
    struct Row
    {
        int64_t time;
        int property;
        int reaction;
        const char* text;
    };
    const Row rows[] = {{30, 2, 0, "b"}, {10, 4, 3, ""}, {40, 1, 0, "a"}, {20, 3, 1, ""}};
    struct Case
    {
        int column;
        bool descending;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {0, false, {"Do Script", "Do Flush", "b", "a"}},
        {0, true, {"a", "b", "Do Flush", "Do Script"}},
        {1, false, {"a", "b", "Do Flush", "Do Script"}},
        {1, true, {"Do Script", "Do Flush", "b", "a"}},
        {2, false, {"Do Flush", "Do Script", "a", "b"}},
        {2, true, {"b", "a", "Do Script", "Do Flush"}},
        {3, false, {"b", "Do Script", "a", "Do Flush"}},
        {-1, true, {"b", "Do Script", "a", "Do Flush"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.column << (c.descending ? " down" : " up"));
        CAppLog log;
        for (const Row& r : rows)
        {
            CAppLogEntry e(r.property, r.reaction, wxString(r.text));
            e.m_time = r.time;
            log.GetEntries().push_back(e);
        }
        log.SetSortDescending(c.descending);
        log.Sort(c.column);
        EXPECT_EQ(log.GetSortColumn(), c.column);
        EXPECT_EQ(Events(log), c.events);
    }
}

TEST_F(AppLog, NewEntriesKeepTheChosenOrder)
{
    m_log.SetSortDescending(true);
    m_log.Sort(0);
    for (int i = 0; i < 3; ++i, ++m_now)
        m_log.Add(CAppLogEntry(wxString::Format("%d", i)));
    EXPECT_EQ(Events(m_log), (std::vector<std::string>{"2", "1", "0"}));
    m_log.Sort(5);
    m_log.Add(CAppLogEntry(wxS("3")));
    EXPECT_EQ(Events(m_log), (std::vector<std::string>{"2", "1", "0", "3"}));
}

TEST_F(AppLog, DescendingSortOfManyEqualKeysStaysInsideTheLog)
{
    m_log.SetSortDescending(true);
    for (int column = 0; column < 3; ++column)
    {
        m_log.Sort(column);
        for (int i = 0; i < 300; ++i)
            m_log.Add(CAppLogEntry(PROP_NAT, REACT_FLUSH));
    }
    EXPECT_EQ(m_log.GetEntries().size(), 900u);
}

TEST_F(AppLog, ViewerIsToldOfEveryNewEntryWhileSet)
{
    View view;
    m_log.SetView(&view);
    m_log.Add(CAppLogEntry(wxS("a")));
    m_log.AddAppLogText(wxS("b"));
    m_log.SetView(nullptr);
    m_log.Add(CAppLogEntry(wxS("c")));
    EXPECT_EQ(view.calls, 2);
    EXPECT_EQ(m_log.GetEntries().size(), 3u);
}

TEST(AppLogEntry, SourceAndEventTexts)
{
    struct Case
    {
        bool status;
        int property;
        int reaction;
        const char* text;
        const char* source;
        const char* event;
    };
    const Case cases[] = {
        {false, 0, 0, "Program started", "Application", "Program started"},
        {true, 0, 0, "NAT: 1/2 [50%]", "Status", "NAT: 1/2 [50%]"},
        {false, 0, REACT_REBOOT, "Rebooted by scheduler", "Application", "Rebooted by scheduler"},
        {false, PROP_NAT, REACT_FLUSH, "", "NAT", "Do Flush"},
        {false, PROP_MEMORY, REACT_REBOOT, "", "Memory", "Do Reboot"},
        {false, PROP_ROUTING, REACT_SCRIPT, "", "Routing", "Do Script"},
        {false, PROP_CPU, REACT_NONE, "", "CPU", ""},
        {false, 5, 4, "", "", ""},
        {false, -1, -1, "", "", ""},
    };
    for (const Case& c : cases)
    {
        CAppLogEntry e(c.property, c.reaction, wxString(c.text));
        e.m_status = c.status;
        EXPECT_EQ(e.GetSourceText().ToStdString(), c.source) << c.property << " " << c.text;
        EXPECT_EQ(e.GetEventText().ToStdString(), c.event) << c.property << " " << c.text;
    }
    const CAppLogEntry fresh;
    EXPECT_FALSE(fresh.m_status || fresh.m_notSaved || fresh.m_mailed || fresh.m_mailPending);
    EXPECT_EQ(fresh.m_time + fresh.m_propertyId + fresh.m_reaction, 0);
}

// The log with a settings store whose folder option points into a private folder.
class AppLogFile : public ::testing::Test
{
protected:
    AppLogFile() : m_config(m_folder.user, m_folder.machine), m_settings(&m_config, nullptr)
    {
        m_dir = testutil::MakeTempDir("applog");
        m_settings.SetString("applog_save_flnm", wxString::FromUTF8(m_dir));
        m_log.SetSettings(&m_settings);
    }
    ~AppLogFile() override { testutil::RemoveTree(m_dir); }

    std::string File() const { return m_dir + "/Thursday.log"; }

    ConfigFolder m_folder;
    CConfigData m_config;
    CPropertyStorage m_settings;
    std::string m_dir;
    // Thursday 10 December 2026, 12:00:00 local time.
    int64_t m_now = wxDateTime(10, wxDateTime::Dec, 2026, 12).GetTicks();
    CAppLog m_log{[this] { return m_now; }};
};

TEST_F(AppLogFile, EachSavedEntryIsOneLine)
{
    CAppLogEntry status(wxS("Connections Total: 4"));
    status.m_status = true;
    CAppLogEntry quiet(wxS("not in the file"));
    quiet.m_notSaved = true;
    m_log.Add(CAppLogEntry(PROP_MEMORY, REACT_REBOOT));
    m_now += 61;
    m_log.Add(status);
    m_log.Add(quiet);
    m_log.Add(CAppLogEntry(wxString::FromUTF8("Grüße")));
    EXPECT_EQ(testutil::ReadFile(File()), "Thu Dec 10 12:00:00 2026\tMemory      \tDo Reboot\r\n"
                                          "Thu Dec 10 12:01:01 2026\tStatus      \tConnections Total: 4\r\n"
                                          "Thu Dec 10 12:01:01 2026\tApplication \tGr\xc3\xbc\xc3\x9f" "e\r\n");
    EXPECT_EQ(m_log.GetEntries().size(), 4u);
}

TEST_F(AppLogFile, EmptyFolderOptionWritesNothing)
{
    m_settings.SetString("applog_save_flnm", wxString());
    m_log.Add(CAppLogEntry(wxS("x")));
    CAppLog noSettings([this] { return m_now; });
    noSettings.Add(CAppLogEntry(wxS("y")));
    EXPECT_TRUE(testutil::ReadFile(File()).empty());
    EXPECT_EQ(m_log.GetEntries().size(), 1u);
    EXPECT_EQ(noSettings.GetEntries().size(), 1u);
}

TEST_F(AppLogFile, FailedSaveIsLoggedOnceAndNotWritten)
{
    const std::string blocker = m_dir + "/plain";
    testutil::WriteFile(blocker, "");
    m_settings.SetString("applog_save_flnm", wxString::FromUTF8(blocker));
    m_log.Add(CAppLogEntry(wxS("x")));
    EXPECT_EQ(Events(m_log),
              (std::vector<std::string>{"x", "Application log:" + blocker + "/Thursday.log save failed."}));
    EXPECT_TRUE(m_log.GetEntries()[1].m_notSaved);
}

TEST_F(AppLogFile, FileOverTheLimitIsEmptiedAndTheNoticeFollowsTheLine)
{
    m_settings.SetInt("applog_save_lim", 1);
    testutil::WriteFile(File(), std::string(1048577, 'o'));
    utimbuf t{static_cast<time_t>(m_now), static_cast<time_t>(m_now)};
    ASSERT_EQ(utime(File().c_str(), &t), 0);
    m_log.Add(CAppLogEntry(wxS("x")));
    const std::string notice = "Application log:" + File() + "  file exceeds the limit and will be truncated.";
    EXPECT_EQ(testutil::ReadFile(File()), "Thu Dec 10 12:00:00 2026\tApplication \tx\r\n"
                                          "Thu Dec 10 12:00:00 2026\tApplication \t" + notice + "\r\n");
    EXPECT_EQ(m_log.GetEntries().size(), 2u);
}
} // namespace
