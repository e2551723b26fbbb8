// The logic's syslog handling with its server on loopback: the router-only filter and the
// acting reactions judged by the real sender, keeping and trimming, the daily file,
// actions by pattern, programs started without a shell, observers, set-up errors and
// the server's life.

#include "logictestutil.h"

#include "core/logfile.h"
#include "logic/syslogsrv.h"
#include "peers/testutil.h"

#include <wx/app.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Both are loopback addresses, so one machine can play two senders. The server binds to the first,
// and the first argument of SendUdp picks which of them a datagram comes from.
const char* const kRouter = "127.0.0.1";
const char* const kStranger = "127.0.0.2";

// A UDP port on 127.0.0.1 that nobody holds right now.
int FreeUdpPort()
{
    // The system picks the port and the socket is closed before returning, so the caller can bind
    // that number itself.
    const int fd = testutil::BindUdp(kRouter);
    if (fd < 0)
        throw std::runtime_error("no free UDP port");
    const int port = testutil::LocalPort(fd);
    close(fd);
    return port;
}

bool FileExists(const std::string& path)
{
    // Any failure of stat counts as absent, not only a missing file.
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Builds a record as if already parsed: the message is the whole raw text and the other fields are
// fixed. Only the text and the sender vary, as these are what the tests of filter and patterns
// depend on.
CSysLogRecord Record(const std::string& raw, const char* sender)
{
    CSysLogRecord r;
    r.m_rawText = wxString::FromUTF8(raw);
    r.m_host = wxS("router");
    r.m_tag = wxS("kernel");
    r.m_message = r.m_rawText;
    r.m_senderAddress = wxString::FromAscii(sender);
    r.m_severity = 4;
    r.m_facility = 0;
    return r;
}

// Hands the server's events to the logic, as the main window does.
class CSyslogEvents : public wxEvtHandler
{
public:
    explicit CSyslogEvents(CGUILogic& logic)
    {
        // The event serves only as a wake-up call. Its content is ignored and the logic fetches
        // the waiting records from its server itself. The logic is held by reference, so it must
        // outlive this handler's last event.
        Bind(wxEVT_SYSLOG_MESSAGE, [this, &logic](wxThreadEvent&) {
            ++events;
            logic.ProcessSyslogMessages();
        });
    }
    int events = 0;
};

class CThrowingBind : public CRecordingBind
{
public:
    void OnResult(const CCommandResult& r) override
    {
        // Records before throwing, so a test can still count how often the logic called this
        // observer.
        CRecordingBind::OnResult(r);
        throw std::runtime_error("observer failed");
    }
};

// Runs the inherited logic against a real server on loopback. The members here are destroyed
// before the base class, which holds the logic, so the destructor has to stop the logic while the
// event target and observers still exist.
class SyslogLogicTest : public LogicTest
{
protected:
    SyslogLogicTest() : events(logic), dir(testutil::MakeTempDir("syslog"))
    {
        host.target = &events;
        // Port 0 lets the system choose a free one, so tests don't collide; StartServer reports
        // the number actually bound.
        settings.SetInt("sl_udp_port", 0);
        // Replaces the logic's way of making a server, so that tests can bind it to loopback, keep
        // a pointer to it and force failures. The flags are read at each call, so a test may
        // change them between creations.
        logic.SetSyslogFactory([this](wxEvtHandler* owner, int port) -> CSysLogSrv* {
            // Counted before the failure check, so an attempt that yields no server counts too.
            ++made;
            if (failCreate)
                return nullptr;
            server = new CSysLogSrv(owner, port, 0, SL_LISTEN_UDP, kRouter);
            if (failStart)
                server->Stop(); // a stopped server refuses to start
            return server;
        });
    }
    ~SyslogLogicTest() override
    {
        // Before the event target and the observers go.
        logic.Stop();
        testutil::RemoveTree(dir);
    }

    // Lets events through until pred holds (bounded).
    bool Until(const std::function<bool()>& pred, int timeoutMs = 5000)
    {
        // Events are processed before the predicate is tested, so each test sees the effects of
        // what has just arrived. On timeout the result is false and the caller decides whether
        // that is fatal.
        for (long long end = testutil::NowMs() + timeoutMs; testutil::NowMs() < end;)
        {
            // through the application: a handler's own call locks up when it has none
            wxTheApp->ProcessPendingEvents();
            if (pred())
                return true;
            testutil::SleepMs(5);
        }
        return false;
    }
    // A started server bound on loopback; its UDP port.
    int StartServer()
    {
        // The checks in here do not end the test, so callers must assert a non-zero port or a
        // non-null server before going on.
        logic.CreateSyslogServer();
        EXPECT_TRUE(logic.HasSyslogServer());
        // Having a server is not enough: it exists even when its port cannot be bound, so wait
        // until it really listens.
        EXPECT_TRUE(Until([this] { return server && server->IsListening(); }));
        return server ? server->GetUdpPort() : 0;
    }
    void ConnectTo(const char* routerHost)
    {
        // Makes the given address the logic's current router, against which senders are judged. It
        // may be called again to switch routers, and it can leave commands in the worker's queue.
        CConParams p = Params();
        p.m_host = wxString::FromAscii(routerHost);
        logic.CreateLinkToRouter(p);
    }
    bool Kept(const std::string& raw)
    {
        // Compares the whole raw text, so a marker or message must match exactly and not just be
        // contained in another.
        for (const CSysLogRecord& r : logic.GetSyslogMessages())
            if (r.m_rawText == wxString::FromUTF8(raw))
                return true;
        return false;
    }
    // Sends from the router a marker and waits for it: what was sent before it is done.
    bool SendAndSettle(int port, const std::string& marker)
    {
        // A rejected message leaves nothing to wait for, so a later accepted one shows that its
        // turn has passed. The marker must not be in the kept list already, or the wait ends at
        // once. It is sent from kRouter, so with the filter on this works only while that is the
        // connected router.
        return testutil::SendUdp(kRouter, port, marker) && Until([&] { return Kept(marker); });
    }
    // Hands the record to the logic through the server's queue.
    void Deliver(const CSysLogRecord& record)
    {
        // Skips the socket and the parser, and runs the processing before returning, so callers
        // can check the results without waiting. It needs a server that has been started.
        CCommandResult r(CMD_SYSLOG_MESSAGE, 0);
        r.m_sysLog = record;
        server->PushResult(r);
        logic.ProcessSyslogMessages();
    }
    int RebootsQueued()
    {
        int n = 0;
        // Taking the commands empties the queue, so each call counts only reboots queued since the
        // last one and discards all other commands.
        for (const CCommand& c : Worker().Take())
            if (c.m_code == CMD_RUN_SCRIPT && c.m_text == wxS("reboot"))
                ++n;
        return n;
    }
    bool LoggedStarting(const std::string& prefix) const { return CountLoggedStarting(prefix) > 0; }
    static std::string RebootReason(const std::string& raw)
    {
        // The logged reason holds the complete raw text, so reboots caused by different messages
        // can be counted apart.
        return "Do Action: Reboot.Reason: Syslog message received[" + raw + "]";
    }
    void SetAction(uint8_t id, const wxString& pattern, int reaction, const wxString& program = wxString())
    {
        // Changes one entry in a copy of the map and stores the whole map back, so actions under
        // other ids stay. An id already in use is overwritten.
        CPropertyStorage::ActionMap actions = settings.GetActions();
        CSysLogAction& a = actions[id];
        a.m_pattern = pattern;
        a.m_reaction = reaction;
        a.m_program = program;
        settings.SetActions(actions);
    }

    CSyslogEvents events;
    CThrowingBind thrower; // the logic is stopped before it goes
    std::string dir;
    CSysLogSrv* server = nullptr; // the last one made; owned by the logic
    int made = 0;
    // Read by the server factory; failCreate is tested first and so wins if both are set.
    bool failCreate = false, failStart = false;
};
} // namespace

// The option is changed while the server runs, so it has to be honoured for each message and not
// just at start.
TEST_F(SyslogLogicTest, RouterOnlyFilterJudgesTheRealSender)
{
    ConnectTo(kRouter);
    const int port = StartServer();
    ASSERT_NE(port, 0);
    struct Case
    {
        const char* name;
        bool routerOnly;
        const char* from;
        std::string text; // the host inside the message never counts
        bool kept;
    };
    // The first two cases are mirror images: the text names the router but comes from elsewhere,
    // then the reverse. The last shows that text without a syslog header is still kept.
    const std::vector<Case> cases = {
        {"stranger naming the router", true, kStranger, "<13>Dec 21 10:00:00 127.0.0.1 app: forged", false},
        {"router naming another host", true, kRouter, "<13>Dec 21 10:00:01 elsewhere app: real", true},
        {"stranger, filter off", false, kStranger, "<13>Dec 21 10:00:02 pc app: shown", true},
        {"unparsable from the router", true, kRouter, "no header at all", true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        settings.SetBool("sl_rt_only_opt", c.routerOnly);
        ASSERT_TRUE(testutil::SendUdp(c.from, port, c.text));
        // The running number makes each marker new; a repeated one would be found from the earlier
        // case and end the wait too soon.
        ASSERT_TRUE(SendAndSettle(port, "<13>marker " + std::to_string(++n)));
        EXPECT_EQ(Kept(c.text), c.kept);
    }
    for (const CSysLogRecord& r : logic.GetSyslogMessages())
    {
        if (r.m_rawText.StartsWith(wxS("<13>Dec 21 10:00:02")))
        {
            // The text of this message names "pc" as its host, so the address can only have come
            // from the datagram's source.
            EXPECT_EQ(r.m_senderAddress, kStranger);
        }
    }
}

// The option decides only whether a stranger's message is shown. A reboot needs the real router as
// sender in both settings.
TEST_F(SyslogLogicTest, ActingReactionsOnlyForTheRouterWhateverTheOption)
{
    ConnectTo(kRouter);
    // Throws away what connecting may have queued, leaving the queue empty for the counts below.
    Worker().Take();
    const int port = StartServer();
    ASSERT_NE(port, 0);
    SetAction(1, wxS("*table full, dropping packet*"), REACT_REBOOT);
    const std::string text = "<4>Dec 21 10:00:00 router kernel: ip_conntrack: table full, dropping packet.";
    for (const bool routerOnly : {false, true})
    {
        SCOPED_TRACE(routerOnly ? "filter on" : "filter off");
        settings.SetBool("sl_rt_only_opt", routerOnly);
        // Both rounds use the same text and marker, so leftovers from the first would satisfy the
        // checks of the second.
        logic.GetSyslogMessages().clear();

        ASSERT_TRUE(testutil::SendUdp(kStranger, port, text));
        ASSERT_TRUE(SendAndSettle(port, "<13>marker"));
        EXPECT_EQ(Kept(text), !routerOnly); // shown when the filter is off
        EXPECT_EQ(RebootsQueued(), 0);
        EXPECT_EQ(CountLogged(RebootReason(text)), 0u);

        // The same text from the router must act, which proves that the pattern matches and that
        // only the sender held it back before.
        ASSERT_TRUE(testutil::SendUdp(kRouter, port, text));
        ASSERT_TRUE(Until([&] { return CountLogged(RebootReason(text)) == 1; }));
        EXPECT_EQ(RebootsQueued(), 1);
        // Reset the count of logged reasons, or the next round would start at 1.
        logic.GetAppLog().GetEntries().clear();
    }
}

// The router's address changes under a running server, which is not restarted; the filter must use
// the new address from then on.
TEST_F(SyslogLogicTest, RouterAddressFollowsTheConnection)
{
    settings.SetBool("sl_rt_only_opt", true);
    ConnectTo(kRouter);
    const int port = StartServer();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(testutil::SendUdp(kRouter, port, "<13>first"));
    ASSERT_TRUE(SendAndSettle(port, "<13>marker 1"));
    EXPECT_TRUE(Kept("<13>first"));

    // Another router: the old one's messages are not its own.
    ConnectTo(kStranger);
    ASSERT_TRUE(testutil::SendUdp(kRouter, port, "<13>second"));
    // SendAndSettle would not do here: it sends from kRouter, which the filter now rejects, so its
    // marker would never be kept.
    ASSERT_TRUE(testutil::SendUdp(kStranger, port, "<13>marker 2"));
    ASSERT_TRUE(Until([&] { return Kept("<13>marker 2"); }));
    EXPECT_FALSE(Kept("<13>second"));
}

TEST_F(SyslogLogicTest, KeptMessagesTrimmedBy341AfterMoreThan1024)
{
    StartServer();
    ASSERT_NE(server, nullptr);
    struct Case
    {
        size_t before, after;
    };
    // The limit is tested before the new message is added. With 1024 kept nothing is dropped and
    // the list grows to 1025; with 1025 kept, 341 go and one comes, 1025 - 341 + 1 = 685.
    for (const Case& c : std::vector<Case>{{1023, 1024}, {1024, 1025}, {1025, 685}})
    {
        SCOPED_TRACE(c.before);
        // A reference to the logic's own list, so it can be filled directly without running each
        // record through the processing.
        std::vector<CSysLogRecord>& kept = logic.GetSyslogMessages();
        kept.clear();
        for (size_t i = 0; i < c.before; ++i)
            kept.push_back(Record("old " + std::to_string(i), kStranger));
        Deliver(Record("newest", kStranger));
        ASSERT_EQ(kept.size(), c.after);
        EXPECT_EQ(kept.back().m_rawText, "newest");
        if (c.before == 1025)
        {
            // Entries 0 to 340 are the 341 dropped, so the oldest go first and number 341 becomes
            // the front.
            EXPECT_EQ(kept.front().m_rawText, "old 341");
        }
    }
}

TEST_F(SyslogLogicTest, AutosaveWritesTheRawTextToTheDailyFile)
{
    StartServer();
    ASSERT_NE(server, nullptr);
    // The test makes neither level of this folder itself, and the path contains a blank.
    const std::string logDir = dir + "/syslog files/new";
    settings.SetString("sl_log_dir", wxString::FromUTF8(logDir));
    // Uses the fixture's time to work out the name of the daily file that the logic should write.
    CLogFile probe(nullptr, [this] { return now; });
    probe.SetFolder(wxString::FromUTF8(logDir));
    const std::string file = probe.GetFileName().utf8_string();

    settings.SetBool("sl_log_enable_autosave", false);
    Deliver(Record("not saved", kStranger));
    // Reading a file that was never made gives an empty string, so this holds when nothing was
    // written.
    EXPECT_EQ(testutil::ReadFile(file), "");

    settings.SetBool("sl_log_enable_autosave", true);
    CSysLogRecord latin = Record("", kStranger);
    // Built by hand because Record reads its text as UTF-8, where a lone E9 byte would be invalid.
    latin.m_rawText = wxS("<13>caf") + wxString(wxUniChar(0xE9)) + wxS(" ok"); // the byte E9, widened
    Deliver(latin);
    Deliver(Record("two\nlines\r\n", kStranger));
    // Each message takes exactly one line ending in CR LF. The E9 character is written as UTF-8,
    // C3 A9; the line feed inside the second message becomes a blank, and its own line end is not
    // doubled.
    EXPECT_EQ(testutil::ReadFile(file), "<13>caf\xc3\xa9 ok\r\ntwo lines\r\n");
    EXPECT_EQ(logic.GetSyslogMessages().back().m_rawText, "two\nlines\r\n"); // kept as received
}

TEST_F(SyslogLogicTest, ActionsByWildcardAndSubstring)
{
    ConnectTo(kRouter);
    Worker().Take();
    StartServer();
    ASSERT_NE(server, nullptr);
    struct Action
    {
        uint8_t id;
        const char* pattern;
        int reaction;
    };
    struct Case
    {
        const char* name;
        std::vector<Action> actions;
        std::string text;
        int reboots;
    };
    // A wildcard pattern has to cover the whole text, so "kernel" fails that way on "<4>Dec 21
    // kernel: oops" but is then found as a substring. In the last case ids 7 and 2 match while "x"
    // does not occur, giving two reboots: every matching action runs, not just the first.
    const std::vector<Case> cases = {
        {"wildcard", {{1, "*fail*", REACT_REBOOT}}, "sshd: auth failure for root", 1},
        {"wildcard with ?", {{1, "k?rnel:*", REACT_REBOOT}}, "kernel: oops", 1},
        {"substring where the wildcard fails", {{1, "kernel", REACT_REBOOT}}, "<4>Dec 21 kernel: oops", 1},
        {"case matters", {{1, "KERNEL", REACT_REBOOT}}, "kernel: oops", 0},
        {"no match", {{1, "*fail*", REACT_REBOOT}}, "all is well", 0},
        {"empty pattern skipped", {{1, "", REACT_REBOOT}}, "anything", 0},
        {"no reaction", {{1, "kernel", REACT_NONE}}, "kernel: oops", 0},
        {"flush does nothing here", {{1, "kernel", REACT_FLUSH}}, "kernel: oops", 0},
        {"several actions", {{7, "*oops*", REACT_REBOOT}, {2, "kernel", REACT_REBOOT}, {4, "x", REACT_REBOOT}},
         "kernel: oops", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetAction only adds or replaces entries, so actions of the previous case must be removed
        // first.
        settings.SetActions(CPropertyStorage::ActionMap());
        for (const Action& a : c.actions)
            SetAction(a.id, wxString::FromUTF8(a.pattern), a.reaction);
        // Several cases share the text "kernel: oops", so their logged reasons would add up
        // without this.
        logic.GetAppLog().GetEntries().clear();
        Deliver(Record(c.text, kRouter));
        EXPECT_EQ(RebootsQueued(), c.reboots);
        EXPECT_EQ(CountLogged(RebootReason(c.text)), static_cast<size_t>(c.reboots));
    }
}

TEST_F(SyslogLogicTest, ScriptReactionStartsAProgramWithBlanksInItsPath)
{
    ConnectTo(kRouter);
    StartServer();
    ASSERT_NE(server, nullptr);
    // Blanks in both the folder and the file name: a shell given the bare path would split it and
    // find no such program.
    const std::string blankDir = dir + "/with blank";
    ASSERT_EQ(mkdir(blankDir.c_str(), 0755), 0);
    const std::string script = blankDir + "/run me.sh";
    const std::string out = blankDir + "/ran";
    // Records its argument count and how it was called.
    testutil::WriteFile(script, "#!/bin/sh\necho \"$# $0\" > " + testutil::ShellQuote(out + ".tmp") +
                                    "\nmv " + testutil::ShellQuote(out + ".tmp") + " " +
                                    testutil::ShellQuote(out) + "\n",
                        0755);
    SetAction(3, wxS("*link down*"), REACT_SCRIPT, wxString::FromUTF8(script));
    // This pattern matches the message too, so the empty program is really reached; it must
    // neither start anything nor log a failure.
    SetAction(4, wxS("kernel"), REACT_SCRIPT, wxString()); // no program: nothing

    Deliver(Record("<3>kernel: eth1 link down", kRouter));
    ASSERT_TRUE(Until([&] { return FileExists(out); }));
    // Zero arguments and the full path as the script's own name show that the path arrived in one
    // piece.
    EXPECT_EQ(testutil::ReadFile(out), "0 " + script + "\n");
    EXPECT_FALSE(LoggedStarting("Failed to start program"));
}

// The children of this process, running or not yet reaped: a started program shows at once.
size_t ChildCount()
{
    size_t n = 0;
    const std::string self = std::to_string(getpid());
    // If /proc cannot be opened the loop is skipped and the count is 0.
    DIR* proc = opendir("/proc");
    while (dirent* e = proc ? readdir(proc) : nullptr)
    {
        const std::string entry = e->d_name;
        // Only entries made up of digits are processes.
        if (entry.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = testutil::ReadFile("/proc/" + entry + "/stat");
        // The program name stands in parentheses and may itself hold blanks or parentheses, so
        // parsing starts after the last one. From "42 (run me.sh) S 7 ..." the rest gives state
        // "S" and parent "7".
        const size_t close = stat.rfind(')');
        // A process can end between the listing and the read; its text is then empty and it is
        // skipped.
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self)
            ++n;
    }
    if (proc)
        closedir(proc);
    return n;
}

TEST_F(SyslogLogicTest, ForgedMessageStartsNoProgram)
{
    ConnectTo(kRouter);
    StartServer();
    ASSERT_NE(server, nullptr);
    const std::string script = dir + "/run.sh";
    testutil::WriteFile(script, "#!/bin/sh\nexit 0\n", 0755);
    SetAction(5, wxS("*link down*"), REACT_SCRIPT, wxString::FromUTF8(script));
    for (const bool routerOnly : {false, true})
    {
        SCOPED_TRACE(routerOnly ? "filter on" : "filter off");
        settings.SetBool("sl_rt_only_opt", routerOnly);
        // Taken anew in each round, because the program started in the previous one may still be
        // counted.
        const size_t before = ChildCount(); // a program that ended stays counted until reaped
        Deliver(Record("<3>kernel: eth1 link down", kStranger));
        EXPECT_EQ(ChildCount(), before);
        // The same record from the router must start exactly one program, so the unchanged count
        // above is due to the sender and not to a pattern that fails.
        Deliver(Record("<3>kernel: eth1 link down", kRouter));
        EXPECT_EQ(ChildCount(), before + 1);
    }
}

TEST_F(SyslogLogicTest, ObserversFedAndOneThatThrowsDoesNotStopTheNext)
{
    CRecordingBind& second = NewBind();
    CRecordingBind& other = NewBind();
    // The throwing observer is added first, so the next one is fed only if the logic catches the
    // exception.
    logic.AddTask(CPollingTask(CMD_SYSLOG_MESSAGE, CMD_SYSLOG_MESSAGE, &thrower));
    logic.AddTask(CPollingTask(CMD_SYSLOG_MESSAGE, CMD_SYSLOG_MESSAGE, &second));
    // Registered for a different command, so no syslog message may reach it.
    logic.AddTask(CPollingTask(CMD_CONN_LIST, CMD_CONN_LIST, &other));
    const int port = StartServer();
    ASSERT_NE(port, 0);
    const std::string text = "<30>Dec 21 10:00:00 router dropbear[123]: login";
    ASSERT_TRUE(testutil::SendUdp(kStranger, port, text));
    ASSERT_TRUE(testutil::SendUdp(kStranger, port, "<30>second"));
    ASSERT_TRUE(Until([&] { return second.results.size() == 2; }));
    // Two results mean that an observer which threw once is still fed the next message.
    EXPECT_EQ(thrower.results.size(), 2u);
    EXPECT_TRUE(other.results.empty());
    const CCommandResult& r = second.results.front();
    EXPECT_EQ(r.m_code, CMD_SYSLOG_MESSAGE);
    EXPECT_EQ(r.m_sysLog.m_rawText, text);
    EXPECT_EQ(r.m_sysLog.m_host, "router");
    EXPECT_EQ(r.m_sysLog.m_tag, "dropbear[123]");
    EXPECT_EQ(r.m_sysLog.m_senderAddress, kStranger);
    // The mail mark is the mail's business.
    ASSERT_EQ(logic.GetSyslogMessages().size(), 2u);
    for (const CSysLogRecord& kept : logic.GetSyslogMessages())
        EXPECT_FALSE(kept.m_mailed);
}

TEST_F(SyslogLogicTest, PortThatCannotBeBoundIsLogged)
{
    // This socket stays open until the end of the test, so the server finds its port taken.
    const int fd = testutil::BindUdp(kRouter);
    ASSERT_GE(fd, 0);
    const int port = testutil::LocalPort(fd);
    settings.SetInt("sl_udp_port", port);
    logic.CreateSyslogServer();
    // A failed bind does not count as failed creation: the server object stays, and the error
    // arrives as a log entry of its own.
    EXPECT_TRUE(logic.HasSyslogServer());
    const std::string expected = "Syslog server: cannot bind UDP port " + std::to_string(port) + " on 127.0.0.1";
    EXPECT_TRUE(Until([&] { return LoggedStarting(expected); }));
    EXPECT_EQ(CountLogged("Failed to create syslogd server."), 0u);
    close(fd);
}

TEST_F(SyslogLogicTest, FailedCreationOrStartIsLogged)
{
    for (const bool create : {true, false})
    {
        SCOPED_TRACE(create ? "no server made" : "start refused");
        failCreate = create;
        // Exactly one way of failing per round: the factory returns null, or it returns a server
        // that refuses to start. Both must leave the logic without a server and log the same
        // message once.
        failStart = !create;
        logic.GetAppLog().GetEntries().clear();
        logic.CreateSyslogServer();
        EXPECT_FALSE(logic.HasSyslogServer());
        EXPECT_EQ(CountLogged("Failed to create syslogd server."), 1u);
        logic.ProcessSyslogMessages(); // without a server: nothing
    }
}

TEST_F(SyslogLogicTest, CreatingAgainReplacesTheServerAndStopEndsIt)
{
    // A fixed port instead of 0, so that both servers compete for the same one.
    const int port = FreeUdpPort();
    settings.SetInt("sl_udp_port", port);
    ASSERT_EQ(StartServer(), port);
    // The second one can bind the port only once the first has let it go.
    ASSERT_EQ(StartServer(), port);
    EXPECT_EQ(made, 2);
    // Messages about a port that cannot be bound begin with this prefix, so none means the second
    // bind succeeded.
    EXPECT_FALSE(LoggedStarting("Syslog server:"));
    ASSERT_TRUE(testutil::SendUdp(kStranger, port, "<13>once"));
    ASSERT_TRUE(Until([&] { return Kept("<13>once"); }));
    // Exactly one copy: the replaced server no longer delivers anything.
    EXPECT_EQ(logic.GetSyslogMessages().size(), 1u);

    logic.Stop();
    EXPECT_FALSE(logic.HasSyslogServer());
    // Binding the port here is the proof that stopping released it.
    const int fd = testutil::BindUdp(kRouter, port);
    EXPECT_GE(fd, 0) << "the port is still held";
    if (fd >= 0)
        close(fd);
    logic.StopSyslogServer(); // again: nothing
}
