#pragma once

#include "sysloglistener/syslogmessage.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

// The listener side of one RFC 3195 session over TCP: BEEP framing (RFC 3080) with the
// TCP mapping's SEQ windows (RFC 3081), the greeting, channel start and close on
// channel 0, and the RAW and COOKED syslog profiles. No TLS or SASL is offered.
// Bytes from the peer go in through Feed; bytes for the peer come out of Output.
// Every buffer is bounded; a peer that breaks the framing rules ends the session.
class CBeepSession
{
public:
    static constexpr const char* kRawUri = "http://xml.resource.org/profiles/syslog/RAW";
    static constexpr const char* kCookedUri = "http://xml.resource.org/profiles/syslog/COOKED";

    static constexpr uint32_t kWindow = 32768;          // receive window offered per channel
    static constexpr size_t kMaxHeaderLine = 128;
    static constexpr size_t kMaxMessage = 65536;        // a reassembled channel 0 or COOKED message
    static constexpr size_t kMaxChannels = 16;          // open profile channels per session
    static constexpr size_t kMaxOpenAnswers = 8;        // RAW answers in progress at once
    static constexpr size_t kMaxMimeHeaders = 1024;
    static constexpr size_t kMaxOutput = 256 * 1024;    // unsent bytes, window-blocked ones included
    static constexpr uint32_t kMaxFramePayload = 4096;  // payload of the frames this side sends

    // sender: the connection's source, copied into every message; maxEntry: longest
    // syslog entry kept (longer ones are cut and flagged).
    CBeepSession(bool raw, bool cooked, size_t maxEntry, const CSysLogMessage& sender,
                 CSysLogCallback deliver, void* context);

    // Queues the greeting; call once before feeding.
    void Begin();
    // Consumes bytes from the peer. False when the session must end now (Error says why).
    bool Feed(const char* data, size_t size);

    // Bytes waiting for the peer.
    const char* OutputData() const { return m_out.data() + m_outPos; }
    size_t OutputSize() const { return m_out.size() - m_outPos; }
    void OutputSent(size_t n);

    // The peer closed channel 0 and the reply is queued: close once the output is sent.
    bool Finished() const { return m_finished; }
    // Part of a frame has arrived and the rest has not.
    bool InsideFrame() const { return m_state != ST_HEADER || !m_line.empty(); }
    // Frames read to their end so far.
    uint64_t FramesDone() const { return m_frames; }
    const std::string& Error() const { return m_error; }

private:
    enum cProfile { PROF_MANAGEMENT, PROF_RAW, PROF_COOKED };
    enum cState { ST_HEADER, ST_PAYLOAD, ST_TRAILER };
    enum cType { T_MSG, T_RPY, T_ERR, T_ANS, T_NUL };

    struct COutMessage
    {
        cType type;
        uint32_t msgno;
        uint32_t ansno;
        std::string payload;
        size_t sent;
    };

    // One RAW answer being read: its MIME headers, then entries split at line ends.
    struct CRawAnswer
    {
        bool bodyStarted = false;
        std::string head;
        std::string line;
        bool lineCut = false; // the current line was cut: drop the rest of it
    };

    struct CChannel
    {
        cProfile profile = PROF_MANAGEMENT;
        uint32_t recvSeq = 0;
        uint32_t recvEdge = 4096; // initial window of the TCP mapping
        uint32_t sendSeq = 0;
        uint32_t sendEdge = 4096;
        bool continued = false; // the last frame had "*"
        cType lastType = T_MSG;
        uint32_t lastMsgno = 0;
        std::string message; // the message being reassembled
        bool awaitingAnswer = false; // our MSG (greeting exchange or RAW) is unanswered
        uint32_t ourMsgno = 0;
        std::map<uint32_t, CRawAnswer> answers;
        std::deque<COutMessage> queue;
    };

    bool Fail(const std::string& why);
    bool OnHeader();
    bool OnSeq(const std::string_view* t, size_t count);
    bool OnPayload(const char* data, size_t size);
    bool OnFrameEnd();
    bool OnMessage(CChannel& ch);
    bool OnManagement(const std::string& content);
    bool OnCooked(const std::string& content);
    bool RawBytes(CRawAnswer& a, const char* data, size_t size);
    void RawEnd(CRawAnswer& a);
    void RawLine(std::string_view line, bool cut);

    void Queue(uint32_t channel, cType type, uint32_t msgno, std::string payload, uint32_t ansno = 0);
    void Pump(uint32_t channel);
    void SendSeq(uint32_t channel);
    bool OutputTooLarge() const;
    std::string ErrorPayload(int code, const std::string& text) const;

    const bool m_raw;
    const bool m_cooked;
    const size_t m_maxEntry;
    CSysLogMessage m_msg;
    CSysLogCallback m_deliver;
    void* m_context;

    std::map<uint32_t, CChannel> m_channels;
    bool m_greeted = false; // the peer's greeting arrived
    bool m_finished = false;
    std::string m_error;

    cState m_state = ST_HEADER;
    std::string m_line;
    // The frame being read.
    cType m_type = T_MSG;
    uint32_t m_channel = 0;
    uint32_t m_msgno = 0;
    bool m_more = false;
    uint32_t m_size = 0;
    uint32_t m_ansno = 0;
    uint32_t m_left = 0;
    size_t m_trailerPos = 0;
    uint64_t m_frames = 0;

    std::string m_out;
    size_t m_outPos = 0;
};
