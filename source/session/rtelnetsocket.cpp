#include "session/rtelnetsocket.h"

#include <cstring>

namespace
{
const int kEmptyReadsAfterNegotiation = 4;
// Blocks without any data one receive reads on before it gives up with nothing.
const size_t kMaxNegotiationBytes = 64 * 1024;
} // namespace

int CRTelnetSocket::Recv(char* buffer, int size)
{
    bool afterNegotiation = false;
    int emptyReads = 0;
    size_t negotiation = 0;
    for (;;)
    {
        int n = CRTSocket::Recv(buffer, size);
        if (n <= 0)
        {
            if (!afterNegotiation || !IsConnected() || ++emptyReads >= kEmptyReadsAfterNegotiation)
                return n < 0 ? 0 : n;
            continue;
        }
        emptyReads = 0;

        m_answers.clear();
        const size_t count = m_decoder.Decode(buffer, static_cast<size_t>(n), m_answers);
        for (size_t at = 0; at + 3 <= m_answers.size(); at += 3)
            Send(m_answers.data() + at, 3);
        if (count < static_cast<size_t>(n))
            std::memset(buffer + count, 0, static_cast<size_t>(n) - count);
        if (count > 0)
            return static_cast<int>(count);
        afterNegotiation = true;
        negotiation += static_cast<size_t>(n);
        if (negotiation >= kMaxNegotiationBytes)
            return 0;
    }
}
