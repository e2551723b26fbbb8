#pragma once

#include <cstddef>
#include <string>

// Tells, block by block, whether a reply is complete: the reply less its trailing white
// space ends in its first prompt character. Each block is looked at once.
class CPromptScanner
{
public:
    // With countLines off, Lines() stays 0.
    explicit CPromptScanner(char prompt, bool countLines = true) : m_prompt(prompt), m_countLines(countLines) {}

    // Takes the next block of the reply; true when the reply so far is complete.
    bool Feed(const char* block, size_t length);
    bool Complete() const { return m_first != std::string::npos && m_lastNonSpace == m_first; }
    size_t Lines() const { return m_lines; }

    // The same test on a whole reply.
    static bool EndsInPrompt(const std::string& text, char prompt);

private:
    char m_prompt;
    bool m_countLines;
    size_t m_size = 0;
    size_t m_first = std::string::npos;
    size_t m_lastNonSpace = std::string::npos;
    size_t m_lines = 0;
};
