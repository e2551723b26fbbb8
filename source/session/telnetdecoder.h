#pragma once

#include <cstddef>
#include <string>

// Takes the telnet commands out of a received byte stream (RFC 854/855) wherever they
// stand, also when one is cut between two blocks: IAC IAC is a data byte 255, IAC SB ...
// IAC SE is dropped whole, option requests are answered. A line end that directly
// follows negotiation before any data on the connection is dropped too.
class CTelnetDecoder
{
public:
    // Decodes length bytes in place and returns how many data bytes are left at the
    // start of block; the answers to option requests are appended to answers.
    size_t Decode(char* block, size_t length, std::string& answers);
    // True while a command is cut at the end of the last block.
    bool InCommand() const { return m_state != State::Data; }

    // The answer to IAC command option, appended to answers (nothing for most).
    static void Answer(unsigned char command, unsigned char option, std::string& answers);

private:
    enum class State : unsigned char
    {
        Data,
        Iac,    // after IAC
        Option, // after IAC WILL, WONT, DO or DONT
        Sub,    // inside IAC SB ...
        SubIac  // after IAC inside a subnegotiation
    };

    void CommandDone();

    State m_state = State::Data;
    unsigned char m_command = 0;
    bool m_dataSeen = false;
    // 1: a CR or an LF may still be dropped, 2: only an LF
    unsigned char m_skipLineEnd = 0;
};
