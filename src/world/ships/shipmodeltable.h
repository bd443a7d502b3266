// The ship model table (data file 52): how every ship type is put together
// in 3D. For each ship type it names the hull, water-line, rig and simple
// rig models, the hull textures, the motions and the effect positions; it
// holds the paints, the sail and emblem texture lists, the sail part models
// by sail number, the flags and the sail colours. The application reads it
// once at start-up; the ship models read it whenever they are given a type.
//
// Every count is checked against the bytes left before anything is
// allocated, and every index the ship models use goes through a checked
// accessor: an index outside its table finds nothing.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "win32/windef.h"

// An id whose top bit is set names nothing.
constexpr bool IsShipResourceIdNone(WORD id) { return (id & 0x8000) != 0; }

// Resource keys of the ship models.
enum : DWORD {
    SHIP_MODEL_KEY = 0x3000000,
    SHIP_TEXTURE_KEY = 0x3010000,
    SHIP_MOTION_KEY = 0x3020000,
    SHIP_EFFECT_POSITION_KEY = 0x3030000,
};

#pragma pack(push, 1)
struct SIdRange {
    WORD firstId;
    WORD baseIndex;
};
static_assert(sizeof(SIdRange) == 4);

// A ship type: its model record id and its kind (3: no 3D model; 1 and 2
// carry a type effect).
struct SShipTypeEntry {
    WORD modelRecordId;
    WORD kind;
};
static_assert(sizeof(SShipTypeEntry) == 4);

// The 32 words of a ship's model record.
struct SShipModelRecord {
    enum : int {
        HULL = 0,
        EFFECT_POSITIONS = 1,
        WATER_LINE = 2,
        TYPE_EFFECT = 3,
        SIZE_CLASS = 4,
        STATE_EFFECT_SCALE = 6,
        HULL_TEXTURES = 9,
        SECOND_HULL_TEXTURE = 12,
        RIGS = 19,
        SIMPLE_RIGS = 24,
        MOTION_STOPPED = 29,
        MOTION_SAILING = 30,
    };
    WORD words[32];

    WORD Word(int index) const { return index >= 0 && index < 32 ? words[index] : WORD(0xFFFF); }
};
static_assert(sizeof(SShipModelRecord) == 64);

// A paint: the hull texture variant (0 to 2) and the colours of the hull's
// materials and the sails, packed red in the low byte, then green, blue.
struct SShipPaint {
    LONG hullTextureVariant;
    DWORD bodyColour1;
    DWORD bodyColour2;
    DWORD fittingColour1;
    DWORD fittingColour2;
    DWORD fittingColour3;
    DWORD clothColour1;
    DWORD clothColour2;
    float fittingPower;
};
static_assert(sizeof(SShipPaint) == 36);

struct SSailColourPair {
    DWORD clothColour1;
    DWORD clothColour2;
};
static_assert(sizeof(SSailColourPair) == 8);

// A flag's model and its motions in light, medium and strong wind.
struct SShipFlagRecord {
    WORD model;
    WORD motions[3];
};
static_assert(sizeof(SShipFlagRecord) == 8);

// One sail part: its animation kind, its models for the states 0 to 2 with
// the emblem and without it, and its billow.
struct CSailData {
    WORD animationKind;
    WORD models[6];
    WORD unused;
    float billow;

    // The model of a state (0 set, 1 furled, 2 broken), with or without
    // the emblem.
    WORD GetModel(int state, bool emblem) const
    {
        return state >= 0 && state < 3 ? models[(emblem ? 0 : 3) + state] : WORD(0xFFFF);
    }
};
static_assert(sizeof(CSailData) == 20);
#pragma pack(pop)

// Sail data by the two-digit sail number of a rig's "SAIL" node.
class CSailDataTable {
public:
    const CSailData* Lookup(DWORD key) const;
    // A later entry with the same key replaces the earlier one.
    void SetAt(DWORD key, const CSailData& data) { m_map[key] = data; }
    void RemoveAll() { m_map.clear(); }
    size_t GetCount() const { return m_map.size(); }
    const std::map<DWORD, CSailData>& GetEntries() const { return m_map; }

private:
    std::map<DWORD, CSailData> m_map;
};

class CShipModelTable {
public:
    static constexpr WORD kNoTextureSet = 0xFFFF;
    static constexpr int kFirstEmblemId = 1100000;

    // Reads data file 52 as a plain file; 1 on success, 0 when it is
    // missing or any part of it is short.
    int Load();
    // Reads the whole table from the bytes of the file; 1 when every field
    // was read in full. A count larger than the bytes left fails before
    // anything is allocated.
    int Read(const BYTE* data, size_t size);
    // Forgets everything (the table of a fresh object).
    void Release();

    const SShipTypeEntry* FindShipType(DWORD shipType) const;
    const SShipModelRecord* FindModelRecord(DWORD shipType) const;

    // Checked lookups of the indexes the ship models use; outside the
    // table they find nothing.
    // Paint number 1 to the paint count.
    const SShipPaint* GetPaint(DWORD paint) const;
    // The texture id of a sail texture choice (0xFFFF none).
    WORD GetSailTextureA(DWORD choice) const { return At(m_sailTexturesA, choice); }
    WORD GetSailTextureB(DWORD choice) const { return At(m_sailTexturesB, choice); }
    // The emblem texture of an emblem index (item id - 1100000): none below
    // 1 and from the count on.
    WORD GetEmblemTexture(LONG index) const;
    // Sail colour choice 1 to the colour count.
    const SSailColourPair* GetSailColour(DWORD choice) const;
    // Flag number 1 to the flag count.
    const SShipFlagRecord* GetFlagRecord(LONG flag) const;
    const CSailData* FindSailData(DWORD key) const { return m_sailData.Lookup(key); }

    WORD GetBaseSailTextureSet() const { return m_wBaseSailTextureSet; }
    const CSailDataTable& GetSailData() const { return m_sailData; }
    const std::vector<SShipFlagRecord>& GetFlagRecords() const { return m_flags; }
    size_t GetShipTypeCount() const { return m_shipTypes.size(); }
    size_t GetModelRecordCount() const { return m_records.size(); }
    size_t GetPaintCount() const { return m_paints.size(); }
    size_t GetSpareCount() const { return m_spare.size(); }

private:
    static WORD At(const std::vector<WORD>& list, DWORD index)
    {
        return index < list.size() ? list[index] : WORD(0xFFFF);
    }
    // The index an id maps to through ranges, or -1.
    static LONG MapId(const std::vector<SIdRange>& ranges, DWORD id);

    std::vector<SIdRange> m_modelRanges;
    std::vector<SIdRange> m_shipTypeRanges;
    std::vector<SShipModelRecord> m_records;
    std::vector<SShipPaint> m_paints;
    std::vector<WORD> m_sailTexturesA;
    std::vector<WORD> m_emblemTextures;
    std::vector<WORD> m_sailTexturesB;
    std::vector<SShipTypeEntry> m_shipTypes;
    WORD m_wBaseSailTextureSet = kNoTextureSet;
    CSailDataTable m_sailData;
    std::vector<SShipFlagRecord> m_flags;
    std::vector<SSailColourPair> m_sailColours;
    std::vector<DWORD> m_spare;
};
