#include "effect_data.h"

#include <cmath>
#include <cstring>

#include "textures.h"

namespace datagen {

namespace {

void AppendFloat(Bytes& out, float f) { AppendU32(out, FloatWord(f)); }

void AppendIdentity(Bytes& out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) AppendFloat(out, i == j ? 1.0f : 0.0f);
}

void PutU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes WithU32(Bytes b, std::size_t at, std::uint32_t v)
{
    PutU32(b, at, v);
    return b;
}

Bytes Cut(const Bytes& b, std::size_t n)
{
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size())));
}

constexpr std::uint32_t kProgramHeader = 60;

}  // namespace

std::uint32_t FloatWord(float f)
{
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

Bytes MakeProgramBlock(const Words& code, std::uint32_t emitters)
{
    Bytes b;
    const std::uint32_t array = kProgramHeader + 16 * emitters;
    AppendU32(b, static_cast<std::uint32_t>(array + 4 * emitters + 4 * code.size()));
    AppendU32(b, 0);  // not relocated
    AppendU32(b, emitters);
    for (int i = 0; i < 3; ++i) AppendU32(b, 0);  // no other objects
    AppendU32(b, emitters ? array : 0);
    for (int i = 0; i < 3; ++i) AppendU32(b, 0);
    AppendU32(b, 0);       // owner
    AppendU16(b, 0);       // not fading
    AppendU16(b, 1);       // linear fade
    AppendFloat(b, 1.0f);  // fade time
    AppendFloat(b, 0.0f);  // fade elapsed
    AppendFloat(b, 1.0f);  // fade factor
    for (std::uint32_t k = 0; k < emitters; ++k) b.insert(b.end(), 16, 0);
    for (std::uint32_t k = 0; k < emitters; ++k) AppendU32(b, kProgramHeader + 16 * k);
    for (std::uint32_t w : code) AppendU32(b, w);
    return b;
}

Bytes MakeEffectFile(const char* version, const std::vector<EffectPart>& parts)
{
    Bytes body;
    std::vector<std::uint32_t> offsets;
    const std::uint32_t tableEnd = static_cast<std::uint32_t>(16 + 4 * parts.size());
    for (const EffectPart& p : parts) {
        offsets.push_back(tableEnd + static_cast<std::uint32_t>(body.size()));
        AppendIdentity(body);
        AppendFloat(body, p.elapsed);
        AppendFloat(body, p.delay);
        AppendFloat(body, p.duration);
        AppendU32(body, p.flags);
        AppendU32(body, static_cast<std::uint32_t>(p.elements.size()));
        for (const EffectElement& e : p.elements) {
            AppendU32(body, 1);
            AppendIdentity(body);
            AppendFloat(body, e.elapsed);
            AppendFloat(body, e.delay);
            AppendFloat(body, e.duration);
            AppendU32(body, e.flags);
            body.insert(body.end(), e.program.begin(), e.program.end());
        }
    }
    Bytes out(version, version + 4);
    out.insert(out.begin(), {'V', 'S', 'E', 'F'});
    AppendU32(out, static_cast<std::uint32_t>(tableEnd + body.size()));
    AppendU32(out, static_cast<std::uint32_t>(parts.size()));
    for (std::uint32_t o : offsets) AppendU32(out, o);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Words SampleEffectCode()
{
    const auto f = FloatWord;
    // F 44: S 0 stores (3, 4, 0, 1) turned by a quarter turn about z and
    // scaled by 2 (M 6 of M 8, with A 1), into vector register 0; then
    // F 10 adds the length of register 0 (F 39 of V 24), which is 10, to
    // F 41: the dot product of the constant (1, 0, 0, 0) (V 1) with the
    // vector of object 0 (V 38 of O 0, none here: zero), F 9 wraps
    // -0.5 into [0, 2): 1.5, and F 46 with n = 1 at x = 0 gives c = 0.25.
    Words w = {
        44,  // F 44
        0,   //   S 0
        11,  //     V 11
        19,       0,       f(3.0f),
        0,        f(4.0f), 0,
        f(0.0f),  f(1.0f),  // V 19 (3, 4, 0, 1)
        6,                  //     M 6
        8,                  //       M 8
        19,       0,       f(2.0f),
        0,        f(2.0f), 0,
        f(2.0f),  f(1.0f),  // V 19 (2, 2, 2, 1)
        19,       0,       f(0.0f),
        0,        f(0.0f), 0,
        f(1.0f),  f(0.0f),                 // axis z
        1,        0,       f(1.5707964f),  //       A 1 (F 0 pi/2)
        16,                                //   F 16: sum of 4 terms
        4,        39,      24,             //     F 39 (V 24)
        41,       1,       0,
        38,       0,       0,  //     F 41 (V 1 rel, V 38 (O 0 off 0))
        9,        0,       f(-0.5f),
        f(2.0f),  //     F 9 (F 0 -0.5) 2
        46,       0,       f(0.0f),
        f(3.0f),  1,       f(0.75f),
        f(0.25f),  // F 46 x=0 freq 3 n 1 s c
    };
    // V 1's constant follows the code; its offset is relative to the
    // operand word itself.
    const std::size_t relAt = 38;  // index of the V 1 operand
    w[relAt] = static_cast<std::uint32_t>(4 * (w.size() - relAt));
    for (float c : {1.0f, 0.0f, 0.0f, 0.0f}) w.push_back(FloatWord(c));
    return w;
}

float SampleEffectCodeValue() { return 10.0f + 0.0f + 1.5f + 0.25f; }

Bytes SampleEffectFile(const char* version)
{
    const Bytes program = MakeProgramBlock(SampleEffectCode());
    EffectPart first;
    first.delay = 0.5f;
    first.duration = 2.0f;
    first.flags = 3;
    first.elements = {EffectElement{0.0f, 0.25f, 1.0f, 1, program}, EffectElement{0.0f, 0.0f, 3.0f, 3, program}};
    EffectPart second;
    second.elements = {EffectElement{0.0f, 1.0f, 0.5f, 1, program}};
    return MakeEffectFile(version, {first, second});
}

Bytes GeneratedEffectFile()
{
    EffectPart first;
    first.elements = {EffectElement{0.0f, 0.0f, 1.0f, 1, MakeProgramBlock(SampleEffectCode(), 2)}};
    EffectPart second;
    second.delay = 0.5f;
    second.duration = 2.0f;
    second.elements = {EffectElement{0.0f, 0.0f, 1.0f, 1, MakeProgramBlock(SampleEffectCode(), 1)}};
    return MakeEffectFile("0131", {first, second});
}

bool IsGeneratedEffectRow(std::uint32_t row)
{
    return row == 1 || (row >= 116 && row <= 138) || (row >= 165 && row <= 179) || row == 244;
}

namespace {

Bytes EffectTextureSet() { return MakeXftx({SampleArgbImage(16, 16, 1)}); }

// The effect data and texture sets of the generated effect table rows.
struct GeneratedEffects {
    GeneratedEffects()
    {
        for (std::uint32_t row = 0; row < 273; ++row)
            if (IsGeneratedEffectRow(row))
                TreeEntryRegistration(0x2000000 + EffectDataNumberOfRow(row), GeneratedEffectFile);
        TreeEntryRegistration(0x2010000 | kEffectTextureSetOfRow1, EffectTextureSet);
        TreeEntryRegistration(0x2010000 | kEffectTextureSetOfRows, EffectTextureSet);
    }
} const kGeneratedEffects;

const TreeEntryRegistration kSample0120(0x2000000 + kSampleEffect0120, [] { return SampleEffectFile("0120"); });
const TreeEntryRegistration kSample0131(0x2000000 + kSampleEffect0131, [] { return SampleEffectFile("0131"); });

}  // namespace

bool WriteEffectSeeds(const std::filesystem::path& folder, std::string& error)
{
    const Bytes sample = SampleEffectFile("0131");
    const Bytes empty = MakeEffectFile("0120", {});
    // Streams that the validator refuses and the evaluator must survive.
    auto withCode = [](const Words& code) {
        EffectPart p;
        p.elements = {EffectElement{0, 0, 1, 1, MakeProgramBlock(code)}};
        return MakeEffectFile("0125", {p});
    };
    Words deep;
    for (int i = 0; i < 200; ++i) deep.push_back(7);  // F 7 nested past the depth limit
    deep.push_back(0);
    deep.push_back(FloatWord(1.0f));
    EffectPart kindTwo;
    kindTwo.elements = {EffectElement{0, 0, 1, 1, MakeProgramBlock({0, FloatWord(1.0f)})}};
    Bytes badKind = MakeEffectFile("0130", {kindTwo});
    PutU32(badKind, 20 + 84, 2);
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"sample_0131", sample},
        {"sample_0120", SampleEffectFile("0120")},
        {"generated_effect", GeneratedEffectFile()},
        {"no_parts", empty},
        {"version_0119",
         [&] {
             Bytes b = empty;
             b[6] = '1';
             b[7] = '9';
             return b;
         }()},
        {"version_0132",
         [&] {
             Bytes b = empty;
             b[6] = '3';
             b[7] = '2';
             return b;
         }()},
        {"size_beyond_bytes", WithU32(sample, 8, static_cast<std::uint32_t>(sample.size() + 100))},
        {"size_below_header", WithU32(empty, 8, 8)},
        {"part_count_huge", WithU32(sample, 12, 0x40000000)},
        {"part_offset_outside", WithU32(sample, 16, 0x7FFFFFF0)},
        {"element_count_huge", WithU32(sample, 24 + 80, 0x10000000)},
        {"element_kind_2", badKind},
        {"program_size_outside", WithU32(sample, 24 + 84 + 4 + 80, 0x7FFFFFF0)},
        {"cut", Cut(sample, sample.size() / 2)},
        {"unknown_operation", withCode({99, 0})},
        {"select_count_nine", withCode({6, 9, 0, 0})},
        {"modulus_zero", withCode({9, 0, FloatWord(3.0f), FloatWord(0.0f)})},
        {"length_past_end", withCode({27, 0, FloatWord(1.0f), 0x7FFFFFFF, 0, 0})},
        {"constant_outside", withCode({39, 1, 0x7FFFFF00})},
        {"many_terms", withCode({16, 0xFFFFFFFF, 0, 0})},
        {"deep", withCode(deep)},
    };
    for (const auto& [name, bytes] : seeds) {
        if (!WriteFileBytes(folder / name, bytes)) {
            error = "cannot write " + (folder / name).string();
            return false;
        }
    }
    return true;
}

}  // namespace datagen
