#include "session/telnetlink.h"

#include "core/conparams.h"
#include "platform/debugtrace.h"
#include "platform/httpget.h"
#include "session/promptscanner.h"
#include "session/routertext.h"
#include "core/rtexception.h"
#include "session/rtsocket.h"

#include <wx/intl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace
{
const int kReadTimeoutMs = 1500;
const size_t kTranscriptMax = 4096;
const int kTranscriptTrimLines = 100;
const int kLoginPromptWaitS = 5;
const int kCheckLoginMaxS = 29;
const int kHttpTimeoutMs = 10000;
const int kHttpTries = 3;
const int kSendStallLimit = 10; // one-second send time-outs in a row
const char kMask[] = "********";

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Contains(const std::string& s, const char* what)
{
    return s.find(what) != std::string::npos;
}

void Wipe(std::string& s)
{
    if (!s.empty())
        explicit_bzero(&s[0], s.size());
    s.clear();
}
} // namespace

CTelnetLink::CTelnetLink()
    : m_prompt('#'), m_ansi(ANSI_TEXT), m_loggedIn(false), m_httpPort(80), m_maxReplyBytes(kMaxReplyBytes),
      m_maxReplyMs(kMaxReplyMs)
{
}

CTelnetLink::~CTelnetLink()
{
    try
    {
        Disconnect();
    }
    catch (...)
    {
    }
    m_socket.Release();
    for (std::string& s : m_secrets)
        Wipe(s);
}

void CTelnetLink::Init()
{
}

CRTSocket& CTelnetLink::OpenSocket()
{
    CRTSocket* s = m_socket.Peek();
    if (!s || !s->IsOpen() || !s->IsConnected())
        throw CRTException(RTE_SOCKET);
    return *s;
}

std::string CTelnetLink::LineEnd()
{
    return ToRouterText(m_socket.GetSocket().GetLineEnd());
}

void CTelnetLink::Send(const std::string& text)
{
    if (text.empty())
        return;
    CRTSocket& s = OpenSocket();
    size_t sent = 0;
    for (int stalls = 0; sent < text.size();)
    {
        int n = s.Send(text.data() + sent, static_cast<int>(text.size() - sent));
        if (n > 0)
        {
            sent += static_cast<size_t>(n);
            stalls = 0;
        }
        else if (++stalls >= kSendStallLimit)
            throw CRTException(RTE_SOCKET);
    }
}

void CTelnetLink::SendLineEnd()
{
    CRTSocket* s = m_socket.Peek();
    if (!s || !s->IsOpen())
        throw CRTException(RTE_SOCKET);
    Send(LineEnd());
}

int CTelnetLink::StripAnsiEscapes(char* block, int length, AnsiState& state)
{
    int i = 0;
    int out = 0;
    if (state == ANSI_SEQUENCE)
    {
        while (i < length && !std::isalpha(static_cast<unsigned char>(block[i])))
            ++i;
        if (i == length)
            return 0;
        ++i; // the closing letter
        state = ANSI_TEXT;
    }
    // Most blocks hold no escape at all: find the first one, then compact.
    const void* esc = std::memchr(block + i, 27, static_cast<size_t>(length - i));
    if (!esc)
    {
        if (i > 0)
            std::memmove(block, block + i, static_cast<size_t>(length - i));
        return length - i;
    }
    const int first = static_cast<int>(static_cast<const char*>(esc) - block);
    if (i > 0)
        std::memmove(block, block + i, static_cast<size_t>(first - i));
    out = first - i;
    for (i = first; i < length; ++i)
    {
        if (block[i] == 27 && i + 1 == length)
        {
            state = ANSI_ESCAPE; // a '[' may follow in the next block
            break;
        }
        if (block[i] == 27 && block[i + 1] == '[')
        {
            i += 2;
            while (i < length && !std::isalpha(static_cast<unsigned char>(block[i])))
                ++i;
            if (i == length)
                state = ANSI_SEQUENCE;
            continue; // the closing letter goes too
        }
        block[out++] = block[i];
    }
    return out;
}

int CTelnetLink::StripAnsiEscapes(char* block, int length)
{
    AnsiState state = ANSI_TEXT;
    int n = StripAnsiEscapes(block, length, state);
    if (state == ANSI_ESCAPE)
        block[n++] = 27;
    return n;
}

void CTelnetLink::TrimTranscript(std::string& t)
{
    // Drop whole lines from the front until the text fits, at most 100 of them; when that
    // is not enough, drop everything. Done with one search and one erase.
    if (t.size() <= kTranscriptMax)
        return;
    const size_t nl = t.find('\n', t.size() - kTranscriptMax - 1);
    if (nl == std::string::npos)
    {
        t.clear();
        return;
    }
    // Is that newline among the first 100?
    int lines = 0;
    for (const char* p = t.data(); lines <= kTranscriptTrimLines;)
    {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(t.data() + nl + 1 - p)));
        if (!p)
            break;
        ++lines;
        ++p;
    }
    if (lines > kTranscriptTrimLines)
        t.clear();
    else
        t.erase(0, nl + 1);
}

void CTelnetLink::AppendTranscript(const char* block, size_t length)
{
    TrimTranscript(m_transcript);

    size_t longest = 0;
    for (const std::string& s : m_secrets)
        longest = std::max(longest, s.size());
    // A secret may have begun at the end of the previous block.
    const size_t from = m_transcript.size() >= longest ? m_transcript.size() - (longest ? longest - 1 : 0) : 0;
    m_transcript.append(block, length);
    MaskSecrets(from);
}

void CTelnetLink::MaskSecrets(size_t from)
{
    for (const std::string& secret : m_secrets)
        for (size_t pos = m_transcript.find(secret, from); pos != std::string::npos;
             pos = m_transcript.find(secret, pos + sizeof kMask - 1))
            m_transcript.replace(pos, secret.size(), kMask);
}

std::string CTelnetLink::GetTranscript() const
{
    std::string copy = m_transcript;
    // The start of a secret the next block would have completed.
    for (const std::string& secret : m_secrets)
        for (size_t k = std::min(secret.size() - 1, copy.size()); k >= 2; --k)
            if (copy.compare(copy.size() - k, k, secret, 0, k) == 0)
            {
                copy.replace(copy.size() - k, k, kMask);
                break;
            }
    return copy;
}

void CTelnetLink::Drain(CRTSocket& s)
{
    if (!s.DrainWithin(m_maxReplyMs))
        DropLinkAfterTime();
    // What was thrown away may end inside an escape sequence: the next text starts afresh.
    m_ansi = ANSI_TEXT;
}

void CTelnetLink::DropLink(const wxString& why)
{
    try
    {
        Disconnect();
    }
    catch (...)
    {
    }
    throw CRTException(RTE_SOCKET, why);
}

void CTelnetLink::DropLinkAfterTime()
{
    DropLink(wxString::Format(_("The router printed for more than %d s without showing its prompt; the link was dropped"),
                              m_maxReplyMs / 1000));
}

std::string CTelnetLink::ReadUntilPrompt(int maxLines, int timeoutMs)
{
    CRTSocket& s = OpenSocket();
    const auto start = std::chrono::steady_clock::now();
    std::string result;
    CPromptScanner scanner(m_prompt, maxLines != -1);
    // One byte in front for an ESC held back from the previous block.
    char buf[1 + 4096];
    while (s.IsConnected())
    {
        std::memset(buf, 0, sizeof buf);
        int n = s.Recv(buf + 1, 4095);
        if (n <= 0)
            break;
        char* block = buf + 1;
        if (m_ansi == ANSI_ESCAPE)
        {
            *--block = 27;
            ++n;
            m_ansi = ANSI_TEXT;
        }
        n = StripAnsiEscapes(block, n, m_ansi);
        AppendTranscript(block, static_cast<size_t>(n));
        // A router that prints on and on without its prompt must not hold the session.
        if (result.size() + static_cast<size_t>(n) > m_maxReplyBytes)
            DropLink(wxString::Format(_("The router printed more than %u MiB without showing its prompt; the link was dropped"),
                                      static_cast<unsigned>(m_maxReplyBytes / (1024 * 1024))));
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(m_maxReplyMs))
            DropLinkAfterTime();
        result.append(block, static_cast<size_t>(n));
        const bool complete = scanner.Feed(block, static_cast<size_t>(n));
        if (maxLines != -1 && scanner.Lines() >= static_cast<size_t>(maxLines))
            break;
        if (complete)
            break;
        if (!s.WaitReadable(timeoutMs))
            break;
    }
    return result;
}

std::string CTelnetLink::WaitForLoginPrompt(const CConParams& params)
{
    const std::string wanted = Lower(ToRouterText(params.m_loginPrompt));
    std::string greeting;
    const std::time_t start = std::time(nullptr);
    for (;;)
    {
        std::string read = ReadUntilPrompt(1, kReadTimeoutMs);
        greeting += read;
        if (!read.empty() && Contains(Lower(read), wanted.c_str()))
            break;
        if (std::time(nullptr) - start >= kLoginPromptWaitS)
            break;
    }
    return greeting;
}

bool CTelnetLink::CheckLogin()
{
    static const char* const failures[] = {"incorrect", "wrong", "invalid", "error", "failed"};
    const std::time_t start = std::time(nullptr);
    for (;;)
    {
        const std::string read = Lower(ReadUntilPrompt(-1, kReadTimeoutMs));
        for (const char* word : failures)
            if (Contains(read, word))
                return false;
        if (Contains(read, "login:") || Contains(read, "password:"))
            return false;
        size_t nl = read.rfind('\n');
        if (nl != std::string::npos)
        {
            size_t from = nl > 0 ? nl - 1 : 0;
            size_t at = read.find_first_of("#>", from);
            if (at != std::string::npos)
                m_prompt = read[at];
            return true;
        }
        if (std::time(nullptr) - start > kCheckLoginMaxS)
            return true;
    }
}

void CTelnetLink::SendHttpBeforeConnect(const CConParams& params)
{
    const std::string path = ToRouterText(params.m_httpRequest);
    if (!CHttpGet::IsValidPath(path))
        return;
    std::string password = ToRouterText(params.m_password);
    for (int attempt = 0; attempt < kHttpTries; ++attempt)
    {
        CHttpGet http(ToRouterText(params.m_host), m_httpPort, kHttpTimeoutMs);
        http.SetHeader("Content-type", "text/html; charset=utf-8");
        http.SetCredentials(ToRouterText(params.m_user), password);
        if (http.Get(path))
            break;
        Pause(1000);
    }
    Wipe(password);
}

void CTelnetLink::Connect(const CConParams& params)
{
    for (std::string& s : m_secrets)
        Wipe(s);
    m_secrets.clear();
    for (const wxString* secret : {&params.m_password, &params.m_passphrase})
        if (!secret->empty())
            m_secrets.push_back(ToRouterText(*secret));

    if (params.m_sendHttpRequest && !params.m_httpRequest.empty())
        SendHttpBeforeConnect(params);

    m_socket.Release();
    m_socket.SetProto(params.m_proto);
    CRTSocket& s = m_socket.GetSocket();
    s.Connect(ToRouterText(params.m_host), params.m_port);
    m_ansi = ANSI_TEXT;

    if (params.m_proto == CConParams::PROTO_SSH)
    {
        s.Login(params);
        Drain(s);
    }
    else
    {
        std::string greeting;
        if (!params.m_loginPrompt.empty())
            greeting = WaitForLoginPrompt(params);
        else
        {
            greeting = ReadUntilPrompt(1, kReadTimeoutMs);
            if (greeting.empty())
            {
                Pause(500);
                greeting = ReadUntilPrompt(1, kReadTimeoutMs);
            }
        }
        Drain(s);

        bool userSent = false;
        bool passwordSent = false;
        if (!params.m_user.empty() && !Contains(Lower(greeting), "password"))
        {
            Send(ToRouterText(params.m_user));
            SendLineEnd();
            Pause(250);
            ReadUntilPrompt(1, kReadTimeoutMs);
            Drain(s);
            userSent = true;
        }
        if (!params.m_password.empty())
        {
            std::string password = ToRouterText(params.m_password);
            Send(password);
            Wipe(password);
            SendLineEnd();
            passwordSent = true;
        }
        if (!userSent)
            SendLineEnd();
        if (!passwordSent)
            SendLineEnd();
        Pause(300);
        if (!CheckLogin())
            throw CRTException(RTE_LOGIN);
    }

    if (!params.m_shell.empty())
    {
        Send(ToRouterText(params.m_shell));
        SendLineEnd();
        Pause(200);
        CheckLogin();
    }
    Drain(s);
    m_loggedIn = true;
}

std::string CTelnetLink::Execute(const wxString& command, int timeoutMs)
{
    CRTSocket& s = OpenSocket();
    if (command.empty())
        throw CRTException(RTE_EMPTY_ARG);
    const std::string line = ToRouterText(command) + LineEnd();
    Drain(s);
    Send(line);
    std::string text = ReadUntilPrompt(-1, timeoutMs);

    if (text.compare(0, line.size(), line) == 0)
    {
        text.erase(0, line.size());
        if (text.empty())
            text = ReadUntilPrompt(-1, timeoutMs);
    }
    else
    {
        size_t nl = text.find('\n');
        text.erase(0, nl != std::string::npos ? nl : std::min(line.size(), text.size()));
    }
    size_t cr = text.rfind('\r');
    if (cr != std::string::npos)
        text.erase(cr);
    else if (CPromptScanner::EndsInPrompt(text, m_prompt))
    {
        // Nothing was printed: what is left is the prompt line alone.
        size_t nl = text.rfind('\n');
        text.erase(nl == std::string::npos ? 0 : nl);
    }
    return text;
}

std::string CTelnetLink::ExecuteRaw(const wxString& text, int timeoutMs)
{
    CRTSocket& s = OpenSocket();
    if (text.empty())
        throw CRTException(RTE_EMPTY_ARG);
    Drain(s);
    Send(ToRouterText(text));
    return ReadUntilPrompt(-1, timeoutMs);
}

std::string CTelnetLink::ReadFile(const wxString& path)
{
    CRTSocket& s = OpenSocket();
    if (path.empty())
        throw CRTException(RTE_EMPTY_ARG);
    const std::string command = "cat " + ToRouterText(path);
    Drain(s);
    Send(command + LineEnd());
    for (int i = 0; i < 4; ++i)
    {
        std::string read = ReadUntilPrompt(-1, kReadTimeoutMs);
        DebugTrace(read);
        size_t at = read.find(command);
        if (at != std::string::npos)
            read.erase(0, at + command.size());
        size_t cr = read.rfind('\r');
        if (cr != std::string::npos)
            read.erase(cr);
        if (Contains(read, "No such file or directory"))
            return std::string();
        if (!read.empty())
            return read;
    }
    return std::string();
}

void CTelnetLink::Disconnect()
{
    CRTSocket* s = m_socket.Peek();
    m_loggedIn = false;
    if (s && s->IsOpen())
        s->Close();
    m_socket.Release();
}

bool CTelnetLink::IsConnected() const
{
    CRTSocket* s = m_socket.Peek();
    return s && s->IsConnected() && m_loggedIn;
}
