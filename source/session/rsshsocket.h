#pragma once

#include "session/rtsocket.h"

#include <libssh2.h>

#include <string>
#include <vector>

class IHostKeyStore;

// Router session over SSH: the byte stream is an interactive shell on a pseudo-terminal.
class CRSSHSocket : public CRTSocket
{
public:
    CRSSHSocket();
    ~CRSSHSocket() override;

    void Connect(const std::string& host, uint16_t port) override;
    int Send(const char* bytes, int length) override;
    int Recv(char* buffer, int size) override;
    int Close() override;
    void Login(const CConParams& params) override;
    bool WaitReadable(int ms) override;
    wxString GetLineEnd() const override;

    // Where host-key fingerprints are remembered; the process-wide default keeps them
    // in memory. The store must outlive every SSH socket.
    static void SetHostKeyStore(IHostKeyStore* store);
    static IHostKeyStore& GetHostKeyStore();

    // Answer for a keyboard-interactive request: the password when exactly one
    // prompt is asked, nothing otherwise.
    static bool AnswerPrompts(int numPrompts, const std::string& password, char** text, unsigned int* length);

private:
    // Reads what the channel holds into the read-ahead buffer, waiting up to ms.
    bool FillPending(int ms);
    // Waits on the TCP socket in the directions libssh2 is blocked on.
    bool WaitSession(int ms);
    void Fail();
    void ReleaseSsh();
    void CheckHostKey();

    static void KbdCallback(const char* name, int nameLen, const char* instruction, int instructionLen,
                            int numPrompts, const LIBSSH2_USERAUTH_KBDINT_PROMPT* prompts,
                            LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses, void** abstract);

    LIBSSH2_SESSION* m_session;
    LIBSSH2_CHANNEL* m_channel;
    std::string m_router;      // "host:port", the host-key store's key
    std::string m_kbdPassword; // set only during keyboard-interactive authentication
    std::vector<char> m_pending; // decrypted bytes; [m_pendingPos, m_pendingEnd) not yet handed out
    size_t m_pendingPos;
    size_t m_pendingEnd;
};
