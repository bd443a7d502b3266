// Short lists of small fixed-size entries that records hold by value: skill
// entries, (item id, count) pairs and item-key entries; and the two tests of
// a command target.
#pragma once

#include <cstring>
#include <type_traits>

#include "game/model/itemid.h"
#include "mfc/collections.h"

struct SSkillPack {
    DWORD m_dwSkillId = 0;  // 0: an empty entry
    DWORD m_dwLevel = 0;
    bool operator==(const SSkillPack&) const = default;
};

struct SIDNumPack {
    LONG m_nItemId = 0;
    LONG m_nCount = 0;
    bool operator==(const SIDNumPack&) const = default;
};

struct SIndexPack {
    CItemID m_key;
    DWORD m_dwValue = 0;  // the belongings record's byte per entry
    DWORD m_dwState = 0;  // listing state: 0, 1 listed, 2 matched by a window
};

class CSkillPackArray : public CArray<SSkillPack, SSkillPack&> {};

class CIDNumPackArray : public CArray<SIDNumPack, SIDNumPack&> {
public:
    // Sum of the counts of every pair with this item id; 0 when none.
    LONG GetNumOf(LONG itemId) const;
};

class CIndexPackArray : public CArray<SIndexPack, SIndexPack&> {};

// price * count in 64 bits.
inline LONGLONG MultiplyPrice(LONGLONG price, LONG count) { return price * static_cast<LONGLONG>(count); }

// Zeroes a plain structure of five 32-bit words.
template <class T>
void ZeroFill20(T& block)
{
    static_assert(sizeof(T) == 20 && std::is_trivially_copyable_v<T>);
    std::memset(&block, 0, sizeof(T));
}

// A command target (kind, id) is set when the kind is not 2 (none) and the
// id is not 0.
inline BOOL IsTargetSet(int kind, LONG id) { return kind != 2 && id != 0 ? TRUE : FALSE; }
inline BOOL IsSameTarget(int kindA, LONG idA, int kindB, LONG idB)
{
    return kindA == kindB && idA == idB ? TRUE : FALSE;
}
