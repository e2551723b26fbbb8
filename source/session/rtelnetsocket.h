#pragma once

#include "session/rtsocket.h"

// TCP socket that answers the server's telnet option negotiation inside every receive.
class CRTelnetSocket : public CRTSocket
{
public:
    CRTelnetSocket() = default;
    ~CRTelnetSocket() override = default;

    int Recv(char* buffer, int size) override;

private:
    void Answer(unsigned char command, unsigned char option);
};
