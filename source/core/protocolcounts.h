#pragma once

#include "core/connectionentry.h"

#include <vector>

// Connections per protocol: a protocol text holding "tcp" (any case) counts as TCP,
// else "udp" as UDP, else "icmp" as ICMP, else as other.
struct CProtocolCounts
{
    unsigned m_total = 0;
    unsigned m_tcp = 0;
    unsigned m_udp = 0;
    unsigned m_icmp = 0;
    unsigned m_other = 0;

    static CProtocolCounts Count(const std::vector<CConnectionEntry>& entries)
    {
        CProtocolCounts c;
        for (const CConnectionEntry& e : entries)
        {
            if (Contains(e.m_protocol, "tcp"))
                ++c.m_tcp;
            else if (Contains(e.m_protocol, "udp"))
                ++c.m_udp;
            else if (Contains(e.m_protocol, "icmp"))
                ++c.m_icmp;
            else
                ++c.m_other;
        }
        c.m_total = c.m_tcp + c.m_udp + c.m_icmp + c.m_other;
        return c;
    }

private:
    // Whether the text holds the lower-case ASCII word, letters compared without case.
    static bool Contains(const wxString& text, const char* word)
    {
        const wxStringCharType* d = text.wx_str();
        const size_t n = text.length();
        size_t w = 0;
        while (word[w])
            ++w;
        for (size_t i = 0; i + w <= n; ++i)
        {
            size_t k = 0;
            while (k < w)
            {
                wxStringCharType ch = d[i + k];
                if (ch >= 'A' && ch <= 'Z')
                    ch = static_cast<wxStringCharType>(ch - 'A' + 'a');
                if (ch != static_cast<wxStringCharType>(word[k]))
                    break;
                ++k;
            }
            if (k == w)
                return true;
        }
        return false;
    }
};
