// Particle operators: the per-particle rules of a group that change one
// attribute of a record every update. An operator is a record of the program
// block (header word, type, output offset, row + 1, own fields from byte 16);
// inner operators (types 7, 8, 13 and 21 to 23) carry a whole operator at
// byte 16. Every record offset an operator reads or writes is checked against
// the group's record size when the program is prepared.
#include <cmath>
#include <cstring>

#include "engine3d/particles/effectcode.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/core/colourbyte.h"
#include "engine3d/core/noise.h"
#include "engine3d/particles/particleprogram.h"

namespace {

using namespace particle_layout;

// Own fields.
inline constexpr DWORD kInput = 16, kNormaliser = 20, kScale = 24, kPeriod = 28, kCurve = 32,
                       kCurveOperatorSize = kCurve + kEffectEnvelopeSize;
// The guard word is nonzero while the operator is bound, and the expression code starts right
// behind it.
inline constexpr DWORD kGuardFlag = 24, kExpression = 28;
// Keys are pairs of a time and a value, eight bytes apart: key 2 has its time at byte 48 and its
// value at byte 52.
inline constexpr DWORD kKeyInput = 16, kKeyScale = 20, kKeyPeriod = 24, kKeyCount = 28, kKeys = 32;
inline constexpr DWORD kInner = 16;
// An outermost operator has depth 0, so a chain may hold five operators, and one at depth 4 may
// not carry another. ApplyOperator recurses without a limit of its own and relies on this one.
inline constexpr int kMaxInnerDepth = 4;

// Types 9 to 12 repeat types 0 to 3 with the input wrapped into a period; adding 9 leads from one
// to the other, so 1 and 10 both divide by the life.
bool IsCurve(DWORD type) { return type <= 3 || (type >= 9 && type <= 12); }
bool IsExpression(DWORD type) { return type == 4 || type == 6 || (type >= 17 && type <= 20) || type == 26; }
bool IsKeyList(DWORD type) { return type == 5 || (type >= 14 && type <= 16); }
bool IsInner(DWORD type) { return type == 7 || type == 8 || type == 13 || (type >= 21 && type <= 23); }
// Curve types that divide by the life, and that work on the scaled output.
bool Normalised(DWORD type) { return type == 1 || type == 3 || type == 10 || type == 12; }
bool Scaled(DWORD type) { return type == 2 || type == 3 || type == 11 || type == 12; }

// Bytes of the output an operator type writes.
DWORD OutputBytes(DWORD type)
{
    // The size covers what is read back as well as what is written: types 18 and 26 store three
    // floats, but 26 first loads all four. Types 21 to 23 change three floats of a matrix and read
    // its other rows.
    switch (type) {
    case 7:
    case 8:
    case 27: return 1;
    case 17:
    case 18:
    case 26: return 16;
    case 19:
    case 20:
    case 21:
    case 22:
    case 23: return 64;
    default: return 4;
    }
}

// There is no check here; the offset must already have passed Readable or Writable.
float& FloatAt(BYTE* record, DWORD at) { return *reinterpret_cast<float*>(record + at); }

// The sum of the keys with a <= t < b, in key order.
float KeySum(const SParticleProgramView& v, DWORD op, float a, float b)
{
    // The half-open range lets consecutive steps count a key once. With keys at 0.5, 1.0 and 1.5,
    // a = 0.5 and b = 1.5 add the first two, and the third falls to the next step. The early break
    // needs the key times in ascending order.
    const DWORD n = v.Get<DWORD>(op + kKeyCount);
    float sum = 0.0f;
    for (DWORD k = 0; k < n; ++k) {
        const float t = v.Get<float>(op + kKeys + 8 * k);
        if (t >= b) break;
        if (t >= a) sum += v.Get<float>(op + kKeys + 8 * k + 4);
    }
    return sum;
}

// The floor makes negative input wrap upwards as well: x = -0.25 with period 1 gives 0.75. Callers
// must rule out a period of 0 first.
float Wrap(float x, float period) { return x - std::floor(x / period) * period; }

SEffectContext RecordContext(BYTE* record, DWORD recordSize) { return SEffectContext{record, recordSize, nullptr}; }

// Where an operator may read and write inside the record it runs on: reads
// from firstByte to the record's end, writes inside the spans (none: the
// same as the reads). A record of a particle keeps its header to itself.
struct SOperatorBounds {
    DWORD recordSize;
    // This is 16 for the record of a particle and 0 for an emitter or field node.
    DWORD firstByte;
    const SRecordSpan* writable;
    std::size_t writableCount;
    bool fadeAlpha;  // type 27 reads the group's alpha attribute
};

// 4-byte aligned floats, vectors and matrices; single bytes anywhere.
bool Readable(DWORD at, DWORD bytes, const SOperatorBounds& b)
{
    // The offset is compared before the subtraction, so recordSize - at cannot wrap. Testing at +
    // bytes instead would let at = 0xFFFFFFFC with 4 bytes wrap to 0 and pass.
    return at >= b.firstByte && at <= b.recordSize && bytes <= b.recordSize - at && (bytes == 1 || (at & 3) == 0);
}

bool Writable(DWORD at, DWORD bytes, const SOperatorBounds& b)
{
    // A write has to be a legal read too, and must lie wholly inside one span; two spans that
    // touch are not joined.
    if (!Readable(at, bytes, b)) return false;
    if (b.writableCount == 0) return true;
    for (std::size_t k = 0; k < b.writableCount; ++k)
        if (at >= b.writable[k].from && at <= b.writable[k].to && bytes <= b.writable[k].to - at) return true;
    return false;
}

bool CheckOperator(const SParticleProgramView& v, DWORD op, const SOperatorBounds& b, bool expressions, int depth)
{
    // The header has to lie inside the block before its type and output offset can be read below.
    if (depth > kMaxInnerDepth || !v.Has(op, kOperatorSize) || (op & 3) != 0) return false;
    const DWORD type = v.Get<DWORD>(op + kOperatorType);
    if (type >= static_cast<DWORD>(kOperatorTypes)) return false;
    if (!Writable(v.Get<DWORD>(op + kOperatorOutput), OutputBytes(type), b)) return false;
    if (IsCurve(type)) {
        if (!v.Has(op, kCurveOperatorSize) || v.Get<DWORD>(op + kCurve + 4) >= static_cast<DWORD>(kEffectEnvelopeKinds))
            return false;
        if (!Readable(v.Get<DWORD>(op + kInput), 4, b)) return false;
        if (Normalised(type) && !Readable(v.Get<DWORD>(op + kNormaliser), 4, b)) return false;
        return !Scaled(type) || Readable(v.Get<DWORD>(op + kScale), 4, b);
    }
    if (IsExpression(type)) {
        if (!v.Has(op, kExpression + 4)) return false;
        if (!expressions) return true;
        // The kind must match the evaluator that ApplyOperator calls for the type: float for 4 and
        // 6, vector for 17 and 18, matrix for 19, 20 and 26.
        const EEffectCodeKind kind = type == 4 || type == 6     ? EEffectCodeKind::Float
                                     : type == 17 || type == 18 ? EEffectCodeKind::Vector
                                                                : EEffectCodeKind::Matrix;
        return ValidateEffectExpression(SEffectCode{v.base, v.size}, op + kExpression, kind);
    }
    if (IsKeyList(type)) {
        if (!v.Has(op, kKeys)) return false;
        const DWORD n = v.Get<DWORD>(op + kKeyCount);
        // The header check above keeps the subtraction from wrapping, and dividing avoids the
        // product 8 * n, which would wrap to 0 for n = 0x20000000.
        if (n > (v.size - op - kKeys) / 8) return false;
        if (!Readable(v.Get<DWORD>(op + kKeyInput), 4, b)) return false;
        return (type != 14 && type != 16) || Readable(v.Get<DWORD>(op + kKeyScale), 4, b);
    }
    // The inner operator runs on the same record, so it gets the same bounds, and its own output
    // offset is checked in the recursive call.
    if (IsInner(type)) return CheckOperator(v, op + kInner, b, expressions, depth + 1);
    // 27 fades the alpha; 24 and 25 reach objects through addresses kept in
    // the record, which a record of this client never holds.
    return type == 27 && b.fadeAlpha;
}

SOperatorBounds NodeBounds(const SControlledNode& node)
{
    // With fadeAlpha false, type 27 is refused for a node, which has no group to take an alpha
    // attribute from.
    return SOperatorBounds{node.size, 0, node.writable, node.writableCount, false};
}

}  // namespace

bool CheckParticleOperator(const SParticleProgramView& v, DWORD op, DWORD recordSize, int depth)
{
    return CheckOperator(v, op, SOperatorBounds{recordSize, 16, nullptr, 0, true}, true, depth);
}

DWORD ParticleOperatorBytes(const SParticleProgramView& v, DWORD op, int depth)
{
    const DWORD type = v.Get<DWORD>(op + kOperatorType);
    if (IsCurve(type)) return kCurveOperatorSize;
    if (IsExpression(type)) return kExpression + 4;
    if (IsKeyList(type)) {
        const DWORD n = v.Get<DWORD>(op + kKeyCount);
        // A count too large for the block yields the bare header size, so the product cannot
        // overflow.
        return n <= (v.size - kKeys) / 8 ? kKeys + 8 * n : kKeys;
    }
    // A type 7 operator around a key list of three keys takes 16 + 32 + 24 = 72 bytes.
    if (IsInner(type) && depth < kMaxInnerDepth) return kInner + ParticleOperatorBytes(v, op + kInner, depth + 1);
    return kOperatorSize;
}

void BindParticleOperator(SParticleProgramView& v, DWORD op)
{
    const DWORD type = v.Get<DWORD>(op + kOperatorType);
    // Storing type + 1 keeps 0 free to mean unbound, even for type 0. ApplyOperator and Decode
    // skip an operator whose row is 0.
    v.Set<DWORD>(op + kOperatorRow, type + 1);
    if (IsCurve(type)) reinterpret_cast<CEffectEnvelope*>(v.At(op + kCurve))->Bind();
    // The flag keeps a repeated bind from calling InitNoiseValues again for this operator until a
    // release clears it.
    if (IsExpression(type) && !v.Get<DWORD>(op + kGuardFlag)) {
        engine::InitNoiseValues();
        v.Set<DWORD>(op + kGuardFlag, 1);
    }
    // The inner operator has a row of its own. Left at 0, the inner step would do nothing and the
    // outer one would work on an old value.
    if (IsInner(type)) BindParticleOperator(v, op + kInner);
}

void ReleaseParticleOperator(SParticleProgramView& v, DWORD op)
{
    const DWORD type = v.Get<DWORD>(op + kOperatorType);
    if (IsCurve(type)) reinterpret_cast<CEffectEnvelope*>(v.At(op + kCurve))->Unbind();
    if (IsExpression(type)) v.Set<DWORD>(op + kGuardFlag, 0);
    if (IsInner(type)) ReleaseParticleOperator(v, op + kInner);
    v.Set<DWORD>(op + kOperatorRow, 0);
}

namespace {

// group: the particles' group (type 27 reads it), null for a node's
// controller.
// The curve types on a record.
void RunCurve(const SParticleOperatorCode& c, BYTE* record, float seconds)
{
    // Input and step go through the same division, so the curve sees both in units of the life:
    // input 1, life 4 and 0.5 seconds become x = 0.25 and step = 0.125. A life of 0 leaves the
    // output as it was.
    float x = FloatAt(record, c.input), step = seconds;
    if (Normalised(c.type)) {
        const float life = FloatAt(record, c.normaliser);
        if (life == 0.0f) return;
        x /= life;
        step /= life;
    }
    // The wrap comes after the division, so for types 10 and 12 the period is a fraction of the
    // life and not a number of seconds.
    if (c.type >= 9) {
        if (c.period == 0.0f) return;
        x = Wrap(x, c.period);
    }
    float& value = FloatAt(record, c.out);
    if (Scaled(c.type)) {
        // The curve works on the output with the scale taken out. With value 6 and scale 2 it is
        // handed 3, and if it leaves 4 there, 8 is stored. A scale of 0 cannot be divided out, so
        // the value is kept.
        const float scale = FloatAt(record, c.scale);
        if (scale == 0.0f) return;
        value /= scale;
        c.curve->Evaluate(&value, x, step);
        value *= scale;
    } else {
        c.curve->Evaluate(&value, x, step);
    }
}

bool Decode(const SParticleProgramView& v, DWORD op, SParticleOperatorCode* c)
{
    // An unbound operator returns false before *c is touched, so the caller's old contents remain.
    if (!v.Get<DWORD>(op + kOperatorRow)) return false;
    *c = SParticleOperatorCode{};
    c->at = op;
    c->type = v.Get<DWORD>(op + kOperatorType);
    c->out = v.Get<DWORD>(op + kOperatorOutput);
    if (IsCurve(c->type)) {
        // The pointer leads into the program block itself, so a decoded operator must not outlive
        // the block. It stays null for types that are not curves, which is how RunParticleOperator
        // tells them apart.
        c->curve = reinterpret_cast<const CEffectEnvelope*>(v.At(op + kCurve));
        c->input = v.Get<DWORD>(op + kInput);
        if (Normalised(c->type)) c->normaliser = v.Get<DWORD>(op + kNormaliser);
        if (c->type >= 9) c->period = v.Get<float>(op + kPeriod);
        if (Scaled(c->type)) c->scale = v.Get<DWORD>(op + kScale);
    }
    return true;
}

void ApplyOperator(const SParticleProgramView& v, const CParticleGroup* group, DWORD op, BYTE* record, DWORD recordSize,
                   float seconds)
{
    if (!v.Get<DWORD>(op + kOperatorRow)) return;
    const DWORD type = v.Get<DWORD>(op + kOperatorType);
    const DWORD out = v.Get<DWORD>(op + kOperatorOutput);
    const SEffectCode code{v.base, v.size};
    const SEffectContext context = RecordContext(record, recordSize);
    if (IsCurve(type)) {
        SParticleOperatorCode c;
        // The row was tested above, so Decode cannot fail here.
        Decode(v, op, &c);
        RunCurve(c, record, seconds);
        return;
    }
    DWORD pc = op + kExpression;
    switch (type) {
    case 4: FloatAt(record, out) = EvaluateEffectFloat(code, &pc, context); return;
    // Type 4 replaces the output, while type 6 treats the result as a rate: 3 over a step of 0.5
    // adds 1.5.
    case 6: FloatAt(record, out) += EvaluateEffectFloat(code, &pc, context) * seconds; return;
    case 5:
    case 14:
    case 15:
    case 16: {
        float a = FloatAt(record, v.Get<DWORD>(op + kKeyInput));
        float sum;
        if (type >= 15) {
            const float period = v.Get<float>(op + kKeyPeriod);
            if (period == 0.0f) return;
            a = Wrap(a, period);
            // A step across the end of the period is summed in two parts. With period 2, a = 1.75
            // and 0.5 seconds, b is 2.25, so keys in [1.75, 2.25) and in [0, 0.25) count.
            const float b = a + seconds;
            sum = KeySum(v, op, a, b);
            if (b > period) sum += KeySum(v, op, 0.0f, b - period);
        } else {
            sum = KeySum(v, op, a, a + seconds);
        }
        if (type == 14 || type == 16) sum *= FloatAt(record, v.Get<DWORD>(op + kKeyScale));
        // The sum overwrites the output, so a step that meets no key stores 0.
        FloatAt(record, out) = sum;
        return;
    }
    case 7:
    case 8: {
        // The inner operator has to run first, because its float output is what gets turned into
        // the byte.
        ApplyOperator(v, group, op + kInner, record, recordSize, seconds);
        const float f = FloatAt(record, v.Get<DWORD>(op + kInner + kOperatorOutput));
        record[out] = LowByteOfScaled(f * 255.0f);
        return;
    }
    case 13: {
        // The result is brought into [-pi, pi) in place, in the inner operator's output; the outer
        // output offset is not used. A value of 4 becomes about -2.283.
        ApplyOperator(v, group, op + kInner, record, recordSize, seconds);
        float& x = FloatAt(record, v.Get<DWORD>(op + kInner + kOperatorOutput));
        constexpr float kPi = 3.1415927f;
        float y = x;
        // An infinity would never leave the loops below, since adding or subtracting a turn does
        // not change it.
        if (!std::isfinite(y)) return;
        // Far outside, one step brings it near the range.
        if (std::fabs(y) > 64.0f) y -= std::floor(y / (2.0f * kPi)) * (2.0f * kPi);
        while (y < -kPi) y += 2.0f * kPi;
        while (y >= kPi) y -= 2.0f * kPi;
        if (y != x) x = y;
        return;
    }
    case 17: {
        D3DXVECTOR4 r(0.0f, 0.0f, 0.0f, 0.0f);
        EvaluateEffectVector(code, &pc, context, &r);
        std::memcpy(record + out, &r, 16);
        return;
    }
    case 18:
    case 26: {
        D3DXVECTOR4 r(0.0f, 0.0f, 0.0f, 0.0f);
        // Type 18 adds the vector as a rate. Type 26 makes its rate from the output's present
        // value by sending it through the matrix. In both cases the fourth component of the output
        // is left alone.
        if (type == 18) {
            EvaluateEffectVector(code, &pc, context, &r);
        } else {
            D3DXMATRIX M;
            std::memset(&M, 0, sizeof M);
            EvaluateEffectMatrix(code, &pc, context, &M);
            M.m[3][3] = 0.0f;
            D3DXVECTOR4 o;
            std::memcpy(&o, record + out, 16);
            D3DXVec4Transform(&r, &o, &M);
        }
        float* o = &FloatAt(record, out);
        const float add[3] = {r.x, r.y, r.z};
        for (int i = 0; i < 3; ++i) o[i] += add[i] * seconds;
        return;
    }
    case 19:
    case 20: {
        D3DXMATRIX M;
        std::memset(&M, 0, sizeof M);
        EvaluateEffectMatrix(code, &pc, context, &M);
        if (type == 20) {
            // The matrix becomes one step of a transform, identity plus rate times seconds: a rate
            // of 2 at [0][0] over 0.1 seconds gives 1.2. The corner is set to exactly 1 whatever
            // the expression put there.
            for (auto& row : M.m)
                for (float& f : row) f *= seconds;
            M.m[0][0] += 1.0f;
            M.m[1][1] += 1.0f;
            M.m[2][2] += 1.0f;
            M.m[3][3] = 1.0f;
            D3DXMATRIX o, result;
            std::memcpy(&o, record + out, 64);
            D3DXMatrixMultiply(&result, &o, &M);
            M = result;
        }
        std::memcpy(record + out, &M, 64);
        return;
    }
    case 21:
    case 22:
    case 23: {
        const DWORD innerOut = v.Get<DWORD>(op + kInner + kOperatorOutput);
        // The old value has to be read before the inner operator runs, as only the change is used.
        // Type 22 with an inner value going from 1.0 to 1.5 moves the translation row by 0.5 times
        // row 1 of the same matrix.
        const float before = FloatAt(record, innerOut);
        ApplyOperator(v, group, op + kInner, record, recordSize, seconds);
        const float d = FloatAt(record, innerOut) - before;
        float* m = &FloatAt(record, out);
        const int row = static_cast<int>(type) - 21;
        for (int i = 0; i < 3; ++i) m[12 + i] += d * m[4 * row + i];
        return;
    }
    case 27: {
        if (!group) return;
        const int alpha = group->Attribute(ATTR_ALPHA);
        // An absent attribute has offset -1 and is caught by the lower bound. This offset comes
        // from the group and not from the operator, so CheckOperator has not tested it.
        if (alpha < 16 || static_cast<DWORD>(alpha) + 4 > recordSize) return;
        const float f = FloatAt(record, static_cast<DWORD>(alpha)) * group->GetProgram()->GetFadeFactor() * 255.0f;
        record[out] = LowByteOfScaled(f);
        return;
    }
    default: return;
    }
}

}  // namespace

void ApplyParticleOperator(const CParticleGroup& group, DWORD op, BYTE* record, DWORD recordSize, float seconds)
{
    ApplyOperator(group.GetProgram()->GetView(), &group, op, record, recordSize, seconds);
}

bool DecodeParticleOperator(const SParticleProgramView& view, DWORD op, SParticleOperatorCode* code)
{
    return Decode(view, op, code);
}

void RunParticleOperator(const CParticleGroup& group, const SParticleOperatorCode& code, BYTE* record, DWORD recordSize,
                         float seconds)
{
    // A decoded curve runs without reading its fields again; other types go back to the program
    // block through code.at.
    if (code.curve)
        RunCurve(code, record, seconds);
    else
        ApplyOperator(group.GetProgram()->GetView(), &group, code.at, record, recordSize, seconds);
}

int IsParticleOperatorActive(const SParticleProgramView& v, DWORD op, const BYTE* record)
{
    const DWORD type = v.Get<DWORD>(op + kOperatorType);
    auto input = [&](DWORD field) { return *reinterpret_cast<const float*>(record + v.Get<DWORD>(op + field)); };
    // Plain curves can come to an end. The periodic types 9 to 12 fall through to the last line
    // and always count as active.
    if (type <= 3) return reinterpret_cast<const CEffectEnvelope*>(v.At(op + kCurve))->IsActive(input(kInput));
    if (type == 5 || type == 14) {
        const DWORD n = v.Get<DWORD>(op + kKeyCount);
        // A key list stays active until the input has passed its last key, and an empty one is
        // inactive from the start.
        return n && input(kKeyInput) <= v.Get<float>(op + kKeys + 8 * (n - 1));
    }
    if (IsInner(type)) return IsParticleOperatorActive(v, op + kInner, record);
    return type == 27 ? 0 : 1;
}

// Controllers of emitters and fields: the node is the record they read and
// write. Their offsets were checked when the image was loaded; they are
// checked again at every use (without the expressions, which the evaluator
// runs safely), since nodes the data lays over each other may change them.

bool CheckEffectController(const SParticleProgramView& v, DWORD controller, const SControlledNode& node)
{
    return CheckOperator(v, controller, NodeBounds(node), true, 0);
}

void ApplyEffectController(SParticleProgramView& v, DWORD controller, const SControlledNode& node, float dt)
{
    if (!v.Has(node.at, node.size) || !CheckOperator(v, controller, NodeBounds(node), false, 0)) return;
    // The node's bytes stand in for the particle record, and the null group makes type 27 do
    // nothing.
    ApplyOperator(v, nullptr, controller, v.At(node.at), node.size, dt);
}

int IsEffectControllerActive(const SParticleProgramView& v, DWORD controller, const SControlledNode& node)
{
    if (!v.Has(node.at, node.size) || !CheckOperator(v, controller, NodeBounds(node), false, 0)) return 0;
    return IsParticleOperatorActive(v, controller, v.At(node.at));
}

DWORD GetEffectControllerTarget(const SParticleProgramView& v, DWORD controller)
{
    return v.Get<DWORD>(controller + kOperatorOutput);
}

DWORD EffectControllerCount(const SParticleProgramView& v, DWORD holder, DWORD countField)
{
    const DWORD n = v.Get<DWORD>(holder + countField);
    // References take four bytes, so a larger count could not fit in the block; it is treated as
    // an empty list, which also keeps 4 * n from overflowing.
    return n <= v.size / 4 ? n : 0;
}

DWORD EffectControllerAt(const SParticleProgramView& v, DWORD holder, DWORD countField, DWORD arrayField, DWORD k)
{
    const DWORD n = EffectControllerCount(v, holder, countField);
    if (k >= n) return 0;
    // Entries are offsets from the holder and not from the array. A return of 0 covers an index
    // past the end, an empty entry and a bad one alike.
    const DWORD array = v.Ref(holder, arrayField, 4 * n);
    const DWORD entry = array ? v.Get<DWORD>(array + 4 * k) : 0;
    if (entry == 0) return 0;
    const DWORD at = holder + entry;
    return v.Has(at, kOperatorSize) && (at & 3) == 0 ? at : 0;
}
