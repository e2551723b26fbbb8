// The SysLog and Notification pages in the main window's options run: what they store
// after OK is what the program then uses. The syslog server moves to the new port and
// takes util-linux logger's message, a reaction runs its program, and the message goes
// out as mail to a real SMTP server with the stored user and password.

#include "dialogs/notifyoptions.h"
#include "dialogs/syslogoptions.h"

#include "mainwndtestutil.h"
#include "optionspagetestutil.h"
#include "peers/childprocess.h"
#include "smtp/smtp.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// Adds a scripted SMTP server to the main window fixture. It runs as a child process and keeps its
// log, its mails and its error output in m_dir, so StartSmtp has to succeed before MailWith or
// SmtpLog have anything to read.
class COptionPagesRunTest : public CMainWndTest
{
protected:
    void TearDown() override
    {
        // The order matters: the window closes first, then the server stops, and only then does
        // the directory go that the server writes into.
        Close();
        m_smtp.Stop();
        // m_dir is still empty when the test was skipped before StartSmtp, and then there is
        // nothing to remove.
        if (!m_dir.empty())
            testutil::RemoveTree(m_dir);
        CMainWndTest::TearDown();
    }
    bool StartSmtp()
    {
        m_dir = testutil::MakeTempDir("optmail");
        smtpPort = testutil::FreePort();
        std::string error;
        // The user and password given here are the same strings the test later types into the
        // Notification page; if the two differ, the login line expected in the log does not
        // appear.
        if (!m_smtp.Start({"/usr/bin/python3", testutil::TestsPath("smtp/smtpserver.py"), "--port",
                           std::to_string(smtpPort), "--mode", "ok", "--log", m_dir + "/log", "--out", m_dir,
                           "--user", "mailer", "--password", "S3cret pw"},
                          m_dir + "/stderr", &error))
        {
            ADD_FAILURE() << error;
            return false;
        }
        const pid_t pid = m_smtp.Pid();
        // Python needs time to start, so this waits until the child itself listens on the port.
        // Without it the first mail could meet a closed port.
        return guitest::WaitFor([&] { return testutil::ProcessListensOn(pid, smtpPort); }, 10000);
    }
    // The mail that holds text, if one came.
    std::string MailWith(const std::string& text) const
    {
        // Looks through msg-1.eml to msg-9.eml and returns the first match; a tenth mail would not
        // be seen.
        for (int n = 1; n < 10; ++n)
        {
            const std::string mail = testutil::ReadFile(m_dir + "/msg-" + std::to_string(n) + ".eml");
            if (mail.find(text) != std::string::npos)
                return mail;
        }
        return std::string();
    }
    std::string SmtpLog() const { return testutil::ReadFile(m_dir + "/log"); }

    int smtpPort = 0;
    std::string m_dir;
    CChildProcess m_smtp;
};
} // namespace

TEST_F(COptionPagesRunTest, StoredSettingsMoveTheSyslogServerRunAReactionAndSendMail)
{
    const std::string logger = testutil::FindProgram({"/usr/bin/logger", "/bin/logger"});
    if (logger.empty())
        GTEST_SKIP() << "util-linux logger missing";
    ASSERT_TRUE(StartSmtp());
    const std::string marker = m_dir + "/reaction-ran";
    // The space in the name is deliberate work for the reaction: the path has to pass through the
    // chooser, the settings and the start of the program in one piece, or the marker file is not
    // written.
    const std::string script = m_dir + "/on flap.sh";
    testutil::WriteFile(script, "#!/bin/sh\necho ran > '" + marker + "'\n", 0755);
    const int newPort = FreeUdpPort();

    // loopback is the router: its messages count for the reactions
    StoreConnection(wxS("127.0.0.1"), 23);
    Make();
    frame->Start();
    ASSERT_TRUE(frame->GetLogic().HasSyslogServer());

    // The options run: both pages loaded from the window's settings, edited, OK.
    int runs = 0;
    // Both pages' message boxes write into this one list, so the comparison after the run also
    // shows that the Notification page raised no message.
    std::vector<std::string> shown;
    CMainWnd::Dialogs d;
    // Stands in for the options dialog and returns true for OK. It holds references to locals of
    // this test, so it must not be called after the test body ends.
    d.options = [&](int, bool* restart) {
        ++runs;
        *restart = false;
        auto* dialog = new wxDialog(frame, wxID_ANY, wxS("Options"));
        // Lets Validate go down to the fields inside the pages; the dialog's direct children are
        // only the pages themselves.
        dialog->SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
        auto* syslog = new CSysLogOptions(dialog);
        auto* notify = new CNotifyOptions(dialog);
        // Answers with the script at once, so no file dialog waits for a user.
        syslog->SetFileChooser([&](wxWindow*) { return wxString::FromUTF8(script); });
        syslog->SetMessageBox([&](const wxString& text, const wxString&, long) {
            shown.push_back(text.utf8_string());
            return wxOK;
        });
        notify->SetMessageBox([&](const wxString& text, const wxString&, long) {
            shown.push_back(text.utf8_string());
            return wxOK;
        });
        syslog->LoadSettings(frame->GetSettings());
        notify->LoadSettings(frame->GetSettings());

        // 99999 is above 65535, so the first Validate has to fail and give the one message
        // expected below.
        syslog->GetPortField()->ChangeValue("99999");
        const bool refused = !dialog->Validate();
        syslog->GetPortField()->ChangeValue(wxString::Format("%d", newPort));
        syslog->GetPatternField(1)->SetValue(wxS("link flap"));
        // SetSelection alone sends no event in wxWidgets; PickEntry adds it, so the page reacts as
        // it does to a user's choice.
        PickEntry(syslog->GetActionList(1), 2);
        notify->GetServerField()->SetValue(wxS("127.0.0.1"));
        notify->GetPortField()->SetValue(wxString::Format("%d", smtpPort));
        notify->GetUserField()->SetValue(wxS("mailer"));
        notify->GetPasswordField()->SetValue(wxS("S3cret pw"));
        notify->GetFromField()->SetValue(wxS("velmora@example.test"));
        notify->GetToField()->SetValue(wxS("owner@example.test"));
        notify->GetSysLogBox()->SetValue(true);
        PickEntry(notify->GetPriorityList(), 7);
        PickEntry(notify->GetIntervalList(), 0);
        // If the bad port had been accepted, ok stays false, nothing is saved and the port check
        // after the run fails too.
        const bool ok = refused && dialog->Validate();
        if (ok)
        {
            syslog->SaveSettings(frame->GetSettings());
            notify->SaveSettings(frame->GetSettings());
        }
        dialog->Destroy();
        return ok;
    };
    frame->SetDialogs(d);
    frame->ShowOptions(0);
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(shown, std::vector<std::string>{"Port value out of range!"}) << "the first OK was refused";
    EXPECT_EQ(frame->GetSettings().GetSysLogUDPPort(), newPort);
    ASSERT_TRUE(frame->GetLogic().HasSyslogServer()) << "created again on the new port";
    // the old port is free again
    const int oldFd = testutil::BindUdp("127.0.0.1", syslogPort);
    EXPECT_GE(oldFd, 0) << "old port " << syslogPort << " still bound";
    if (oldFd >= 0)
        close(oldFd);

    // logger to the new port
    std::string out;
    // The -d option makes logger send over UDP, and the text contains the "link flap" pattern
    // stored for the reaction.
    ASSERT_EQ(CChildProcess::Run({logger, "-n", "127.0.0.1", "-P", std::to_string(newPort), "-d", "--rfc3164", "-t",
                                  "kernel", "-p", "kern.err", "eth0: link flap detected"},
                                 &out),
              0)
        << out;
    // A reference and not a copy, so each poll below sees the records added since the last one.
    auto& received = frame->GetLogic().GetSyslogMessages();
    ASSERT_TRUE(guitest::WaitFor(
        [&] {
            for (const CSysLogRecord& r : received)
                if (r.m_rawText.Contains(wxS("link flap detected")))
                    return true;
            return false;
        },
        10000));
    struct stat st;
    // The script runs as its own process and may finish after the message is listed, hence another
    // wait.
    EXPECT_TRUE(guitest::WaitFor([&] { return stat(marker.c_str(), &st) == 0; }, 10000)) << "the Run reaction";

    // the mail with the stored server, port, user and password
    frame->GetLogic().SendMailIfDue();
    ASSERT_TRUE(guitest::WaitFor([&] { return !MailWith("link flap detected").empty(); }, 20000)) << SmtpLog();
    const std::string mail = MailWith("link flap detected");
    EXPECT_NE(mail.find("Syslog LOG:"), std::string::npos) << mail;
    EXPECT_NE(mail.find("owner@example.test"), std::string::npos) << mail;
    EXPECT_NE(SmtpLog().find("AUTH LOGIN mailer OK"), std::string::npos) << SmtpLog();
    // and the settings file has no password in clear
    EXPECT_EQ(folder.AllFiles().find("S3cret"), std::string::npos);
}
