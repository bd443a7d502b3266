/*
 * Assembles effect files and the particle program blocks inside them as raw bytes at fixed
 * offsets. ProgramWriter grows one block: Add appends an object and returns its offset, Link
 * stores the distance from a holder to a target, and Finish adds the lists and the code and fills
 * in the header reserved at the start. The sample builders put fields before the motion groups
 * that refer to them and groups before their emitters, while four lists (emitters, spawners,
 * groups, fields) carry the offsets along. MakeEffectFile wraps finished blocks in parts and
 * elements, and the seed writers overwrite single words in such images.
 */
#include "effect_data.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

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
    // Overwrites in place and does not grow the buffer: at + 4 must not exceed its size.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes WithU32(Bytes b, std::size_t at, std::uint32_t v)
{
    // The buffer came by value, so the caller's bytes stay as they were and one sample can be the
    // base of many variants.
    PutU32(b, at, v);
    return b;
}

Bytes Cut(const Bytes& b, std::size_t n)
{
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size())));
}

// Room for what both header writers append: 6 words, 4 list offsets, 1 word, 2 half-words and 3
// floats, or 24 + 16 + 4 + 4 + 12 = 60 bytes. Objects start right after it, so a change to either
// header has to change this number too.
constexpr std::uint32_t kProgramHeader = 60;
constexpr std::uint32_t kEmitterBytes = 384;

}  // namespace

std::uint32_t FloatWord(float f)
{
    std::uint32_t w;
    // Copies the bit pattern and not the value: 1.0f becomes 0x3F800000. That lets a float travel
    // in a list of code words.
    std::memcpy(&w, &f, 4);
    return w;
}

namespace {

// An emitter without shape or spawners: the defaults of a new emitter, its
// frame without targets.
Bytes BareEmitter()
{
    Bytes e(kEmitterBytes, 0);
    PutU32(e, 0, kEmitterBytes);
    for (std::size_t k = 0; k < 20; ++k) PutU32(e, 12 + 4 * k, FloatWord(1.0f));
    e[112] = 1;
    e[114] = 1;
    e[115] = 1;
    PutU32(e, 140, 1);
    // A frame record of 224 bytes sits inside the emitter at 144, with its own size first. Its two
    // matrices are therefore at 144 + 16 = 160 and 144 + 80 = 224, and floats 0, 5, 10 and 15 of
    // the sixteen are the diagonal.
    PutU32(e, 144, 224);
    for (std::size_t k = 0; k < 16; ++k) {
        PutU32(e, 160 + 4 * k, FloatWord(k % 5 == 0 ? 1.0f : 0.0f));
        PutU32(e, 224 + 4 * k, FloatWord(k % 5 == 0 ? 1.0f : 0.0f));
    }
    // Two 16-bit slots of the frame, at 216 and 220 within it, set to 0xFFFF for no target.
    // AddEmitter sets just the second, which leaves the first at slot 0.
    for (std::size_t k : {360u, 361u, 364u, 365u}) e[k] = 0xFF;
    return e;
}

}  // namespace

Bytes MakeProgramBlock(const Words& code, std::uint32_t emitters)
{
    Bytes b;
    // Header, emitters, then the offset array, then the code. With 2 emitters and 3 code words the
    // array is at 60 + 768 = 828 and the block is 828 + 8 + 12 = 848 bytes.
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
    const Bytes emitter = BareEmitter();
    for (std::uint32_t k = 0; k < emitters; ++k) b.insert(b.end(), emitter.begin(), emitter.end());
    // These offsets count from the start of the block, unlike the links inside objects, which
    // count from the object.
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
    for (int i = 0; i < 16; ++i) PutFloat(b, at + 4 * static_cast<size_t>(i), i % 5 == 0 ? 1.0f : 0.0f);
}

}  // namespace

// The header's bytes are reserved now and filled by Finish, so the offsets handed out by Add are
// final. None of them is below 60, which leaves 0 free to mean no object.
ProgramWriter::ProgramWriter() : b_(kProgramHeader, 0) {}

std::uint32_t ProgramWriter::Add(const Bytes& object)
{
    while (b_.size() % 4) b_.push_back(0);
    // Taken after the padding, so the object starts on a 4-byte boundary. Callers keep this offset
    // and not a pointer, because the insert may move the buffer.
    const auto at = static_cast<std::uint32_t>(b_.size());
    b_.insert(b_.end(), object.begin(), object.end());
    return at;
}
void ProgramWriter::Link(std::uint32_t holder, std::uint32_t field, std::uint32_t target)
{
    // Counted from the holder's start, not from the field. The subtraction wraps in 32 bits, so a
    // target that lies earlier gives a negative distance: holder 500 and target 60 store
    // 0xFFFFFE48, which is -440. A link from an object to itself would store 0 and read as none.
    PutU32(b_, holder + field, target - holder);
}
void ProgramWriter::LinkArray(std::uint32_t holder, std::uint32_t countField, std::uint32_t arrayField,
                              const std::vector<std::uint32_t>& targets)
{
    Bytes entries;
    // The entries count from the holder as well, not from the array they are kept in.
    for (std::uint32_t t : targets) AppendU32(entries, t - holder);
    PutU32(b_, holder + countField, static_cast<std::uint32_t>(targets.size()));
    // With no targets this would point at whatever is added next, so callers whose list may be
    // empty test it first.
    Link(holder, arrayField, Add(entries));
}
void ProgramWriter::SetU32(std::uint32_t at, std::uint32_t v) { PutU32(b_, at, v); }
std::uint32_t ProgramWriter::U32(std::uint32_t at) const { return ReadLe32(b_, at); }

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
    // Read after the code has been appended, so it is the full size of the block. Adding objects
    // after Finish would make it wrong, so Finish has to be the last call.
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
    // Lands exactly on the 60 reserved bytes; nothing moves, so the offsets stay true.
    std::copy(h.begin(), h.end(), b_.begin());
    return b_;
}

std::vector<int> SampleAttributes(int cls)
{
    // Maps an attribute number to its byte offset in a particle record; -1 is an attribute the
    // class does not have. The same table places the template's values, is written into the group
    // and gives the operators their inputs and outputs, so moving an attribute here moves it in
    // all three.
    std::vector<int> t(52, -1);
    if (cls >= 4 && cls <= 6) {
        t[1] = cls == 6 ? 112 : 64;
        t[4] = cls == 6 ? 136 : 88;
        if (cls == 6) t[5] = 48;
        // Two attributes share one offset here. For class 6 that is 96, which is the last row of
        // the matrix at 48 (48 + 3 * 16), so attribute 6 reads that row.
        t[6] = t[9] = cls == 6 ? 96 : 48;  // the head moves where it is
        const int rest[][2] = {{10, 560}, {26, 576}, {27, 580}, {28, 584}, {50, 588}};
        for (const auto& [a, at] : rest) t[static_cast<std::size_t>(a)] = at;
        return t;
    }
    t[1] = 32;
    if (cls == 2) {
        t[5] = 64;
        // Class 2 keeps a 64-byte matrix at 64 where classes 0 and 1 have a 16-byte vector, so its
        // life sits 48 bytes further on: 136 instead of 88.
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
    // The noise input is the age; the inverse orientation follows the rest.
    t[3] = cls == 2 ? 140 : 92;
    t[8] = 592;
    return t;
}

// A particle template: render item of the class's kind, colour, size, the
// whole texture, life; the attributes with their template values.
Bytes SampleTemplate(int cls, std::uint32_t colour, float size, float life)
{
    const std::uint32_t bytes = cls >= 4 && cls <= 6 ? kSampleTrailRecord : kSampleRecord;
    Bytes r = Zeros(bytes);
    const std::vector<int> t = SampleAttributes(cls);
    PutU32(r, 0, bytes);
    if (cls >= 4 && cls <= 6) {
        PutU32(r, 16, 6);  // drawn by the class's own callback
        PutU32(r, static_cast<std::size_t>(t[1]), colour);
        PutFloat(r, 40, size);
        PutFloat(r, cls == 6 ? 116 : 68, 1.0f);  // fade start
        // Class 6 has a matrix at 48, whose diagonal already supplies the last 1 of its final row,
        // at 108. The other two have a vector there and need its fourth float, at 60, set by hand.
        if (cls == 6) {
            PutIdentity(r, 48);
            PutFloat(r, 120, size);
        } else {
            PutFloat(r, 60, 1.0f);
        }
        PutFloat(r, static_cast<std::size_t>(t[4]), life);
        return r;
    }
    PutU32(r, 16, static_cast<std::uint32_t>(cls));  // kind 0, 1 or 2
    if (cls == 1) PutFloat(r, 44, 0.5f);             // blend mode 0; rotated quads turned
    PutU32(r, 32, colour);
    PutFloat(r, 36, size);
    PutFloat(r, 40, size);
    PutFloat(r, 56, 1.0f);
    PutFloat(r, 60, 1.0f);
    // Classes 0 and 1 have attribute 6, a vector, at 64, so 76 is its fourth float; class 2 has
    // its matrix in that place.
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
        // Frame k takes column k % 2 and row (k / 2) % 2 of the atlas: frame 3 is (0.5, 0.5) to
        // (1, 1), and frame 4 repeats frame 0. A count of 0 leaves just the 16-byte head.
        const float u = 0.5f * static_cast<float>(k % 2), v = 0.5f * static_cast<float>((k / 2) % 2);
        for (float f : {u, v, u + 0.5f, v + 0.5f}) AppendFloat(s, f);
    }
    return s;
}

Bytes InitProgram(const std::vector<std::pair<int, int>>& ops)
{
    Bytes p;
    // Pair i sits at byte 4 + 4 * i, so the last one is at 4 * count; the seed writer relies on
    // that to find it.
    AppendU32(p, static_cast<std::uint32_t>(ops.size()));
    for (const auto& [op, arg] : ops) {
        AppendU16(p, static_cast<std::uint16_t>(op));
        AppendU16(p, static_cast<std::uint16_t>(arg));
    }
    return p;
}

Bytes OperatorHead(std::uint32_t type, std::uint32_t output)
{
    // The words at 0 and 12 stay zero. What each operator kind adds starts at 16, and an inner
    // operator brings a whole head of its own there.
    Bytes op = Zeros(16);
    PutU32(op, 4, type);
    PutU32(op, 8, output);
    return op;
}

Bytes CurveOperator(std::uint32_t type, std::uint32_t output, std::uint32_t input, std::uint32_t life,
                    std::uint32_t scale, float period, std::uint32_t kind, const std::vector<float>& data)
{
    Bytes op = OperatorHead(type, output);
    // Input, life and scale are byte offsets in the record the operator works on; the samples pass
    // 0 where they give none. They land at 16, 20 and 24, the period at 28 and the envelope at 32.
    AppendU32(op, input);
    AppendU32(op, life);
    AppendU32(op, scale);
    AppendFloat(op, period);
    AppendU32(op, 44);  // the envelope: size, kind, bound, row, seven floats
    AppendU32(op, kind);
    AppendU32(op, 0);
    AppendU32(op, 0);
    // Seven floats whatever data holds: a shorter list is filled up with zeros and a longer one
    // cut, which keeps the envelope at the 44 bytes it declares (4 words and 7 floats).
    for (std::size_t k = 0; k < 7; ++k) AppendFloat(op, k < data.size() ? data[k] : 0.0f);
    return op;
}

Bytes ExpressionOperator(std::uint32_t type, std::uint32_t output, const Words& code)
{
    Bytes op = OperatorHead(type, output);
    for (int k = 0; k < 3; ++k) AppendU32(op, 0);
    for (std::uint32_t word : code) AppendU32(op, word);
    return op;
}

Bytes KeyOperator(std::uint32_t type, std::uint32_t output, std::uint32_t input, std::uint32_t scale, float period,
                  const std::vector<std::pair<float, float>>& keys)
{
    Bytes op = OperatorHead(type, output);
    AppendU32(op, input);
    AppendU32(op, scale);
    AppendFloat(op, period);
    AppendU32(op, static_cast<std::uint32_t>(keys.size()));
    for (const auto& [t, value] : keys) {
        AppendFloat(op, t);
        AppendFloat(op, value);
    }
    return op;
}

Bytes InnerOperator(std::uint32_t type, std::uint32_t output, const Bytes& inner)
{
    Bytes op = OperatorHead(type, output);
    op.insert(op.end(), inner.begin(), inner.end());
    return op;
}

Bytes Integrator(const std::vector<Bytes>& forces) { return ModuleList(0, 16, forces); }

Bytes Module(std::uint32_t type, const Words& own, const Bytes& embedded, std::uint32_t at)
{
    Bytes m = Zeros(16);
    PutU32(m, 4, type);
    for (std::uint32_t word : own) AppendU32(m, word);
    if (embedded.empty()) return m;
    // at is where the embedded module has to start, so the gap after the own words is filled with
    // zeros. The own words must end at or before it: with 1 word and at = 32, bytes 20 to 31 are
    // padding, but 5 words would push the module to 36.
    if (m.size() < at) m.resize(at, 0);
    m.insert(m.end(), embedded.begin(), embedded.end());
    return m;
}

Bytes WithRigidMotion(const Bytes& translation, const Bytes& rigid)
{
    // The 0 at byte 16 holds the place of the rigid part's offset, which is not known until the
    // translation module, at byte 32, and the padding after it are in.
    Bytes m = Module(9, {0}, translation, 32);
    while (m.size() % 4) m.push_back(0);
    PutU32(m, 16, static_cast<std::uint32_t>(m.size()));
    m.insert(m.end(), rigid.begin(), rigid.end());
    return m;
}

Bytes ModuleList(std::uint32_t type, std::uint32_t countAt, const std::vector<Bytes>& items, const Words& own)
{
    Bytes m = Module(type, own);
    // Makes room for the count and the offset table before the items go in. The own words must fit
    // between byte 16 and countAt: four floats with countAt 32 fill that space exactly.
    m.resize(countAt + 4 + 4 * items.size(), 0);
    PutU32(m, countAt, static_cast<std::uint32_t>(items.size()));
    for (std::size_t k = 0; k < items.size(); ++k) {
        while (m.size() % 4) m.push_back(0);
        // Offsets count from the start of this module. With three items and countAt 16 the table
        // takes bytes 20 to 31 and the first item is at 32.
        PutU32(m, countAt + 4 + 4 * k, static_cast<std::uint32_t>(m.size()));
        m.insert(m.end(), items[k].begin(), items[k].end());
    }
    return m;
}

Bytes Force(std::uint32_t type, const std::vector<float>& fields)
{
    Bytes f = Zeros(16);
    PutU32(f, 4, type);
    for (float x : fields) AppendFloat(f, x);
    return f;
}

Bytes SourcedForce(std::uint32_t type, std::uint32_t sourceType, std::uint32_t slot)
{
    // The source record starts at byte 16 of the force, so its type is at 20 and its slot at 32.
    Bytes f = Force(type, {});
    Bytes source = Zeros(20);
    PutU32(source, 4, sourceType);
    PutU32(source, 16, slot);
    f.insert(f.end(), source.begin(), source.end());
    return f;
}

Bytes WrappedMotion(std::uint32_t type, const Bytes& embedded)
{
    Bytes m = Zeros(16);
    PutU32(m, 4, type);
    m.insert(m.end(), embedded.begin(), embedded.end());
    return m;
}

Bytes SampleMotion(float gravity)
{
    return WrappedMotion(8, Integrator({Force(0, {0.0f, gravity, 0.0f, 0.0f}), Force(10, {}), SourcedForce(8, 13, 0)}));
}

std::vector<Bytes> SampleOperators(int cls)
{
    const std::vector<int> t = SampleAttributes(cls);
    // From attribute number to byte offset. An absent attribute (-1) would turn into 0xFFFFFFFF;
    // classes 0 to 2 have all those used below, the trail classes do not, so these operators are
    // meant for the former.
    auto at = [&](int a) { return static_cast<std::uint32_t>(t[static_cast<std::size_t>(a)]); };
    const std::uint32_t age = cls == 2 ? 140 : 92, life = cls == 2 ? 136 : 88;
    const std::uint32_t scale = at(31);  // 1.0 in the template
    const std::vector<std::pair<float, float>> keys = {{0.5f, 1.0f}, {1.0f, 2.0f}};
    // Outputs 33 to 35, written as plain numbers, are single bytes of the colour word at 32,
    // stored low byte first: 35 is its alpha, 34 its red and 33 its green. Class 1 turns through
    // byte 44, which its template starts at 0.5. The other outputs come from the attribute table.
    return {
        // The alpha holds for a second, fades over the next and colours the
        // item.
        CurveOperator(0, at(35), age, 0, 0, 0.0f, 0, {1.0f, 2.0f, 1.0f, 0.0f}),
        OperatorHead(27, 35),
        // A spin of 3 radians a second, kept in [-pi, pi).
        InnerOperator(13, cls == 1 ? 44u : at(30),
                      ExpressionOperator(6, cls == 1 ? 44u : at(30), {0, FloatWord(3.0f)})),
        KeyOperator(5, at(32), age, 0, 0.0f, keys),
        KeyOperator(14, at(33), age, scale, 0.0f, keys),
        KeyOperator(15, at(34), age, 0, 1.0f, {{0.125f, 3.0f}}),
        KeyOperator(16, at(44), age, scale, 1.0f, {{0.125f, 3.0f}}),
        // Red and green bytes from a curve and an expression: 0x40 and 0xFF
        // for the first half of the life, then the red rises to 0xFF.
        InnerOperator(7, 34, CurveOperator(1, at(45), age, life, 0, 0.0f, 2, {0.5f, 1.0f, 64.5f / 255, 1.0f})),
        InnerOperator(8, 33, ExpressionOperator(4, at(46), {0, FloatWord(1.0f)})),
        CurveOperator(2, at(47), age, 0, scale, 0.0f, 0, {0.0f, 1.0f, 0.0f, 1.0f}),
        CurveOperator(3, at(47), age, life, scale, 0.0f, 2, {0.0f, 1.0f, 0.0f, 1.0f}),
        CurveOperator(9, at(47), age, 0, 0, 0.5f, 0, {0.0f, 0.5f, 0.0f, 1.0f}),
        CurveOperator(10, at(47), age, life, 0, 0.25f, 1, {0.0f, 4.0f, 0.0f, 1.0f}),
        CurveOperator(11, at(47), age, 0, scale, 0.5f, 2, {0.0f, 0.5f, 0.0f, 1.0f}),
        CurveOperator(12, at(47), age, life, scale, 0.5f, 0, {0.0f, 0.5f, 0.0f, 1.0f}),
        // Vectors and matrices: the position follows the velocity.
        ExpressionOperator(17, at(14), {2, at(10)}),
        ExpressionOperator(18, at(6), {2, at(10)}),
        ExpressionOperator(19, at(18), {3}),
        ExpressionOperator(20, at(7), {2, at(18)}),
        InnerOperator(21, at(7), ExpressionOperator(6, at(36), {0, FloatWord(0.5f)})),
        InnerOperator(22, at(7), ExpressionOperator(6, at(36), {0, FloatWord(0.5f)})),
        InnerOperator(23, at(7), ExpressionOperator(6, at(36), {0, FloatWord(0.5f)})),
        ExpressionOperator(26, at(13), {3}),
    };
}

std::uint32_t AddGroup(ProgramWriter& w, const SampleGroup& g)
{
    const bool trail = g.cls >= 4 && g.cls <= 6;
    // Trails carry 16 more bytes at the end for the head cap, the history length, the interval,
    // the fade rate and the link to a second selector.
    Bytes record = Zeros(trail ? 320 : 304);
    if (trail) {
        record[304] = static_cast<std::uint8_t>(g.headCap);
        record[305] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(g.headCap) >> 8);
        record[306] = static_cast<std::uint8_t>(g.history);
        record[307] = static_cast<std::uint8_t>(g.history >> 8);
        PutFloat(record, 308, g.interval);
        PutFloat(record, 312, g.fadeRate);
    }
    PutU32(record, 4, static_cast<std::uint32_t>(g.cls));  // class, not prepared
    PutU32(record, 12, 4);
    PutU32(record, 16, 4);  // pages of 16 records
    PutU32(record, 40, 1);  // enabled
    const std::vector<int> t = SampleAttributes(g.cls);
    // 52 words from byte 64, ending where the selector's link at 272 begins; -1 is stored as
    // 0xFFFFFFFF.
    for (std::size_t a = 0; a < t.size(); ++a) PutU32(record, 64 + 4 * a, static_cast<std::uint32_t>(t[a]));
    PutU32(record, 288, g.flags);
    // The record goes in first and its parts after it. From this line on the local copy no longer
    // counts: changes have to go through Link or SetU32 with this offset.
    const std::uint32_t at = w.Add(record);
    w.Link(at, 20, w.Add(g.tmpl));
    // A target of 0 is the start of the block, so this stores minus the group's offset: for a
    // group at 60 it is 0xFFFFFFC4.
    w.Link(at, 36, 0);  // the program block
    w.Link(at, 56, w.Add(g.init));
    if (!g.selector.empty()) w.Link(at, 272, w.Add(g.selector));
    if (!g.secondSelector.empty()) w.Link(at, 316, w.Add(g.secondSelector));
    // A motion given by the caller comes before the sample one; with neither, the link stays 0.
    if (!g.ownMotion.empty())
        w.Link(at, 276, w.Add(g.ownMotion));
    else if (g.motion)
        w.Link(at, 276, w.Add(SampleMotion()));
    std::vector<std::uint32_t> ops, extras;
    const std::vector<Bytes> samples = SampleOperators(g.cls);
    // Sample operators go in from the first one on, so g.operators picks how many; a number beyond
    // the list takes them all. The caller's own operators follow.
    for (std::uint32_t k = 0; k < g.operators && k < samples.size(); ++k) ops.push_back(w.Add(samples[k]));
    for (const Bytes& op : g.ownOperators) ops.push_back(w.Add(op));
    if (!ops.empty()) w.LinkArray(at, 280, 284, ops);
    for (std::uint32_t k = 0; k < g.extras; ++k) extras.push_back(w.Add(Zeros(16)));
    if (!extras.empty()) w.LinkArray(at, 292, 296, extras);
    if (g.condition) {
        // Type 0 (kill outside) tested every fourth frame: a sphere of
        // radius 50 around the element.
        Bytes c = Zeros(432);
        PutU32(c, 8, 3);
        PutU32(c, 16, 224);  // the frame follows the effect part
        PutIdentity(c, 16 + 16);
        PutIdentity(c, 16 + 80);
        c[16 + 220] = 0xFF;
        c[16 + 221] = 0xFF;
        PutIdentity(c, 240);
        PutIdentity(c, 304);
        const Bytes ball = ShapeNode(0, {0.0f, 50.0f, -3.1415927f, 3.1415927f, 0.0f, 3.1415927f});
        // The shape is not linked: it is appended straight after the 432-byte condition, so that
        // size is what fixes its place.
        c.insert(c.end(), ball.begin(), ball.end());
        w.Link(at, 300, w.Add(c));
    }
    return at;
}

namespace {

std::uint32_t AddSpawner(ProgramWriter& w, std::uint32_t group);

std::uint32_t SubSystemGroup(ProgramWriter& w, std::uint32_t subGroup, const std::vector<std::uint32_t>& emitters)
{
    // Class 3 has a record layout of its own: the flags are at 284 instead of 288, and four counts
    // at 292 to 304 pair with four array links at 308 to 320, each link 16 bytes after its count.
    Bytes record = Zeros(324);
    PutU32(record, 4, 3);  // class 3, not prepared
    PutU32(record, 12, 4);
    PutU32(record, 16, 4);
    PutU32(record, 40, 1);
    std::vector<int> t(52, -1);
    const int at[][2] = {{4, 308}, {5, 352}, {6, 416}, {35, 432}, {26, 436}, {50, 440}};
    for (const auto& [a, offset] : at) t[static_cast<std::size_t>(a)] = offset;
    for (std::size_t a = 0; a < t.size(); ++a) PutU32(record, 64 + 4 * a, static_cast<std::uint32_t>(t[a]));
    PutU32(record, 284, 1 | 32);  // kill at the end of life or when spent
    const std::uint32_t g = w.Add(record);
    Bytes tmpl = Zeros(448);
    PutU32(tmpl, 0, 448);
    PutFloat(tmpl, 308, 1.0f);  // life
    PutU32(tmpl, 312, 3);       // sub-emitter slots starting at 5, 0.5 and 0.25
    const float rates[3] = {5.0f, 0.5f, 0.25f};
    // Slots are 12 bytes apart and begin with the value set here, at 316, 328 and 340. A
    // sub-emitter picks one by its slot number.
    for (std::size_t k = 0; k < 3; ++k) PutFloat(tmpl, 316 + 12 * k, rates[k]);
    w.Link(g, 20, w.Add(tmpl));
    w.Link(g, 56, w.Add(InitProgram({{0, 2}, {1, 8}, {1, 0}, {4, 0}, {11, 3}})));
    // Without emitters both the count and the link stay 0; LinkArray would leave a link to the
    // next object added.
    if (!emitters.empty()) w.LinkArray(g, 292, 308, emitters);
    w.LinkArray(g, 296, 312, {w.Add(Zeros(12))});
    w.LinkArray(g, 300, 316, {subGroup});
    w.LinkArray(g, 304, 320, {w.Add(Zeros(12))});
    return g;
}

}  // namespace

std::uint32_t AddSubSystemGroup(ProgramWriter& w, std::uint32_t subGroup) { return SubSystemGroup(w, subGroup, {}); }

std::uint32_t AddSubSystemGroup(ProgramWriter& w, std::vector<std::uint32_t> (&lists)[4], std::uint32_t subGroup,
                                const std::vector<SampleSubEmitter>& emitters)
{
    std::vector<std::uint32_t> nodes;
    for (const SampleSubEmitter& e : emitters) {
        // Each sub-emitter has a spawner of its own aimed at the same group. AddSpawner set radial
        // orientation at byte 12, which the next line replaces.
        const std::uint32_t spawner = AddSpawner(w, subGroup);
        w.SetU32(spawner + 12, e.orientation);
        lists[1].push_back(spawner);
        Bytes b = Zeros(40);
        b[12] = e.rateMode;
        b[13] = e.fadeScaling;
        b[14] = e.spread;
        b[15] = e.orient;
        PutU32(b, 32, e.slot);
        const std::uint32_t node = w.Add(b);
        w.Link(
            node, 8,
            w.Add(e.point ? ShapeNode(10, {}) : ShapeNode(0, {0.0f, 0.5f, -3.1415927f, 3.1415927f, 0.0f, 3.1415927f})));
        w.LinkArray(node, 16, 20, {spawner});
        nodes.push_back(node);
    }
    const std::uint32_t g = SubSystemGroup(w, subGroup, nodes);
    // Group and nodes refer to each other: the group needs the nodes' offsets for its list, so it
    // is made after them, and the link back from byte 28 of each node is filled in here.
    for (std::size_t k = 0; k < nodes.size(); ++k) w.Link(nodes[k], 28, g);
    return g;
}

SampleGroup SampleTrail(int cls, std::uint32_t colour, float width)
{
    // One initialisation program per trail class, looked up with cls - 4 further down, so cls must
    // be 4, 5 or 6.
    const std::vector<std::pair<int, int>> start[3] = {
        {{0, 3}, {1, 0}, {2, 0}, {5, 1}, {5, 2}, {4, 0}, {16, 0}},
        {{0, 4}, {1, 0}, {2, 0}, {5, 1}, {5, 2}, {4, 0}, {10, 4}},
        {{0, 5}, {1, 8}, {2, 0}, {5, 1}, {5, 2}, {4, 0}, {10, 5}},
    };
    SampleGroup g{cls, 1, SampleTemplate(cls, colour, width, 1.5f), {}, InitProgram(start[cls - 4])};
    g.motion = true;
    g.history = 8;
    g.interval = 0.05f;
    g.fadeRate = 2.0f;
    // Class 5 stays without head cap and selectors; AddGroup then leaves both selector links at 0.
    if (cls != 5) {
        g.headCap = 1;
        g.selector = SampleSelector(1, FloatWord(8.0f), 4);
        g.secondSelector = SampleSelector(0, 0, 1);
    }
    return g;
}

Bytes ShapeNode(std::uint32_t kind, const std::vector<float>& params)
{
    // Number of floats for each shape kind, which fixes the node's size: 80 bytes and 4 per float,
    // so 124 for kind 0 and 80 for kind 10, a point. The remainder just keeps the lookup in range;
    // the kind itself is stored as given.
    static constexpr std::uint32_t kFloats[11] = {11, 3, 8, 7, 7, 2, 4, 7, 3, 1, 0};
    Bytes b = Zeros(80 + 4 * static_cast<std::size_t>(kFloats[kind % 11]));
    PutU32(b, 0, static_cast<std::uint32_t>(b.size()));
    PutU32(b, 4, kind);
    PutIdentity(b, 16);
    // Missing parameters stay 0 and surplus ones are dropped, so the size depends on the kind
    // alone.
    for (std::size_t k = 0; k < params.size() && 80 + 4 * k < b.size(); ++k) PutFloat(b, 80 + 4 * k, params[k]);
    return b;
}

namespace {

constexpr float kPi = 3.1415927f;

// Parameters of a shape of each kind a few units around the origin.
std::vector<float> SampleShapeParams(std::uint32_t kind)
{
    // Angles are in radians, -pi to pi being a full turn. Kind 10, the point, falls to the default
    // and has no parameters.
    switch (kind) {
    case 0: return {0.0f, 4.0f, -kPi, kPi, 0.0f, kPi};
    case 1: return {8.0f, 1.0f, 8.0f};
    case 2: return {2.0f, 4.0f, -kPi, kPi, 3.0f};
    case 3: return {4.0f, -kPi, kPi, 0.0f, kPi / 2};
    case 4: return {2.0f, 5.0f, 0.0f, kPi * 1.5f};
    case 5: return {8.0f, 8.0f};
    case 6: return {4.0f, -kPi, kPi, 4.0f};
    case 7: return {1.0f, 6.0f, -kPi, kPi, 0.5f};
    case 8: return {5.0f, -kPi, kPi};
    case 9: return {8.0f};
    default: return {};
    }
}

// A constant float expression.
Bytes Constant(float value)
{
    Bytes b;
    AppendU32(b, 0);
    AppendFloat(b, value);
    return b;
}

std::uint32_t AddSpawner(ProgramWriter& w, std::uint32_t group)
{
    Bytes s = Zeros(132);
    PutU32(s, 0, 132);
    PutU32(s, 12, 1);   // radial orientation
    PutU32(s, 28, 1);   // inherits the frame's motion
    PutU32(s, 100, 0);  // frames started at 0..3 (integer C)
    PutU32(s, 104, 4);
    const std::uint32_t at = w.Add(s);
    // A group of 0 leaves the link empty. No object can have that offset, as the header is there.
    if (group) w.Link(at, 8, group);
    w.Link(at, 16, w.Add(Constant(1.0f)));
    // Launched upward within a cone, spun by 0.3 about z.
    w.Link(at, 24, w.Add(ShapeNode(3, {1.0f, -kPi, kPi, 0.0f, 0.5f})));
    Bytes axis = ShapeNode(10, {});
    // Byte 56 of the matrix is float 14, the third of the last row, so the point moves from the
    // origin to (0, 0, 1) and serves as the z axis. The second point below is made the same way.
    PutFloat(axis, 16 + 56, 1.0f);
    w.Link(at, 32, w.Add(axis));
    w.Link(at, 36, w.Add(Constant(0.3f)));
    Bytes spin = ShapeNode(10, {});
    PutFloat(spin, 16 + 56, 1.0f);
    w.Link(at, 40, w.Add(spin));
    w.Link(at, 44, w.Add(Constant(2.0f)));
    const float scalars[5] = {1.5f, 1.0f, 0.1f, 0.5f, 1.0f};  // attribute 4, mass, drag, attribute 29, scale
    for (std::uint32_t k = 0; k < 5; ++k) w.Link(at, 48 + 4 * k, w.Add(Constant(scalars[k])));
    // Minus the spawner's offset, so that adding it to the spawner's place gives the start of the
    // block, the same as Link with target 0 would store.
    w.SetU32(at + 108, 0u - at);  // the image root
    return at;
}

}  // namespace

std::uint32_t AddEmitter(ProgramWriter& w, std::vector<std::uint32_t> (&lists)[4], std::uint32_t group, float rate,
                         std::uint32_t shapeKind)
{
    // The group must be in the block already. The spawner is made before the emitter that lists
    // it, and both end up in the header's lists: 0 for emitters, 1 for spawners.
    const std::uint32_t spawner = AddSpawner(w, group);
    lists[1].push_back(spawner);
    Bytes e = Zeros(384);
    PutU32(e, 0, 384);
    for (int k = 0; k < 20; ++k) PutFloat(e, 12 + 4 * static_cast<std::size_t>(k), 1.0f);
    // The rate is kept twice; the sample controller writes the one at 100.
    PutFloat(e, 100, rate);
    PutFloat(e, 104, rate);
    e[112] = 1;  // per second
    e[114] = 1;  // spread over the step
    e[115] = 1;  // oriented by the shape
    PutU32(e, 140, 1);
    // The frame follows the effect part (slot 0); no second target.
    PutU32(e, 144, 224);
    PutIdentity(e, 144 + 16);
    PutIdentity(e, 144 + 80);
    e[144 + 220] = 0xFF;
    e[144 + 221] = 0xFF;
    const std::uint32_t at = w.Add(e);
    // The remainder lets callers simply count upwards: 11 consecutive numbers give each shape kind
    // once.
    const Bytes shape = ShapeNode(shapeKind % 11, SampleShapeParams(shapeKind % 11));
    w.Link(at, 92, w.Add(shape));
    w.Link(at, 96, w.Add(shape));
    w.LinkArray(at, 116, 120, {spawner});
    w.SetU32(at + 136, 0u - at);
    lists[0].push_back(at);
    return at;
}

Bytes FieldNode(std::uint32_t kind, const std::vector<float>& current, const std::vector<float>& tail)
{
    Bytes b = Zeros(32);
    PutU32(b, 4, kind);
    // Two equal sets of values, one after the other, and then what follows both. The size goes in
    // last, when the length is known; whoever appends more has to write it again, as
    // AddSampleFields does.
    for (float f : current) AppendFloat(b, f);
    for (float f : current) AppendFloat(b, f);
    for (float f : tail) AppendFloat(b, f);
    PutU32(b, 0, static_cast<std::uint32_t>(b.size()));
    return b;
}

void AddSampleFields(ProgramWriter& w, std::vector<std::uint32_t> (&lists)[4])
{
    // Point attractor at (0, 2, 0), softening 0.5, strength 1, fading with
    // the field's age: linear from 1 s over 2 s.
    Bytes point = Zeros(16 + 16 + 8 + 16 + 8 + 16);
    // 80 bytes: 32 of head, the centre twice at 32 and 48, then softening and strength twice at 64
    // and 72.
    PutU32(point, 0, static_cast<std::uint32_t>(point.size()));
    PutU32(point, 4, 12);
    const float centre[4] = {0.0f, 2.0f, 0.0f, 1.0f};
    for (int k = 0; k < 4; ++k) {
        PutFloat(point, 32 + 4 * static_cast<std::size_t>(k), centre[k]);
        PutFloat(point, 48 + 4 * static_cast<std::size_t>(k), centre[k]);
    }
    for (std::size_t at : {64u, 72u}) {
        PutFloat(point, at, 0.5f);
        PutFloat(point, at + 4, 1.0f);
    }
    const std::uint32_t p = w.Add(point);
    Bytes age = Zeros(44);
    PutU32(age, 0, 44);
    PutU32(age, 4, 7);
    // The falloff is a record inside this one, 24 bytes from byte 20 to the end at 44. With start
    // 1 and length 2 it is halfway at an age of 2 seconds.
    PutU32(age, 20, 24);  // the falloff: linear from 1 over 2
    PutU32(age, 24, 1);
    PutFloat(age, 36, 1.0f);
    PutFloat(age, 40, 2.0f);
    w.Link(p, 28, w.Add(age));
    // The order of these pushes is the field numbering that AddMotionSampleGroups and
    // AddSampleControllers use: 0 attractor, 1 vortex, 2 swirl, 3 dipole, 4 group. A field put in
    // between would shift the others, so a new one belongs at the end.
    lists[3].push_back(p);
    // Vortex about y and a swirl; a line dipole along x.
    Bytes vortex = FieldNode(6, {0, 0, 0, 1, 0, 1, 0, 0});
    for (float f : {0.1f, 0.5f, 0.1f, 0.5f}) AppendFloat(vortex, f);
    // FieldNode wrote 96 before the four floats came; the size is now 112.
    PutU32(vortex, 0, static_cast<std::uint32_t>(vortex.size()));
    lists[3].push_back(w.Add(vortex));
    Bytes swirl = FieldNode(9, {0, 0, 0, 1, 0, 1, 0, 0});
    for (float f : {0.1f, 1.0f, -0.2f, 0.3f, 0.1f, 1.0f, -0.2f, 0.3f}) AppendFloat(swirl, f);
    PutU32(swirl, 0, static_cast<std::uint32_t>(swirl.size()));
    lists[3].push_back(w.Add(swirl));
    Bytes dipole = Zeros(32);
    PutU32(dipole, 4, 5);
    for (int pass = 0; pass < 2; ++pass)
        for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) AppendFloat(dipole, f);
    for (float f : {0.2f, 0.5f, 0.2f, 0.5f}) AppendFloat(dipole, f);
    PutU32(dipole, 0, static_cast<std::uint32_t>(dipole.size()));
    lists[3].push_back(w.Add(dipole));
    // A group turned by its own frame (following the part) around a
    // constant push and a noise of x, y and time.
    const std::uint32_t push = w.Add(FieldNode(1, {0.0f, 0.5f, 0.0f, 0.0f}));
    Bytes noise = Zeros(64);
    PutU32(noise, 0, 64);
    PutU32(noise, 4, 7);
    // The two sets sit on either side of the words at 44 and 48, which they share.
    for (std::size_t at : {32u, 52u}) {
        PutFloat(noise, at, 0.5f);
        PutFloat(noise, at + 4, 1.0f);
        PutFloat(noise, at + 8, 0.25f);
    }
    PutU32(noise, 44, 2);
    PutU32(noise, 48, 1 | 2 | 8);
    const std::uint32_t n = w.Add(noise);
    Bytes frame = Zeros(224);
    PutU32(frame, 0, 224);
    PutIdentity(frame, 16);
    PutIdentity(frame, 80);
    frame[220] = 0xFF;
    frame[221] = 0xFF;
    const std::uint32_t f = w.Add(frame);
    Bytes group = Zeros(56);
    PutU32(group, 0, 56);
    // Two members, whose links follow at 48 and 52 inside the group itself and not in a separate
    // array as LinkArray makes.
    PutU32(group, 44, 2);
    const std::uint32_t g = w.Add(group);
    w.Link(g, 32, f);
    w.SetU32(g + 40, 0u - g);
    w.Link(g, 48, push);
    w.Link(g, 52, n);
    // The push and the noise are not listed on their own; they are reached through the group.
    lists[3].push_back(g);
}

namespace {

// A module tree with the places where its sources read fields: the source
// at `holder` keeps at holder + word a reference to field number `field` of
// the program's field list, written once the tree has its place.
struct ModuleTree {
    Bytes b;
    struct FieldLink {
        std::uint32_t holder, word, field;
    };
    std::vector<FieldLink> links;
};

void TakeLinks(ModuleTree& t, const ModuleTree& child, std::uint32_t base)
{
    // Moves a child's holders by the place it got in its parent. word is not moved, because it
    // counts from the holder. After nesting, each holder counts from the root of the whole tree.
    for (const ModuleTree::FieldLink& l : child.links) t.links.push_back({l.holder + base, l.word, l.field});
}

ModuleTree Tree(std::uint32_t type, const Words& own = {}, const ModuleTree& child = {}, std::uint32_t at = 16)
{
    ModuleTree t{Module(type, own, child.b, at), {}};
    // Module puts the child at the very end, so its place is total size minus child size, with or
    // without padding before it.
    TakeLinks(t, child, static_cast<std::uint32_t>(t.b.size() - child.b.size()));
    return t;
}

ModuleTree TreeList(std::uint32_t type, std::uint32_t countAt, const std::vector<ModuleTree>& items,
                    const Words& own = {})
{
    std::vector<Bytes> bytes;
    for (const ModuleTree& i : items) bytes.push_back(i.b);
    ModuleTree t{ModuleList(type, countAt, bytes, own), {}};
    // Items may have padding between them, so their places are read back from the offset table and
    // not added up.
    for (std::size_t k = 0; k < items.size(); ++k) TakeLinks(t, items[k], ReadLe32(t.b, countAt + 4 + 4 * k));
    return t;
}

// A vector source of a field row over field number `field`.
ModuleTree FieldSource(std::uint32_t type, std::uint32_t field) { return {Module(type, {0}), {{0, 16, field}}}; }

// A list source: the first `local` fields at the local position, up to
// `attached` with the particle's source attached (types 10 to 12).
ModuleTree ListSource(std::uint32_t type, std::uint32_t local, std::uint32_t attached,
                      const std::vector<std::uint32_t>& fields)
{
    Words own = {local, attached, static_cast<std::uint32_t>(fields.size())};
    // Zero words hold the places of the field links, from byte 28 on: with fields {0, 4} those at
    // 28 and 32.
    own.resize(own.size() + fields.size(), 0);
    ModuleTree t{Module(type, own), {}};
    for (std::size_t k = 0; k < fields.size(); ++k)
        t.links.push_back({0, static_cast<std::uint32_t>(28 + 4 * k), fields[k]});
    return t;
}

ModuleTree HookSource(std::uint32_t type, std::uint32_t slot, const ModuleTree& embedded = {})
{
    return Tree(type, {slot}, embedded, 32);
}

// Motion row 9: the translation module at byte 32, then the rigid-body
// motion it references.
ModuleTree WithRigid(const ModuleTree& translation, const ModuleTree& rigid)
{
    ModuleTree t{WithRigidMotion(translation.b, rigid.b), {}};
    TakeLinks(t, translation, 32);
    // The rigid part is last, so its place is found from the end; the translation before it may
    // have been padded.
    TakeLinks(t, rigid, static_cast<std::uint32_t>(t.b.size() - rigid.b.size()));
    return t;
}

Words Floats(std::initializer_list<float> list)
{
    Words w;
    for (float f : list) w.push_back(FloatWord(f));
    return w;
}

}  // namespace

void AddMotionSampleGroups(ProgramWriter& w, std::vector<std::uint32_t> (&lists)[4], std::uint32_t first,
                           std::uint32_t count)
{
    // Needs the sample fields in lists[3] from index 0 on: the links below pick them by number.
    const std::vector<int> t = SampleAttributes(0);
    auto at = [&](int a) { return static_cast<std::uint32_t>(t[static_cast<std::size_t>(a)]); };
    const Words noise = {2, FloatWord(0.5f), FloatWord(0.25f)};
    // Field numbers of AddSampleFields: 0 the point attractor, 1 the vortex,
    // 2 the swirl, 3 the dipole, 4 the group with its frame.
    const ModuleTree none;
    const std::vector<ModuleTree> motions = {
        // Translation forces of every turning, noise and stable-drag row,
        // under a rigid integrator over every rigid-body force.
        Tree(10, {},
             WithRigid(
                 TreeList(0, 16,
                          {Tree(0, Floats({0.0f, -2.0f, 0.0f, 0.0f})), Tree(6, {}, FieldSource(0, 1)),
                           Tree(7, {}, FieldSource(1, 2)), Tree(9, noise),
                           Tree(13, Floats({0.5f}), FieldSource(2, 0), 32), Tree(14, Floats({1.0f, 0.5f, 0.25f, 0.0f})),
                           Tree(16, Floats({0.25f, 0.5f, 1.0f, 0.0f}), FieldSource(3, 3), 32)}),
                 Tree(8, {},
                      TreeList(
                          1, 16,
                          {Tree(0, Floats({0.0f, 0.1f, 0.0f, 0.0f})), Tree(1, Floats({0.1f, 0.0f, 0.0f, 0.0f})),
                           Tree(2, Floats({0.5f, 0.5f, 0.5f, 0.0f})), Tree(3, {}, FieldSource(7, 4), 32),
                           Tree(4, Floats({0.5f, 0.5f, 0.5f, 0.0f}), FieldSource(8, 4), 32),
                           Tree(5, Floats({0.0f, 0.0f, 0.1f, 0.0f}), FieldSource(9, 1), 32),
                           Tree(6, {}, HookSource(13, 0), 32), Tree(7, noise), Tree(8, {0, 0, 0, 2, at(16)}),
                           TreeList(
                               9, 32,
                               {Tree(1, Floats({0.0f, 0.5f, 0.0f, 0.0f})), Tree(8, {}, ListSource(4, 1, 0, {0, 2}))},
                               Floats({0.1f, 0.0f, 0.0f, 0.0f})),
                           Tree(10, {0xFFFFFFFF}, Tree(0, Floats({0.0f, 0.0f, 0.2f, 0.0f})), 32),
                           Tree(11, Floats({0.0f, 0.1f, 0.0f, 0.0f}), HookSource(17, 0, HookSource(14, 1)), 32)})))),
        // The gyroscopic integrator; positions moved by a list of fields.
        Tree(7, {},
             WithRigid(Tree(1, {}, ListSource(5, 1, 0, {1, 3})),
                       Tree(9, {}, TreeList(13, 16, {Tree(0, Floats({0.0f, 0.0f, 0.1f, 0.0f}))})))),
        Tree(5, {},
             WithRigid(Tree(4, {0, 0, 0, 2, at(10)}),
                       Tree(10, {}, Tree(2, {0xFFFFFFFF}, ListSource(6, 1, 0, {2, 4}), 32)))),
        Tree(6, {},
             WithRigid(Tree(1, {}, HookSource(18, 0, ListSource(10, 1, 2, {0, 4}))),
                       Tree(11, {}, Tree(3, Floats({0.0f, 0.0f, 1.0f, 0.0f}), HookSource(15, 0), 32)))),
        Tree(8, {},
             WithRigid(
                 TreeList(0, 16,
                          {Tree(2), Tree(3, {}, ListSource(11, 1, 2, {1, 4, 3})),
                           Tree(4, {}, HookSource(19, 0, FieldSource(0, 0))),
                           Tree(5, {}, HookSource(20, 0, FieldSource(0, 2))), Tree(8, {}, ListSource(12, 0, 1, {4, 0})),
                           Tree(11, {}, HookSource(13, 0)), Tree(12, Floats({0.5f})), Tree(15, {0, 0, 0, 2, at(10)})}),
                 Tree(12, {}, Tree(4, {0, 0, 0, 2, at(11)})))),
        WithRigid(Tree(2, {0, 0, 0, 2, at(9)}), Tree(5, {0, 0, 0, 3})),
        WithRigid(ModuleTree{Integrator({Force(0, {0.0f, -1.0f, 0.0f, 0.0f})}), {}}, Tree(6, {0x00020000})),
        WithRigid(ModuleTree{Integrator({}), {}}, Tree(7, {0x00000102})),
        WithRigid(Tree(3), Tree(14, {at(30)}, FieldSource(0, 1), 32)),
        WithRigid(ModuleTree{Integrator({}), {}}, Tree(15, Floats({0.0f, 1.0f, 0.0f, 0.0f}), HookSource(16, 0), 32)),
        WithRigid(ModuleTree{Integrator({}), {}}, Tree(0)),
    };
    // Takes up to count of the eleven motions from first on: first 9 with count 2 gives the last
    // two, and a larger count stops at the end of the list.
    for (std::size_t k = first; k < motions.size() && k - first < count; ++k) {
        const ModuleTree& motion = motions[k];
        // Turning particles: unit orientation, mass 1, drag 0.5, k3 0.25,
        // moments of inertia 0.5.
        Bytes tmpl = SampleTemplate(0, 0xFFC0A080, 0.6f, 2.0f);
        PutIdentity(tmpl, at(7));
        PutIdentity(tmpl, at(8));
        PutFloat(tmpl, at(27), 1.0f);
        PutFloat(tmpl, at(28), 0.5f);
        PutFloat(tmpl, at(29), 0.25f);
        for (std::uint32_t k = 0; k < 3; ++k) PutFloat(tmpl, at(16) + 4 * k, 0.5f);
        SampleGroup g{0, 1, tmpl, SampleSelector(1, FloatWord(8.0f), 4),
                      InitProgram({{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 0}})};
        g.ownMotion = motion.b;
        const std::uint32_t group = AddGroup(w, g);
        // The motion's place in the block: AddGroup stored it at byte 276 as a distance from the
        // group.
        const std::uint32_t m = group + w.U32(group + 276);
        // Now that the tree has its place the fields can be linked. l.holder counts from the
        // motion's start, so adding m makes it an offset in the block, and Link measures the
        // distance to the field from there.
        for (const ModuleTree::FieldLink& l : motion.links) w.Link(m + l.holder, l.word, lists[3][l.field]);
        lists[2].push_back(group);
    }
}

// Every forward operation, and every placement mode, ending with mode 0.
std::vector<std::pair<int, int>> EveryForwardOperation()
{
    // 48 pairs in all. Arguments run downwards where 0 has to be the last one to run: modes 15 to
    // 0 of operation 1, and 2 to 0 for operations 2 and 3.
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

namespace {

// The sample program's objects into w and lists.
void BuildSampleProgram(ProgramWriter& w, std::vector<std::uint32_t> (&lists)[4], std::uint32_t emitters,
                        const SampleProgramPieces& pieces = {})
{
    // Four plain groups with selector types 1, 2, 3 and 0, which also split the other features
    // between them: a carries the motion and an extra, b the operators, d the condition.
    SampleGroup a{0, 1, SampleTemplate(0, 0xFFFF8040, 2.4f, 2.0f), SampleSelector(1, FloatWord(8.0f), 4),
                  InitProgram(EveryForwardOperation())};
    a.motion = true;
    a.extras = 1;
    SampleGroup b{1, 1 | 2, SampleTemplate(1, 0xFF40FF40, 1.6f, 2.0f), SampleSelector(2, FloatWord(4.0f), 4),
                  InitProgram({{0, 0}, {1, 0}, {5, 0}, {4, 0}, {10, 3}})};
    b.operators = static_cast<std::uint32_t>(SampleOperators(1).size());
    SampleGroup c{2, 1, SampleTemplate(2, 0xFF4080FF, 1.2f, 2.0f), SampleSelector(3, 3, 2),
                  InitProgram({{0, 1}, {1, 13}, {5, 0}, {4, 0}})};
    SampleGroup d{0, 1 | 8 | 16, SampleTemplate(0, 0xFFFFFFFF, 0.4f, 2.0f), SampleSelector(0, 0, 4),
                  InitProgram({{0, 0}, {1, 1}, {5, 0}, {4, 0}})};
    d.condition = true;
    const SampleGroup* plain[] = {&a, &b, &c, &d};
    // Bit k of pieces.plain picks group k: 0x3 is a and b, 0xC is c and d. Indexes into lists[2]
    // are therefore positions among the groups picked, not these letters.
    for (std::uint32_t k = 0; k < 4; ++k)
        if (pieces.plain >> k & 1) lists[2].push_back(AddGroup(w, *plain[k]));
    SampleGroup sub{0, 1, SampleTemplate(0, 0xFFFFFF00, 0.5f, 1.0f), SampleSelector(1, FloatWord(8.0f), 4),
                    InitProgram({{0, 0}, {1, 0}, {4, 0}})};
    const std::vector<SampleSubEmitter> subEmitters = {
        {1, 0, 1, 1, 0, 1},  // per second, spread, turned by the shape, away from its centre
        {2, 1, 0, 0, 1, 2},  // per unit of size, faded, all at the frame's end, keeping y
        {0, 0, 1, 1, 2, 0},  // per update, the placement as it is
    };
    // The inner AddGroup places the group of the emitted particles, but just the sub-system is put
    // in lists[2]; the other is reached through it and gets no emitter from the loops below.
    if (pieces.subSystem) lists[2].push_back(AddSubSystemGroup(w, lists, AddGroup(w, sub), subEmitters));
    for (int cls = 4; pieces.trails && cls <= 6; ++cls)
        lists[2].push_back(
            AddGroup(w, SampleTrail(cls, 0xC0FF8020u + 0x202020u * static_cast<std::uint32_t>(cls), 0.3f)));
    if (pieces.motions) {
        // The fields have to come first, because the motions link to them by number. Without
        // motions the program has no fields at all.
        AddSampleFields(w, lists);
        AddMotionSampleGroups(w, lists, pieces.firstMotion, pieces.motions);
    }
    // Spreads the emitters over the groups in turn, so at least one group must be there if
    // emitters is not 0. Eleven emitters over one group give the eleven shapes.
    for (std::uint32_t k = 0; k < emitters; ++k)
        AddEmitter(w, lists, lists[2][k % lists[2].size()], kSampleEmitterRate, k + pieces.firstShape);
    // Groups without an emitter of their own get one.
    for (std::size_t k = emitters; emitters && k < lists[2].size(); ++k)
        AddEmitter(w, lists, lists[2][k], 10.0f, static_cast<std::uint32_t>(k + 4) + pieces.firstShape);
}

// Linear curves over the node's time (emitters keep it at byte 8, fields
// at 16) on the first emitter's rate and the vortex's strength.
void AddSampleControllers(ProgramWriter& w, const std::vector<std::uint32_t> (&lists)[4])
{
    auto ramp = [](std::uint32_t output, std::uint32_t time, float seconds, float from, float to) {
        return CurveOperator(0, output, time, 0, 0, 0.0f, 0, {0.0f, seconds, from, to});
    };
    if (!lists[0].empty()) {
        const std::uint32_t e = lists[0][0];
        // Output 100 is the byte of the emitter's rate; the count and the array of its controllers
        // are at 128 and 132.
        w.LinkArray(e, 128, 132, {w.Add(ramp(100, 8, kControlledRateSeconds, 0.0f, kSampleEmitterRate))});
    }
    // Index 1 is the vortex, so a program built without motions, which has no fields, must not
    // come here.
    const std::uint32_t vortex = lists[3][1];
    w.LinkArray(
        vortex, 20, 24,
        {w.Add(ramp(kVortexStrength, 16, kControlledVortexSeconds, kControlledVortex[0], kControlledVortex[1]))});
}

}  // namespace

Bytes MakeParticleProgram(std::uint32_t emitters, const Words& code)
{
    ProgramWriter w;
    std::vector<std::uint32_t> lists[4];
    BuildSampleProgram(w, lists, emitters);
    return w.Finish(lists, code);
}

Bytes MakeParticleProgramOf(const SampleProgramPieces& pieces, std::uint32_t emitters, const Words& code)
{
    ProgramWriter w;
    std::vector<std::uint32_t> lists[4];
    BuildSampleProgram(w, lists, emitters, pieces);
    return w.Finish(lists, code);
}

Bytes MakeControlledParticleProgram(std::uint32_t emitters, const Words& code)
{
    ProgramWriter w;
    std::vector<std::uint32_t> lists[4];
    BuildSampleProgram(w, lists, emitters);
    // Has to stand between building and Finish: it needs the filled lists and still adds objects.
    AddSampleControllers(w, lists);
    return w.Finish(lists, code);
}

Bytes MakeEffectFile(const char* version, const std::vector<EffectPart>& parts)
{
    Bytes body;
    std::vector<std::uint32_t> offsets;
    // Offsets in the table count from the start of the file, and the first part follows the table
    // directly: at 20 with one part, at 24 with two.
    const std::uint32_t tableEnd = static_cast<std::uint32_t>(16 + 4 * parts.size());
    for (const EffectPart& p : parts) {
        offsets.push_back(tableEnd + static_cast<std::uint32_t>(body.size()));
        // A part's own head is 84 bytes: the matrix, three floats, the flags and the element
        // count. An element has 84 before its program too: kind, matrix, three floats and flags.
        // With two parts the first element is at 24 + 84 = 108 and its program at 192, places the
        // seeds write to.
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
    // Just 4 characters are taken, without a closing zero, so version must have at least that
    // many. The magic is put in front of them on the next line.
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
    // The stream has 53 words here, so the offset is 4 * (53 - 38) = 60 bytes, from the operand to
    // the constant that starts at word 53. A word added before the operand moves it, and relAt
    // must follow.
    w[relAt] = static_cast<std::uint32_t>(4 * (w.size() - relAt));
    for (float c : {1.0f, 0.0f, 0.0f, 0.0f}) w.push_back(FloatWord(c));
    return w;
}

// The four terms in stream order, 11.75 together; the first is the length of (3, 4) doubled, 2 *
// 5.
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

namespace {

// Two parts (the second starting 0.5 s late and lasting 2 s), each with an
// element running a program that `program` makes with the sample code.
Bytes TwoPartEffect(const std::function<Bytes(std::uint32_t, const Words&)>& program)
{
    EffectPart first;
    // The first part's program has 2 emitters and the second's has 1, so the maker is called once
    // for each.
    first.elements = {EffectElement{0.0f, 0.0f, 1.0f, 1, program(2, SampleEffectCode())}};
    EffectPart second;
    second.delay = 0.5f;
    second.duration = 2.0f;
    second.elements = {EffectElement{0.0f, 0.0f, 1.0f, 1, program(1, SampleEffectCode())}};
    return MakeEffectFile("0131", {first, second});
}

}  // namespace

Bytes GeneratedEffectFile()
{
    // The same file for some 170 rows of every tree written: made once.
    static const Bytes file = TwoPartEffect(MakeParticleProgram);
    return file;
}

Bytes AreaRingEffectFile() { return TwoPartEffect(MakeControlledParticleProgram); }

bool IsGeneratedEffectRow(std::uint32_t row)
{
    // The ships' rows: wakes, splashes, type, state, shot and creature rows;
    // the sea battle's shells, muzzles, hits, crash (59 to 105, 153 to
    // 164) and mines (splash 111, markers 113 and 180, explosions 112, 147
    // and 148).
    constexpr std::pair<std::uint32_t, std::uint32_t> kShipRows[] = {
        {9, 17},    {25, 27},   {43, 58},   {59, 105},  {106, 110}, {111, 113}, {114, 114}, {139, 152},
        {153, 164}, {180, 180}, {196, 203}, {206, 206}, {227, 228}, {236, 239}, {243, 243},
    };
    for (const auto& [first, last] : kShipRows)
        if (row >= first && row <= last) return true;
    return row == 1 || (row >= 115 && row <= 138) || (row >= 165 && row <= 179) || row == 244;
}

namespace {

Bytes EffectTextureSet() { return MakeXftx({SampleArgbImage(16, 16, 1)}); }

// The effect data and texture sets of the generated effect table rows.
struct GeneratedEffects {
    GeneratedEffects()
    {
        // Registers for rows 0 to 272 while the program starts. Each temporary leaves its id and
        // function in the shared list and is gone; the functions are stored uncalled, so no effect
        // file is built until a tree asks for it. Should two rows give one id, the first
        // registration is the one used.
        for (std::uint32_t row = 0; row < 273; ++row)
            if (IsGeneratedEffectRow(row))
                TreeEntryRegistration(0x2000000 + EffectDataNumberOfRow(row),
                                      row == kAreaRingRow ? AreaRingEffectFile : GeneratedEffectFile);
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
    // One part starts at 20 and its head is 84 bytes, so this is the first element's kind word.
    PutU32(badKind, 20 + 84, 2);
    // Particle programs: one group of each selector type, then one broken
    // field at a time.
    auto particles = [&](int selectorType, std::uint32_t field, std::uint32_t inObject, std::uint32_t value) {
        // field is a byte offset in the object that inObject chooses: the group itself, or what
        // the group's link at that byte leads to. none as field leaves the block whole. The
        // selector has no frames in all of these.
        ProgramWriter w;
        std::vector<std::uint32_t> lists[4];
        SampleGroup g{0, 1 | 2 | 8, SampleTemplate(0, 0xFF808080, 1.0f, 1.0f),
                      SampleSelector(static_cast<std::uint32_t>(selectorType), FloatWord(4.0f), 0),
                      InitProgram(EveryForwardOperation())};
        g.operators = 1;
        g.condition = true;
        g.motion = true;
        lists[2].push_back(AddGroup(w, g));
        AddEmitter(w, lists, lists[2][0], 30.0f);
        // Patched after Finish, because offsets and sizes are then settled; changing a word moves
        // nothing.
        Bytes block = w.Finish(lists);
        if (field != 0xFFFFFFFF) {
            const std::uint32_t g0 = lists[2][0];
            std::uint32_t at = inObject == 0xFFFFFFFF ? g0 : g0 + ReadLe32(block, g0 + inObject);
            // Byte 284 leads to an array of offsets and not to an object, so one more step is
            // needed; its entries count from the group too. With field 4 the word changed is then
            // the operator's type.
            if (inObject == 284) at = g0 + ReadLe32(block, at);  // the first operator
            PutU32(block, at + field, value);
        }
        EffectPart p;
        p.elements = {EffectElement{0, 0, 1, 1, block}};
        return MakeEffectFile("0131", {p});
    };
    const std::uint32_t none = 0xFFFFFFFF;
    auto piecesEffect = [](const SampleProgramPieces& pieces, bool twoParts) {
        const auto program = [&](std::uint32_t emitters, const Words& code) {
            return MakeParticleProgramOf(pieces, emitters, code);
        };
        if (twoParts) return TwoPartEffect(program);
        EffectPart part;
        part.elements = {EffectElement{0.0f, 0.0f, 1.0f, 1, program(2, SampleEffectCode())}};
        return MakeEffectFile("0131", {part});
    };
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
        // The generated effect in pieces of a few groups each: between them
        // they reach what the whole one (some 100 KB) reaches.
        {"generated_effect_two_parts", piecesEffect({0x8, false, false, 0, 0, 0}, true)},
        {"generated_effect_groups_0_1", piecesEffect({0x3, false, false, 0, 0, 2}, false)},
        {"generated_effect_groups_2_3", piecesEffect({0xC, false, false, 0, 0, 4}, false)},
        {"generated_effect_sub_system", piecesEffect({0, true, false, 0, 0, 6}, false)},
        {"generated_effect_trails", piecesEffect({0, false, true, 0, 0, 8}, false)},
        {"generated_effect_motion_0", piecesEffect({0, false, false, 0, 2, 10}, false)},
        {"generated_effect_motion_2", piecesEffect({0, false, false, 2, 2, 1}, false)},
        {"generated_effect_motion_4", piecesEffect({0, false, false, 4, 3, 3}, false)},
        {"generated_effect_motion_7", piecesEffect({0, false, false, 7, 2, 5}, false)},
        {"generated_effect_motion_9", piecesEffect({0, false, false, 9, 2, 7}, false)},
        {"no_parts", empty},
        {"version_0119",
         [&] {
             // Bytes 4 to 7 are the version's digits, so this turns 0120 into 0119.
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

bool WriteParticleImageSeeds(const std::filesystem::path& folder, std::string& error)
{
    // The sample program in pieces of a few groups each (with two emitters
    // and the shapes of their emitters apart): between them they reach what
    // the whole one (some 50 KB) reaches, and each input stays small.
    struct Piece {
        Bytes image;
        // The offsets that belong to this image, kept so that the words to change can be found.
        // Offsets of one piece mean nothing in another.
        std::vector<std::uint32_t> lists[4];
    };
    auto piece = [](const SampleProgramPieces& pieces, std::uint32_t emitters = 2, bool controlled = false) {
        ProgramWriter w;
        Piece p;
        BuildSampleProgram(w, p.lists, emitters, pieces);
        if (controlled) AddSampleControllers(w, p.lists);
        p.image = w.Finish(p.lists);
        return p;
    };
    const Piece plain = piece({0x3, false, false, 0, 0, 2});
    const Piece subPiece = piece({0, true, false, 0, 0, 6});
    const Piece trailPiece = piece({0, false, true, 0, 0, 8});
    const Piece motions0 = piece({0, false, false, 0, 2, 10});
    const Piece motions4 = piece({0, false, false, 4, 3, 3});
    const Piece controlledPiece = piece({0, false, false, 9, 2, 7}, 2, true);
    const Bytes& image = plain.image;
    const std::uint32_t emitter = plain.lists[0][0], spawner = plain.lists[1][0];
    // Links count from their holder, so each step to another object is the holder's offset plus
    // the word read there.
    const std::uint32_t shape = emitter + ReadLe32(image, emitter + 92);
    // The fields come with the motion groups: the point attractor with its
    // weight, and the group last.
    const Bytes& fielded = motions0.image;
    const std::uint32_t point = motions0.lists[3][0], group = motions0.lists[3].back();
    const std::uint32_t weight = point + ReadLe32(fielded, point + 28);
    // The sub-system group's first sub-emitter, the ribbon and line trails
    // with the line's template and its initialisation program's last pair.
    const std::uint32_t subSystem = subPiece.lists[2][0];
    const std::uint32_t subEmitters = subSystem + ReadLe32(subPiece.image, subSystem + 308);
    // Two steps through a list: first to the array, then from the group again by the entry, since
    // entries count from the holder and not from the array.
    const std::uint32_t subEmitter = subSystem + ReadLe32(subPiece.image, subEmitters);
    const std::uint32_t ribbon = trailPiece.lists[2][0], line = trailPiece.lists[2][1];
    const std::uint32_t lineTemplate = line + ReadLe32(trailPiece.image, line + 20);
    const std::uint32_t lineInit = line + ReadLe32(trailPiece.image, line + 56);
    // The count word comes first, so 4 * count is the last pair itself: with the line's seven
    // pairs, byte 28.
    const std::uint32_t lastPair = lineInit + 4 * ReadLe32(trailPiece.image, lineInit);
    // The motion groups: the first (rows 10, 9, the integrator at 48 and its
    // rigid motion), the second (rows 7, 9, 1 over a list source at 64),
    // the one turning toward the velocity (row 9 and rigid row 6).
    const std::uint32_t turning = motions0.lists[2][0], listed = motions0.lists[2][1], toward = motions4.lists[2][2];
    const std::uint32_t m0 = turning + ReadLe32(fielded, turning + 276), m1 = listed + ReadLe32(fielded, listed + 276),
                        m2 = toward + ReadLe32(motions4.image, toward + 276);
    // 48 is 16 for the head of the outer row 10 and 32 for the place of the translation module in
    // the row 9 inside it. The integrator's count is at 16 and its first offset at 20.
    const std::uint32_t firstForce = m0 + 48 + ReadLe32(fielded, m0 + 48 + 20),
                        rigid = m2 + ReadLe32(motions4.image, m2 + 16);
    // The class-1 group's first operator (a curve writing a float).
    const std::uint32_t coloured = plain.lists[2][1];
    // The group's link at 284 leads to the operator array, whose first entry is again counted from
    // the group.
    const std::uint32_t firstOperator = coloured + ReadLe32(image, coloured + ReadLe32(image, coloured + 284));
    using Changes = std::initializer_list<std::pair<std::uint32_t, std::uint32_t>>;
    auto with = [](const Piece& p, Changes changes) {
        Bytes b = p.image;
        for (const auto& [at, value] : changes) PutU32(b, at, value);
        return b;
    };
    const std::uint32_t none = 0;
    // The first emitter's rate controller.
    const Bytes& controlled = controlledPiece.image;
    const std::uint32_t ce = controlledPiece.lists[0][0];
    // By way of the controller array linked at 132. The seeds then change the controller's output
    // (byte 8) or its input (byte 16).
    const std::uint32_t rateController = ce + ReadLe32(controlled, ce + ReadLe32(controlled, ce + 132));
    // Besides whole images, these change a few words each. 0x7FFFFFF0 leads far past the image; a
    // count of 0x40000000 times 4 bytes wraps to 0 in 32 bits, so it is huge as a count and
    // nothing as a size. Distances written here follow the rule of Link, target minus holder.
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"generated_groups_0_1", plain.image},
        {"generated_groups_2_3", piece({0xC, false, false, 0, 0, 4}).image},
        // The four plain groups together: their pages interleave in the
        // particle memory.
        {"generated_groups_0_3", piece({0xF, false, false, 0, 0, 0}).image},
        {"generated_sub_system", subPiece.image},
        {"generated_trails", trailPiece.image},
        {"generated_motion_0", motions0.image},
        {"generated_motion_2", piece({0, false, false, 2, 2, 1}).image},
        {"generated_motion_4", motions4.image},
        {"generated_motion_7", piece({0, false, false, 7, 2, 5}).image},
        {"generated_motion_9_controlled", controlled},
        // Eleven emitters over one group: one of each shape.
        {"generated_11_emitters", piece({0x1, false, false, 0, 0, 0}, 11).image},
        {"controller_writes_the_spawner_count", with(controlledPiece, {{rateController + 8, 116}})},
        {"controller_reads_past_its_emitter", with(controlledPiece, {{rateController + 16, 0x7FFFFFF0}})},
        {"header_count_huge", with(plain, {{8, 0x40000000}})},
        {"emitter_shape_past_end", with(plain, {{emitter + 92, 0x7FFFFFF0}})},
        {"emitter_spawner_count_huge", with(plain, {{emitter + 116, 0x40000000}})},
        {"emitter_frame_kind_9", with(plain, {{emitter + 144 + 4, 9}})},
        {"emitter_root_elsewhere", with(plain, {{emitter + 136, 4}})},
        {"stored_shape_of_another_size",
         with(plain, {{emitter + 96, spawner + 24 - emitter + ReadLe32(image, spawner + 24)}})},
        {"shape_over_the_spawner", with(plain, {{emitter + 92, spawner - emitter}})},
        {"shape_kind_11", with(plain, {{shape + 4, 11}})},
        {"shape_size_huge", with(plain, {{shape, 0xFFFFFFF0}})},
        {"spawner_system_is_an_emitter", with(plain, {{spawner + 8, emitter - spawner}})},
        {"spawner_count_outside", with(plain, {{spawner + 16, 0x7FFFFF00}})},
        {"spawner_without_count", with(plain, {{spawner + 16, none}})},
        {"spawner_integers_wrap", with(plain, {{spawner + 84, 0x7FFFFFF0},
                                               {spawner + 88, 0xFFFFFFF0},
                                               {spawner + 100, 0x7FFFFFF0},
                                               {spawner + 104, 0xFFFFFFFF}})},
        {"field_group_members_huge", with(motions0, {{group + 44, 0x40000000}})},
        {"field_kind_20", with(motions0, {{point + 4, 20}})},
        {"weight_member_itself", with(motions0, {{weight + 4, 0}, {weight + 16, 1}, {weight + 20, 0}})},
        {"weight_members_huge", with(motions0, {{weight + 4, 3}, {weight + 16, 0x40000000}})},
        {"falloff_expression_unknown", with(motions0, {{weight + 24, 5}, {weight + 48, 99}})},
        {"trail_history_1", with(trailPiece, {{ribbon + 304, 0x00010001}})},
        {"trail_interval_0", with(trailPiece, {{ribbon + 308, 0}})},
        {"trail_without_second_selector", with(trailPiece, {{ribbon + 316, 0}})},
        // Ring indices from the template that nothing starts again.
        {"trail_ring_outside", with(trailPiece, {{lineTemplate + 44, 0xFFFFFFFF}, {lastPair, 0x00010005}})},
        {"sub_emitter_slot_outside", with(subPiece, {{subEmitter + 32, 0x7FFFFFFF}})},
        {"sub_emitter_rate_mode_2", with(subPiece, {{subEmitter + 12, 0x00010102}})},
        {"sub_emitter_emits_a_group",
         with(subPiece, {{subEmitter + ReadLe32(subPiece.image, subEmitter + 20), subSystem - subEmitter}})},
        {"cut", Cut(image, image.size() / 2)},
        {"motion_rigid_reference_outside", with(motions0, {{m0 + 32, 0x7FFFFFF0}})},
        {"motion_rigid_reference_none", with(motions0, {{m0 + 32, 0}})},
        {"motion_force_type_17", with(motions0, {{firstForce + 4, 17}})},
        {"motion_without_noise_input", with(motions0, {{turning + 64 + 4 * 3, 0xFFFFFFFF}})},
        {"motion_list_source_count_huge", with(motions0, {{m1 + 64 + 24, 0x40000000}})},
        {"motion_list_source_field_elsewhere", with(motions0, {{m1 + 64 + 28, 4}})},
        {"rigid_row_index_9", with(motions4, {{rigid + 16, 9}})},
        {"rigid_motion_type_16", with(motions4, {{rigid + 4, 16}})},
        {"operator_output_between_floats", with(plain, {{firstOperator + 8, ReadLe32(image, firstOperator + 8) + 1}})},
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
