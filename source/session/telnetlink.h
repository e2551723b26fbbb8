#pragma once

#include "session/ilink.h"
#include "session/socketholder.h"

#include <cstdint>
#include <string>
#include <vector>

// The router link over a telnet or SSH socket: logs in, learns the prompt character and
// cuts each reply out of what the shell prints.
class CTelnetLink : public ILink
{
public:
    CTelnetLink();
    ~CTelnetLink() override;

    void Init() override;
    void Connect(const CConParams& params) override;
    std::string ReadFile(const wxString& path) override;
    std::string Execute(const wxString& command, int timeoutMs) override;
    std::string ExecuteRaw(const wxString& text, int timeoutMs) override;
    void Disconnect() override;
    std::string GetTranscript() const override;
    bool IsConnected() const override;

    char GetPromptChar() const { return m_prompt; }
    // Port of the router's web interface for the request sent before connecting.
    void SetHttpPort(uint16_t port) { m_httpPort = port; }
    // Bounds of one reply: past either the link is dropped and the read fails with
    // RTE_SOCKET and a detail text saying why.
    void SetReplyLimits(size_t maxBytes, int maxMs)
    {
        m_maxReplyBytes = maxBytes;
        m_maxReplyMs = maxMs;
    }

    static constexpr size_t kMaxReplyBytes = 64 * 1024 * 1024;
    static constexpr int kMaxReplyMs = 120000;

    // Where a block of StripAnsiEscapes ended.
    enum AnsiState
    {
        ANSI_TEXT,
        ANSI_ESCAPE,  // in an ESC alone, which is left out: the caller puts it before the next block
        ANSI_SEQUENCE // inside ESC '[' ..., removed up to its letter in the next block
    };
    // Removes ESC '[' ... letter sequences in place; returns the new length. state
    // carries a sequence cut at the end of one block into the next.
    static int StripAnsiEscapes(char* block, int length, AnsiState& state);
    // The same for a block by itself (an ESC at its end is kept).
    static int StripAnsiEscapes(char* block, int length);
    // Makes room before a block is added: whole lines go from the front until at most
    // 4096 bytes are left (no more than 100 lines); otherwise the text is cleared.
    static void TrimTranscript(std::string& transcript);

private:
    std::string ReadUntilPrompt(int maxLines, int timeoutMs);
    std::string WaitForLoginPrompt(const CConParams& params);
    bool CheckLogin();
    void SendHttpBeforeConnect(const CConParams& params);
    void Send(const std::string& text);
    void SendLineEnd();
    std::string LineEnd();
    CRTSocket& OpenSocket();
    [[noreturn]] void DropLink(const wxString& why);
    [[noreturn]] void DropLinkAfterTime();
    void Drain(CRTSocket& s);
    void AppendTranscript(const char* block, size_t length);
    void MaskSecrets(size_t from);

    CSocketHolder m_socket;
    char m_prompt;
    AnsiState m_ansi;
    bool m_loggedIn;
    uint16_t m_httpPort;
    size_t m_maxReplyBytes;
    int m_maxReplyMs;
    std::string m_transcript;
    std::vector<std::string> m_secrets; // masked in the transcript
};
