// The field environment file of the land, building and port scenes: data
// file 47 ("0002\%08d.bin") numbered by the field's ground set number +
// 0x10000. A 120-byte header of little-endian words names the ground set and
// the byte offsets of its sections (-1 where a section is absent): the two
// fogs, the lights, the two sky blocks, the water block, the ground's own
// words (36 to 103), the sound emitter records and the placed effects.
//
// Every section is read through the engine's file interface at its offset;
// a section or list that does not lie wholly inside the file is a read
// failure, and a list's count is checked against the file's size before
// anything is allocated for it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/core/enginefile.h"
#include "engine3d/core/light.h"

// A fog block (28 bytes): mode (1 exponential, 2 squared exponential, 3
// linear, other values no fog), start, end and colour r, g, b, a in 0 to 1.
// Absent: mode 0, start 0, end 0, white.
struct SEnvFog {
    std::int32_t mode = 0;
    float start = 0.0f;
    float end = 0.0f;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    // The colour as 8-bit ARGB, each channel times 255 truncated.
    D3DCOLOR PackedColour() const;
};

// A directional light record (48 bytes): colour, second colour and
// direction, four floats each.
struct SEnvLightRecord {
    float colour[4];
    float colour2[4];
    float direction[4];

    // The light with its direction normalised and w = 0.
    CParallelLight ToLight() const;
};

// The light section (188 bytes): three lights at 4, 52 and 100, the shadow
// renderer's two records at 148 and 164, and the offset and number of the
// building's point-light definitions at 180 and 184.
struct SEnvLightSection {
    SEnvLightRecord lights[3];
    BYTE shadowA[16];
    BYTE shadowB[16];
    std::int32_t pointLightOffset = -1;
    std::int32_t pointLightCount = 0;
};

// The sky blocks: 68 bytes, then 112 bytes and the 16 bytes right after
// them, handed unread to the sky.
struct SEnvSkyBlocks {
    BYTE blockA[68];
    BYTE blockB[112];
    BYTE extra[16];
};

// The water block (72 bytes): flags (bit 0: the field has sea), the two
// water colours, the ocean light's two colours and the ocean fade distance.
struct SEnvWater {
    DWORD flags = 0;
    float water1[4];
    float water2[4];
    float lightColour[4];
    float lightColour2[4];
    float fadeDistance = 0.0f;

    bool HasSea() const { return (flags & 1) != 0; }
};

// A point-light definition of a building (56 bytes): kind index, first and
// second colour, the point light's four parameters and the flicker depth.
struct SPointLightDef {
    std::int32_t kind = 0;
    float colour[4];
    float colour2[4];
    float params[4];
    float flickerDepth = 0.0f;
};

// A sound emitter record (16 bytes): index (bit 15: a point sound of kind
// index & 0x7FFF; otherwise a place of loop kind index), then x, y, z.
struct SSoundEmitterRecord {
    DWORD index = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A placed effect: its id and its 4 x 4 placement.
struct SPlacedEffect {
    DWORD id = 0;
    D3DXMATRIX matrix;
};

class CFieldEnvironmentFile {
public:
    static constexpr DWORD kHeaderSize = 120;
    static constexpr DWORD kNumberBase = 0x10000;
    // Header words.
    enum : DWORD {
        AT_VERSION = 4,
        AT_GROUND_SET = 8,
        AT_FOG_A = 12,
        AT_FOG_B = 16,
        AT_LIGHTS = 20,
        AT_SKY_A = 24,
        AT_SKY_B = 28,
        AT_WATER = 32,
        AT_GROUND_WORDS = 36,
        GROUND_WORDS_SIZE = 68,
        AT_EMITTERS = 104,
        AT_EMITTER_COUNT = 108,
        AT_EFFECTS = 112,
        AT_EFFECT_COUNT = 116,
    };
    enum : DWORD { FOG_SIZE = 28, LIGHTS_SIZE = 188, SKY_A_SIZE = 68, SKY_B_SIZE = 112 + 16, WATER_SIZE = 72 };
    enum : DWORD { POINT_LIGHT_DEF_SIZE = 56, EMITTER_SIZE = 16, EFFECT_MATRIX_SIZE = 64 };

    // The client path of the environment file of a ground set.
    static bool GetPath(int groundSet, std::string& path);

    // Opens the ground set's file and checks its header: false when it does
    // not open, is shorter than the header, its version is not 1 or its
    // ground set number is another.
    bool Open(int groundSet);
    // The same over a file already open (the file is kept).
    bool Attach(std::unique_ptr<IFile> file, int groundSet);
    bool IsOpen() const { return m_pFile != nullptr; }
    void Close() { m_pFile.reset(); }

    const BYTE* GetHeader() const { return m_header; }
    std::int32_t HeaderWord(DWORD at) const;
    IFile* GetFile() const { return m_pFile.get(); }

    // Fog A (which 0) or fog B (1); the default for an absent block.
    bool ReadFog(int which, SEnvFog& fog);
    bool ReadLights(SEnvLightSection& section);
    bool ReadSky(SEnvSkyBlocks& sky);
    bool ReadWater(SEnvWater& water);
    // The building's point-light definitions named by the light section.
    bool ReadPointLightDefs(const SEnvLightSection& section, std::vector<SPointLightDef>& defs);
    // None (and true) when the emitter offset is -1.
    bool ReadSoundEmitters(std::vector<SSoundEmitterRecord>& records);
    // The ids, then as many matrices; none (and true) when the offset is -1.
    bool ReadPlacedEffects(std::vector<SPlacedEffect>& effects);

    // Exactly size bytes at offset; false when they do not lie in the file.
    bool ReadAt(DWORD offset, void* out, DWORD size);

private:
    // Room for count records of recordSize bytes from offset on.
    bool ListFits(DWORD offset, DWORD count, DWORD recordSize) const;

    std::unique_ptr<IFile> m_pFile;
    BYTE m_header[kHeaderSize] = {};
};

// What a field scene takes from its environment file. The land scene and
// the harbour read every section; the building reads the lights with its
// point-light definitions, the sound emitters and the placed effects.
struct SFieldEnvironment {
    enum EUse { LAND, BUILDING, HARBOUR };
    SEnvFog fogA;
    SEnvFog fogB;
    SEnvLightSection lights;
    SEnvSkyBlocks sky;
    SEnvWater water;
    std::vector<SPointLightDef> pointLightDefs;
    std::vector<SSoundEmitterRecord> emitters;
    std::vector<SPlacedEffect> effects;

    // False at the first section or list that does not lie in the file.
    bool Read(CFieldEnvironmentFile& file, EUse use);
};
