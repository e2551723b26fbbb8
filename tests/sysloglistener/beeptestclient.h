#pragma once

// A BEEP initiator for the RFC 3195 tests (RFC 3080 framing and channel management,
// RFC 3081 TCP mapping with SEQ windows, RFC 3195 RAW and COOKED senders). Blocking
// calls with time-outs; it checks every frame the listener sends against the framing
// rules and notes each breach in m_protocolErrors.

#include "peers/testutil.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class CBeepTestClient
{
public:
    struct Frame
    {
        std::string type; // MSG RPY ERR ANS NUL
        uint32_t channel = 0;
        uint32_t msgno = 0;
        bool more = false;
        uint32_t seqno = 0;
        uint32_t ansno = 0;
        std::string payload;
    };

    static constexpr const char* kRawUri = "http://xml.resource.org/profiles/syslog/RAW";
    static constexpr const char* kCookedUri = "http://xml.resource.org/profiles/syslog/COOKED";
    static constexpr uint32_t kInitialWindow = 4096;

    CBeepTestClient() = default;
    CBeepTestClient(const CBeepTestClient&) = delete;
    CBeepTestClient& operator=(const CBeepTestClient&) = delete;
    ~CBeepTestClient() { Close(); }

    bool Connect(int port, int timeoutMs = 2000)
    {
        Close();
        m_fd = testutil::ConnectLoopback(port, timeoutMs);
        const int one = 1;
        if (m_fd >= 0)
            setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // small frames, no waiting
        OpenChannelState(0);
        return m_fd >= 0;
    }

    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
        m_in.clear();
        m_sendSeq.clear();
        m_sendEdge.clear();
        m_recvSeq.clear();
        m_recvEdge.clear();
        m_nextMsgno.clear();
        m_rawMsgno.clear();
        m_early.clear();
    }

    int Fd() const { return m_fd; }

    bool SendBytes(const std::string& data) { return m_fd >= 0 && testutil::SendAll(m_fd, data); }

    // True when the listener closes the connection within timeoutMs (data before the
    // close is read and dropped).
    bool PeerCloses(int timeoutMs)
    {
        const long long end = testutil::NowMs() + timeoutMs;
        for (;;)
        {
            m_in.clear();
            const int r = Fill(static_cast<int>(end - testutil::NowMs()));
            if (r < 0)
                return true;
            if (r == 0)
                return false;
        }
    }

    // Next data frame; SEQ frames met on the way update the send windows.
    bool ReadFrame(Frame& f, int timeoutMs)
    {
        const long long end = testutil::NowMs() + timeoutMs;
        for (;;)
        {
            int parsed = ParseFrame(f);
            if (parsed == 1)
                return true;
            if (parsed < 0)
                return false;
            if (parsed == 2)
                continue; // SEQ
            const long long left = end - testutil::NowMs();
            if (left <= 0 || Fill(static_cast<int>(left)) <= 0)
                return false;
        }
    }

    // Next whole message: frames joined while the continuation flag is "*".
    bool ReadMessage(Frame& m, int timeoutMs)
    {
        const long long end = testutil::NowMs() + timeoutMs;
        Frame f;
        if (!ReadFrame(f, timeoutMs))
            return false;
        m = f;
        while (m.more)
        {
            const long long left = end - testutil::NowMs();
            if (left <= 0 || !ReadFrame(f, static_cast<int>(left)))
                return false;
            if (f.channel != m.channel || f.msgno != m.msgno || f.type != m.type)
                Note("frames of two messages interleaved on one channel");
            m.payload += f.payload;
            m.more = f.more;
        }
        return true;
    }

    // Sends one message as frames of at most maxFrame octets, each within the
    // listener's window for the channel (waits for SEQ when the window is used up).
    bool SendMessage(const std::string& type, uint32_t ch, uint32_t msgno, const std::string& payload,
                     uint32_t ansno = 0, size_t maxFrame = 4096, int timeoutMs = 3000)
    {
        size_t done = 0;
        do
        {
            uint32_t avail = Available(ch);
            const long long end = testutil::NowMs() + timeoutMs;
            while (avail == 0 && payload.size() > done)
            {
                if (testutil::NowMs() >= end || !WaitForSeq(static_cast<int>(end - testutil::NowMs())))
                    return false;
                avail = Available(ch);
            }
            size_t n = payload.size() - done;
            n = std::min<size_t>(n, std::min<size_t>(avail, maxFrame));
            const bool more = done + n < payload.size();
            if (!SendBytes(FrameText(type, ch, msgno, more, m_sendSeq[ch], payload.substr(done, n), ansno)))
                return false;
            m_sendSeq[ch] += static_cast<uint32_t>(n);
            done += n;
        } while (done < payload.size());
        return true;
    }

    // A frame as RFC 3080 writes it (no window check; for malformed-input tests too).
    static std::string FrameText(const std::string& type, uint32_t ch, uint32_t msgno, bool more,
                                 uint32_t seqno, const std::string& payload, uint32_t ansno = 0)
    {
        char head[128];
        if (type == "ANS")
            std::snprintf(head, sizeof head, "ANS %u %u %c %u %zu %u\r\n", ch, msgno, more ? '*' : '.',
                          seqno, payload.size(), ansno);
        else
            std::snprintf(head, sizeof head, "%s %u %u %c %u %zu\r\n", type.c_str(), ch, msgno,
                          more ? '*' : '.', seqno, payload.size());
        return head + payload + "END\r\n";
    }

    static std::string XmlPayload(const std::string& xml)
    {
        return "Content-Type: application/beep+xml\r\n\r\n" + xml;
    }

    // Content of a payload: what follows the MIME headers and their blank line.
    static std::string Content(const std::string& payload)
    {
        if (payload.compare(0, 2, "\r\n") == 0)
            return payload.substr(2);
        const size_t blank = payload.find("\r\n\r\n");
        return blank == std::string::npos ? payload : payload.substr(blank + 4);
    }

    // Next sequence number and message number this client would use on a channel.
    uint32_t SendSeq(uint32_t ch) { return m_sendSeq[ch]; }
    uint32_t NextMsgno(uint32_t ch) { return m_nextMsgno[ch]++; }

    // Reads the listener's greeting (RPY 0 0) and answers with an empty greeting.
    bool Greet(std::string* greeting = nullptr, int timeoutMs = 3000)
    {
        Frame f;
        if (!ReadMessage(f, timeoutMs))
            return false;
        if (f.type != "RPY" || f.channel != 0 || f.msgno != 0)
        {
            Note("first message is not the greeting");
            return false;
        }
        if (greeting)
            *greeting = Content(f.payload);
        m_nextMsgno[0] = 1; // msgno 0 belongs to the greeting exchange
        return SendMessage("RPY", 0, 0, XmlPayload("<greeting />"));
    }

    // Asks for channel ch with the given profile elements; true when the listener
    // answers RPY with one profile element. The reply's content goes to *reply.
    bool StartChannel(uint32_t ch, const std::string& uri, std::string* reply = nullptr,
                      int timeoutMs = 3000)
    {
        return StartChannelXml(ch, "<start number='" + std::to_string(ch) + "'>\r\n   <profile uri='" +
                                       uri + "' />\r\n</start>\r\n",
                               reply, timeoutMs);
    }

    bool StartChannelXml(uint32_t ch, const std::string& xml, std::string* reply = nullptr,
                         int timeoutMs = 3000)
    {
        OpenChannelState(ch);
        Frame r;
        if (!Request(0, xml, r, timeoutMs))
            return false;
        if (reply)
            *reply = Content(r.payload);
        return r.type == "RPY" && Content(r.payload).find("<profile") != std::string::npos;
    }

    // Closes channel ch (0: the whole session); true when the listener answers <ok />.
    bool CloseChannel(uint32_t ch, std::string* reply = nullptr, int timeoutMs = 3000)
    {
        Frame r;
        if (!Request(0, "<close number='" + std::to_string(ch) + "' code='200' />", r, timeoutMs))
            return false;
        if (reply)
            *reply = Content(r.payload);
        return r.type == "RPY" && Content(r.payload).find("<ok") != std::string::npos;
    }

    // RAW sender: waits for the listener's MSG on ch, answers it with one ANS per
    // batch (entries already joined by CR LF), then NUL.
    bool SendRaw(uint32_t ch, const std::vector<std::string>& batches, size_t maxFrame = 4096,
                 int timeoutMs = 3000)
    {
        uint32_t msgno = 0;
        if (!WaitRawMsg(ch, msgno, timeoutMs))
            return false;
        uint32_t ansno = 0;
        for (const std::string& b : batches)
            if (!SendMessage("ANS", ch, msgno, "\r\n" + b, ansno++, maxFrame))
                return false;
        return SendMessage("NUL", ch, msgno, "");
    }

    // The listener's MSG that opens a RAW channel; its msgno in msgno.
    bool WaitRawMsg(uint32_t ch, uint32_t& msgno, int timeoutMs = 3000)
    {
        auto it = m_rawMsgno.find(ch);
        if (it != m_rawMsgno.end())
        {
            msgno = it->second;
            return true;
        }
        Frame f;
        if (!ReadMessage(f, timeoutMs))
            return false;
        if (f.type != "MSG" || f.channel != ch)
        {
            Note("RAW channel not opened by a MSG from the listener");
            return false;
        }
        msgno = f.msgno;
        m_rawMsgno[ch] = msgno;
        return true;
    }

    // COOKED sender: one MSG with xml; true when the reply is RPY with <ok />.
    bool SendCooked(uint32_t ch, const std::string& xml, std::string* reply = nullptr,
                    int timeoutMs = 3000)
    {
        Frame r;
        if (!Request(ch, xml, r, timeoutMs))
            return false;
        if (reply)
            *reply = r.type + " " + Content(r.payload);
        return r.type == "RPY" && Content(r.payload).find("<ok") != std::string::npos;
    }

    // Sends xml as a MSG on ch and reads its reply (RPY or ERR with the same msgno).
    bool Request(uint32_t ch, const std::string& xml, Frame& reply, int timeoutMs)
    {
        const uint32_t msgno = NextMsgno(ch);
        if (!SendMessage("MSG", ch, msgno, XmlPayload(xml)))
            return false;
        const long long end = testutil::NowMs() + timeoutMs;
        for (;;)
        {
            const long long left = end - testutil::NowMs();
            if (left <= 0 || !ReadMessage(reply, static_cast<int>(left)))
                return false;
            if (reply.type == "MSG" && reply.channel != 0)
            {
                m_rawMsgno[reply.channel] = reply.msgno; // a RAW channel's opening MSG
                continue;
            }
            if (reply.channel != ch || reply.msgno != msgno || (reply.type != "RPY" && reply.type != "ERR"))
            {
                Note("unexpected " + reply.type + " while waiting for a reply");
                return false;
            }
            return true;
        }
    }

    std::string m_protocolErrors;

private:
    void Note(const std::string& what)
    {
        if (!m_protocolErrors.empty())
            m_protocolErrors += "; ";
        m_protocolErrors += what;
    }

    void OpenChannelState(uint32_t ch)
    {
        m_sendSeq[ch] = 0;
        m_sendEdge[ch] = kInitialWindow;
        m_recvSeq[ch] = 0;
        m_recvEdge[ch] = kInitialWindow;
        m_nextMsgno[ch] = 0;
        m_rawMsgno.erase(ch);
    }

    uint32_t Available(uint32_t ch)
    {
        const uint32_t avail = m_sendEdge[ch] - m_sendSeq[ch];
        return avail > 0x7FFFFFFFu ? 0 : avail;
    }

    bool WaitForSeq(int timeoutMs)
    {
        const size_t seen = m_seqFrames;
        const long long end = testutil::NowMs() + timeoutMs;
        while (m_seqFrames == seen)
        {
            Frame f;
            const int parsed = ParseFrame(f);
            if (parsed < 0)
                return false;
            if (parsed == 1)
            {
                m_early.push_back(f); // a data frame: keep it for the next read
                continue;
            }
            if (parsed == 2)
                continue;
            const long long left = end - testutil::NowMs();
            if (left <= 0 || Fill(static_cast<int>(left)) <= 0)
                return false;
        }
        return true;
    }

    // 1: a data frame in f; 2: a SEQ frame was applied; 0: need more bytes; -1: broken.
    int ParseFrame(Frame& f)
    {
        if (!m_early.empty())
        {
            f = m_early.front();
            m_early.erase(m_early.begin());
            return 1;
        }
        const size_t eol = m_in.find("\r\n");
        if (eol == std::string::npos)
        {
            if (m_in.size() > 200)
            {
                Note("header line too long");
                return -1;
            }
            return 0;
        }
        std::vector<std::string> t;
        size_t from = 0;
        const std::string line = m_in.substr(0, eol);
        for (size_t sp; (sp = line.find(' ', from)) != std::string::npos; from = sp + 1)
            t.push_back(line.substr(from, sp - from));
        t.push_back(line.substr(from));
        auto num = [](const std::string& s, uint64_t max, uint32_t& out) {
            if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos)
                return false;
            const uint64_t v = std::stoull(s);
            if (v > max)
                return false;
            out = static_cast<uint32_t>(v);
            return true;
        };
        if (t[0] == "SEQ")
        {
            uint32_t ch, ackno, window;
            if (t.size() != 4 || !num(t[1], 0x7FFFFFFF, ch) || !num(t[2], 0xFFFFFFFF, ackno) ||
                !num(t[3], 0x7FFFFFFF, window))
            {
                Note("bad SEQ header: " + line);
                return -1;
            }
            m_sendEdge[ch] = ackno + window;
            ++m_seqFrames;
            m_in.erase(0, eol + 2);
            return 2;
        }
        const bool ans = t[0] == "ANS";
        if ((t[0] != "MSG" && t[0] != "RPY" && t[0] != "ERR" && t[0] != "NUL" && !ans) ||
            t.size() != (ans ? 7u : 6u) || (t[3] != "." && t[3] != "*"))
        {
            Note("bad header: " + line);
            return -1;
        }
        uint32_t size;
        if (!num(t[1], 0x7FFFFFFF, f.channel) || !num(t[2], 0x7FFFFFFF, f.msgno) ||
            !num(t[4], 0xFFFFFFFF, f.seqno) || !num(t[5], 0x7FFFFFFF, size) ||
            (ans && !num(t[6], 0x7FFFFFFF, f.ansno)))
        {
            Note("bad header numbers: " + line);
            return -1;
        }
        if (m_in.size() < eol + 2 + size + 5)
            return 0;
        if (m_in.compare(eol + 2 + size, 5, "END\r\n") != 0)
        {
            Note("missing END trailer");
            return -1;
        }
        f.type = t[0];
        f.more = t[3] == "*";
        f.payload = m_in.substr(eol + 2, size);
        m_in.erase(0, eol + 2 + size + 5);
        if (f.seqno != m_recvSeq[f.channel])
            Note("listener seqno " + std::to_string(f.seqno) + " on channel " + std::to_string(f.channel) +
                 ", expected " + std::to_string(m_recvSeq[f.channel]));
        m_recvSeq[f.channel] = f.seqno + size;
        const uint32_t over = m_recvSeq[f.channel] - m_recvEdge[f.channel];
        if (over != 0 && over < 0x80000000u)
            Note("listener overran this client's window");
        if (f.type == "NUL" && (f.more || size != 0))
            Note("NUL with payload or continuation");
        // Everything read is consumed: open the window again.
        char seq[64];
        std::snprintf(seq, sizeof seq, "SEQ %u %u %u\r\n", f.channel, m_recvSeq[f.channel], kInitialWindow);
        m_recvEdge[f.channel] = m_recvSeq[f.channel] + kInitialWindow;
        SendBytes(seq);
        return 1;
    }

    // Reads more bytes: >0 got some, 0 time-out, -1 closed or error.
    int Fill(int timeoutMs)
    {
        if (m_fd < 0)
            return -1;
        pollfd p{m_fd, POLLIN, 0};
        const int r = poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
        if (r <= 0)
            return r < 0 ? -1 : 0;
        char buf[16384];
        const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return -1;
        m_in.append(buf, static_cast<size_t>(n));
        return 1;
    }

    int m_fd = -1;
    std::string m_in;
    std::vector<Frame> m_early;
    size_t m_seqFrames = 0;
    std::map<uint32_t, uint32_t> m_sendSeq;  // next seqno this client sends per channel
    std::map<uint32_t, uint32_t> m_sendEdge; // first seqno beyond the listener's window
    std::map<uint32_t, uint32_t> m_recvSeq;  // next seqno expected from the listener
    std::map<uint32_t, uint32_t> m_recvEdge; // first seqno beyond this client's window
    std::map<uint32_t, uint32_t> m_nextMsgno;
    std::map<uint32_t, uint32_t> m_rawMsgno;
};
