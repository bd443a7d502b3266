// The key of one item instance: three 32-bit words, sent in requests. Two keys
// are equal when all three words are; three zeros stand for no instance.
#pragma once

#include "win32/windef.h"

struct CItemID {
    DWORD m_dwKey[3] = {0, 0, 0};

    CItemID() = default;
    CItemID(DWORD a, DWORD b, DWORD c) : m_dwKey{a, b, c} {}

    bool IsNull() const { return m_dwKey[0] == 0 && m_dwKey[1] == 0 && m_dwKey[2] == 0; }
    bool operator==(const CItemID& other) const
    {
        return m_dwKey[0] == other.m_dwKey[0] && m_dwKey[1] == other.m_dwKey[1] && m_dwKey[2] == other.m_dwKey[2];
    }
};
