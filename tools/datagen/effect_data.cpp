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
// An emitter record: no group, every value 0.
constexpr std::uint32_t kEmitterBytes = 416;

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
    const std::uint32_t array = kProgramHeader + kEmitterBytes * emitters;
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
    for (std::uint32_t k = 0; k < emitters; ++k) b.insert(b.end(), kEmitterBytes, 0);
    for (std::uint32_t k = 0; k < emitters; ++k) AppendU32(b, kProgramHeader + kEmitterBytes * k);
    for (std::uint32_t w : code) AppendU32(b, w);
    return b;
}

namespace {

Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

std::uint32_t ReadLe32(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void PutFloat(Bytes& b, std::size_t at, float f) { PutU32(b, at, FloatWord(f)); }

void PutIdentity(Bytes& b, std::size_t at)
{
    for (int i = 0; i < 16; ++i) PutFloat(b, at + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
}

}  // namespace

ProgramWriter::ProgramWriter() : b_(kProgramHeader, 0) {}

std::uint32_t ProgramWriter::Add(const Bytes& object)
{
    while (b_.size() % 4) b_.push_back(0);
    const auto at = static_cast<std::uint32_t>(b_.size());
    b_.insert(b_.end(), object.begin(), object.end());
    return at;
}
void ProgramWriter::Link(std::uint32_t holder, std::uint32_t field, std::uint32_t target)
{
    PutU32(b_, holder + field, target - holder);
}
void ProgramWriter::LinkArray(std::uint32_t holder, std::uint32_t countField, std::uint32_t arrayField,
                              const std::vector<std::uint32_t>& targets)
{
    Bytes entries;
    for (std::uint32_t t : targets) AppendU32(entries, t - holder);
    PutU32(b_, holder + countField, static_cast<std::uint32_t>(targets.size()));
    Link(holder, arrayField, Add(entries));
}
void ProgramWriter::SetU32(std::uint32_t at, std::uint32_t v) { PutU32(b_, at, v); }

Bytes ProgramWriter::Finish(const std::vector<std::uint32_t> (&lists)[4], const Words& code)
{
    std::uint32_t arrays[4] = {};
    for (int l = 0; l < 4; ++l) {
        if (lists[l].empty()) continue;
        Bytes entries;
        for (std::uint32_t o : lists[l]) AppendU32(entries, o);
        arrays[l] = Add(entries);
    }
    for (std::uint32_t w : code) AppendU32(b_, w);
    Bytes h;
    AppendU32(h, static_cast<std::uint32_t>(b_.size()));
    AppendU32(h, 0);
    for (const auto& list : lists) AppendU32(h, static_cast<std::uint32_t>(list.size()));
    for (std::uint32_t a : arrays) AppendU32(h, a);
    AppendU32(h, 0);       // owner
    AppendU16(h, 0);       // not fading
    AppendU16(h, 1);       // linear fade
    AppendFloat(h, 1.0f);  // fade time
    AppendFloat(h, 0.0f);
    AppendFloat(h, 1.0f);
    std::copy(h.begin(), h.end(), b_.begin());
    return b_;
}

std::vector<int> SampleAttributes(int cls)
{
    std::vector<int> t(52, -1);
    t[1] = 32;
    if (cls == 2) {
        t[5] = 64;
        t[4] = 136;
        const int rest[][2] = {{6, 144},  {9, 160},  {12, 176}, {10, 240}, {11, 256}, {26, 272}, {27, 276},
                               {28, 280}, {29, 284}, {36, 288}, {30, 292}, {31, 296}, {32, 300}, {33, 304},
                               {34, 308}, {35, 312}, {44, 316}, {45, 320}, {46, 324}, {47, 328}, {50, 332},
                               {14, 336}, {15, 352}, {16, 368}, {7, 384},  {18, 448}, {13, 512}, {19, 576}};
        for (const auto& [a, at] : rest) t[static_cast<std::size_t>(a)] = at;
    } else {
        t[6] = 64;
        t[4] = 88;
        const int rest[][2] = {{9, 96},   {12, 112}, {10, 176}, {11, 192}, {26, 208}, {27, 212}, {28, 216},
                               {29, 220}, {36, 224}, {30, 228}, {31, 232}, {32, 236}, {33, 240}, {34, 244},
                               {35, 248}, {44, 252}, {45, 256}, {46, 260}, {47, 264}, {50, 268}, {14, 272},
                               {15, 288}, {16, 304}, {5, 320},  {7, 384},  {18, 448}, {13, 512}, {19, 576}};
        for (const auto& [a, at] : rest) t[static_cast<std::size_t>(a)] = at;
    }
    return t;
}

// A particle template: render item of the class's kind, colour, size, the
// whole texture, life; the attributes with their template values.
Bytes SampleTemplate(int cls, std::uint32_t colour, float size, float life)
{
    Bytes r = Zeros(kSampleRecord);
    const std::vector<int> t = SampleAttributes(cls);
    PutU32(r, 0, kSampleRecord);
    PutU32(r, 16, static_cast<std::uint32_t>(cls));  // kind 0, 1 or 2
    if (cls == 1) PutFloat(r, 44, 0.5f);             // blend mode 0; rotated quads turned
    PutU32(r, 32, colour);
    PutFloat(r, 36, size);
    PutFloat(r, 40, size);
    PutFloat(r, 56, 1.0f);
    PutFloat(r, 60, 1.0f);
    if (cls == 2)
        PutIdentity(r, 64);
    else
        PutFloat(r, 76, 1.0f);
    PutFloat(r, static_cast<std::size_t>(t[4]), life);
    for (int a : {14, 15, 16}) PutFloat(r, static_cast<std::size_t>(t[static_cast<std::size_t>(a)]), 0.5f);
    PutFloat(r, static_cast<std::size_t>(t[30]), 1.0f);
    PutFloat(r, static_cast<std::size_t>(t[31]), 1.0f);
    return r;
}

// A frame selector of the type over count frames of a 2 x 2 atlas.
Bytes SampleSelector(std::uint32_t type, std::uint32_t rateBits, std::uint32_t count)
{
    Bytes s;
    AppendU32(s, type);
    AppendU32(s, 0);
    AppendU32(s, rateBits);
    AppendU32(s, count);
    for (std::uint32_t k = 0; k < count; ++k) {
        const float u = 0.5f * static_cast<float>(k % 2), v = 0.5f * static_cast<float>((k / 2) % 2);
        for (float f : {u, v, u + 0.5f, v + 0.5f}) AppendFloat(s, f);
    }
    return s;
}

Bytes InitProgram(const std::vector<std::pair<int, int>>& ops)
{
    Bytes p;
    AppendU32(p, static_cast<std::uint32_t>(ops.size()));
    for (const auto& [op, arg] : ops) {
        AppendU16(p, static_cast<std::uint16_t>(op));
        AppendU16(p, static_cast<std::uint16_t>(arg));
    }
    return p;
}

std::uint32_t AddGroup(ProgramWriter& w, const SampleGroup& g)
{
    Bytes record = Zeros(304);
    PutU32(record, 4, static_cast<std::uint32_t>(g.cls));  // class, not prepared
    PutU32(record, 12, 4);
    PutU32(record, 16, 4);  // pages of 16 records
    PutU32(record, 40, 1);  // enabled
    const std::vector<int> t = SampleAttributes(g.cls);
    for (std::size_t a = 0; a < t.size(); ++a) PutU32(record, 64 + 4 * a, static_cast<std::uint32_t>(t[a]));
    PutU32(record, 288, g.flags);
    const std::uint32_t at = w.Add(record);
    w.Link(at, 20, w.Add(g.tmpl));
    w.Link(at, 36, 0);  // the program block
    w.Link(at, 56, w.Add(g.init));
    if (!g.selector.empty()) w.Link(at, 272, w.Add(g.selector));
    if (g.motion) {
        Bytes m = Zeros(16);
        w.Link(at, 276, w.Add(m));
    }
    std::vector<std::uint32_t> ops, extras;
    for (std::uint32_t k = 0; k < g.operators; ++k) {
        Bytes op = Zeros(16);
        PutU32(op, 4, k);                                  // type
        PutU32(op, 8, static_cast<std::uint32_t>(t[35]));  // alpha float
        ops.push_back(w.Add(op));
    }
    if (!ops.empty()) w.LinkArray(at, 280, 284, ops);
    for (std::uint32_t k = 0; k < g.extras; ++k) extras.push_back(w.Add(Zeros(16)));
    if (!extras.empty()) w.LinkArray(at, 292, 296, extras);
    if (g.condition) {
        // Type 0 (kill outside) tested every fourth frame: a sphere of
        // radius 50 around the element.
        Bytes c = Zeros(432 + 96);
        PutU32(c, 8, 3);
        PutIdentity(c, 240);
        PutIdentity(c, 304);
        PutIdentity(c, 432 + 16);
        PutFloat(c, 432 + 80, 50.0f);
        w.Link(at, 300, w.Add(c));
    }
    return at;
}

std::uint32_t AddSubSystemGroup(ProgramWriter& w, std::uint32_t subGroup)
{
    Bytes record = Zeros(324);
    PutU32(record, 4, 3);  // class 3, not prepared
    PutU32(record, 12, 4);
    PutU32(record, 16, 4);
    PutU32(record, 40, 1);
    std::vector<int> t(52, -1);
    const int at[][2] = {{4, 308}, {5, 328}, {6, 392}, {35, 408}, {26, 412}, {50, 416}};
    for (const auto& [a, offset] : at) t[static_cast<std::size_t>(a)] = offset;
    for (std::size_t a = 0; a < t.size(); ++a) PutU32(record, 64 + 4 * a, static_cast<std::uint32_t>(t[a]));
    PutU32(record, 284, 1 | 32);  // kill at the end of life or when spent
    const std::uint32_t g = w.Add(record);
    Bytes tmpl = Zeros(420);
    PutU32(tmpl, 0, 420);
    PutFloat(tmpl, 308, 1.0f);  // life
    PutU32(tmpl, 312, 1);       // one sub-emitter slot starting at rate 5
    PutFloat(tmpl, 316, 5.0f);
    w.Link(g, 20, w.Add(tmpl));
    w.Link(g, 56, w.Add(InitProgram({{0, 2}, {1, 8}, {1, 0}, {4, 0}, {11, 3}})));
    w.LinkArray(g, 292, 308, {w.Add(Zeros(16))});  // a sub-emitter
    w.LinkArray(g, 296, 312, {w.Add(Zeros(12))});
    w.LinkArray(g, 300, 316, {subGroup});
    w.LinkArray(g, 304, 320, {w.Add(Zeros(12))});
    return g;
}

// An emitter of the group: 20 particles a second living 1.5 s.
std::uint32_t AddEmitter(ProgramWriter& w, std::uint32_t group, float rate)
{
    Bytes e = Zeros(416);
    const float parameters[13] = {0, 0, rate, 0.25f, 1.5f, 1.0f, 0.1f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int k = 0; k < 13; ++k) PutFloat(e, 24 + 4 * static_cast<std::size_t>(k), parameters[k]);
    PutFloat(e, 80, 1.0f);   // direction y
    PutFloat(e, 108, 1.0f);  // speed
    PutFloat(e, 120, 1.0f);  // spin about z
    PutFloat(e, 128, 2.0f);
    PutFloat(e, 140, 1.0f);  // orientation about z
    PutFloat(e, 148, 0.3f);
    PutU32(e, 164, 4);  // frame start 0..3
    PutU32(e, 176, 1);  // inherits
    const std::uint32_t at = w.Add(e);
    if (group) w.Link(at, 12, group);
    return at;
}

// Every forward operation, and every placement mode, ending with mode 0.
std::vector<std::pair<int, int>> EveryForwardOperation()
{
    std::vector<std::pair<int, int>> ops = {{0, 0}};
    for (int mode = 15; mode >= 0; --mode) ops.push_back({1, mode});
    for (int op = 2; op <= 3; ++op)
        for (int arg = 2; arg >= 0; --arg) ops.push_back({op, arg});
    ops.push_back({4, 0});
    for (int arg = 0; arg <= 4; ++arg) ops.push_back({5, arg});
    for (int arg = 0; arg <= 3; ++arg) ops.push_back({6, arg});
    ops.insert(ops.end(), {{7, 1}, {8, 2}, {9, 3}});
    for (int arg = 0; arg <= 3; ++arg) ops.push_back({11, arg});
    for (int arg = 0; arg <= 3; ++arg) ops.push_back({10, arg});
    ops.insert(ops.end(), {{12, 13}, {13, 18}, {14, 19}, {15, 44}});
    return ops;
}

Bytes MakeParticleProgram(std::uint32_t emitters, const Words& code)
{
    ProgramWriter w;
    std::vector<std::uint32_t> lists[4];
    SampleGroup a{0, 1, SampleTemplate(0, 0xFFFF8040, 2.4f, 2.0f), SampleSelector(1, FloatWord(8.0f), 4),
                  InitProgram(EveryForwardOperation())};
    a.motion = true;
    a.extras = 1;
    SampleGroup b{1, 1 | 2, SampleTemplate(1, 0xFF40FF40, 1.6f, 2.0f), SampleSelector(2, FloatWord(4.0f), 4),
                  InitProgram({{0, 0}, {1, 0}, {5, 0}, {4, 0}, {10, 3}})};
    b.operators = 1;
    SampleGroup c{2, 1, SampleTemplate(2, 0xFF4080FF, 1.2f, 2.0f), SampleSelector(3, 3, 2),
                  InitProgram({{0, 1}, {1, 13}, {5, 0}, {4, 0}})};
    SampleGroup d{0, 1 | 8 | 16, SampleTemplate(0, 0xFFFFFFFF, 0.4f, 2.0f), SampleSelector(0, 0, 4),
                  InitProgram({{0, 0}, {1, 1}, {5, 0}, {4, 0}})};
    d.condition = true;
    for (const SampleGroup* g : {&a, &b, &c, &d}) lists[2].push_back(AddGroup(w, *g));
    SampleGroup sub{0, 1, SampleTemplate(0, 0xFFFFFF00, 0.5f, 1.0f), SampleSelector(1, FloatWord(8.0f), 4),
                    InitProgram({{0, 0}, {1, 0}, {4, 0}})};
    lists[2].push_back(AddSubSystemGroup(w, AddGroup(w, sub)));
    for (std::uint32_t k = 0; k < emitters; ++k)
        lists[0].push_back(AddEmitter(w, lists[2][k % lists[2].size()], 20.0f));
    // Groups without an emitter of their own get one.
    for (std::size_t k = emitters; emitters && k < lists[2].size(); ++k)
        lists[0].push_back(AddEmitter(w, lists[2][k], 10.0f));
    lists[1].push_back(w.Add(Zeros(12)));
    lists[3].push_back(w.Add(Zeros(12)));
    return w.Finish(lists, code);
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
    first.elements = {EffectElement{0.0f, 0.0f, 1.0f, 1, MakeParticleProgram(2, SampleEffectCode())}};
    EffectPart second;
    second.delay = 0.5f;
    second.duration = 2.0f;
    second.elements = {EffectElement{0.0f, 0.0f, 1.0f, 1, MakeParticleProgram(1, SampleEffectCode())}};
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
    // Particle programs: one group of each selector type, then one broken
    // field at a time.
    auto particles = [&](int selectorType, std::uint32_t field, std::uint32_t inObject, std::uint32_t value) {
        ProgramWriter w;
        std::vector<std::uint32_t> lists[4];
        SampleGroup g{0, 1 | 2 | 8, SampleTemplate(0, 0xFF808080, 1.0f, 1.0f),
                      SampleSelector(static_cast<std::uint32_t>(selectorType), FloatWord(4.0f), 0),
                      InitProgram(EveryForwardOperation())};
        g.operators = 1;
        g.condition = true;
        g.motion = true;
        lists[2].push_back(AddGroup(w, g));
        lists[0].push_back(AddEmitter(w, lists[2][0], 30.0f));
        Bytes block = w.Finish(lists);
        if (field != 0xFFFFFFFF) {
            const std::uint32_t g0 = lists[2][0];
            std::uint32_t at = inObject == 0xFFFFFFFF ? g0 : g0 + ReadLe32(block, g0 + inObject);
            if (inObject == 284) at = g0 + ReadLe32(block, at);  // the first operator
            PutU32(block, at + field, value);
        }
        EffectPart p;
        p.elements = {EffectElement{0, 0, 1, 1, block}};
        return MakeEffectFile("0131", {p});
    };
    const std::uint32_t none = 0xFFFFFFFF;
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"particles_selector_0_no_frames", particles(0, none, none, 0)},
        {"particles_selector_3_no_frames", particles(3, none, none, 0)},
        {"particles_class_7", particles(1, 4, none, 7)},
        {"particles_operator_28", particles(1, 4, 284, 28)},
        {"particles_template_outside", particles(1, 20, none, 0x7FFFFFF0)},
        {"particles_attribute_outside", particles(1, 64 + 4 * 27, none, 4096)},
        {"particles_init_operation_17", particles(1, 4, 56, 17)},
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
