#pragma once

#include "core/macentry.h"

#include <vector>

// A hardware-address access list.
class CMACList
{
public:
    enum { WHITE_LIST = 0, BLACK_LIST = 1 };

    explicit CMACList(int kind = WHITE_LIST) : m_blockOthers(false), m_kind(kind) {}

    bool m_blockOthers; // block every address not in the list (white list only)
    std::vector<CMACEntry> m_entries;
    int m_kind;
};
