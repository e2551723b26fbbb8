#include "session/promptscanner.h"

#include <cstring>

namespace
{
bool IsSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
} // namespace

bool CPromptScanner::Feed(const char* block, size_t length)
{
    if (m_first == std::string::npos)
    {
        const void* p = std::memchr(block, m_prompt, length);
        if (p)
            m_first = m_size + static_cast<size_t>(static_cast<const char*>(p) - block);
    }
    for (size_t i = length; i-- > 0;)
        if (!IsSpace(static_cast<unsigned char>(block[i])))
        {
            m_lastNonSpace = m_size + i;
            break;
        }
    for (const char* p = block; m_countLines && (p = static_cast<const char*>(std::memchr(p, '\n', length - static_cast<size_t>(p - block))));
         ++p)
        ++m_lines;
    m_size += length;
    return Complete();
}

bool CPromptScanner::EndsInPrompt(const std::string& text, char prompt)
{
    size_t end = text.size();
    while (end > 0 && IsSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return end > 0 && text.find(prompt) == end - 1;
}
