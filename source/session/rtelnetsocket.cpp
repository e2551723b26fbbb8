#include "session/rtelnetsocket.h"

#include <cstring>

namespace
{
enum : unsigned char
{
    IAC = 255,
    DONT = 254,
    DO = 253,
    WONT = 252,
    WILL = 251,
    OPT_ECHO = 1,
    OPT_SGA = 3
};
const int kEmptyReadsAfterNegotiation = 4;
} // namespace

void CRTelnetSocket::Answer(unsigned char command, unsigned char option)
{
    if (option == IAC)
        return;
    unsigned char reply[3] = {IAC, 0, option};
    if (command == WILL)
        reply[1] = (option == OPT_ECHO || option == OPT_SGA) ? DO : DONT;
    else if (command == DO)
        // The router keeps echoing (we never do) and nobody waits for go-ahead.
        reply[1] = option == OPT_SGA ? WILL : WONT;
    else
        return;
    Send(reinterpret_cast<const char*>(reply), 3);
}

int CRTelnetSocket::Recv(char* buffer, int size)
{
    bool afterNegotiation = false;
    int emptyReads = 0;
    for (;;)
    {
        int n = CRTSocket::Recv(buffer, size);
        if (n <= 0)
        {
            if (!afterNegotiation || ++emptyReads >= kEmptyReadsAfterNegotiation)
                return n < 0 ? 0 : n;
            continue;
        }
        emptyReads = 0;
        if (n < 3)
            return n;

        auto* bytes = reinterpret_cast<unsigned char*>(buffer);
        int pos = 0;
        while (n - pos >= 3 && bytes[pos] == IAC)
        {
            Answer(bytes[pos + 1], bytes[pos + 2]);
            pos += 3;
        }
        if (pos == 0)
            return n;

        int start = pos;
        if (start < n && bytes[start] == '\r')
            ++start;
        if (start < n && bytes[start] == '\n')
            ++start;
        int count = n - start;
        std::memmove(buffer, buffer + start, static_cast<size_t>(count));
        std::memset(buffer + count, 0, static_cast<size_t>(n - count));
        if (count > 0)
            return count;
        afterNegotiation = true;
    }
}
