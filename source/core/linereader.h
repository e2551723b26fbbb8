#pragma once

#include <cstddef>
#include <string_view>

// Walks a text line by line. A line is what comes before its line feed; a last line
// without one still counts, an empty rest after the last line feed does not.
class CLineReader
{
public:
    // The longest line the shell-output readers accept.
    enum { MAX_LINE = 511 };

    explicit CLineReader(std::string_view text) : m_text(text) {}

    // False at the end of the text. terminated: a line feed ended the line.
    bool Next(std::string_view& line, bool* terminated = nullptr)
    {
        if (m_off >= m_text.size())
            return false;
        const size_t nl = m_text.find('\n', m_off);
        const size_t end = nl == std::string_view::npos ? m_text.size() : nl;
        line = m_text.substr(m_off, end - m_off);
        if (terminated)
            *terminated = nl != std::string_view::npos;
        m_lineStart = m_off;
        m_off = nl == std::string_view::npos ? m_text.size() : nl + 1;
        return true;
    }

    // Offset of the line Next returned last.
    size_t LineStart() const { return m_lineStart; }

private:
    std::string_view m_text;
    size_t m_off = 0;
    size_t m_lineStart = 0;
};
