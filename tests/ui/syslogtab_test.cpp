// The Syslog page: its names and pictures, its kept messages, and the page in the main
// window fed by the real syslog server from util-linux logger and from a flood.

#include "pages/syslognames.h"
#include "pages/syslogrows.h"
#include "pages/syslogtab.h"

#include "peers/childprocess.h"
#include "ui/logctrl.h"
#include "ui/mainwndtestutil.h"
#include "ui/searchpanel.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/timer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
// Builds a numbered record: Record(3) has the message "n=3", the raw text "<14>n=3" and the time
// 1003, so a higher number is also a later one. The raw prefix stays 14, which is facility 1 times
// 8 plus severity 6, whatever severity and facility are passed.
CSysLogRecord Record(int n, int severity = 6, int facility = 1)
{
    CSysLogRecord r;
    r.m_receiveTime = 1000 + n;
    r.m_severity = severity;
    r.m_facility = facility;
    r.m_message = wxString::Format("n=%d", n);
    r.m_rawText = wxS("<14>") + r.m_message;
    return r;
}

// Reads the number back from the text between the first '=' and the next blank. A message without
// one gives -1, because ToLong leaves its target alone when it fails.
int Number(const CSysLogRecord& r)
{
    long n = -1;
    r.m_message.AfterFirst('=').BeforeFirst(' ').ToLong(&n);
    return static_cast<int>(n);
}
} // namespace

TEST(SysLogNames, SeverityAndFacilityNames)
{
    // Severities have names from 0 to 7 and facilities from 0 to 23. Beyond that, and below zero,
    // the plain number is the text. Facilities 9 and 15 share one name, so a facility cannot be
    // told from its name alone.
    const struct
    {
        int value;
        const char* severity;
        const char* facility;
    } cases[] = {{0, "Emergency", "kernel"},     {3, "Error", "system daemons"}, {7, "Debug", "network news"},
                 {9, "9", "clock daemon"},       {15, "15", "clock daemon"},     {17, "17", "llocal1"},
                 {23, "23", "local7"},           {24, "24", "24"},               {30, "30", "30"},
                 {-1, "-1", "-1"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CSysLogNames::SeverityName(c.value), c.severity) << c.value;
        EXPECT_EQ(CSysLogNames::FacilityName(c.value), c.facility) << c.value;
    }
    // The second argument is how many pictures there are. The result is the severity itself as
    // long as it is below that count and -1 otherwise: with 8 pictures 7 gives 7, with 7 pictures
    // it gives none.
    EXPECT_EQ(CSysLogNames::SeverityImage(9, 8), -1);
    EXPECT_EQ(CSysLogNames::SeverityImage(7, 8), 7);
    EXPECT_EQ(CSysLogNames::SeverityImage(7, 7), -1) << "a picture that did not load";
    CSysLogRecord r = Record(1, 9, 30);
    r.m_tag = wxS("tag");
    // Columns are addressed by number: 0 is the priority, 4 the tag, 5 the facility and 6 the
    // message. The values 9 and 30 have no names and appear as digits.
    EXPECT_EQ(CSysLogNames::CellText(r, 0), "9");
    EXPECT_EQ(CSysLogNames::CellText(r, 4), "tag");
    EXPECT_EQ(CSysLogNames::CellText(r, 5), "30");
    EXPECT_EQ(CSysLogNames::CellText(r, 6), "n=1");
}

TEST(SysLogRows, KeepsTheNewestUpToTheLimitAndRefiltersFromThem)
{
    // The limit of 5 is small enough to follow by hand: after nine records, 4 to 8 are kept and 0
    // to 3 have been pushed out.
    CSysLogRows rows(5);
    for (int n = 0; n < 4; ++n)
        rows.Add(Record(n));
    // Of 0 to 3 the filter lets 0 and 2 through. Both are shown now and must disappear when the
    // next five records displace them.
    rows.Update([](const CSysLogRecord& r) { return Number(r) % 2 == 0; });
    ASSERT_EQ(rows.GetVisibleCount(), 2u);
    for (int n = 4; n < 9; ++n)
        rows.Add(Record(n));
    rows.Update([](const CSysLogRecord& r) { return Number(r) % 2 == 0; });
    ASSERT_EQ(rows.GetKeptCount(), 5u);
    EXPECT_EQ(Number(rows.GetKept(0)), 4);
    // 0 and 2 are no longer kept, so no longer shown.
    ASSERT_EQ(rows.GetVisibleCount(), 3u);
    EXPECT_EQ(Number(*rows.GetVisible(0)), 4);
    EXPECT_EQ(Number(*rows.GetVisible(2)), 8);
    // Records 5 and 7 were already turned down by the old filter. Refilter makes the next Update
    // look at the kept records again, and with an empty filter all five are shown.
    rows.Refilter();
    rows.Update(CSysLogRows::Accept());
    ASSERT_EQ(rows.GetVisibleCount(), 5u);
    // descending by message text, then by severity
    rows.SetSort(6, false);
    rows.Sort();
    EXPECT_EQ(Number(*rows.GetVisible(0)), 8);
    rows.Clear();
    EXPECT_EQ(rows.GetVisibleCount(), 0u);
    EXPECT_EQ(rows.GetKeptCount(), 0u);
}

namespace
{
// Runs the page inside the real main window with a syslog server on a local port. Start brings the
// window up with the page in front, Send delivers through logger, and WaitRows bridges the time
// until a message is shown.
class CSysLogPageTest : public CMainWndTest
{
protected:
    void SetUp() override
    {
        CMainWndTest::SetUp();
        // A skip in the base class ends only the base SetUp, so it has to be asked for here before
        // going on.
        if (IsSkipped())
            return;
        logger = testutil::FindProgram({"/usr/bin/logger", "/bin/logger"});
    }
    // The connection has to be stored before the window is made and started. Returns null if the
    // page is missing or of another type, which callers check before they use it.
    CSysLogTab* Start()
    {
        StoreConnection(wxS("192.168.1.1"), 23);
        Make();
        frame->Start();
        CSysLogTab* page = dynamic_cast<CSysLogTab*>(frame->GetPage(CMainWnd::PAGE_SYSLOG));
        if (page)
        {
            wxAuiNotebook* book = frame->GetNotebook();
            book->SetSelection(static_cast<size_t>(book->GetPageIndex(page)));
        }
        return page;
    }
    // Sends one message over UDP to the port of the test. The text comes last, after the extra
    // options, because logger takes what follows its options as the message. Exit code 0 means
    // logger did its part, not that the page has the message, so callers wait for the row.
    void Send(const std::vector<std::string>& args, const std::string& text)
    {
        std::vector<std::string> argv = {logger, "-n", "127.0.0.1", "-P", std::to_string(syslogPort), "-d"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(text);
        std::string out;
        ASSERT_EQ(CChildProcess::Run(argv, &out), 0) << out;
    }
    // Waits up to ten seconds for at least this many visible rows. Rows hidden by a filter do not
    // count, and more rows than asked for also satisfy it.
    bool WaitRows(CSysLogTab* page, size_t count)
    {
        return guitest::WaitFor([&] { return page->GetRows().GetVisibleCount() >= count; }, 10000);
    }
    std::string logger;
};
} // namespace

// The three rows come in three ways: through logger, as a raw datagram, and as a record given
// directly to the page. The last is needed for values that cannot be carried on the wire.
TEST_F(CSysLogPageTest, LoggerMessagesShownWithNamesAndPictures)
{
    if (logger.empty())
        GTEST_SKIP() << "util-linux logger missing";
    CSysLogTab* page = Start();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(frame->GetLogic().HasSyslogServer());
    // One picture for each severity from 0 to 7, so the picture index in the checks below equals
    // the severity.
    EXPECT_EQ(page->GetImageCount(), 8);
    EXPECT_FALSE(Enabled(wxID_SAVE));
    EXPECT_FALSE(Enabled(wxID_CLEAR));
    Send({"--rfc3164", "-t", "vtag", "-p", "local1.warning"}, "first one");
    // Waiting before the next message is sent fixes the row order, on which the expected table
    // relies.
    ASSERT_TRUE(WaitRows(page, 1));
    // logger cannot send severity 9 or facility 30: a raw datagram can.
    const int fd = testutil::BindUdp();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(syslogPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // local7 from a raw datagram; severity 9 (three bits on the wire) and facility
    // 30 come as a record, below.
    const std::string raw = "<185>Dec 26 10:00:00 box oddtag: odd one";
    ASSERT_EQ(sendto(fd, raw.data(), raw.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(raw.size()));
    close(fd);
    ASSERT_TRUE(WaitRows(page, 2));
    CCommandResult result;
    result.m_code = CMD_SYSLOG_MESSAGE;
    result.m_sysLog = Record(3, 9, 30);
    // Record would give the time 1003, decades before the two real messages. Ten seconds from now
    // makes this record the latest of the three.
    result.m_sysLog.m_receiveTime = static_cast<int64_t>(std::time(nullptr)) + 10;
    page->OnResult(result);
    ASSERT_TRUE(WaitRows(page, 3));

    CLogCtrl<CSysLogTab>* list = page->GetList();
    EXPECT_EQ(list->GetItemCount(), 3);
    // In order of arrival. The picture follows the severity: Warning is 4, Alert is 1, and 9 has
    // no picture and gives -1.
    const struct
    {
        const char* priority;
        const char* facility;
        int image;
    } want[] = {{"Warning", "llocal1", 4}, {"Alert", "local7", 1}, {"9", "30", -1}};
    for (long row = 0; row < 3; ++row)
    {
        EXPECT_EQ(page->GetItemText(row, 0), want[row].priority) << row;
        EXPECT_EQ(page->GetItemText(row, 5), want[row].facility) << row;
        EXPECT_EQ(page->GetItemColumnImage(row, 0), want[row].image) << row;
        EXPECT_EQ(page->GetItemColumnImage(row, 1), -1);
    }
    EXPECT_EQ(page->GetItemText(0, 4), "vtag");
    EXPECT_EQ(page->GetItemText(0, 6), "first one");
    EXPECT_FALSE(page->GetItemText(0, 1).empty());
    EXPECT_FALSE(page->GetItemText(0, 2).empty()) << "logger's own time";
    EXPECT_FALSE(page->GetItemText(0, 3).empty());

    // Saved: the raw texts as received.
    EXPECT_TRUE(Enabled(wxID_SAVE));
    EXPECT_TRUE(Enabled(wxID_CLEAR));
    // The target is set before the command, as Save writes to this path. The file is read first
    // and removed afterwards, so a failed read leaves it behind.
    saveAs = wxFileName::CreateTempFileName(wxS("/tmp/velmora-syslog"));
    Command(wxID_SAVE);
    wxString saved;
    ASSERT_TRUE(wxFFile(saveAs).ReadAll(&saved));
    wxRemoveFile(saveAs);
    EXPECT_TRUE(saved.StartsWith(wxS("<"))) << saved;
    EXPECT_NE(saved.Find(wxS("vtag")), wxNOT_FOUND);
    EXPECT_NE(saved.Find(wxS("vtag: first one\n")), wxNOT_FOUND) << saved;
    // The line breaks on both sides show that the datagram fills a line of its own, unchanged,
    // including its priority number.
    EXPECT_NE(saved.Find(wxS("\n") + wxString(raw) + wxS("\n")), wxNOT_FOUND) << saved;
    // The end is "<14>" although the record has severity 9 and facility 30, so saving writes the
    // kept raw text and does not rebuild it from the fields.
    EXPECT_TRUE(saved.EndsWith(wxS("<14>n=3\n"))) << saved;

    // Sorted by Priority, the first click reverses the direction.
    page->SortByColumn(0);
    // Sorting goes by the severity number and not by the name: 9, 4, 1 descending, then 1 first
    // after the second click.
    EXPECT_EQ(page->GetItemText(0, 0), "9");
    EXPECT_EQ(page->GetItemText(1, 0), "Warning");
    EXPECT_EQ(page->GetItemText(2, 0), "Alert");
    page->SortByColumn(0);
    EXPECT_EQ(page->GetItemText(0, 0), "Alert");

    // A picture is taken only when the variable names a folder. It has no part in the result of
    // the test.
    if (const char* dir = std::getenv("VELMORA_UI_SHOTS"))
        if (guitest::ShowAndSettle(frame))
            guitest::SaveScaledPng(guitest::GrabScreen(frame->GetScreenRect()), 1, std::string(dir) + "/syslogpage.png");

    Command(wxID_CLEAR);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_FALSE(Enabled(wxID_SAVE));
    EXPECT_FALSE(Enabled(wxID_CLEAR));
    // After a clear the page has to go on receiving, and the first new row enables Save again.
    Send({"-t", "again", "-p", "user.notice"}, "after clear");
    ASSERT_TRUE(WaitRows(page, 1));
    EXPECT_TRUE(Enabled(wxID_SAVE));
}

TEST_F(CSysLogPageTest, AFilterHidesAndNotFilteredBringsAllBack)
{
    if (logger.empty())
        GTEST_SKIP() << "util-linux logger missing";
    {
        // The filter has to be stored before Start, so that the window finds it when it loads its
        // settings. The block ends this store's life before the window exists.
        CPropertyStorage store(&config, nullptr);
        store.Load();
        CFilter f;
        f.m_name = wxS("Only errors");
        // The rule compares column 0 with the shown name, so it takes the text "Error" and not the
        // number 3.
        f.m_rules.push_back(CFilterRule(0, CFilterRule::RULE_EQUAL, wxS("Error")));
        store.SaveFilters(2, {f});
    }
    CSysLogTab* page = Start();
    ASSERT_NE(page, nullptr);
    Send({"-t", "a", "-p", "user.err"}, "bad");
    Send({"-t", "b", "-p", "user.info"}, "fine");
    ASSERT_TRUE(WaitRows(page, 2));
    wxComboBox* filters = dynamic_cast<wxComboBox*>(page->GetSearchPanel()->FindWindow(CSearchPanel::ID_FILTER_SELECT));
    ASSERT_NE(filters, nullptr);
    const int only = filters->FindString(wxS("Only errors"));
    ASSERT_NE(only, wxNOT_FOUND);
    // SetSelection changes the box without sending an event, so the event a user's choice would
    // cause is sent by hand. It is handled before the lambda returns, and the rows can be checked
    // directly after it.
    auto choose = [&](int item) {
        filters->SetSelection(item);
        wxCommandEvent event(wxEVT_COMBOBOX, CSearchPanel::ID_FILTER_SELECT);
        event.SetEventObject(filters);
        event.SetInt(item);
        filters->GetEventHandler()->ProcessEvent(event);
    };
    choose(only);
    ASSERT_EQ(page->GetRows().GetVisibleCount(), 1u);
    EXPECT_EQ(page->GetItemText(0, 6), "bad");
    // A new message is filtered as it arrives.
    Send({"-t", "c", "-p", "user.info"}, "also fine");
    Send({"-t", "d", "-p", "user.err"}, "also bad");
    // Waits for the kept messages, because a hidden one does not change the visible count.
    // Checking for two visible rows alone could pass before "also fine" had been judged.
    ASSERT_TRUE(guitest::WaitFor([&] { return page->GetRows().GetKeptCount() == 4; }, 10000));
    ASSERT_TRUE(WaitRows(page, 2));
    EXPECT_EQ(page->GetRows().GetVisibleCount(), 2u);
    choose(filters->FindString(wxS("Not Filtered")));
    // The hidden messages were kept all along, so removing the filter shows them without their
    // being sent again.
    EXPECT_EQ(page->GetRows().GetVisibleCount(), 4u);
    EXPECT_EQ(page->GetList()->GetItemCount(), 4);
}

// A second thread sends while the main thread runs the window's loop, and a timer measures how
// long that loop is held up. Datagrams may be lost, so the checks are about order, limits and the
// newest messages and not about a complete set.
TEST_F(CSysLogPageTest, AFloodKeepsTheNewestAndTheWindowResponsive)
{
    CSysLogTab* page = Start();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(guitest::WaitFor([&] { return frame->GetLogic().HasSyslogServer(); }));
    const int perSecond = 20000, seconds = 10;
    // Written by the sending thread and read by the main one, hence atomic. The lambda holds
    // references to these locals, so the thread has to be joined before they go out of scope.
    std::atomic<int> sent{0};
    std::atomic<bool> done{false};
    std::thread sender([&] {
        const int fd = testutil::BindUdp();
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(syslogPort));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto start = std::chrono::steady_clock::now();
        const int total = perSecond * seconds;
        for (int n = 0; n < total; ++n)
        {
            // paced per millisecond
            const auto due = start + std::chrono::microseconds(static_cast<int64_t>(n) * 1000000 / perSecond);
            std::this_thread::sleep_until(due);
            char text[64];
            const int len = std::snprintf(text, sizeof text, "<14>flood: n=%d", n);
            sendto(fd, text, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            // Counts the attempts; the result of sendto is not looked at. A lost datagram
            // therefore still counts as sent.
            ++sent;
        }
        close(fd);
        done = true;
    });
    // A one-second timer of the window's loop: how late does it come?
    wxTimer timer;
    auto last = std::chrono::steady_clock::now();
    long worstLateMs = 0;
    int ticks = 0;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const auto now = std::chrono::steady_clock::now();
        // The lateness is the gap since the last tick minus the expected 1000 ms: a gap of 1180 ms
        // is 180 ms late. Ticks that come early give a negative number and leave the maximum as it
        // is.
        const long late = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count()) - 1000;
        worstLateMs = std::max(worstLateMs, late);
        last = now;
        ++ticks;
    });
    timer.Start(1000);
    // The wait keeps the window's loop running, so updates and timer ticks happen during it. The
    // limit is 30 seconds, 20 more than the sending should take.
    guitest::WaitFor([&] { return done.load(); }, (seconds + 20) * 1000);
    // The join blocks the loop until the thread has ended, so the timer is stopped first and no
    // tick from that time enters the figures.
    timer.Stop();
    sender.join();
    // What is queued is shown.
    guitest::WaitFor([&] { return false; }, 1500);
    const std::vector<CSysLogRecord>& kept = frame->GetLogic().GetSyslogMessages();
    const CSysLogRows& rows = page->GetRows();
    std::printf("flood: sent %d, page received %llu, logic kept %zu, page kept %zu, shown %zu, list updates %d, timer ticks %d, "
                "worst lateness %ld ms\n",
                sent.load(), static_cast<unsigned long long>(rows.GetAddedCount()), kept.size(), rows.GetKeptCount(), rows.GetVisibleCount(), page->GetUpdateCount(), ticks,
                worstLateMs);
    EXPECT_EQ(sent.load(), perSecond * seconds);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (the sanitizer builds handle a flood many times slower than it arrives)
    EXPECT_GE(ticks, seconds - 1);
    EXPECT_LE(worstLateMs, 250);
#endif
    // The page holds no more than 10000 messages and the flood is far larger, so it must be
    // exactly full. The checks below use 9999 as the last row and would be wrong with fewer, so
    // this one ends the test.
    ASSERT_EQ(rows.GetKeptCount(), 10000u);
    ASSERT_EQ(rows.GetVisibleCount(), 10000u);
    EXPECT_EQ(page->GetList()->GetItemCount(), 10000);
    // In arrival order, ending with what the logic got last; its kept messages are the
    // newest of the page's.
    for (size_t i = 1; i < rows.GetVisibleCount(); ++i)
        ASSERT_LT(Number(*rows.GetVisible(static_cast<long>(i - 1))), Number(*rows.GetVisible(static_cast<long>(i))));
    ASSERT_FALSE(kept.empty());
    EXPECT_GT(kept.size(), 600u);
    EXPECT_EQ(Number(*rows.GetVisible(9999)), Number(kept.back()));
    // Both lists are walked from their newest end, since they differ in length: i = 0 compares the
    // last kept message with row 9999, i = 1 the one before with row 9998.
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(Number(kept[kept.size() - 1 - i]), Number(*rows.GetVisible(static_cast<long>(9999 - i)))) << i;
    EXPECT_LT(static_cast<uint64_t>(page->GetUpdateCount()), rows.GetAddedCount()) << "updates batched";
}
