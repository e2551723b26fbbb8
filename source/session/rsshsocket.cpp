#include "session/rsshsocket.h"

#include "core/conparams.h"
#include "platform/sockets.h"
#include "session/hostkeychangedexception.h"
#include "session/memhostkeystore.h"
#include "session/routertext.h"
#include "core/rtexception.h"

#include <wx/intl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
const int kSessionTimeoutMs = 15000;
const int kCloseTimeoutMs = 2000;
const int kRecvWaitMs = 250;
const size_t kReadAhead = 256 * 1024;
const int kSendTimeoutMs = 1000;
const unsigned int kWindowSize = 65536;
const unsigned int kPacketSize = 32768;
const int kPtyColumns = 1024;
const int kPtyRows = 24;

IHostKeyStore* g_hostKeys = nullptr;

int InitLibssh2()
{
    static std::once_flag once;
    static int result = 0;
    std::call_once(once, [] { result = libssh2_init(0); });
    return result;
}

void Wipe(std::string& s)
{
    if (!s.empty())
        explicit_bzero(&s[0], s.size());
    s.clear();
}

// Holds an 8-bit copy of a secret and wipes it when done.
struct SecretText
{
    explicit SecretText(const wxString& w) : text(ToRouterText(w)) {}
    ~SecretText() { Wipe(text); }
    std::string text;
};

std::string HexFingerprint(const char* hash, size_t len)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < len; ++i)
    {
        auto b = static_cast<unsigned char>(hash[i]);
        if (i)
            out.push_back(':');
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

wxString LastSshError(LIBSSH2_SESSION* session)
{
    char* msg = nullptr;
    int len = 0;
    libssh2_session_last_error(session, &msg, &len, 0);
    return msg ? wxString::FromUTF8(msg, static_cast<size_t>(len)) : wxString();
}

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
} // namespace

void CRSSHSocket::SetHostKeyStore(IHostKeyStore* store)
{
    g_hostKeys = store;
}

IHostKeyStore& CRSSHSocket::GetHostKeyStore()
{
    static CMemHostKeyStore memory;
    return g_hostKeys ? *g_hostKeys : memory;
}

CRSSHSocket::CRSSHSocket() : m_session(nullptr), m_channel(nullptr), m_pendingPos(0), m_pendingEnd(0)
{
    int rc = InitLibssh2();
    if (rc != 0)
    {
        std::fprintf(stderr, "SSH initialization failed (%d)\n", rc);
        throw CRTException(RTE_SETUP);
    }
}

CRSSHSocket::~CRSSHSocket()
{
    ReleaseSsh();
}

void CRSSHSocket::Connect(const std::string& host, uint16_t port)
{
    CRTSocket::Connect(host, port);
    // libssh2 drives the socket from here on and waits on it itself.
    SetNonBlocking(m_fd, true);

    m_session = libssh2_session_init_ex(nullptr, nullptr, nullptr, this);
    if (!m_session)
        throw CRTException(RTE_SETUP);
    libssh2_session_set_blocking(m_session, 1);
    libssh2_session_set_timeout(m_session, kSessionTimeoutMs);
    if (libssh2_session_handshake(m_session, m_fd) != 0)
        throw CRTException(RTE_SSH_SESSION);

    m_router = host + ":" + std::to_string(port);
    CheckHostKey();
}

void CRSSHSocket::CheckHostKey()
{
    const char* hash = libssh2_hostkey_hash(m_session, LIBSSH2_HOSTKEY_HASH_SHA1);
    if (!hash)
        throw CRTException(RTE_SSH_SESSION, _("The router's host key could not be read"));
    std::string seen = HexFingerprint(hash, 20);
    std::string known;
    IHostKeyStore& store = GetHostKeyStore();
    if (!store.Find(m_router, known))
        store.Remember(m_router, seen);
    else if (known != seen)
        throw CHostKeyChangedException(m_router, known, seen);
}

void CRSSHSocket::Login(const CConParams& params)
{
    if (!m_session)
        throw CRTException(RTE_SETUP);

    const std::string user = ToRouterText(params.m_user);
    const auto userLen = static_cast<unsigned int>(user.size());
    const char* list = libssh2_userauth_list(m_session, user.c_str(), userLen);
    if (!list)
        throw CRTException(RTE_SETUP);
    const std::string methods(list);
    const bool password = methods.find("password") != std::string::npos;
    const bool keyboard = methods.find("keyboard-interactive") != std::string::npos;
    const bool publickey = methods.find("publickey") != std::string::npos;

    if (params.m_useSSHKeys)
    {
        if (params.m_pubKeyPath.empty() || params.m_prvKeyPath.empty())
            throw CRTException(RTE_SSH_KEYS_UNDEFINED);
        if (!publickey)
            throw CRTException(RTE_SSH_KEYS_UNSUPPORTED);
        SecretText phrase(params.m_passphrase);
        if (libssh2_userauth_publickey_fromfile_ex(m_session, user.c_str(), userLen,
                                                   params.m_pubKeyPath.fn_str(), params.m_prvKeyPath.fn_str(),
                                                   phrase.text.c_str()) != 0)
            throw CRTException(RTE_SSH_KEYS_FAILED,
                               wxString::Format(_("The router did not accept the SSH key: %s"),
                                                LastSshError(m_session)));
    }
    else
    {
        SecretText secret(params.m_password);
        int rc;
        if (password)
            rc = libssh2_userauth_password_ex(m_session, user.c_str(), userLen, secret.text.c_str(),
                                              static_cast<unsigned int>(secret.text.size()), nullptr);
        else if (keyboard)
        {
            m_kbdPassword = secret.text;
            rc = libssh2_userauth_keyboard_interactive_ex(m_session, user.c_str(), userLen, &KbdCallback);
            Wipe(m_kbdPassword);
        }
        else
            throw CRTException(RTE_SETUP);
        if (rc != 0)
            throw CRTException(RTE_LOGIN);
    }

    m_channel = libssh2_channel_open_ex(m_session, "session", 7, kWindowSize, kPacketSize, nullptr, 0);
    if (!m_channel ||
        libssh2_channel_request_pty_ex(m_channel, "vanilla", 7, nullptr, 0, kPtyColumns, kPtyRows, 0, 0) != 0 ||
        libssh2_channel_process_startup(m_channel, "shell", 5, nullptr, 0) != 0)
        throw CRTException(RTE_SETUP);
    libssh2_session_set_blocking(m_session, 0);
}

bool CRSSHSocket::AnswerPrompts(int numPrompts, const std::string& password, char** text, unsigned int* length)
{
    if (numPrompts != 1)
        return false;
    // libssh2 releases the answer with free().
    auto* copy = static_cast<char*>(std::malloc(password.size() + 1));
    if (!copy)
        return false;
    std::memcpy(copy, password.data(), password.size());
    copy[password.size()] = '\0';
    *text = copy;
    *length = static_cast<unsigned int>(password.size());
    return true;
}

void CRSSHSocket::KbdCallback(const char*, int, const char*, int, int numPrompts,
                              const LIBSSH2_USERAUTH_KBDINT_PROMPT*, LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses,
                              void** abstract)
{
    // With no prompts libssh2 passes no response array.
    if (numPrompts != 1 || !responses)
        return;
    auto* self = static_cast<CRSSHSocket*>(*abstract);
    AnswerPrompts(numPrompts, self->m_kbdPassword, &responses[0].text, &responses[0].length);
}

void CRSSHSocket::Fail()
{
    m_connected = false;
    throw CRTException(RTE_SOCKET);
}

bool CRSSHSocket::WaitSession(int ms)
{
    int dirs = libssh2_session_block_directions(m_session);
    int what = 0;
    if (dirs & LIBSSH2_SESSION_BLOCK_INBOUND)
        what |= WAIT_READ;
    if (dirs & LIBSSH2_SESSION_BLOCK_OUTBOUND)
        what |= WAIT_WRITE;
    if (!what)
        what = WAIT_READ;
    return WaitSocket(m_fd, what, ms) > 0;
}

bool CRSSHSocket::FillPending(int ms)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;)
    {
        // A large read also lets libssh2 open the channel window wide: the server
        // then seldom waits for a window adjustment.
        m_pending.resize(kReadAhead);
        ssize_t n = libssh2_channel_read_ex(m_channel, 0, m_pending.data(), kReadAhead);
        m_pendingPos = 0;
        m_pendingEnd = n > 0 ? static_cast<size_t>(n) : 0;
        if (n > 0)
            return true;
        if (n == 0 && libssh2_channel_eof(m_channel))
            Fail();
        if (n < 0 && n != LIBSSH2_ERROR_EAGAIN)
            Fail();
        int left = RemainingMs(deadline);
        if (left <= 0 || !WaitSession(left))
            return false;
    }
}

int CRSSHSocket::Recv(char* buffer, int size)
{
    if (!m_channel)
        throw CRTException(RTE_SOCKET);
    if (size <= 0)
        return 0;
    if (m_pendingPos == m_pendingEnd && !FillPending(kRecvWaitMs))
        return 0;
    size_t n = std::min(m_pendingEnd - m_pendingPos, static_cast<size_t>(size));
    std::memcpy(buffer, m_pending.data() + m_pendingPos, n);
    m_pendingPos += n;
    return static_cast<int>(n);
}

bool CRSSHSocket::WaitReadable(int ms)
{
    RequireConnected();
    if (!m_channel)
        throw CRTException(RTE_SOCKET);
    return m_pendingPos != m_pendingEnd || FillPending(ms);
}

int CRSSHSocket::Send(const char* bytes, int length)
{
    if (!m_channel)
        throw CRTException(RTE_SOCKET);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
    int done = 0;
    while (done < length)
    {
        ssize_t n = libssh2_channel_write_ex(m_channel, 0, bytes + done, static_cast<size_t>(length - done));
        if (n > 0)
        {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && n != LIBSSH2_ERROR_EAGAIN)
            Fail();
        int left = RemainingMs(deadline);
        if (left <= 0 || !WaitSession(left))
            break;
    }
    return done;
}

void CRSSHSocket::ReleaseSsh()
{
    m_pendingPos = m_pendingEnd = 0;
    if (!m_session)
        return;
    libssh2_session_set_blocking(m_session, 1);
    libssh2_session_set_timeout(m_session, kCloseTimeoutMs);
    if (m_channel)
    {
        libssh2_channel_free(m_channel);
        m_channel = nullptr;
    }
    libssh2_session_disconnect_ex(m_session, SSH_DISCONNECT_BY_APPLICATION, "Done", "");
    libssh2_session_free(m_session);
    m_session = nullptr;
}

int CRSSHSocket::Close()
{
    ReleaseSsh();
    return CloseTcp();
}

wxString CRSSHSocket::GetLineEnd() const
{
    return wxS("\n");
}
