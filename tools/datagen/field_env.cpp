/*
 * Builds binary field environment files for three sample scenes, writes them into the generated
 * tree, and derives fuzz seeds from them, some whole and some damaged. The serialiser reserves a
 * 120-byte header, appends each block to the end of the buffer and patches the block's offset back
 * into the header, so a block's offset has to be taken before its first byte is appended. The
 * samples start from one shared base environment and then set what differs. The seed writer
 * serialises the same samples and changes single words at fixed positions, so a change to the
 * block layout or to the sample data must be carried over to those positions.
 */
#include "field_env.h"

#include <cstdio>
#include <cstring>

#include "data/datapath.h"

namespace datagen {

namespace {

// Stands in an offset word for a block that is left out. It cannot collide with a real offset in
// practice, because blocks begin at 120 or later, behind the header.
constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;
constexpr std::uint32_t kHeaderSize = 120;
// Added to the ground set to get the number in the file name: ground set 1 gives 65537, 3 gives
// 65539.
constexpr std::uint32_t kNumberBase = 0x10000;

void AppendF(Bytes& out, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    AppendU32(out, bits);
}

void AppendFloats(Bytes& out, const std::array<float, 4>& v)
{
    for (float f : v) AppendF(out, f);
}

// Overwrites four bytes that already exist and never grows the buffer; the caller must keep at + 4
// within the size, as nothing here checks it. Positions are passed instead of pointers because
// appending may move the buffer.
void PutU32(Bytes& out, std::size_t at, std::uint32_t v) { std::memcpy(out.data() + at, &v, 4); }

// Yields 0 when the word does not lie wholly inside the buffer, so a short file gives a
// harmless-looking offset and not an error.
std::uint32_t GetU32(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    if (b.size() >= at + 4) std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Takes 28 bytes: mode, start and end at 4 each, then the colour at 16.
void AppendFog(Bytes& out, const EnvFog& fog)
{
    AppendU32(out, static_cast<std::uint32_t>(fog.mode));
    AppendF(out, fog.start);
    AppendF(out, fog.end);
    AppendFloats(out, fog.colour);
}

EnvLight Light(std::array<float, 4> colour, std::array<float, 4> colour2, std::array<float, 4> direction)
{
    return {colour, colour2, direction};
}

}  // namespace

// The translation sits in elements 12 to 14, the last row when the array is read row by row.
// EnvTranslation(3000, 0, 800) is the identity with 3000, 0, 800 and 1 as its last four values.
std::array<float, 16> EnvTranslation(float x, float y, float z)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

Bytes MakeFieldEnvironmentFile(const FieldEnvironment& env)
{
    // The header is zeroed first, so a word that no later step sets, such as the one at 0, is
    // stored as 0.
    Bytes out(kHeaderSize, 0);
    PutU32(out, 4, static_cast<std::uint32_t>(env.version));
    PutU32(out, 8, static_cast<std::uint32_t>(env.groundSet));
    // Copied before the words at 104 to 116 are set, so those win if the two ever overlap. The
    // array must fit in the 84 header bytes from 36 on.
    std::memcpy(out.data() + 36, env.groundWords.data(), env.groundWords.size());
    auto here = [&out] { return static_cast<std::uint32_t>(out.size()); };

    // The offset is the buffer's size at this moment, so this line must come before the append.
    // With fog A present, its offset is 120 and the next block begins at 148.
    PutU32(out, 12, env.fogA ? here() : kAbsent);
    if (env.fogA) AppendFog(out, *env.fogA);
    PutU32(out, 16, env.fogB ? here() : kAbsent);
    if (env.fogB) AppendFog(out, *env.fogB);

    // The light block has no absent form. It is one zero word, the lights at 48 bytes each, the
    // two shadow values and the two point light words.
    const std::uint32_t lightsAt = here();
    PutU32(out, 20, lightsAt);
    AppendU32(out, 0);
    for (const EnvLight& light : env.lights) {
        AppendFloats(out, light.colour);
        AppendFloats(out, light.colour2);
        AppendFloats(out, light.direction);
    }
    out.insert(out.end(), env.shadowA.begin(), env.shadowA.end());
    out.insert(out.end(), env.shadowB.begin(), env.shadowB.end());
    // The position is remembered because the offset of the point light records is known only once
    // both words are in place. With no point lights the pair stays absent and 0.
    const std::size_t pointLightWords = out.size();
    AppendU32(out, kAbsent);
    AppendU32(out, static_cast<std::uint32_t>(env.pointLights.size()));
    if (!env.pointLights.empty()) {
        // Here the size already includes both words, so the records follow directly after the
        // count. Each record takes 56 bytes: the kind, three groups of four floats and the flicker
        // depth.
        PutU32(out, pointLightWords, here());
        for (const EnvPointLightDef& def : env.pointLights) {
            AppendU32(out, static_cast<std::uint32_t>(def.kind));
            AppendFloats(out, def.colour);
            AppendFloats(out, def.colour2);
            AppendFloats(out, def.params);
            AppendF(out, def.flickerDepth);
        }
    }

    if (env.skyAAbsent) {
        PutU32(out, 24, kAbsent);
    } else {
        PutU32(out, 24, here());
        out.insert(out.end(), env.skyA.begin(), env.skyA.end());
    }
    // Sky B is written even when sky A is absent; only sky A has an absent form.
    PutU32(out, 28, here());
    out.insert(out.end(), env.skyB.begin(), env.skyB.end());

    // The water block is written for every environment, also one without water, and takes 72
    // bytes: flags, four groups of four floats and the fade distance.
    PutU32(out, 32, here());
    AppendU32(out, env.waterFlags);
    AppendFloats(out, env.water1);
    AppendFloats(out, env.water2);
    AppendFloats(out, env.oceanLight);
    AppendFloats(out, env.oceanLight2);
    AppendF(out, env.fadeDistance);

    // A list that is present but empty gets a real offset with count 0, while a missing list gets
    // the absent mark with count 0. The effects below follow the same rule.
    PutU32(out, 104, env.emitters ? here() : kAbsent);
    PutU32(out, 108, env.emitters ? static_cast<std::uint32_t>(env.emitters->size()) : 0);
    if (env.emitters) {
        for (const EnvEmitter& e : *env.emitters) {
            AppendU32(out, e.index);
            AppendF(out, e.x);
            AppendF(out, e.y);
            AppendF(out, e.z);
        }
    }
    PutU32(out, 112, env.effects ? here() : kAbsent);
    PutU32(out, 116, env.effects ? static_cast<std::uint32_t>(env.effects->size()) : 0);
    if (env.effects) {
        // All ids come first, then all matrices, so the two loops must not be merged. With two
        // effects the ids take 8 bytes and the first matrix begins at 8, the second at 72.
        for (const EnvEffect& e : *env.effects) AppendU32(out, e.id);
        for (const EnvEffect& e : *env.effects) {
            for (float f : e.matrix) AppendF(out, f);
        }
    }
    // The ground comes last and receives the whole buffer, header included. The seeds below read
    // header words such as 40, 52 and 56 of the town file as offsets of its parts.
    if (env.ground) AppendGroundData(out, *env.ground);
    return out;
}

namespace {

// The caller must keep at + size within N; the array's length is known here but not compared.
template <std::size_t N>
void PutBytes(std::array<std::uint8_t, N>& out, std::size_t at, const void* data, std::size_t size)
{
    std::memcpy(out.data() + at, data, size);
}

// Stores the values one after another, 4 bytes apart: two values at 60 land at 60 and 64.
template <std::size_t N>
void PutFloats(std::array<std::uint8_t, N>& out, std::size_t at, std::initializer_list<float> values)
{
    for (float v : values) {
        PutBytes(out, at, &v, 4);
        at += 4;
    }
}

template <std::size_t N>
void PutWord(std::array<std::uint8_t, N>& out, std::size_t at, std::uint32_t v)
{
    PutBytes(out, at, &v, 4);
}

}  // namespace

// Rewrites both sky blocks in full, so a second call replaces the first one's settings. The same
// light direction goes into sky A at 0 and sky B at 32; keep the two equal.
void SetSky(FieldEnvironment& env, std::uint32_t pieces, std::uint32_t plane, std::uint32_t farClouds)
{
    // The light travels down and away from a sun low over the -z horizon.
    const float light[3] = {0.3f, -0.45f, 0.84f};
    env.skyA.fill(0);
    PutFloats(env.skyA, 0, {light[0], light[1], light[2]});
    // Light D: warm white at 60 percent, g 0.6, a little glow.
    const std::uint8_t d[4] = {255, 245, 225, 60};
    PutBytes(env.skyA, 12, d, 4);
    PutFloats(env.skyA, 16, {0.6f, 0.3f, 0.0f});
    // Base A sky blue, extinction B white, haze C a pale horizon. Ambient E
    // dim blue.
    const std::uint8_t a[4] = {70, 130, 210, 50}, b[4] = {255, 255, 255, 0}, c[4] = {190, 205, 225, 20};
    PutBytes(env.skyA, 28, a, 4);
    PutFloats(env.skyA, 32, {0.3f});
    PutBytes(env.skyA, 36, b, 4);
    PutFloats(env.skyA, 40, {0.5f});
    PutBytes(env.skyA, 44, c, 4);
    PutFloats(env.skyA, 48, {0.5f});
    const std::uint8_t e[4] = {20, 30, 50, 255};
    PutBytes(env.skyA, 52, e, 4);
    PutWord(env.skyA, 56, 10);
    PutWord(env.skyA, 60, 24);
    PutWord(env.skyA, 64, 0);

    // Clearing matters here, since the word at 100 is not set below and would otherwise keep an
    // old value.
    env.skyB.fill(0);
    PutFloats(env.skyB, 0, {0.45f, 0.45f, 0.45f, 1.0f});
    PutFloats(env.skyB, 16, {0.5f, 0.5f, 0.55f, 1.0f});
    PutFloats(env.skyB, 32, {light[0], light[1], light[2], 0.0f});
    PutWord(env.skyB, 48, pieces);
    PutWord(env.skyB, 52, plane);
    PutWord(env.skyB, 56, 3);
    PutFloats(env.skyB, 60, {3000.0f, 60000.0f});
    PutFloats(env.skyB, 68, {0.62f, 0.72f, 0.86f, 1.0f});
    PutFloats(env.skyB, 84, {1.0f, 0.5f});
    PutWord(env.skyB, 92, 20);
    PutWord(env.skyB, 96, 0);
    PutFloats(env.skyB, 104, {0.5f, 0.3f});
    // The far cloud record after it: count, texture, alpha, lighting.
    PutWord(env.skyB, 112, farClouds);
    PutWord(env.skyB, 116, 0);
    PutFloats(env.skyB, 120, {0.8f, 0.5f});
}

namespace {

// Holds what the scenes share. Fog, emitters, effects, point lights and ground are left to the
// callers.
FieldEnvironment BaseEnvironment(std::int32_t groundSet)
{
    FieldEnvironment env;
    env.groundSet = groundSet;
    env.lights = {Light({1.0f, 0.95f, 0.9f, 1.0f}, {0.3f, 0.3f, 0.35f, 1.0f}, {0.0f, -2.0f, 2.0f, 5.0f}),
                  Light({0.6f, 0.6f, 0.55f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}, {1.0f, -1.0f, 0.0f, 0.0f}),
                  Light({0.2f, 0.25f, 0.3f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f}, {-1.0f, -1.0f, -1.0f, 0.0f})};
    // The shadow's light direction (made unit by the client: (0.6, -0.8,
    // 0)) and its colour, a half-dark blue-grey.
    const float shadowLight[4] = {3.0f, -4.0f, 0.0f, 0.0f};
    const float shadowColour[4] = {0.1f, 0.1f, 0.2f, 0.5f};
    // Each shadow value is four floats, 16 bytes, kept as raw bytes that the serialiser copies
    // unchanged.
    std::memcpy(env.shadowA.data(), shadowLight, 16);
    std::memcpy(env.shadowB.data(), shadowColour, 16);
    SetSky(env, 40, 0, 24);
    // A rising pattern from 0xA0 makes each of these bytes recognisable by its position in the
    // file.
    for (std::size_t i = 0; i < env.groundWords.size(); ++i) env.groundWords[i] = static_cast<std::uint8_t>(0xA0 + i);
    env.oceanLight = {0.9f, 0.85f, 0.8f, 1.0f};
    env.oceanLight2 = {0.25f, 0.3f, 0.35f, 1.0f};
    return env;
}

}  // namespace

FieldEnvironment SampleTownEnvironment()
{
    // The ground set also picks the file name, so each sample needs its own number or one file
    // would overwrite another.
    FieldEnvironment env = BaseEnvironment(1);
    env.fogA = EnvFog{3, 2000.0f, 30000.0f, {0.6f, 0.7f, 0.8f, 1.0f}};
    env.fogB = EnvFog{1, 0.0f, 60000.0f, {0.5f, 0.6f, 0.7f, 1.0f}};
    env.waterFlags = 1;
    env.water1 = {0.05f, 0.3f, 0.4f, 1.0f};
    env.water2 = {0.0f, 0.15f, 0.25f, 1.0f};
    env.fadeDistance = 8000.0f;
    // Surf on both sides of the quay, a crowd in the square, a bell.
    env.emitters = std::vector<EnvEmitter>{{0, 2000.0f, 0.0f, 500.0f},
                                           {0, 6000.0f, 0.0f, 500.0f},
                                           {3, 4000.0f, 0.0f, 4000.0f},
                                           {0x8000, 4200.0f, 300.0f, 4100.0f}};
    // A foam patch (6) and a fountain (12).
    env.effects = std::vector<EnvEffect>{{6, EnvTranslation(3000.0f, 0.0f, 800.0f)},
                                         {12, EnvTranslation(4000.0f, 0.0f, 4000.0f)}};
    env.ground = SampleTownGround();
    return env;
}

FieldEnvironment SampleBuildingEnvironment()
{
    FieldEnvironment env = BaseEnvironment(2);
    // Lamps (kind 0, steady), candles (kind 1, flickering) and a hearth
    // (kind 2, strongly flickering).
    env.pointLights = {
        {0, {1.0f, 0.9f, 0.7f, 1.0f}, {0.2f, 0.15f, 0.1f, 1.0f}, {600.0f, 1.0f, 0.002f, 0.0f}, 0.0f},
        {1, {1.0f, 0.8f, 0.5f, 1.0f}, {0.1f, 0.1f, 0.05f, 1.0f}, {400.0f, 1.0f, 0.004f, 0.0f}, 0.3f},
        {2, {1.0f, 0.5f, 0.2f, 1.0f}, {0.2f, 0.1f, 0.0f, 1.0f}, {900.0f, 0.5f, 0.001f, 0.0f}, 0.8f},
    };
    env.emitters = std::vector<EnvEmitter>{{4, 500.0f, 100.0f, 500.0f}, {0x8001, 800.0f, 150.0f, 200.0f}};
    // Effect numbers 4, 31 and 30 light; 35 has no definition; 99 is no light.
    // Placed effects by kind: 3, 3, 11, 10 and 12 are the effect numbers
    // 4, 4, 31, 30 and 35; 99 is no kind of the table (56).
    env.effects = std::vector<EnvEffect>{
        {3, EnvTranslation(100.0f, 200.0f, 100.0f)},  {3, EnvTranslation(900.0f, 200.0f, 100.0f)},
        {11, EnvTranslation(500.0f, 120.0f, 800.0f)}, {10, EnvTranslation(300.0f, 50.0f, 900.0f)},
        {12, EnvTranslation(700.0f, 50.0f, 900.0f)},  {99, EnvTranslation(0.0f, 0.0f, 0.0f)}};
    // Only sky A is dropped. The sky B that the base environment set up is still written.
    env.skyAAbsent = true;
    env.ground = SampleBuildingGround();
    return env;
}

FieldEnvironment SampleHarbourEnvironment()
{
    FieldEnvironment env = BaseEnvironment(3);
    // The harbour's sky has a cloud plane over it.
    SetSky(env, 30, 1, 24);
    env.fogA = EnvFog{3, 20000.0f, 400000.0f, {0.7f, 0.75f, 0.8f, 1.0f}};
    env.fogB = EnvFog{3, 50000.0f, 800000.0f, {0.6f, 0.7f, 0.8f, 1.0f}};
    env.waterFlags = 1;
    env.water1 = {0.1f, 0.35f, 0.45f, 1.0f};
    env.water2 = {0.0f, 0.2f, 0.3f, 1.0f};
    env.fadeDistance = 12000.0f;
    env.emitters = std::vector<EnvEmitter>{{1, 30000.0f, 0.0f, 40000.0f}, {5, 26000.0f, 0.0f, 58000.0f}};
    env.effects = std::vector<EnvEffect>{{7, EnvTranslation(28000.0f, 0.0f, 50000.0f)}};
    env.ground = SampleHarbourGround();
    return env;
}

namespace {

bool WriteFieldEnvironments(const std::filesystem::path& folder, std::string& error)
{
    const char* format = GetDataFileRelativePath(47);
    for (const FieldEnvironment& env :
         {SampleTownEnvironment(), SampleBuildingEnvironment(), SampleHarbourEnvironment()}) {
        char rel[64];
        // The path pattern comes from the data path table and takes the number as an int. A path
        // longer than 63 characters would be cut short here.
        std::snprintf(rel, sizeof(rel), format, static_cast<int>(kNumberBase) + env.groundSet);
        if (!WriteFileBytes(ClientPath(folder, rel), MakeFieldEnvironmentFile(env))) {
            error = std::string("cannot write ") + rel;
            // Stops at the first failure; files written before it stay on disk.
            return false;
        }
    }
    return true;
}

// Constructed during static initialisation, so the writer is handed over without any call in this
// code.
const TreeWriterRegistration kFieldEnvironmentWriter("field environments", WriteFieldEnvironments);

// Takes the buffer by value, so the sample passed in stays intact and calls can be nested to
// change several words. A position outside the buffer leaves the copy unchanged without notice.
Bytes With(Bytes b, std::size_t at, std::uint32_t v)
{
    if (b.size() >= at + 4) PutU32(b, at, v);
    return b;
}

}  // namespace

bool WriteFieldEnvironmentSeeds(const std::filesystem::path& folder, std::string& error)
{
    // Each input: a byte choosing the scene's reader (0 land, 1 building,
    // 2 harbour), then the file; the ground set of each sample is its own.
    auto input = [](std::uint8_t scene, const Bytes& file) {
        // The braces make one byte holding the scene number; parentheses would make that many zero
        // bytes.
        Bytes out{scene};
        out.insert(out.end(), file.begin(), file.end());
        return out;
    };
    const Bytes town = MakeFieldEnvironmentFile(SampleTownEnvironment());
    const Bytes building = MakeFieldEnvironmentFile(SampleBuildingEnvironment());
    const Bytes harbour = MakeFieldEnvironmentFile(SampleHarbourEnvironment());
    // The point light count lies 184 bytes into this block: 4 for the zero word, 3 * 48 for the
    // lights, 32 for the shadow values and 4 for the point light offset.
    const std::uint32_t lightsAt = GetU32(building, 20);
    Bytes cut = town;
    // Cuts inside the water block: flags and both water colours take 36 bytes, so just the first
    // float of the ocean light is left.
    cut.resize(GetU32(town, 32) + 40);
    // Some counts are chosen so that count times record size wraps in 32 bits: 0x40000000 point
    // lights of 56 bytes, or 0x10000000 matrices of 64 bytes, both come to 0. The ground seeds add
    // fixed distances to offsets read from the file, such as 12 + 144 + 88 + 420 = 664 for the
    // mesh triangle. These depend on the counts in the sample ground, so changing that ground
    // moves the damage elsewhere.
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"town", input(0, town)},
        {"building", input(1, building)},
        {"harbour", input(2, harbour)},
        {"truncated", input(0, cut)},
        {"header_only", input(2, Bytes(harbour.begin(), harbour.begin() + kHeaderSize))},
        {"fog_past_end", input(0, With(town, 12, static_cast<std::uint32_t>(town.size()) - 10))},
        {"lights_outside", input(1, With(building, 20, 0x7FFFFFF0))},
        {"sky_outside", input(2, With(harbour, 28, 0xFFFFFF00))},
        {"emitters_huge", input(0, With(town, 108, 0x7FFFFFFF))},
        {"emitters_outside", input(2, With(harbour, 104, 0xFFFFFFF0))},
        {"effects_huge", input(1, With(building, 116, 0x10000000))},
        {"point_lights_huge", input(1, With(building, lightsAt + 184, 0x40000000))},
        {"point_lights_negative", input(1, With(building, lightsAt + 184, 0xFFFFFFFF))},
        {"bad_emitter_kinds", input(0, With(With(town, GetU32(town, 104), 77), GetU32(town, 104) + 16, 0x8005))},
        {"version_2", input(0, With(town, 4, 2))},
        // The ground's sections damaged.
        {"ground_floor_nodes_huge", input(0, With(town, 48, 0x10000000))},
        {"ground_floor_child_cycle", input(0, With(town, GetU32(town, 40) + GetU32(town, 44) * 12 + 24, 0))},
        {"ground_mesh_counts", input(0, With(town, GetU32(town, 52), 0xFFFF0005))},
        {"ground_mesh_triangle_vertex",
         input(0, With(town, GetU32(town, 52) + 12 + 8 * 18 + 8 * 11 + 20 * 21, 0x00FF0040))},
        {"ground_walls_leaf", input(0, With(town, GetU32(town, 56) + 6 * 12 + 32 + 24, 5))},
        {"ground_grid_cell_zero", input(0, With(town, GetU32(town, 92) + 8, 0))},
        {"ground_grid_huge", input(0, With(town, GetU32(town, 92), 0x7FFFFFFF))},
        {"ground_grid_a_outside", input(0, With(town, 96, static_cast<std::uint32_t>(town.size()) - 4))},
        {"ground_areas_cycle", input(0, With(town, GetU32(town, 80) + 3 * 36 + 16, 0x00020000))},
        {"ground_areas_count_huge", input(0, With(town, 84, 0x40000000))},
        {"ground_wind_outside", input(0, With(town, 36, 0xFFFFFF00))},
        {"ground_building_grids_short",
         input(1, With(building, 100, static_cast<std::uint32_t>(building.size()) - 100))},
        {"ground_truncated", input(0, Bytes(town.begin(), town.begin() + GetU32(town, 56) + 20))},
        {"ground_occluders_huge", input(0, With(town, 72, 0x40000000))},
        {"ground_occluder_leaf", input(0, With(town, GetU32(town, 68) + 2 * 36 + 28 + 24, 9))},
        {"ground_occluder_nodes_zero", input(0, With(town, 76, 0))},
    };
    return WriteSeedFiles(folder, seeds, error);
}

}  // namespace datagen
