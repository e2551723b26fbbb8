#include "platform/debugtrace.h"

#include <cstdio>
#include <cstdlib>

bool DebugTraceEnabled()
{
    static const bool enabled = std::getenv("VELMORA_TRACE") != nullptr;
    return enabled;
}

void DebugTrace(const std::string& text)
{
    if (!DebugTraceEnabled())
        return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
}
