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

// A program block: the 60-byte header (fade mode 1 over 1 s), then
// `emitters` emitter objects of 16 zero bytes and their offset array, then
// the code words; its size is its first word.
Bytes MakeProgramBlock(const Words& code, std::uint32_t emitters = 0);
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

// The effect of the effect table rows the engine uses: two parts (the second
// with a start delay of 0.5 s and a duration of 2 s), each with an element
// whose program has emitters, so that every part and element message has
// something to act on. Its data numbers (id 0x2000000 + n) and texture sets
// (id 0x2010000 | n) are those of the generated effect table.
Bytes GeneratedEffectFile();
// The effect data number of effect table row `row` (116 to 138, 165 to 179,
// 244; row 1 names number 0): row - 6.
inline constexpr std::uint32_t EffectDataNumberOfRow(std::uint32_t row) { return row == 1 ? 0 : row - 6; }
// The texture set numbers the generated rows name.
inline constexpr std::uint32_t kEffectTextureSetOfRows = 2;
inline constexpr std::uint32_t kEffectTextureSetOfRow1 = 1;
// Whether the engine's generated effect table holds row.
bool IsGeneratedEffectRow(std::uint32_t row);

// Seed inputs of the effect data fuzz target.
bool WriteEffectSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
