#pragma once

#include "session/rtsocket.h"
#include "session/telnetdecoder.h"

#include <string>

// TCP socket that answers the server's telnet option negotiation inside every receive
// and hands on only the data.
class CRTelnetSocket : public CRTSocket
{
public:
    CRTelnetSocket() = default;
    ~CRTelnetSocket() override = default;

    // Returns as soon as a block holds data; a command cut at the block's end is
    // finished by a later receive.
    int Recv(char* buffer, int size) override;

private:
    CTelnetDecoder m_decoder;
    std::string m_answers;
};
