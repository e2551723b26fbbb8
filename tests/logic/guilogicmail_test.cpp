// The notification mail: what goes into it, when, and what is marked once it is sent;
// delivered to a real SMTP server on loopback.
#include "logictestutil.h"

#include "platform/secretkeyfile.h"
#include "smtp/smtp.h"
#include "smtp/smtptestutil.h"

#include <wx/datetime.h>

#include <unistd.h>

#include <functional>
#include <map>

namespace
{
// Drives the logic's mail round against an SMTP peer on loopback and checks both the text that
// arrives and the marks left on the log entries. Tests fill the application log and the syslog
// list, move the fake clock `now` past the 3600-second interval and call SendMailIfDue, directly
// or through Deliver or a timer tick. Starting a mail marks what it carries; the report that it
// was sent turns those marks into mailed entries and dropped messages. The two logs mark
// differently: an application entry goes from m_mailPending to m_mailed and stays, while a syslog
// record's m_mailed means "carried by a mail" and the record leaves the list after success.
class Mail : public LogicTest
{
protected:
    // The port is left out because it differs by test: a peer's own port, or a free one where
    // nothing listens.
    void SetUp() override
    {
        settings.SetString("smtp_srv", wxS("127.0.0.1"));
        settings.SetString("smtp_from", wxS("velmora@example.test"));
        settings.SetString("smtp_to", wxS("owner@example.test"));
        settings.SetInt("smtp_send_int", 3600);
    }
    // level is the highest severity number still mailed. Syslog counts downwards in urgency, so
    // with 3 a record of severity 2 or 3 goes out and one of severity 6 does not.
    void Options(bool appLog, bool sysLog, int level = 3)
    {
        settings.SetBool("smtp_app_log", appLog);
        settings.SetBool("smtp_sys_log", sysLog);
        settings.SetInt("smtp_save_syslog_level", level);
    }
    // The severity is set by hand and not read from the text, so the two have to agree: the number
    // in brackets is facility * 8 + severity, as in <11> = 1 * 8 + 3.
    void AddSyslog(const char* text, int severity)
    {
        CSysLogRecord r;
        r.m_rawText = wxString::FromUTF8(text);
        r.m_severity = severity;
        logic.GetSyslogMessages().push_back(r);
    }
    // Sends the mail that is due to a server on port and waits for its end.
    bool Deliver(CSmtpPeer& peer)
    {
        settings.SetInt("smtp_srv_port", peer.port);
        logic.SendMailIfDue();
        if (!logic.GetMailClient())
            return false;
        // A true result means the dialogue ended, not that it succeeded: a failed status skips the
        // wait for the marks and also returns true. Callers therefore check for STATUS_SENT or
        // read the message at the peer.
        if (!RunUntil([&] { return logic.GetMailClient()->GetStatus() != wxSMTP::STATUS_IN_PROGRESS; }, 20000))
            return false;
        // A sent mail is reported once the dialogue has ended.
        if (logic.GetMailClient()->GetStatus() == wxSMTP::STATUS_SENT)
            return RunUntil([&] { return AllPendingMailed(); }, 20000);
        return true;
    }
    // True when no mail is waiting for its report. An entry with neither flag is new and does not
    // count, and a syslog record still carrying m_mailed means the drop has not happened yet. The
    // const_cast is there because GetSyslogMessages is called on a const logic; nothing is changed
    // through it.
    bool AllPendingMailed() const
    {
        for (const CAppLogEntry& e : logic.GetAppLog().GetEntries())
            if (e.m_mailPending && !e.m_mailed)
                return false;
        for (const CSysLogRecord& r : const_cast<CGUILogic&>(logic).GetSyslogMessages())
            if (r.m_mailed)
                return false;
        return true;
    }
    // Messages are numbered from 1 in the order the peer received them.
    std::string Message(const CSmtpPeer& peer, int n) const { return testutil::ReadFile(peer.MessagePath(n)); }
};
} // namespace

TEST_F(Mail, AppLogAndSyslogAreMailedAndMarkedOnceSent)
{
    Options(true, true, 3);
    logic.AddAppLogEntry(CAppLogEntry(wxS("Program started")));
    logic.AddAppLogEntry(CAppLogEntry(PROP_NAT, REACT_FLUSH));
    AddSyslog("<11>router kernel: link down", 3);
    AddSyslog("<14>router dnsmasq: lease renewed", 6);
    CSmtpPeer peer("ok");
    ASSERT_TRUE(Deliver(peer));
    EXPECT_EQ(logic.GetMailClient()->GetStatus(), wxSMTP::STATUS_SENT);

    const std::string mail = Message(peer, 1);
    EXPECT_NE(mail.find("Subject: Velmora LOG Files"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Application LOG:\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\tApplication\tProgram started\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\tNAT\tDo Flush\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Syslog LOG:\r\n<11>router kernel: link down"), std::string::npos) << mail;
    EXPECT_EQ(mail.find("lease renewed"), std::string::npos) << "above the level, not mailed";

    for (const CAppLogEntry& e : logic.GetAppLog().GetEntries())
        EXPECT_TRUE(e.m_mailed) << e.GetEventText();
    EXPECT_TRUE(logic.GetSyslogMessages().empty()) << "mailed and unmailed records alike are dropped";

    // Within the interval nothing goes out; after it only what is new.
    logic.AddAppLogEntry(CAppLogEntry(wxS("Router connection established")));
    // Exactly 3600 seconds after the last mail is still too early; the one second added below
    // makes the next mail due.
    now += 3600;
    logic.SendMailIfDue();
    EXPECT_EQ(peer.Log("DATA").size(), 1u);
    now += 1;
    ASSERT_TRUE(Deliver(peer));
    const std::string second = Message(peer, 2);
    EXPECT_NE(second.find("Router connection established"), std::string::npos) << second;
    EXPECT_EQ(second.find("Program started"), std::string::npos) << second;
    // The first mail emptied the syslog list, so the heading is left out together with its
    // section.
    EXPECT_EQ(second.find("Syslog LOG:"), std::string::npos) << second;
}

// An empty round at time T makes no client but counts as the start of the interval. The record
// added afterwards is held back at T + 10 and goes out at T + 3610.
TEST_F(Mail, NothingNewSendsNothingButRestartsTheInterval)
{
    Options(false, true);
    CSmtpPeer peer("ok");
    settings.SetInt("smtp_srv_port", peer.port);
    logic.SendMailIfDue();
    EXPECT_EQ(logic.GetMailClient(), nullptr);
    AddSyslog("<11>router kernel: link down", 3);
    now += 10;
    logic.SendMailIfDue();
    EXPECT_EQ(logic.GetMailClient(), nullptr) << "the interval started with the empty round";
    now += 3600;
    ASSERT_TRUE(Deliver(peer));
    EXPECT_EQ(logic.GetMailClient()->GetStatus(), wxSMTP::STATUS_SENT);
}

TEST_F(Mail, OnlyTheAppLogWithoutSyslogStillSends)
{
    Options(true, false);
    logic.AddAppLogEntry(CAppLogEntry(wxS("Program started")));
    CSmtpPeer peer("ok");
    ASSERT_TRUE(Deliver(peer));
    EXPECT_EQ(logic.GetMailClient()->GetStatus(), wxSMTP::STATUS_SENT);
}

TEST_F(Mail, MissingServerSenderOrRecipientSendsNothing)
{
    Options(true, true);
    logic.AddAppLogEntry(CAppLogEntry(wxS("Program started")));
    // One setting is blanked at a time and put back afterwards, so the missing mail can be pinned
    // on that key.
    for (const char* key : {"smtp_srv", "smtp_from", "smtp_to"})
    {
        const wxString kept = settings.GetString(key);
        settings.SetString(key, wxString());
        logic.SendMailIfDue();
        EXPECT_EQ(logic.GetMailClient(), nullptr) << key;
        settings.SetString(key, kept);
    }
    Options(false, false);
    logic.SendMailIfDue();
    EXPECT_EQ(logic.GetMailClient(), nullptr);
}

TEST_F(Mail, AFailedMailKeepsEverythingForTheNextOne)
{
    Options(true, true);
    logic.AddAppLogEntry(CAppLogEntry(wxS("Program started")));
    AddSyslog("<11>router kernel: link down", 3);
    // Nothing listens: the client cannot connect and reports it.
    settings.SetInt("smtp_srv_port", testutil::FreePort());
    // Shrinks the client's second to 0.01 ms, so 60 of its seconds take 0.6 ms and the failure is
    // reported within the wait below. The hook has to be in place before SendMailIfDue creates the
    // client.
    logic.SetMailSetUp([](wxSMTP& client) { client.SetMsPerSecond(0.01); });
    logic.SendMailIfDue();
    ASSERT_NE(logic.GetMailClient(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Logged("SMTP Error: Cannot connect to SMTP server"); }, 20000));
    // After a failure the marks stay as they were when the mail started: the entry is pending but
    // not mailed, and the record is flagged but still listed. The next mail has to pick up such
    // marked items as well as new ones.
    EXPECT_FALSE(logic.GetAppLog().GetEntries().front().m_mailed);
    EXPECT_TRUE(logic.GetAppLog().GetEntries().front().m_mailPending);
    ASSERT_EQ(logic.GetSyslogMessages().size(), 1u);
    EXPECT_TRUE(logic.GetSyslogMessages()[0].m_mailed);

    // The delivery to the real peer runs with the client's normal timing.
    logic.SetMailSetUp(nullptr);
    CSmtpPeer peer("ok");
    now += 3601;
    ASSERT_TRUE(Deliver(peer));
    const std::string mail = Message(peer, 1);
    EXPECT_NE(mail.find("Program started"), std::string::npos);
    EXPECT_NE(mail.find("link down"), std::string::npos);
}

TEST_F(Mail, TheBodyHoldsTheApplicationLogThenTheSyslog)
{
    Options(true, true, 3);
    logic.AddAppLogEntry(CAppLogEntry(wxS("Program started")));
    logic.AddAppLogEntry(CAppLogEntry(PROP_NAT, REACT_FLUSH));
    AddSyslog("<11>router kernel: link down", 3);
    AddSyslog("<10>router kernel: out of memory", 2);
    CSmtpPeer peer("ok");
    ASSERT_TRUE(Deliver(peer));
    // Both entries were added without moving `now`, so one time string serves for both lines.
    // Advancing the clock between them would break the exact comparison.
    const std::string time = wxDateTime(static_cast<time_t>(now)).Format(wxS("%c")).ToStdString();
    // The syslog lines keep their order of arrival: the record of severity 3 stays ahead of the
    // more urgent one of severity 2.
    const std::string body = "Application LOG:\r\n" + time + "\tApplication\tProgram started\r\n" + time +
                             "\tNAT\tDo Flush\r\n"
                             "Syslog LOG:\r\n<11>router kernel: link down\r\n<10>router kernel: out of memory\r\n";
    const std::string mail = Message(peer, 1);
    // The blank line after the part's headers and the "--" that opens the next MIME boundary
    // enclose the body, so extra text before or after it fails the test too.
    EXPECT_NE(mail.find("8bit\r\n\r\n" + body + "--"), std::string::npos) << mail;
}

// What the mail carried is marked once it is sent: entries added and messages received
// while it was under way wait for the next one, and so does what an earlier mail left
// behind when the option for it is off now.
TEST_F(Mail, OnlyWhatTheSentMailCarriedIsMarked)
{
    settings.SetInt("smtp_srv_port", testutil::FreePort()); // the dialogue never ends here
    struct Case
    {
        const char* name;
        bool appLog, sysLog;      // options of the second mail
        bool entryMailed;         // the entry left pending by the first mail
        bool messageDropped;      // the message left marked by the first mail
    };
    // The second mail also takes up what the first left marked, provided its option is on. With
    // "app log only" the first entry becomes mailed, while the first message stays in the list
    // although it still has its mark.
    for (const Case& c : {Case{"both", true, true, true, true}, Case{"app log only", true, false, true, false},
                          Case{"syslog only", false, true, false, true}})
    {
        // The same logic serves all three cases, so both lists start empty; the clock keeps
        // running forward and makes two mails due in each case.
        logic.GetAppLog().GetEntries().clear();
        logic.GetSyslogMessages().clear();
        Options(true, true);
        logic.AddAppLogEntry(CAppLogEntry(wxS("first entry")));
        AddSyslog("<11>first message", 3);
        now += 3601;
        logic.SendMailIfDue(); // a mail that fails
        ASSERT_NE(logic.GetMailClient(), nullptr);

        Options(c.appLog, c.sysLog);
        logic.AddAppLogEntry(CAppLogEntry(wxS("second entry")));
        AddSyslog("<11>second message", 3);
        now += 3601;
        logic.SendMailIfDue();
        // Added between the start of the second mail and its report, so these carry no mark and
        // must survive in every case.
        logic.AddAppLogEntry(CAppLogEntry(wxS("late entry")));
        AddSyslog("<11>late message", 3);
        // Called by hand in place of a finished dialogue; it takes no list of what was sent and
        // has to go by the marks alone.
        logic.OnMailSent();

        std::map<std::string, bool> mailed;
        for (const CAppLogEntry& e : logic.GetAppLog().GetEntries())
            mailed[e.GetEventText().ToStdString()] = e.m_mailed;
        EXPECT_EQ(mailed["first entry"], c.entryMailed) << c.name;
        EXPECT_EQ(mailed["second entry"], c.appLog) << c.name;
        EXPECT_FALSE(mailed["late entry"]) << c.name;
        std::vector<std::string> kept;
        for (const CSysLogRecord& r : logic.GetSyslogMessages())
            kept.push_back(r.m_rawText.ToStdString());
        // Expected leftovers in order of arrival. "syslog only" leaves just the late message; "app
        // log only" leaves the first, second and late ones.
        std::vector<std::string> want;
        if (!c.messageDropped)
            want.push_back("<11>first message");
        if (!c.sysLog)
            want.push_back("<11>second message");
        want.push_back("<11>late message");
        EXPECT_EQ(kept, want) << c.name;
    }
}

// No interval is running yet after Start, so the first tick need not wait 3600 seconds. The test
// adds no entry itself: the "Program started" line it looks for comes from the logic.
TEST_F(Mail, TheFirstTickAfterStartMailsAtOnce)
{
    Options(true, false);
    CSmtpPeer peer("ok");
    settings.SetInt("smtp_srv_port", peer.port);
    logic.Start();
    logic.Notify();
    ASSERT_NE(logic.GetMailClient(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return logic.GetMailClient()->GetStatus() != wxSMTP::STATUS_IN_PROGRESS; }, 20000));
    EXPECT_EQ(logic.GetMailClient()->GetStatus(), wxSMTP::STATUS_SENT);
    EXPECT_NE(Message(peer, 1).find("\tApplication\tProgram started\r\n"), std::string::npos);
    logic.Stop();
}

// A stored SMTP password that no longer opens (its key file gone, from another machine
// or damaged): the tick logs why no mail went out and still does the rest of its work.
TEST_F(Mail, UnreadablePasswordIsLoggedAndTheTickGoesOn)
{
    const std::string notSent = "Mail not sent: the stored SMTP password cannot be read";
    const std::string keyFile = folder.dir + "/home/tovin/tovin.key";
    const std::string otherDir = testutil::MakeTempDir("otherkey");
    const struct
    {
        const char* name;
        // An ASSERT that fails inside a lambda leaves just the lambda, not the test; the
        // ASSERT_THROW after the call is what stops a case whose key was not spoiled.
        std::function<void()> spoil;
    } cases[] = {
        {"key file removed", [&] { ASSERT_EQ(unlink(keyFile.c_str()), 0); }},
        {"key file of another machine",
         [&] {
             // Protect is called for its side effect of creating a key file. Copying that file
             // over ours gives a well-formed key that does not match the stored password, unlike
             // the damaged file in the next case.
             CSecretKeyFile other(otherDir + "/tovin.key");
             std::string stored;
             wxString error;
             ASSERT_TRUE(other.Protect("x", "smtp_passw", stored, error)) << error;
             testutil::WriteFile(keyFile, testutil::ReadFile(other.GetPath()), 0600);
         }},
        {"key file damaged", [&] { testutil::WriteFile(keyFile, "not a key", 0600); }},
    };
    Options(true, true);
    g_routerCaps.mac_filter = true;
    Connected();
    CRecordingBind& macPage = NewBind();
    // A waiting page for the MAC filter state, so the hourly part of the tick has somewhere to
    // deliver a result that can be counted.
    logic.AddTask(CPollingTask(CMD_MAC_FILTER_STATE, CMD_MAC_FILTER_STATE, &macPage));
    uint16_t port = 9100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Stored anew for each case because the previous one spoiled the key. Reading it back
        // first shows that the later throw comes from spoil and not from a bad start.
        settings.SetSMTPPassword(wxS("secret"));
        ASSERT_EQ(settings.GetSMTPPassword(), wxS("secret"));
        c.spoil();
        ASSERT_THROW(settings.GetSMTPPassword(), CRTException);
        logic.AddAppLogEntry(CAppLogEntry(wxS("entry to mail")));
        AddSyslog("<11>router kernel: link down", 3);
        CListeningProgram listener;
        listener.m_found = true;
        // A fresh port per case, 9101 to 9103, so a rule made in an earlier case cannot pass for
        // this one's.
        listener.m_port = ++port;
        listener.m_moduleName = wxS("app");
        listener.m_programPort = wxString::Format("app:%u", static_cast<unsigned>(port));
        pc.listeners = {listener};
        // Results and log lines pile up over the cases, so the checks compare with the counts
        // taken just before the tick.
        const size_t macResults = macPage.results.size();
        const size_t logged = CountLoggedStarting(notSent);
        now += 3601; // the mail is due and the hour is a new one

        EXPECT_NO_THROW(logic.Notify());
        EXPECT_EQ(CountLoggedStarting(notSent), logged + 1);
        EXPECT_EQ(logic.GetMailClient(), nullptr);
        // The round must fail before it marks anything: a mark would claim that a mail carried the
        // item, though no client was ever created.
        for (const CAppLogEntry& e : logic.GetAppLog().GetEntries())
            EXPECT_FALSE(e.m_mailPending) << e.GetEventText();
        for (const CSysLogRecord& r : logic.GetSyslogMessages())
            EXPECT_FALSE(r.m_mailed);
        // The rest of the tick: automatic port forwarding and the hourly MAC list.
        bool ruled = false;
        for (const CPortForwardRule& r : logic.GetPortForwardRules())
            ruled = ruled || (r.m_automatic && r.m_firstPort == port);
        EXPECT_TRUE(ruled);
        // Exactly one more result: the new hour asks for the list once, and the mail failure
        // neither suppresses nor repeats it.
        EXPECT_EQ(macPage.results.size(), macResults + 1);
    }
    testutil::RemoveTree(otherDir);
}
