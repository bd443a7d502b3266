// The key of one item instance: three 32-bit words, sent in requests.
#pragma once

#include "win32/windef.h"

struct CItemID {
    DWORD m_dwWord[3] = {0, 0, 0};

    // Three zeros stand for no instance.
    bool IsNull() const { return m_dwWord[0] == 0 && m_dwWord[1] == 0 && m_dwWord[2] == 0; }
    bool operator==(const CItemID& other) const
    {
        return m_dwWord[0] == other.m_dwWord[0] && m_dwWord[1] == other.m_dwWord[1] &&
               m_dwWord[2] == other.m_dwWord[2];
    }
};
