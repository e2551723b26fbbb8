/*
 * Takes one mail through connecting, the SMTP dialogue and the retry waits. Socket, line and timer
 * events go to the current state, which sends commands and names the next state; Finish ends an
 * attempt, reports its result and either rests in ClosedState or arms the timer for another Start.
 * A single timer serves in turn as connect, reply and retry time-out, so its owner changes with
 * the state. Host and message have to be set before Start.
 */
#include "smtp/smtp.h"

#include "smtp/base64.h"
#include "smtp/closedstate.h"
#include "smtp/initialstate.h"
#include "smtp/ismtpobserver.h"
#include "smtp/latin1.h"
#include "smtp/retrystate.h"
#include "smtp/smtplistener.h"

#include <algorithm>

namespace
{
wxSMTPListener& DefaultListener()
{
    static wxSMTPListener listener;
    return listener;
}

// base64 in one piece, without the line breaks
std::string Base64Line(const wxString& text)
{
    std::string bytes = ToLatin1(text);
    wxString coded = Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // The text can be a password, so both copies made here are overwritten; the caller wipes the
    // result.
    std::fill(bytes.begin(), bytes.end(), '\0');
    std::string out;
    out.reserve(coded.length() + 2);
    for (wxString::const_iterator it = coded.begin(); it != coded.end(); ++it)
        if (*it != '\r' && *it != '\n')
            out += static_cast<char>(wxUniChar(*it).GetValue());
    coded.assign(coded.length(), ' ');
    return out;
}

void Wipe(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
}
} // namespace

wxSMTP::wxSMTP(ISmtpObserver* observer)
    : m_observer(observer), m_listener(&DefaultListener()), m_state(&InitialState::Instance()), m_timer(*this)
{
}

wxSMTP::~wxSMTP()
{
    m_timer.Stop();
    m_state = &ClosedState::Instance();
}

void wxSMTP::SetListener(wxSMTPListener* listener)
{
    // m_listener is never null, so the status reports call it unchecked.
    m_listener = listener ? listener : &DefaultListener();
}

// Resets what belongs to one attempt; m_currentDelay and m_totalWaited carry over, so that the
// waits can grow.
void wxSMTP::Start()
{
    m_status = STATUS_IN_PROGRESS;
    m_recipientDeferred = false;
    m_ehloSent = false;
    m_state = &InitialState::Instance();
    // a connection that never comes about times out too
    m_timer.StartOnce(m_connectTimeoutMs);
    // Has to come last: Connect can report a loss at once, and Finish then arms the retry timer,
    // which a later StartOnce would overwrite.
    Connect();
}

void wxSMTP::OnConnect(wxSocketNotify event)
{
    m_state->OnConnect(*this, event);
}

void wxSMTP::OnLost()
{
    m_state->OnLost(*this);
}

void wxSMTP::EvaluateLine(const wxString& line)
{
    long code = 0;
    line.Left(3).ToLong(&code);
    MailState* state = m_state;
    // Asked before the reply is handled, because OnResponse may change the state.
    const bool guarded = state->GuardsReplies();
    if (guarded)
        m_timer.Stop();
    state->OnResponse(*this, static_cast<int>(code), line);
    // The next reply gets a full time-out of its own. In ClosedState nothing is awaited, and in
    // RetryState the timer is already running the retry wait.
    if (guarded && !InState(ClosedState::Instance()) && !InState(RetryState::Instance()))
        StartResponseTimer();
}

void wxSMTP::OnTimer()
{
    m_state->OnTimeout(*this);
}

void wxSMTP::StartResponseTimer()
{
    m_timer.StartOnce(m_responseTimeoutMs);
}

void wxSMTP::Finish()
{
    m_timer.Stop();
    m_state = &ClosedState::Instance();
    Close();
    if (m_status == STATUS_SENT && m_observer)
        m_observer->OnMailSent();
    bool cancel = false;
    if (m_status != STATUS_RETRY)
    {
        ReportMessageStatus(m_status, cancel);
        return;
    }
    // A deferred recipient gets this fixed wait, without growth or budget check.
    double delay = m_deferredRetry;
    if (!m_recipientDeferred)
    {
        // With the defaults the delay goes from 1800 to 2700, 4050 and 6075 seconds, 12825 in all;
        // the next, 9112.5, would pass the budget of 21600, so the mail fails. A delay set to 0
        // makes the first wait 1800.
        m_currentDelay = m_currentDelay == 0 ? m_retryBase : m_currentDelay * m_retryMultiplier;
        if (m_totalWaited + m_currentDelay > m_retryBudget)
        {
            m_status = STATUS_FAILED;
            ReportMessageStatus(m_status, cancel);
            return;
        }
        delay = m_currentDelay;
    }
    ReportMessageStatus(STATUS_RETRY, cancel);
    // The state is still ClosedState here, so a cancelled mail rests until Start is called.
    if (cancel)
        return;
    m_state = &RetryState::Instance();
    // The delay is cut to whole seconds and then scaled: 2700 at 1000 ms gives 2700000. The lower
    // bound of 1 keeps a small scale from giving a zero interval.
    m_timer.StartOnce(std::max(1, static_cast<int>(static_cast<long>(delay) * m_msPerSecond)));
}

void wxSMTP::AddWaitAndRestart()
{
    // Counted before Start, which clears the flag telling the two kinds of wait apart.
    m_totalWaited += m_recipientDeferred ? m_deferredRetry : m_currentDelay;
    Start();
}

void wxSMTP::ReportMessageStatus(int status, bool& cancel)
{
    cancel = false;
    // The message sorts its lists first, so a listener that reads them sees the result.
    if (m_message)
        m_message->OnMessageStatus(status);
    m_listener->OnMessageStatus(status, cancel);
}

void wxSMTP::SetRecipientStatus(int status)
{
    if (m_message)
        m_message->OnRecipientStatus(status, m_currentRecipient);
    m_listener->OnRecipientStatus(m_currentRecipient, status);
}

void wxSMTP::ReportError(const wxString& text)
{
    if (m_observer)
        m_observer->OnSmtpError(text);
}

void wxSMTP::SendHelo(const char* verb)
{
    if (std::string(verb) == "EHLO")
        m_ehloSent = true;
    SendLine(std::string(verb) + " localhost\r\n");
}

void wxSMTP::SendAuthUser()
{
    // The user goes along with the command, so a 334 reply already asks for the password.
    std::string line = "AUTH LOGIN " + Base64Line(GetUser()) + "\r\n";
    SendLine(line);
    Wipe(line);
}

void wxSMTP::SendPassword()
{
    std::string line = Base64Line(GetPassword()) + "\r\n";
    SendLine(line);
    Wipe(line);
}

void wxSMTP::SendMailFrom()
{
    const wxString sender = m_message ? m_message->GetSender() : wxString();
    SendLine("MAIL FROM:<" + ToLatin1Line(sender) + ">\r\n");
}

bool wxSMTP::SendNextRecipient()
{
    if (!m_message || m_message->GetPending().empty())
        return false;
    // The address stays at the head of the pending list until SetRecipientStatus files it; without
    // that call the same recipient would be given again.
    m_currentRecipient = m_message->GetPending()[0];
    SendLine("RCPT TO:<" + ToLatin1Line(m_currentRecipient) + ">\r\n");
    return true;
}

bool wxSMTP::HasAccepted() const
{
    return m_message && !m_message->GetList(wxEmailMessage::LIST_ACCEPTED).empty();
}

void wxSMTP::SendData()
{
    SendLine("DATA\r\n");
}

void wxSMTP::SendQuit()
{
    SendLine("QUIT\r\n");
}
