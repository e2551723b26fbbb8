#pragma once

// What the mail client tests share: wxWidgets with an active console event loop, a
// loopback SMTP server run from smtpserver.py, and a recorder of the client's reports.

#include "peers/childprocess.h"
#include "peers/testutil.h"
#include "smtp/ismtpobserver.h"
#include "smtp/smtplistener.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWxLoopEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        m_init = std::make_unique<wxInitializer>();
        m_loop.reset(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopBase::SetActive(m_loop.get());
    }
    void TearDown() override
    {
        wxEventLoopBase::SetActive(nullptr);
        m_loop.reset();
        m_init.reset();
    }
    static wxEventLoopBase* Loop() { return m_loop.get(); }

private:
    std::unique_ptr<wxInitializer> m_init;
    static inline std::unique_ptr<wxEventLoopBase> m_loop;
};
inline testing::Environment* const g_wxLoopEnvironment = testing::AddGlobalTestEnvironment(new CWxLoopEnvironment);

// Runs socket and timer events until pred holds or timeoutMs passes.
inline bool RunUntil(const std::function<bool()>& pred, int timeoutMs = 20000)
{
    for (long long end = testutil::NowMs() + timeoutMs; testutil::NowMs() < end;)
    {
        wxTheApp->ProcessPendingEvents();
        if (pred())
            return true;
        CWxLoopEnvironment::Loop()->DispatchTimeout(5);
    }
    return pred();
}

// smtpserver.py on a free loopback port; stopped with the object.
class CSmtpPeer
{
public:
    explicit CSmtpPeer(const std::string& mode, const std::string& user = "", const std::string& password = "")
    {
        m_dir = testutil::MakeTempDir("smtp");
        port = testutil::FreePort();
        std::string error;
        const bool started = m_process.Start({"/usr/bin/python3", testutil::TestsPath("smtp/smtpserver.py"), "--port",
                                              std::to_string(port), "--mode", mode, "--log", m_dir + "/log", "--out",
                                              m_dir, "--user", user, "--password", password},
                                             m_dir + "/stderr", &error);
        EXPECT_TRUE(started) << error;
        const pid_t pid = m_process.Pid();
        EXPECT_TRUE(RunUntil([&] { return testutil::ProcessListensOn(pid, port); }, 10000));
    }
    ~CSmtpPeer()
    {
        m_process.Stop();
        testutil::RemoveTree(m_dir);
    }
    // Command lines the server saw, starting with word.
    std::vector<std::string> Log(const std::string& word) const
    {
        std::vector<std::string> lines;
        const std::string text = testutil::ReadFile(m_dir + "/log");
        size_t pos = 0;
        for (size_t nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1)
        {
            const std::string line = text.substr(pos, nl - pos);
            if (line.compare(0, word.size(), word) == 0)
                lines.push_back(line);
        }
        return lines;
    }
    std::string MessagePath(int n) const { return m_dir + "/msg-" + std::to_string(n) + ".eml"; }

    int port = 0;

private:
    std::string m_dir;
    CChildProcess m_process;
};

// Everything the client reports; cancels retries after cancelAfter retry reports.
class CSmtpRecorder : public ISmtpObserver, public wxSMTPListener
{
public:
    struct Status
    {
        int status;
        double delay;
        double waited;
    };

    void OnSmtpError(const wxString& text) override { errors.push_back(text.ToStdString()); }
    void OnMailSent() override { ++sent; }
    void OnRecipientStatus(const wxString& address, int status) override
    {
        recipients.push_back(address.ToStdString() + "=" + std::to_string(status));
    }
    void OnMessageStatus(int status, bool& cancel) override
    {
        statuses.push_back({status, delay ? delay() : 0, waited ? waited() : 0});
        if (status == 1 && ++retries >= cancelAfter)
            cancel = true;
    }
    // Done: a final status, or retries cancelled.
    bool Done() const
    {
        return !statuses.empty() && (statuses.back().status != 1 || retries >= cancelAfter);
    }
    std::vector<int> StatusCodes() const
    {
        std::vector<int> codes;
        for (const Status& s : statuses)
            codes.push_back(s.status);
        return codes;
    }

    std::vector<std::string> errors;
    std::vector<std::string> recipients;
    std::vector<Status> statuses;
    int sent = 0;
    int retries = 0;
    int cancelAfter = 1;
    std::function<double()> delay;
    std::function<double()> waited;
};
