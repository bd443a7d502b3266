/*
 * Finds, opens and decodes a field's environment file. Opening turns the ground set number into a
 * path; attaching keeps the header in memory and refuses a file of another version or ground set.
 * The section readers take their offsets from that kept header and fetch bytes through ReadAt,
 * which holds each range against the file size, so a file must be attached before they are called.
 * Records are picked out of byte buffers at fixed offsets. SFieldEnvironment::Read runs the
 * readers a scene needs and stops at the first failure.
 */
#include "world/field/fieldenvfile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/datapath.h"

namespace {

constexpr unsigned kEnvironmentDataFile = 47;

// ReadLights steps from light to light by a literal 48 bytes, so the struct is held to the same
// size.
static_assert(sizeof(SEnvLightRecord) == 48);

// Copies instead of casting, as a record need not be aligned for a 32-bit read. The bytes are
// taken in the machine's own order, which has to be little-endian like the file.
std::int32_t Word(const BYTE* bytes)
{
    std::int32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

float Float(const BYTE* bytes)
{
    float v;
    std::memcpy(&v, bytes, 4);
    return v;
}

void Floats(const BYTE* bytes, float* out, int count)
{
    for (int i = 0; i < count; ++i) out[i] = Float(bytes + std::ptrdiff_t{4} * i);
}

BYTE Channel(float value)
{
    // Each channel times 255, truncated; values outside 0 to 1 are kept in
    // the byte rather than wrapping into another colour.
    const float scaled = value * 255.0f;
    // The negated test also catches NaN, which fails every comparison and would otherwise reach
    // the cast.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<BYTE>(scaled);
}

}  // namespace

D3DCOLOR SEnvFog::PackedColour() const
{
    // The block stores alpha last while the macro takes it first: r, g, b, a of 1, 0.5, 0, 1 gives
    // 0xFFFF7F00, the 0.5 becoming 127.5 and then 127.
    return D3DCOLOR_ARGB(Channel(colour[3]), Channel(colour[0]), Channel(colour[1]), Channel(colour[2]));
}

CParallelLight SEnvLightRecord::ToLight() const
{
    // The record's fourth direction float is dropped; w is 0 so that a translation cannot move the
    // direction.
    const D3DXVECTOR4 dir(direction[0], direction[1], direction[2], 0.0f);
    return CParallelLight(dir, {colour[0], colour[1], colour[2], colour[3]},
                          {colour2[0], colour2[1], colour2[2], colour2[3]});
}

bool CFieldEnvironmentFile::GetPath(int groundSet, std::string& path)
{
    std::string format;
    if (!GetDataFilePath(kEnvironmentDataFile, format)) return false;
    char buffer[512];
    // Ground set 5 gives 5 + 65536 = 65541, which the %08d in the format writes as 00065541.
    const int n = std::snprintf(buffer, sizeof(buffer), format.c_str(), groundSet + static_cast<int>(kNumberBase));
    // snprintf returns the length the whole path would need, so a value of 512 or more means the
    // text was cut short and names the wrong file.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof(buffer)) return false;
    path = buffer;
    return true;
}

bool CFieldEnvironmentFile::Open(int groundSet)
{
    // Closing first means a failed open leaves no earlier ground set's file attached.
    Close();
    std::string path;
    if (!GetPath(groundSet, path)) return false;
    auto file = std::make_unique<CDiskFile>();
    if (!file->Open(path)) return false;
    return Attach(std::move(file), groundSet);
}

bool CFieldEnvironmentFile::Attach(std::unique_ptr<IFile> file, int groundSet)
{
    Close();
    if (!file || !file->IsOpen()) return false;
    m_pFile = std::move(file);
    // The header words are compared only once the whole header has been read. After a refusal the
    // bytes stay in m_header, so IsOpen, not the header, tells whether a file is held.
    if (!ReadAt(0, m_header, kHeaderSize) || HeaderWord(AT_VERSION) != 1 || HeaderWord(AT_GROUND_SET) != groundSet) {
        Close();
        return false;
    }
    return true;
}

std::int32_t CFieldEnvironmentFile::HeaderWord(DWORD at) const
{
    return at + 4 <= kHeaderSize ? Word(m_header + at) : 0;
}

bool CFieldEnvironmentFile::ReadAt(DWORD offset, void* out, DWORD size)
{
    if (!m_pFile) return false;
    const std::uint64_t fileSize = m_pFile->GetSize();
    // The sum is made in 64 bits so a large offset cannot wrap. An offset of -1 arrives as
    // 4294967295, so a section without its own test for absence, such as the lights, fails here in
    // any file under 4 GB.
    if (std::uint64_t(offset) + size > fileSize) return false;
    if (!m_pFile->SeekTo(offset)) return false;
    return m_pFile->Read(out, size) == size;
}

bool CFieldEnvironmentFile::ListFits(DWORD offset, DWORD count, DWORD recordSize) const
{
    if (!m_pFile) return false;
    const std::uint64_t fileSize = m_pFile->GetSize();
    // The offset is tested first so the subtraction cannot go below zero. In a 200-byte file, a
    // list at 120 has 80 bytes: five 16-byte records fit, six do not.
    return std::uint64_t(offset) <= fileSize && std::uint64_t(count) * recordSize <= fileSize - offset;
}

bool CFieldEnvironmentFile::ReadFog(int which, SEnvFog& fog)
{
    // Reset before anything else, so an absent block yields the defaults even when the caller
    // reuses a filled struct.
    fog = SEnvFog{};
    const std::int32_t offset = HeaderWord(which == 0 ? AT_FOG_A : AT_FOG_B);
    if (offset == -1) return true;
    BYTE bytes[FOG_SIZE];
    if (!ReadAt(static_cast<DWORD>(offset), bytes, FOG_SIZE)) return false;
    fog.mode = Word(bytes);
    fog.start = Float(bytes + 4);
    fog.end = Float(bytes + 8);
    Floats(bytes + 12, fog.colour, 4);
    return true;
}

bool CFieldEnvironmentFile::ReadLights(SEnvLightSection& section)
{
    BYTE bytes[LIGHTS_SIZE];
    if (!ReadAt(static_cast<DWORD>(HeaderWord(AT_LIGHTS)), bytes, LIGHTS_SIZE)) return false;
    for (int i = 0; i < 3; ++i) {
        // The section's first four bytes are passed over. The last light starts at 4 + 48 * 2 =
        // 100 and ends at 148, where the shadow records begin.
        const BYTE* light = bytes + 4 + std::ptrdiff_t{48} * i;
        Floats(light, section.lights[i].colour, 4);
        Floats(light + 16, section.lights[i].colour2, 4);
        Floats(light + 32, section.lights[i].direction, 4);
    }
    std::memcpy(section.shadowA, bytes + 148, 16);
    std::memcpy(section.shadowB, bytes + 164, 16);
    section.pointLightOffset = Word(bytes + 180);
    section.pointLightCount = Word(bytes + 184);
    return true;
}

bool CFieldEnvironmentFile::ReadSky(SEnvSkyBlocks& sky)
{
    // The second sky block and the extra bytes are read as one piece of 128 bytes and split at
    // 112, so they must stay adjacent in the file.
    BYTE blockB[SKY_B_SIZE];
    if (!ReadAt(static_cast<DWORD>(HeaderWord(AT_SKY_A)), sky.blockA, SKY_A_SIZE) ||
        !ReadAt(static_cast<DWORD>(HeaderWord(AT_SKY_B)), blockB, SKY_B_SIZE)) {
        return false;
    }
    std::memcpy(sky.blockB, blockB, sizeof(sky.blockB));
    std::memcpy(sky.extra, blockB + sizeof(sky.blockB), sizeof(sky.extra));
    return true;
}

bool CFieldEnvironmentFile::ReadWater(SEnvWater& water)
{
    BYTE bytes[WATER_SIZE];
    if (!ReadAt(static_cast<DWORD>(HeaderWord(AT_WATER)), bytes, WATER_SIZE)) return false;
    water.flags = static_cast<DWORD>(Word(bytes));
    Floats(bytes + 4, water.water1, 4);
    Floats(bytes + 20, water.water2, 4);
    Floats(bytes + 36, water.lightColour, 4);
    Floats(bytes + 52, water.lightColour2, 4);
    // Four colours of 16 bytes follow the 4-byte flags, hence 4 + 4 * 16 = 68.
    water.fadeDistance = Float(bytes + 68);
    return true;
}

bool CFieldEnvironmentFile::ReadPointLightDefs(const SEnvLightSection& section, std::vector<SPointLightDef>& defs)
{
    defs.clear();
    // Tested before the offset, which may hold anything, -1 included, when there are no
    // definitions.
    if (section.pointLightCount == 0) return true;
    const DWORD offset = static_cast<DWORD>(section.pointLightOffset);
    const DWORD count = static_cast<DWORD>(section.pointLightCount);
    if (section.pointLightCount < 0 || !ListFits(offset, count, POINT_LIGHT_DEF_SIZE)) return false;
    std::vector<BYTE> bytes(std::size_t(count) * POINT_LIGHT_DEF_SIZE);
    if (!ReadAt(offset, bytes.data(), static_cast<DWORD>(bytes.size()))) return false;
    defs.resize(count);
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* record = bytes.data() + std::size_t(i) * POINT_LIGHT_DEF_SIZE;
        SPointLightDef& def = defs[i];
        def.kind = Word(record);
        Floats(record + 4, def.colour, 4);
        Floats(record + 20, def.colour2, 4);
        Floats(record + 36, def.params, 4);
        def.flickerDepth = Float(record + 52);
    }
    return true;
}

bool CFieldEnvironmentFile::ReadSoundEmitters(std::vector<SSoundEmitterRecord>& records)
{
    records.clear();
    const std::int32_t offset = HeaderWord(AT_EMITTERS);
    if (offset == -1) return true;
    const DWORD count = static_cast<DWORD>(HeaderWord(AT_EMITTER_COUNT));
    // A negative count has become at least 2147483648 by the cast, which would need 32 GB of
    // records, so it is refused here before the buffer is allocated.
    if (!ListFits(static_cast<DWORD>(offset), count, EMITTER_SIZE)) return false;
    std::vector<BYTE> bytes(std::size_t(count) * EMITTER_SIZE);
    if (!ReadAt(static_cast<DWORD>(offset), bytes.data(), static_cast<DWORD>(bytes.size()))) return false;
    records.resize(count);
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* record = bytes.data() + std::size_t(i) * EMITTER_SIZE;
        records[i].index = static_cast<DWORD>(Word(record));
        records[i].x = Float(record + 4);
        records[i].y = Float(record + 8);
        records[i].z = Float(record + 12);
    }
    return true;
}

bool CFieldEnvironmentFile::ReadPlacedEffects(std::vector<SPlacedEffect>& effects)
{
    effects.clear();
    const std::int32_t offset = HeaderWord(AT_EFFECTS);
    if (offset == -1) return true;
    const DWORD count = static_cast<DWORD>(HeaderWord(AT_EFFECT_COUNT));
    if (!ListFits(static_cast<DWORD>(offset), count, 4 + EFFECT_MATRIX_SIZE)) return false;
    std::vector<BYTE> bytes(std::size_t(count) * (4 + EFFECT_MATRIX_SIZE));
    if (!ReadAt(static_cast<DWORD>(offset), bytes.data(), static_cast<DWORD>(bytes.size()))) return false;
    effects.resize(count);
    // All ids come before the first matrix: with 3 effects the matrices start 12 bytes in, and the
    // list takes 3 * 68 = 204 bytes.
    const BYTE* matrices = bytes.data() + std::size_t(count) * 4;
    for (DWORD i = 0; i < count; ++i) {
        effects[i].id = static_cast<DWORD>(Word(bytes.data() + std::size_t(i) * 4));
        const BYTE* matrix = matrices + std::size_t(i) * EFFECT_MATRIX_SIZE;
        for (int row = 0; row < 4; ++row) Floats(matrix + std::ptrdiff_t{16} * row, effects[i].matrix.m[row], 4);
    }
    return true;
}

bool SFieldEnvironment::Read(CFieldEnvironmentFile& file, EUse use)
{
    if (use == BUILDING) {
        // The lights must be read first, as they supply the offset and count of the point-light
        // definitions; && keeps that order. Sections read before a failure stay filled.
        return file.ReadLights(lights) && file.ReadPointLightDefs(lights, pointLightDefs) &&
               file.ReadSoundEmitters(emitters) && file.ReadPlacedEffects(effects);
    }
    return file.ReadFog(0, fogA) && file.ReadFog(1, fogB) && file.ReadLights(lights) && file.ReadSky(sky) &&
           file.ReadWater(water) && file.ReadSoundEmitters(emitters) && file.ReadPlacedEffects(effects);
}
