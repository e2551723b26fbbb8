#pragma once

#include "session/ilink.h"
#include "session/routertext.h"
#include "core/rtexception.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A router link that answers from a table: command line (or "cat PATH" for ReadFile)
// to reply. Unknown commands get an empty reply. A reply handler may throw.
class CFakeLink : public ILink
{
public:
    void Init() override {}
    void Connect(const CConParams&) override
    {
        if (m_connectError)
            throw CRTException(m_connectError);
        m_connected = true;
    }
    std::string ReadFile(const wxString& path) override { return Answer("cat " + ToRouterText(path)); }
    std::string Execute(const wxString& command, int) override { return Answer(ToRouterText(command)); }
    std::string ExecuteRaw(const wxString& text, int) override { return Answer("raw:" + ToRouterText(text)); }
    void Disconnect() override { m_connected = false; }
    std::string GetTranscript() const override { return m_transcript; }
    bool IsConnected() const override { return m_connected; }

    void Set(const std::string& command, const std::string& reply) { m_replies[command] = [reply] { return reply; }; }
    void SetHandler(const std::string& command, std::function<std::string()> f) { m_replies[command] = std::move(f); }
    std::vector<std::string> Sent() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_sent;
    }

    int m_connectError = 0;
    std::string m_transcript = "router# ";

private:
    std::string Answer(const std::string& command)
    {
        if (!m_connected)
            throw CRTException(RTE_SOCKET);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_sent.push_back(command);
        }
        auto it = m_replies.find(command);
        return it == m_replies.end() ? std::string() : it->second();
    }

    bool m_connected = false;
    std::map<std::string, std::function<std::string()>> m_replies;
    mutable std::mutex m_lock;
    std::vector<std::string> m_sent;
};

// The answers of a Vigor router's shell.
inline void MakeVigor(CFakeLink& link)
{
    link.Set("echo 5A17C0DE93B4", "\r\n% Unknown command: echo 5A17C0DE93B4\r\n");
    link.Set("sys version", "\r\nRouter Model: Vigor 2300T\r\nFirmware Version: 3.3.7\r\n");
    // the ADSL and wireless driver probes
    for (const char* probe : {"adslctl info --stats", "adsl info --stats", "wl txpwr", "wlctl txpwr",
                              "cat /proc/avalanche/avsar_modem_stats", "cat /proc/wlan/mgmt/staTable"})
        link.Set(probe, std::string("\r\n% Unknown command: ") + probe + "\r\n");
}

// The answers of a busybox shell.
inline void MakeLinux(CFakeLink& link)
{
    link.Set("echo 5A17C0DE93B4", "\r\n5A17C0DE93B4\r\n");
    link.Set("grep", "\r\nBusyBox v1.19.4 multi-call binary.\r\n\r\nUsage: grep [-HhnlLoqvsriwFE] PATTERN [FILE]...\r\n");
}
