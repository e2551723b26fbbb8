#pragma once

#include "smtp/cmdlineprotocol.h"
#include "smtp/smtptimer.h"
#include "smtp/wxemail.h"

#include <memory>
#include <string>

class ISmtpObserver;
class MailState;
class wxSMTPListener;

// One SMTP dialogue per attempt, driven by socket and timer events on the GUI thread;
// failed deliveries are tried again after growing waits.
class wxSMTP : public wxCmdlineProtocol
{
public:
    enum MessageStatus { STATUS_FAILED = 0, STATUS_RETRY = 1, STATUS_SENT = 3, STATUS_IN_PROGRESS = 4 };
    enum RecipientStatus { RECIPIENT_FAILED = 0, RECIPIENT_DEFERRED = 1, RECIPIENT_ACCEPTED = 2 };

    explicit wxSMTP(ISmtpObserver* observer = nullptr);
    ~wxSMTP() override;
    wxSMTP(const wxSMTP&) = delete;
    wxSMTP& operator=(const wxSMTP&) = delete;

    void SetListener(wxSMTPListener* listener);
    void SetMessage(std::unique_ptr<wxEmailMessage> message) { m_message = std::move(message); }
    wxEmailMessage* GetMessage() const { return m_message.get(); }
    void SetCurrentDelay(double seconds) { m_currentDelay = seconds; }
    void SetTotalWaited(double seconds) { m_totalWaited = seconds; }
    double GetCurrentDelay() const { return m_currentDelay; }
    double GetTotalWaited() const { return m_totalWaited; }
    int GetStatus() const { return m_status; }
    // Length of one second of the retry waits and the reply time-out, in ms (1000).
    void SetMsPerSecond(double ms) { m_msPerSecond = ms; }
    // Longest wait for a reply, 30000 ms unless set.
    void SetResponseTimeout(int ms) { m_responseTimeoutMs = ms; }
    // Longest wait for the connection, 20000 ms unless set.
    void SetConnectTimeout(int ms) { m_connectTimeoutMs = ms; }

    void Start();

    void OnConnect(wxSocketNotify event) override;
    void OnLost() override;
    void EvaluateLine(const wxString& line) override;
    void OnTimer();

    // For the states.
    void SetState(MailState& state) { m_state = &state; }
    bool InState(const MailState& state) const { return m_state == &state; }
    void SetStatus(int status) { m_status = status; }
    void Finish();
    void ReportMessageStatus(int status, bool& cancel);
    void SetRecipientStatus(int status);
    void ReportError(const wxString& text);
    void SendLine(const std::string& bytes) { WriteBytes(bytes); }
    void SendHelo(const char* verb);
    void SendAuthUser();
    void SendPassword();
    void SendMailFrom();
    // RCPT TO for the first pending recipient; false when none is pending.
    bool SendNextRecipient();
    void SendData();
    void SendQuit();
    bool HasUser() const { return !GetUser().empty(); }
    bool HasAccepted() const;
    void SetRecipientDeferred() { m_recipientDeferred = true; }
    bool EhloSent() const { return m_ehloSent; }
    void StartResponseTimer();
    void StopTimer() { m_timer.Stop(); }
    void AddWaitAndRestart();

private:
    ISmtpObserver* m_observer;
    wxSMTPListener* m_listener;
    std::unique_ptr<wxEmailMessage> m_message;
    double m_retryBase = 1800.0;
    double m_retryMultiplier = 1.5;
    double m_retryBudget = 21600.0;
    int m_deferredRetry = 20;
    MailState* m_state;
    int m_status = STATUS_IN_PROGRESS;
    bool m_recipientDeferred = false;
    wxSMTPTimer m_timer;
    wxString m_currentRecipient;
    double m_currentDelay = 1800.0;
    double m_totalWaited = 0.0;
    bool m_ehloSent = false;
    double m_msPerSecond = 1000.0;
    int m_responseTimeoutMs = 30000;
    int m_connectTimeoutMs = 20000;
};
