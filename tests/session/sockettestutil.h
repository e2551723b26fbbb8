#pragma once

#include "core/rtexception.h"
#include "session/rtsocket.h"

#include <functional>
#include <string>

// Reads from a router socket until `marker` is in the text or timeoutMs passes.
inline std::string ReadUntil(CRTSocket& s, const std::string& marker, int timeoutMs)
{
    std::string got;
    char buf[4096];
    for (int waited = 0; waited < timeoutMs;)
    {
        if (!s.WaitReadable(100))
        {
            waited += 100;
            continue;
        }
        int n = s.Recv(buf, sizeof buf);
        if (n > 0)
        {
            const size_t from = got.size() > marker.size() ? got.size() - marker.size() : 0;
            got.append(buf, static_cast<size_t>(n));
            if (got.find(marker, from) != std::string::npos)
                break;
        }
    }
    return got;
}

inline void SendText(CRTSocket& s, const std::string& text)
{
    s.Send(text.data(), static_cast<int>(text.size()));
}

// The error code a call throws, 0 when it throws nothing.
inline int ReasonOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const CRTException& e)
    {
        return e.GetReason();
    }
    return 0;
}
