// The character part tables of data files 50 and 51: seven maps from a part
// id to its 56-byte appearance record and a flag map (file 50), and the
// indexed table of 16-byte body records, each with a number of slots of
// 12-byte part records (file 51). The records are kept byte for byte; their
// meaning belongs to the character model.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "win32/windef.h"

class CCharaPartTables {
public:
    enum : DWORD {
        PART_MAPS = 7,
        PART_RECORD_SIZE = 56,
        BODY_RECORD_SIZE = 16,
        PART_ENTRY_SIZE = 12,
    };

    // Reads data file 50, then data file 51; true only when both read whole.
    bool LoadCharaPartTables();
    // The same from the two file images (the fuzz target's way in).
    bool LoadFromMemory(const BYTE* parts, DWORD partsSize, const BYTE* indexed, DWORD indexedSize);
    void Release();

    // The appearance record of id in part map kind, or null.
    const BYTE* LookupCharaPartById(int map, int id) const;
    // The flag map's value of id, 0 when absent.
    DWORD LookupCharaPartFlag(int id) const;
    // True when id is not in the flag map, or when its value and value are
    // both 1.
    bool CheckCharaPartFlag(int id, DWORD value) const;
    // The dense index of id through the ranges, or -1.
    int MapCharaPartIndex(int id) const;
    // The 16-byte record of id, or null.
    const BYTE* FindCharaPartTable(int id) const;
    // The first word of that record; 0xFFFF when there is none or its bit
    // 15 is set.
    WORD GetCharaPartCode(int id) const;
    // The 12-byte entry of id's slot, or null.
    const BYTE* FindCharaPartRecord(int id, int slot, int entry) const;

    // What the character model asks: the model number of base body 0 or 1,
    // and whether a sheathed weapon of the kind shows under the body
    // clothing (no entry or 0 shows both kinds, 1 shows kind 1 only).
    WORD GetBaseBodyModel(int base) const { return GetCharaPartCode(base); }
    bool IsSheathShown(int clothingId, int kind) const;

    bool IsLoaded() const { return m_nRecords != 0; }
    DWORD GetSlotCount() const { return m_nSlots; }

private:
    struct SRange {
        WORD firstId;
        WORD firstIndex;
    };
    struct SSlot {
        DWORD offset;  // of the first entry in m_entries
        DWORD count;
    };
    bool ReadParts(const BYTE* data, DWORD size);
    bool ReadIndexed(const BYTE* data, DWORD size);

    std::map<WORD, std::array<BYTE, PART_RECORD_SIZE>> m_maps[PART_MAPS];
    std::map<WORD, DWORD> m_flags;
    std::vector<SRange> m_ranges;
    DWORD m_nRecords = 0;
    DWORD m_nSlots = 0;
    std::vector<BYTE> m_records;
    std::vector<SSlot> m_slots;
    std::vector<BYTE> m_entries;
};
