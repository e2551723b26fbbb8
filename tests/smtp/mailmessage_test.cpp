#include "smtptestutil.h"

#include "smtp/base64.h"
#include "smtp/smtp.h"
#include "smtp/wxemail.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

using testing::ElementsAre;

namespace
{
std::vector<std::string> Strings(const wxArrayString& list)
{
    std::vector<std::string> out;
    for (const wxString& s : list)
        out.push_back(s.ToStdString());
    return out;
}

TEST(Base64, GroupsPaddingAndLineBreaks)
{
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {std::string(54, '\xff'), std::string(72, '/') + "\r\n"},
        {std::string(55, '\xff'), std::string(72, '/') + "\r\n/w=="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char*>(c.in.data()), c.in.size()).ToStdString(), c.out)
            << c.in.size();
}

struct StatusCase
{
    int status;
    std::vector<std::string> pending, failed, deferred, accepted, sent;
};

TEST(EmailMessage, RecipientsMoveByMessageStatus)
{
    const StatusCase cases[] = {
        {0, {"b"}, {"c", "d", "a"}, {}, {}, {}},
        {1, {"d", "b", "a"}, {"c"}, {}, {}, {}},
        {3, {"d", "b"}, {"c"}, {}, {}, {"a"}},
        {7, {"d"}, {"c"}, {"b"}, {"a"}, {}},
    };
    for (const StatusCase& c : cases)
    {
        wxEmailMessage m("s", "b", "f");
        for (const char* r : {"a", "b", "c", "d"})
            m.AddPending(r);
        m.OnRecipientStatus(2, "a");
        m.OnRecipientStatus(1, "b");
        m.OnRecipientStatus(0, "c");
        m.OnRecipientStatus(2, "stranger"); // not pending: ignored
        m.OnRecipientStatus(2, "c");        // no longer pending: ignored
        m.OnMessageStatus(c.status);
        EXPECT_EQ(Strings(m.GetPending()), c.pending) << c.status;
        EXPECT_EQ(Strings(m.GetList(wxEmailMessage::LIST_FAILED)), c.failed) << c.status;
        EXPECT_EQ(Strings(m.GetList(wxEmailMessage::LIST_DEFERRED)), c.deferred) << c.status;
        EXPECT_EQ(Strings(m.GetList(wxEmailMessage::LIST_ACCEPTED)), c.accepted) << c.status;
        EXPECT_EQ(Strings(m.GetList(wxEmailMessage::LIST_SENT)), c.sent) << c.status;
    }
}

TEST(EmailMessage, EncodesHeadersBoundariesAndBodyLines)
{
    setenv("TZ", "UTC", 1);
    tzset();
    wxEmailMessage m("Velmora LOG Files ", wxString::FromUTF8("a\n.b\r\n..c\rd\u00e9\u20ac"), "me@x.net");
    m.AddTo("you@x.net");
    m.AddTo("him@x.net");
    std::ostringstream out;
    m.Encode(out, 86400 * 3 + 3723);
    const std::string t = "Sun, 01 Jan 1970 01:02:03";
    const std::string b = "---_" + t + "-boundary-" + t + "_---";
    EXPECT_EQ(out.str(), "From: me@x.net\r\nTo: you@x.net,him@x.net\r\nSubject: Velmora LOG Files \r\n"
                         "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" +
                             b +
                             "\"\r\n\r\n\r\nThis is a multi-part message in MIME format\r\n\r\n--" + b +
                             "\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
                             "8bit\r\n\r\na\r\n..b\r\n...c\r\nd\xe9?\r\n--" +
                             b + "--\r\n.\r\n");
}

// CR and LF in the header texts never start a header line of their own.
TEST(EmailMessage, LineBreaksInHeaderTextsBecomeBlanks)
{
    const struct
    {
        const char* field;
        wxString subject, from, to;
        std::string header;
    } cases[] = {
        {"subject", "Log\r\nBcc: evil@x.net", "me@x.net", "you@x.net", "Subject: Log  Bcc: evil@x.net\r\n"},
        {"from", "s", "me@x.net\nTo: evil@x.net", "you@x.net", "From: me@x.net To: evil@x.net\r\n"},
        {"to", "s", "me@x.net", "you@x.net\r\n\r\nbody", "To: you@x.net    body\r\n"},
    };
    for (const auto& c : cases)
    {
        wxEmailMessage m(c.subject, "text", c.from);
        m.AddTo(c.to);
        std::ostringstream out;
        m.Encode(out, 0);
        const std::string text = out.str();
        const std::string headers = text.substr(0, text.find("\r\n\r\n"));
        EXPECT_NE(headers.find(c.header), std::string::npos) << c.field << ": " << headers;
        EXPECT_EQ(headers.find("\nBcc"), std::string::npos) << c.field;
        EXPECT_EQ(headers.find("\nTo: evil"), std::string::npos) << c.field;
        size_t lines = 0;
        for (size_t at = 0; (at = headers.find("\r\n", at)) != std::string::npos; at += 2)
            ++lines;
        EXPECT_EQ(lines, 4u) << c.field; // From, To, Subject, MIME-Version before the last
        EXPECT_EQ(std::count(headers.begin(), headers.end(), '\n'), static_cast<long>(lines)) << c.field;
    }
}

// A text line longer than SMTP allows (1000 bytes with its CR LF) is broken into lines
// the server takes; a piece that starts with a dot is dot-stuffed too.
TEST(EmailMessage, LongBodyLinesAreBrokenForTheServer)
{
    const std::string head(998, 'a');
    const std::string body = "short\n" + head + ".tail" + std::string(2000, 'b') + "\n" + std::string(998, 'c');
    CSmtpPeer peer("ok");
    CSmtpRecorder rec;
    wxSMTP smtp(&rec);
    smtp.SetListener(&rec);
    smtp.SetHost("127.0.0.1", static_cast<unsigned short>(peer.port));
    auto m = std::make_unique<wxEmailMessage>("s", wxString::FromUTF8(body), "me@x.net");
    m->AddTo("ok@x.net");
    m->AddPending("ok@x.net");
    smtp.SetMessage(std::move(m));
    smtp.Start();
    ASSERT_TRUE(RunUntil([&] { return rec.Done(); }));
    ASSERT_EQ(rec.StatusCodes(), std::vector<int>{3}) << (rec.errors.empty() ? "" : rec.errors[0]);

    const std::string stored = testutil::ReadFile(peer.MessagePath(1));
    size_t longest = 0;
    for (size_t at = 0, next; at < stored.size(); at = next + 2)
    {
        next = stored.find("\r\n", at);
        if (next == std::string::npos)
            next = stored.size();
        longest = std::max(longest, next - at);
    }
    EXPECT_LE(longest, 998u);
    // 998 bytes on the wire: the stuffed dot counts, the server takes it away again
    const std::string expected = "short\r\n" + head + "\r\n.tail" + std::string(992, 'b') + "\r\n" +
                                 std::string(998, 'b') + "\r\n" + std::string(10, 'b') + "\r\n" +
                                 std::string(998, 'c') + "\r\n";
    EXPECT_NE(stored.find("8bit\r\n\r\n" + expected + "--"), std::string::npos);
}

// Through a real server, then read back by Python's e-mail parser.
TEST(EmailMessage, ParsedBackAfterDelivery)
{
    CSmtpPeer peer("ok");
    CSmtpRecorder rec;
    wxSMTP smtp(&rec);
    smtp.SetListener(&rec);
    smtp.SetHost("127.0.0.1", static_cast<unsigned short>(peer.port));
    const wxString body = wxString::FromUTF8("Syslog LOG:\nline\r\n.\r\nQUIT\n.\nend \u00e4\u0101");
    auto m = std::make_unique<wxEmailMessage>("Velmora LOG Files ", body, "me@x.net");
    m->AddTo("ok@x.net");
    m->AddPending("ok@x.net");
    m->AddAlternative(std::make_unique<wxMimePart>("text", "html", "<p>hi</p>"));
    m->AddAttachment(std::make_unique<wxMimePart>("application", "octet-stream", std::string(100, 'z'), "/tmp/app.log"));
    smtp.SetMessage(std::move(m));
    smtp.Start();
    ASSERT_TRUE(RunUntil([&] { return rec.Done(); }));
    ASSERT_EQ(rec.StatusCodes(), std::vector<int>{3});

    const char* script = R"(
import email, sys
m = email.message_from_bytes(open(sys.argv[1], 'rb').read())
print(m['From'], '|', m['To'], '|', repr(m['Subject']))
for p in m.walk():
    line = [p.get_content_type(), str(p.get_content_charset()), str(p.get_filename()),
            str(p['Content-Transfer-Encoding'])]
    if not p.is_multipart():
        line.append(repr(p.get_payload(decode=True)))
    print(' '.join(line))
)";
    std::string parsed;
    ASSERT_EQ(CChildProcess::Run({"/usr/bin/python3", "-c", script, peer.MessagePath(1)}, &parsed), 0) << parsed;
    EXPECT_EQ(parsed, "me@x.net | ok@x.net | 'Velmora LOG Files '\n"
                      "multipart/mixed None None None\n"
                      "multipart/alternative None None None\n"
                      "text/plain iso-8859-1 None 8bit b'Syslog LOG:\\r\\nline\\r\\n.\\r\\nQUIT\\r\\n.\\r\\nend \\xe4?'\n"
                      "text/html None None base64 b'<p>hi</p>'\n"
                      "application/octet-stream None /tmp/app.log base64 b'" +
                          std::string(100, 'z') + "'\n");
}
} // namespace
