// Generator writers for the field environment files (data file 47 numbered
// ground set + 0x10000): a town with sea, a building with lamps and fires,
// and a harbour, with every section, sound emitters and placed effects. The
// Make function returns the whole file, so tests can build damaged variants.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "datagen.h"
#include "ground_data.h"

namespace datagen {

struct EnvFog {
    std::int32_t mode = 0;
    float start = 0.0f, end = 0.0f;
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
};
struct EnvLight {
    std::array<float, 4> colour{}, colour2{}, direction{};
};
struct EnvPointLightDef {
    std::int32_t kind = 0;
    std::array<float, 4> colour{}, colour2{};
    std::array<float, 4> params{};
    float flickerDepth = 0.0f;
};
struct EnvEmitter {
    std::uint32_t index = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct EnvEffect {
    std::uint32_t id = 0;
    std::array<float, 16> matrix{};
};
// A row-major placement: identity with the translation.
std::array<float, 16> EnvTranslation(float x, float y, float z);

struct FieldEnvironment {
    std::int32_t version = 1;
    std::int32_t groundSet = 0;
    std::optional<EnvFog> fogA, fogB;  // absent: offset -1
    std::array<EnvLight, 3> lights{};
    std::array<std::uint8_t, 16> shadowA{}, shadowB{};
    std::vector<EnvPointLightDef> pointLights;
    std::array<std::uint8_t, 68> skyA{};
    std::array<std::uint8_t, 128> skyB{};  // 112 bytes and the 16 after them
    std::uint32_t waterFlags = 0;
    std::array<float, 4> water1{}, water2{}, oceanLight{}, oceanLight2{};
    float fadeDistance = 0.0f;
    std::array<std::uint8_t, 68> groundWords{};
    std::optional<std::vector<EnvEmitter>> emitters;  // absent: offset -1
    std::optional<std::vector<EnvEffect>> effects;    // absent: offset -1
    // A building's file has no section at offset 24.
    bool skyAAbsent = false;
    // The ground's sections; without them the ground words are written as
    // they are.
    std::optional<GroundDataDef> ground;
};

// Header (120 bytes), fog A, fog B, lights (188), point-light definitions,
// sky A (68), sky B (128), water (72), emitters, effect ids, effect matrices.
Bytes MakeFieldEnvironmentFile(const FieldEnvironment& env);

// The samples of the generated tree, by the sample fields' ground sets: the
// town and the land field (1), the town's building (2), its harbour (3).
// The sky blocks of a field: a dome description with a visible sun, a
// cloud record with the piece count and plane flag given (fog, wind and
// lighting set) and a far cloud record with the count given.
void SetSky(FieldEnvironment& env, std::uint32_t pieces, std::uint32_t plane, std::uint32_t farClouds);
FieldEnvironment SampleTownEnvironment();
FieldEnvironment SampleBuildingEnvironment();
FieldEnvironment SampleHarbourEnvironment();

// Seed inputs of the environment file target below folder.
bool WriteFieldEnvironmentSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
