#include "session/telnetdecoder.h"

#include <cstring>

namespace
{
enum : unsigned char
{
    SE = 240,
    SB = 250,
    WILL = 251,
    WONT = 252,
    DO = 253,
    DONT = 254,
    IAC = 255,
    OPT_ECHO = 1,
    OPT_SGA = 3
};
} // namespace

void CTelnetDecoder::Answer(unsigned char command, unsigned char option, std::string& answers)
{
    if (option == IAC)
        return;
    unsigned char verb;
    if (command == WILL)
        verb = (option == OPT_ECHO || option == OPT_SGA) ? DO : DONT;
    else if (command == DO)
        // The router keeps echoing (we never do) and nobody waits for go-ahead.
        verb = option == OPT_SGA ? WILL : WONT;
    else
        return;
    answers.push_back(static_cast<char>(IAC));
    answers.push_back(static_cast<char>(verb));
    answers.push_back(static_cast<char>(option));
}

void CTelnetDecoder::CommandDone()
{
    m_state = State::Data;
    if (!m_dataSeen)
        m_skipLineEnd = 1;
}

size_t CTelnetDecoder::Decode(char* block, size_t length, std::string& answers)
{
    auto* bytes = reinterpret_cast<unsigned char*>(block);
    size_t out = 0;
    size_t i = 0;
    while (i < length)
    {
        if (m_state == State::Data && m_skipLineEnd == 0)
        {
            // Plain data up to the next IAC, moved down over what was taken out.
            const void* iac = std::memchr(bytes + i, IAC, length - i);
            const size_t end = iac ? static_cast<size_t>(static_cast<const unsigned char*>(iac) - bytes) : length;
            if (end > i)
            {
                if (out != i)
                    std::memmove(bytes + out, bytes + i, end - i);
                out += end - i;
                i = end;
                m_dataSeen = true;
            }
            if (i < length)
            {
                m_state = State::Iac;
                ++i;
            }
            continue;
        }

        const unsigned char c = bytes[i++];
        switch (m_state)
        {
        case State::Data:
            if (c == IAC)
            {
                m_state = State::Iac;
                break;
            }
            if (c == '\r' && m_skipLineEnd == 1)
            {
                m_skipLineEnd = 2;
                break;
            }
            m_skipLineEnd = 0;
            if (c == '\n')
                break;
            bytes[out++] = c;
            m_dataSeen = true;
            break;
        case State::Iac:
            if (c == IAC)
            {
                m_state = State::Data;
                m_skipLineEnd = 0;
                bytes[out++] = c;
                m_dataSeen = true;
            }
            else if (c >= WILL)
            {
                m_command = c;
                m_state = State::Option;
            }
            else if (c == SB)
                m_state = State::Sub;
            else
                CommandDone(); // NOP, GA, a stray SE and the other two-byte commands
            break;
        case State::Option:
            Answer(m_command, c, answers);
            CommandDone();
            break;
        case State::Sub:
            if (c == IAC)
                m_state = State::SubIac;
            break;
        case State::SubIac:
            if (c == SE)
                CommandDone();
            else if (c == IAC)
                m_state = State::Sub; // a data byte 255 of the subnegotiation
            else
            {
                // No IAC SE: the subnegotiation ends here and a new command begins.
                m_state = State::Iac;
                --i;
            }
            break;
        }
    }
    return out;
}
