#include "smtptestutil.h"

#include "smtp/smtp.h"
#include "smtp/wxemail.h"

#include <gmock/gmock.h>

#include <algorithm>

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

namespace
{
const std::string kLongUser(60, 'u'); // base64 longer than 72 characters
const std::string kPassword = "p\xc3\xa4sswort-" + std::string(50, 'x');

std::unique_ptr<wxSMTP> MakeClient(int port, CSmtpRecorder& rec, const std::string& user,
                                   const std::string& password, const std::string& from,
                                   const std::vector<std::string>& recipients)
{
    auto smtp = std::make_unique<wxSMTP>(&rec);
    smtp->SetListener(&rec);
    smtp->SetHost("127.0.0.1", static_cast<unsigned short>(port));
    smtp->SetUser(wxString::FromUTF8(user));
    smtp->SetPassword(wxString::FromUTF8(password));
    auto message = std::make_unique<wxEmailMessage>("Velmora LOG Files ", "body\n", wxString::FromUTF8(from));
    for (const std::string& r : recipients)
    {
        message->AddTo(r);
        message->AddPending(r);
    }
    smtp->SetMessage(std::move(message));
    smtp->SetCurrentDelay(0);
    smtp->SetTotalWaited(0);
    smtp->SetMsPerSecond(0.01);
    wxSMTP* raw = smtp.get();
    rec.delay = [raw] { return raw->GetCurrentDelay(); };
    rec.waited = [raw] { return raw->GetTotalWaited(); };
    return smtp;
}

std::vector<std::string> Strings(const wxArrayString& list)
{
    std::vector<std::string> out;
    for (const wxString& s : list)
        out.push_back(s.ToStdString());
    return out;
}

struct DialogueCase
{
    const char* name;
    const char* mode;
    std::string user;
    std::string password; // the client's; the server expects kPassword
    std::string from;
    std::vector<std::string> recipients;
    int cancelAfter;
    std::vector<int> statuses;
    std::vector<std::string> errors; // substrings, in order
    size_t helos;
    size_t ehlos;
    std::vector<std::string> stored; // "STORED ..." lines
    std::vector<std::string> recipientReports;
    std::vector<std::string> pendingAfter;
    double firstDelay = 0;   // current delay at the first retry report
    double secondWaited = 0; // total waited at the second report
};

void PrintTo(const DialogueCase& c, std::ostream* os)
{
    *os << c.name;
}

class SmtpDialogue : public testing::TestWithParam<DialogueCase>
{
};

TEST_P(SmtpDialogue, AgainstLoopbackServer)
{
    const DialogueCase& c = GetParam();
    CSmtpPeer peer(c.mode, kLongUser, kPassword);
    CSmtpRecorder rec;
    rec.cancelAfter = c.cancelAfter;
    auto smtp = MakeClient(peer.port, rec, c.user, c.password, c.from, c.recipients);
    smtp->Start();
    ASSERT_TRUE(RunUntil([&] { return rec.Done(); })) << testing::PrintToString(peer.Log(""));

    EXPECT_EQ(rec.StatusCodes(), c.statuses);
    ASSERT_EQ(rec.errors.size(), c.errors.size()) << (rec.errors.empty() ? "" : rec.errors[0]);
    for (size_t i = 0; i < c.errors.size(); ++i)
        EXPECT_THAT(rec.errors[i], HasSubstr(c.errors[i]));
    EXPECT_EQ(peer.Log("HELO").size(), c.helos);
    EXPECT_EQ(peer.Log("EHLO").size(), c.ehlos);
    // every dialogue (one HELO each) ends with QUIT
    EXPECT_EQ(peer.Log("QUIT").size(), c.helos);
    EXPECT_EQ(peer.Log("STORED"), c.stored);
    EXPECT_EQ(peer.Log("DATA").empty(), c.stored.empty() && c.from.rfind("refusedata", 0) != 0);
    EXPECT_EQ(rec.sent, c.stored.empty() ? 0 : 1);
    EXPECT_EQ(rec.recipients, c.recipientReports);
    EXPECT_EQ(Strings(smtp->GetMessage()->GetPending()), c.pendingAfter);
    EXPECT_DOUBLE_EQ(rec.statuses[0].delay, c.firstDelay);
    if (rec.statuses.size() > 1)
    {
        EXPECT_DOUBLE_EQ(rec.statuses[1].waited, c.secondWaited);
    }
    if (!c.password.empty())
    {
        const std::string verdict = c.password == kPassword ? " OK" : " BAD";
        EXPECT_THAT(peer.Log("AUTH "), ElementsAre("AUTH LOGIN " + kLongUser + verdict));
    }
    else if (c.user.empty())
        EXPECT_TRUE(peer.Log("AUTHCMD").empty());
    else
        EXPECT_EQ(peer.Log("AUTHCMD").size(), 2u);
}

const std::string kOk = "ok@example.net";

INSTANTIATE_TEST_SUITE_P(
    Cases, SmtpDialogue,
    testing::Values(
        DialogueCase{"AuthAfter500", "ok", kLongUser, kPassword, "me@example.net", {kOk}, 1, {3}, {}, 1, 1,
                     {"STORED " + kOk}, {kOk + "=2"}, {}},
        DialogueCase{"AuthAfter503", "auth503", kLongUser, kPassword, "me@example.net", {kOk}, 1, {3}, {}, 1, 1,
                     {"STORED " + kOk}, {kOk + "=2"}, {}},
        DialogueCase{"AuthRefusedNoLoop", "authrefused", kLongUser, "", "me@example.net", {kOk}, 1, {0}, {"535"}, 1, 1,
                     {}, {}, {}},
        DialogueCase{"NoUserNoAuth", "ok", "", "", "me@example.net", {kOk}, 1, {3}, {}, 1, 0, {"STORED " + kOk},
                     {kOk + "=2"}, {}},
        DialogueCase{"OneRefused", "ok", "", "", "me@example.net", {"refuse@x.net", kOk}, 1, {3}, {"550"}, 1, 0,
                     {"STORED " + kOk}, {"refuse@x.net=0", kOk + "=2"}, {}},
        DialogueCase{"AllRefusedNoData", "ok", "", "", "me@example.net", {"refuse1@x.net", "refuse2@x.net"}, 1, {0},
                     {"550", "550"}, 1, 0, {}, {"refuse1@x.net=0", "refuse2@x.net=0"}, {}},
        DialogueCase{"DeferredOnlyRetriesWithoutData", "ok", "", "", "me@example.net", {"defer@x.net"}, 2, {1, 1}, {},
                     2, 0, {}, {"defer@x.net=1", "defer@x.net=1"}, {"defer@x.net"}, 0, 20},
        DialogueCase{"DeferredAfterAccepted", "ok", "", "", "me@example.net", {kOk, "defer@x.net", "never@x.net"}, 1,
                     {3}, {}, 1, 0, {"STORED " + kOk}, {kOk + "=2", "defer@x.net=1"}, {"never@x.net", "defer@x.net"}},
        DialogueCase{"Busy421", "ok", "", "", "me@example.net", {"busy@x.net"}, 1, {1}, {}, 1, 0, {}, {},
                     {"busy@x.net"}, 1800},
        DialogueCase{"DataRefused", "ok", "", "", "refusedata@example.net", {kOk}, 1, {0}, {"554"}, 1, 0, {},
                     {kOk + "=2"}, {}}),
    [](const testing::TestParamInfo<DialogueCase>& p) { return std::string(p.param.name); });

TEST(SmtpRetry, LostConnectionRetriesWithGrowingWaitsThenFails)
{
    CSmtpPeer peer("close");
    CSmtpRecorder rec;
    rec.cancelAfter = 100;
    auto smtp = MakeClient(peer.port, rec, "", "", "me@example.net", {kOk});
    smtp->SetResponseTimeout(2000); // a time-out counts the same as the loss
    smtp->Start();
    ASSERT_TRUE(RunUntil([&] { return rec.Done(); })) << testing::PrintToString(rec.StatusCodes());
    ASSERT_THAT(rec.StatusCodes(), ElementsAre(1, 1, 1, 1, 0));
    const double delays[] = {1800, 2700, 4050, 6075};
    const double waited[] = {0, 1800, 4500, 8550};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_DOUBLE_EQ(rec.statuses[i].delay, delays[i]);
        EXPECT_DOUBLE_EQ(rec.statuses[i].waited, waited[i]);
    }
    EXPECT_DOUBLE_EQ(smtp->GetTotalWaited(), 14625);
    EXPECT_EQ(peer.Log("CONNECT").size(), 5u);
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_THAT(Strings(smtp->GetMessage()->GetList(wxEmailMessage::LIST_FAILED)), ElementsAre(kOk));
}

TEST(SmtpRetry, SilentServerTimesOut)
{
    CSmtpPeer peer("silent");
    CSmtpRecorder rec;
    auto smtp = MakeClient(peer.port, rec, "", "", "me@example.net", {kOk});
    smtp->SetResponseTimeout(300);
    smtp->Start();
    ASSERT_TRUE(RunUntil([&] { return rec.Done(); }));
    EXPECT_THAT(rec.StatusCodes(), ElementsAre(1));
    EXPECT_DOUBLE_EQ(rec.statuses[0].delay, 1800);
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_EQ(peer.Log("CONNECT").size(), 1u);
}

TEST(SmtpRetry, ConnectionThatNeverComesAboutTimesOut)
{
    CSmtpPeer peer("backlog");
    ASSERT_TRUE(RunUntil([&] { return !peer.Log("READY").empty(); }, 10000));
    CSmtpRecorder rec;
    auto smtp = MakeClient(peer.port, rec, "", "", "me@example.net", {kOk});
    smtp->SetConnectTimeout(300);
    smtp->Start();
    // not refused: still connecting until the time-out
    EXPECT_FALSE(RunUntil([&] { return rec.Done(); }, 100));
    ASSERT_TRUE(RunUntil([&] { return rec.Done(); }));
    EXPECT_THAT(rec.StatusCodes(), ElementsAre(1));
    EXPECT_THAT(rec.errors, ElementsAre("Cannot connect to SMTP server"));
}

// Every reply multi-line and written a few bytes at a time: each command waits for
// the final line of the reply before it.
TEST(SmtpDialogueSplit, RepliesSplitAcrossReads)
{
    CSmtpPeer peer("split");
    CSmtpRecorder rec;
    auto smtp = MakeClient(peer.port, rec, "", "", "me@example.net", {kOk});
    smtp->Start();
    ASSERT_TRUE(RunUntil([&] { return rec.Done(); })) << testing::PrintToString(peer.Log(""));
    EXPECT_THAT(rec.StatusCodes(), ElementsAre(3));
    EXPECT_EQ(rec.sent, 1);
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_TRUE(peer.Log("EARLY").empty());
    EXPECT_THAT(peer.Log(""), ElementsAre("CONNECT", "HELO localhost", "MAIL FROM:<me@example.net>",
                                          "RCPT TO:<" + kOk + ">", "DATA", "STORED " + kOk, "QUIT"));
    EXPECT_THAT(testutil::ReadFile(peer.MessagePath(1)), HasSubstr("8bit\r\n\r\nbody\r\n\r\n--"));
}

// CR and LF in the addresses stay inside their command: nothing more reaches the server.
TEST(SmtpDialogueLines, LineBreaksInAddressesStartNoCommand)
{
    const struct
    {
        const char* name;
        std::string from, to;
    } cases[] = {
        {"sender", "me@x.net>\r\nHELO evil", kOk},
        {"recipient", "me@x.net", kOk + ">\r\nHELO evil"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSmtpPeer peer("ok");
        CSmtpRecorder rec;
        auto smtp = MakeClient(peer.port, rec, "", "", c.from, {c.to});
        smtp->SetResponseTimeout(1000); // a reply the client does not take ends in a time-out
        smtp->Start();
        ASSERT_TRUE(RunUntil([&] { return rec.Done(); }));
        ASSERT_TRUE(RunUntil([&] { return !peer.Log("QUIT").empty() || rec.StatusCodes() == std::vector<int>{1}; }));
        EXPECT_THAT(peer.Log("HELO"), ElementsAre("HELO localhost"));
        EXPECT_EQ(peer.Log("MAIL").size(), 1u);
        EXPECT_TRUE(peer.Log("STORED").empty());
    }
}

TEST(SmtpRetry, RefusedConnectionIsReportedAndRetried)
{
    CSmtpRecorder rec;
    auto smtp = MakeClient(testutil::FreePort(), rec, "", "", "me@example.net", {kOk});
    smtp->Start();
    ASSERT_TRUE(RunUntil([&] { return rec.Done(); }));
    EXPECT_THAT(rec.StatusCodes(), ElementsAre(1));
    EXPECT_THAT(rec.errors, ElementsAre("Cannot connect to SMTP server"));
}
} // namespace
