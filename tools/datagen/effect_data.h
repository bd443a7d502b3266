// Generator writer for effect data files ("VSEF"): whole files from parts,
// elements and program blocks, a sample byte-code stream that reaches every
// operation table, the samples the data tree holds under effect data ids of
// the class-2 pack index, and the seed inputs of the effect data fuzz target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

using Words = std::vector<std::uint32_t>;

// The bit pattern of a float as a code word.
std::uint32_t FloatWord(float f);

struct EffectElement {
    float elapsed = 0.0f, delay = 0.0f, duration = 1.0f;
    std::uint32_t flags = 1;
    Bytes program;  // a whole program block (MakeProgramBlock)
};

struct EffectPart {
    float elapsed = 0.0f, delay = 0.0f, duration = -1.0f;
    std::uint32_t flags = 1;
    std::vector<EffectElement> elements;
};

// A program block: the 60-byte header (no objects, fade mode 1 over 1 s)
// followed by the code words; its size is its first word.
Bytes MakeProgramBlock(const Words& code);
// A whole file of the version ("0120" to "0131" are read).
Bytes MakeEffectFile(const char* version, const std::vector<EffectPart>& parts);

// A float expression that uses operations of all six tables (F, V, M, A, S,
// O) and a vector constant (V 1), which follows the expression; it starts at
// code word 0. What it evaluates to with an empty context and no objects.
Words SampleEffectCode();
float SampleEffectCodeValue();
// The sample files: two parts (one with a start delay and a duration), three
// elements whose program blocks hold SampleEffectCode.
Bytes SampleEffectFile(const char* version);
// Effect data numbers of the samples in the data tree (id 0x2000000 + n).
inline constexpr std::uint32_t kSampleEffect0120 = 0x100;
inline constexpr std::uint32_t kSampleEffect0131 = 0x101;

// Seed inputs of the effect data fuzz target.
bool WriteEffectSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
