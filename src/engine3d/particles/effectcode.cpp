/*
 * Checks and runs effect expressions stored as a stream of 32-bit words in prefix order: an
 * operation number, then its operands, nested to a limited depth. Check walks the stream without
 * computing anything, while F, V, M, A, S and O walk the same layout and produce values, so an
 * operation has to be changed in both places. The walkers pass one stream position along by
 * reference and share a failure flag that stays set. Statements store into registers that later
 * operands can read, which makes the order of evaluation matter. Each public call uses a fresh
 * runner, so of this state only the registers outlast it.
 */
#include "engine3d/particles/effectcode.h"

#include <cmath>
#include <cstring>

#include "engine3d/core/math3d.h"
#include "engine3d/core/noise.h"
#include "engine3d/core/random.h"

namespace {

const D3DXVECTOR4 kZero4(0, 0, 0, 0);

// A matrix that cannot be evaluated comes back as all zeros, not as the identity.
D3DXMATRIX ZeroMatrix()
{
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof m);
    return m;
}

// Wraps a into [0, m) for m > 0 without stepping one m at a time (a value
// far from the range would take for ever); m = 0 and values without a
// remainder answer 0.
float WrapInto(float a, float m)
{
    // Written as !(m > 0) so that a NaN modulus is caught along with zero and negative ones.
    if (!(m > 0.0f) || !std::isfinite(a) || !std::isfinite(m)) return 0.0f;
    float r = std::fmod(a, m);
    // fmod keeps the sign of a: -1 with m = 5 gives -1, which becomes 4 here.
    if (r < 0.0f) r += m;
    // A tiny negative remainder plus m can round to m itself, which is outside the half-open
    // range; this brings it back to 0.
    if (r >= m) r -= m;
    return r < 0.0f || r >= m ? 0.0f : r;
}

// The reader and both walkers (validation and evaluation) over one block.
class CRunner {
public:
    CRunner(const SEffectCode& code) : m_code(code) {}

    // Once set it is not cleared within the runner. Word then answers 0 and Advance the end of the
    // block, so the nested calls unwind without reading further.
    bool failed = false;

    // ---- Stream words -------------------------------------------------

    bool Has(DWORD pc, DWORD bytes) const { return pc <= m_code.size && bytes <= m_code.size - pc && m_code.data; }
    // Reads one word and moves pc past it; on failure pc stays where it was. The copy through
    // memcpy works at any alignment.
    DWORD Word(DWORD& pc)
    {
        if (failed || !Has(pc, 4)) {
            failed = true;
            return 0;
        }
        DWORD w;
        std::memcpy(&w, m_code.data + pc, 4);
        pc += 4;
        return w;
    }
    // Takes the word's bits as a float, with no numeric conversion. A failed read gives 0.0f, as
    // its bits are all zero.
    float FloatWord(DWORD& pc)
    {
        const DWORD w = Word(pc);
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }
    // pc + words x 4, failing when beyond the block.
    DWORD Advance(DWORD pc, DWORD words)
    {
        // The count is compared before it is multiplied, because words * 4 can wrap: 0x40000000
        // words would come out as 0 bytes and pass the range check.
        if (failed || words > (m_code.size / 4) || !Has(pc, words * 4)) {
            failed = true;
            return m_code.size;
        }
        return pc + words * 4;
    }
    // The constant of V 1 and M 1: rel bytes from the operand word itself.
    bool ConstantAt(DWORD operand, DWORD rel, DWORD bytes, DWORD* position)
    {
        // rel is signed, so a constant may lie before or after its operand. With the operand at
        // 100 and rel 0xFFFFFFD8, which is -40, the constant is at 60. The sum is formed in 64
        // bits so that a negative result can be seen.
        const long long at = static_cast<long long>(operand) + static_cast<long long>(static_cast<LONG>(rel));
        if (at < 0 || !Has(static_cast<DWORD>(at), bytes)) {
            failed = true;
            return false;
        }
        *position = static_cast<DWORD>(at);
        return true;
    }

    // ---- Context variables --------------------------------------------

    bool Variable(const SEffectContext& c, DWORD off, void* out, DWORD bytes)
    {
        // Comparing with c.size - off avoids the overflow that off + bytes could have. On failure
        // the output is zeroed, so callers may use it without testing first.
        if (!c.data || off > c.size || bytes > c.size - off) {
            failed = true;
            std::memset(out, 0, bytes);
            return false;
        }
        std::memcpy(out, c.data + off, bytes);
        return true;
    }
    float FloatVar(const SEffectContext& c, DWORD off)
    {
        float f = 0.0f;
        Variable(c, off, &f, 4);
        return f;
    }
    // The context whose pointer is stored at off (empty for null).
    SEffectContext Pointed(const SEffectContext& c, DWORD off)
    {
        // The variable holds the pointer's own bytes.
        const SEffectContext* inner = nullptr;
        // The variable's width is that of a pointer in this build, 4 or 8 bytes. A null pointer is
        // no failure in itself; the first variable read through the resulting empty context is.
        Variable(c, off, &inner, sizeof(void*));
        return inner ? *inner : SEffectContext{};
    }

    // ---- Depth --------------------------------------------------------

    struct Nest {
        CRunner& r;
        explicit Nest(CRunner& runner) : r(runner)
        {
            // The walkers recurse as deep as the stream nests, so this limit bounds the use of the
            // call stack. The count goes up even when the limit is exceeded, which keeps it
            // balanced with the decrement in the destructor.
            if (++r.m_depth > kMaxEffectCodeDepth) r.failed = true;
        }
        ~Nest() { --r.m_depth; }
    };

    // ---- Validation ---------------------------------------------------

    bool Check(DWORD& pc, EEffectCodeKind kind);
    bool CheckChoice(DWORD& pc, EEffectCodeKind valueKind, bool evaluatedThresholds);

    // ---- Evaluation ---------------------------------------------------

    float F(DWORD& pc, const SEffectContext& c);
    // V and M clear *out on entry and again if anything failed, so a partly computed value does
    // not leave them.
    void V(DWORD& pc, const SEffectContext& c, D3DXVECTOR4* out);
    void M(DWORD& pc, const SEffectContext& c, D3DXMATRIX* out);
    // Delivers an angle as its cosine and sine, the form the rotations use, so a constant angle
    // needs no trigonometry at run time.
    void A(DWORD& pc, const SEffectContext& c, float* cosine, float* sine);
    void S(DWORD& pc, const SEffectContext& c);
    IEffectCodeObject* O(DWORD& pc, const SEffectContext& c);
    // F/V/M 28 and 29: positions the stream at the value to evaluate (or
    // returns false when the construct is broken); *end is after it.
    bool Choose(DWORD& pc, const SEffectContext& c, bool evaluatedThresholds, DWORD* valueAt, DWORD* end);

private:
    SEffectCode m_code;
    int m_depth = 0;
};

// ---------------------------------------------------------------------------
// Validation

bool CRunner::CheckChoice(DWORD& pc, EEffectCodeKind valueKind, bool evaluatedThresholds)
{
    // The layout is selector, n, len, then n entries of threshold, d and value, then the default
    // value. Lengths are in words, counted from after the length word. One fixed threshold with
    // constant floats takes 1 + 1 + 2 words for the entry and 2 for the default, so len is 6.
    if (!Check(pc, EEffectCodeKind::Float)) return false;
    const DWORD n = Word(pc);
    const DWORD len = Word(pc);
    const DWORD end = Advance(pc, len);
    if (failed) return false;
    // n needs no limit of its own: every round consumes words, so a count that is too large runs
    // off the block and fails.
    for (DWORD i = 0; i < n; ++i) {
        if (evaluatedThresholds) {
            if (!Check(pc, EEffectCodeKind::Float)) return false;
        } else {
            FloatWord(pc);
        }
        const DWORD d = Word(pc);
        const DWORD valueEnd = Advance(pc, d);
        // Choose skips values by d without looking inside them, so a value has to end exactly
        // where d says and within the whole construct.
        if (failed || valueEnd > end || !Check(pc, valueKind) || pc != valueEnd) return false;
    }
    if (!Check(pc, valueKind)) return false;
    return pc == end;
}

// Decides whether the stream at pc is a well-formed expression of the given kind and leaves pc
// after it. There is no context here, so variable offsets and pointers are not checked; an
// expression that passes can still fail when evaluated.
bool CRunner::Check(DWORD& pc, EEffectCodeKind kind)
{
    Nest nest(*this);
    if (failed) return false;
    const DWORD op = Word(pc);
    if (failed) return false;
    using K = EEffectCodeKind;
    auto check = [&](K k) { return Check(pc, k); };
    // Skips n words whose contents need no check, such as constants and variable offsets.
    auto words = [&](DWORD n) {
        pc = Advance(pc, n);
        return !failed;
    };
    switch (kind) {
    case K::Float:
        switch (op) {
        case 0:
        case 1: return words(1);
        case 2: return words(2);
        case 3:
        case 4: return check(K::Float) && words(2);
        case 5: return check(K::Float) && check(K::Float);
        case 6: {
            const DWORD n = Word(pc);
            // F collects these values in an array of eight.
            if (failed || n > 8) return false;
            for (DWORD i = 0; i < n; ++i)
                if (!check(K::Float)) return false;
            return check(K::Float);
        }
        case 7:
        case 18:
        case 19:
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26: return check(K::Float);
        case 8: {
            if (!check(K::Float)) return false;
            // A modulus that is the constant 0 never wraps.
            DWORD at = pc;
            // Peeks through a copy of the position, so that the full check below starts at the
            // modulus again. Reading two words cannot reject a valid operand, as every float
            // operation is followed by at least one word. A modulus that is computed as 0 passes
            // here and makes WrapInto answer 0.
            const DWORD mop = Word(at);
            const float m = FloatWord(at);
            if (!failed && mop == 0 && m == 0.0f) return false;
            return check(K::Float);
        }
        case 9: {
            if (!check(K::Float)) return false;
            const float m = FloatWord(pc);
            return !failed && m != 0.0f;
        }
        case 10:
        case 12:
        case 13:
        case 15:
        case 35:
        case 37: return check(K::Float) && check(K::Float);
        case 11:
        case 14:
        case 36:
        case 38: return check(K::Float) && words(1);
        case 16:
        case 17: {
            DWORD n = Word(pc);
            if (failed) return false;
            // A count of 0 still means one operand; F follows the same rule, and the two must
            // agree or the positions drift apart.
            if (n == 0) n = 1;
            for (DWORD i = 0; i < n; ++i)
                if (!check(K::Float)) return false;
            return true;
        }
        case 20: {
            const DWORD n = Word(pc);
            if (failed || n == 0) return false;
            return check(K::Float) && words(n);
        }
        case 27: {
            if (!check(K::Float)) return false;
            const DWORD len = Word(pc);
            const DWORD end = Advance(pc, len);
            // The length has to match the operand exactly, since F jumps by it when the condition
            // is negative.
            return !failed && check(K::Float) && pc == end;
        }
        case 28: return CheckChoice(pc, K::Float, false);
        case 29: return CheckChoice(pc, K::Float, true);
        case 30: {
            if (!check(K::Float)) return false;
            const DWORD n = Word(pc);
            // A point takes two words, 8 bytes. Without this limit 2 * n could wrap: n =
            // 0x80000000 would ask for 0 words and pass.
            if (failed || n == 0 || n > m_code.size / 8) return false;
            return words(2 * n);
        }
        case 31: {
            if (!check(K::Float)) return false;
            const DWORD n = Word(pc);
            if (failed || n == 0 || n > m_code.size / 20) return false;
            // One word for the first knot, five for each segment (its end and four coefficients)
            // and one for the value after the last segment.
            return words(1 + 5 * n + 1);
        }
        case 32: return words(3);
        case 33: return words(5);
        case 34: return words(7);
        case 39:
        case 40: return check(K::Vector);
        case 41:
        case 42:
        case 43: return check(K::Vector) && check(K::Vector);
        case 44: return check(K::Statement) && check(K::Float);
        case 45: return words(1) && check(K::Float);
        case 46: {
            if (!check(K::Float)) return false;
            FloatWord(pc);
            const DWORD n = Word(pc);
            return !failed && n != 0 && words(2);
        }
        default: return false;
        }
    case K::Vector:
        switch (op) {
        case 0:
        case 3: return check(K::Vector);
        case 1: {
            // Remembered before Word moves pc, because the offset counts from the offset word
            // itself.
            const DWORD operand = pc;
            const DWORD rel = Word(pc);
            DWORD at;
            return !failed && ConstantAt(operand, rel, 16, &at);
        }
        case 2: return words(1);
        case 4:
        case 5:
        case 10:
        case 12:
        case 14:
        case 16: return check(K::Vector) && check(K::Vector);
        case 6:
        case 7: {
            const DWORD n = Word(pc);
            if (failed) return false;
            for (DWORD i = 0; i < n; ++i) {
                if (!check(K::Vector)) return false;
                if (op == 6 ? !words(1) : !check(K::Float)) return false;
            }
            return true;
        }
        case 8: return check(K::Vector) && check(K::Float);
        case 9: return check(K::Vector) && words(1);
        case 11: return check(K::Vector) && check(K::Matrix);
        case 13:
        case 15: return check(K::Vector) && check(K::Vector) && check(K::Vector);
        case 17: return check(K::Vector) && check(K::Vector) && check(K::Angle);
        case 18: return check(K::Vector) && check(K::Vector) && check(K::Vector) && check(K::Angle);
        case 19: return check(K::Float) && check(K::Float) && check(K::Float) && words(1);
        case 20: return check(K::Angle) && check(K::Angle) && check(K::Float) && words(1);
        case 21: return check(K::Angle) && check(K::Float) && check(K::Float) && words(1);
        case 22: return CheckChoice(pc, K::Vector, false);
        case 23: return CheckChoice(pc, K::Vector, true);
        case 36: return check(K::Statement) && check(K::Vector);
        case 37: return words(1) && check(K::Vector);
        case 38: return check(K::Object);
        // These read a register or a matrix row and have no operands, so the operation number is
        // all there is to check.
        default: return op >= 24 && op <= 35;
        }
    case K::Matrix:
        switch (op) {
        case 0:
        case 10:
        case 11: return check(K::Matrix);
        case 1: {
            const DWORD operand = pc;
            const DWORD rel = Word(pc);
            DWORD at;
            return !failed && ConstantAt(operand, rel, 64, &at);
        }
        case 2: return words(1);
        case 3:
        case 15:
        case 16: return true;
        case 4: return check(K::Matrix) && check(K::Matrix);
        case 5:
        case 7: return check(K::Matrix) && check(K::Vector);
        case 6: return check(K::Matrix) && check(K::Vector) && check(K::Angle);
        case 8: return check(K::Vector);
        case 9: return check(K::Vector) && check(K::Angle);
        case 12: return check(K::Vector) && check(K::Vector) && check(K::Vector) && check(K::Vector);
        case 13: return CheckChoice(pc, K::Matrix, false);
        case 14: return CheckChoice(pc, K::Matrix, true);
        case 17: return check(K::Statement) && check(K::Matrix);
        case 18: return words(1) && check(K::Matrix);
        default: return false;
        }
    case K::Angle:
        switch (op) {
        case 0: return words(2);
        case 1: return check(K::Float);
        case 2:
        case 3: return check(K::Vector) && check(K::Vector);
        default: return false;
        }
    case K::Statement:
        if (op <= 3) return check(K::Vector);
        if (op <= 5) return check(K::Matrix);
        return false;
    case K::Object:
        switch (op) {
        case 0:
        case 1: return words(1);
        case 2: return words(1) && check(K::Object);
        default: return false;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Evaluation

bool CRunner::Choose(DWORD& pc, const SEffectContext& c, bool evaluatedThresholds, DWORD* valueAt, DWORD* end)
{
    // Evaluates the selector, then steps through the entries. The caller evaluates the value at
    // *valueAt and must then set pc to *end, which skips the entries that were not reached.
    const float x = F(pc, c);
    const DWORD n = Word(pc);
    const DWORD len = Word(pc);
    *end = Advance(pc, len);
    if (failed) return false;
    for (DWORD i = 0; i < n && !failed; ++i) {
        const float t = evaluatedThresholds ? F(pc, c) : FloatWord(pc);
        const DWORD d = Word(pc);
        const DWORD next = Advance(pc, d);
        if (failed || next > *end) {
            failed = true;
            return false;
        }
        // The first threshold above x wins, so thresholds are expected in ascending order. With 1
        // and 5, x = 3 takes the second value and x = 5 the default. A NaN selector compares false
        // throughout and also gets the default.
        if (evaluatedThresholds ? t > x : x < t) {
            *valueAt = pc;
            return true;
        }
        // Passed-over values are jumped, not evaluated, so their register writes and random draws
        // do not happen.
        pc = next;
    }
    *valueAt = pc;  // the default
    return !failed;
}

// Reads one operation and its operands, leaving pc after them. Operands that move pc are read in
// separate statements or declarators, because C++ does not fix the order in which the two sides of
// an arithmetic operator are evaluated.
float CRunner::F(DWORD& pc, const SEffectContext& c)
{
    Nest nest(*this);
    const DWORD op = Word(pc);
    if (failed) return 0.0f;
    switch (op) {
    case 0: return FloatWord(pc);
    case 1: return FloatVar(c, Word(pc));
    case 2: {
        const float a = FloatWord(pc), b = FloatWord(pc);
        // Spreads the draw around a with half-width b: a = 10, b = 2 and a draw of 0.75 give 11.
        // Every evaluation draws anew.
        return a + (engine::RandomUnitFloat() - 0.5f) * 2.0f * b;
    }
    case 3:
    case 4: {
        const float x = F(pc, c);
        const float s = FloatWord(pc);
        const DWORD n = Word(pc);
        return op == 3 ? engine::FractalNoise1(x * s, n) : engine::SignedFractalNoise1(x * s, n);
    }
    case 5: {
        float v = F(pc, c);
        // The second expression sees the first one's result as its only variable, at offset 0, and
        // no longer reaches the outer variables; the objects carry over. A squared subexpression
        // can thus be evaluated once and read twice. The context points at a local, so it must not
        // outlive this call.
        SEffectContext inner{reinterpret_cast<BYTE*>(&v), 4, c.objects};
        return F(pc, inner);
    }
    case 6: {
        const DWORD n = Word(pc);
        // Repeated here because evaluation does not require a prior validation, and a larger count
        // would overrun the array.
        if (n > 8) {
            failed = true;
            return 0.0f;
        }
        float values[8] = {};
        for (DWORD i = 0; i < n; ++i) values[i] = F(pc, c);
        // The values lie at offsets 0, 4, 8 and so on. The size covers just the n values given, so
        // reading past them fails instead of finding the array's zeros.
        SEffectContext inner{reinterpret_cast<BYTE*>(values), 4 * n, c.objects};
        return F(pc, inner);
    }
    case 7: return -F(pc, c);
    case 8: {
        const float a = F(pc, c);
        return WrapInto(a, std::fabs(F(pc, c)));
    }
    case 9: {
        const float a = F(pc, c);
        return WrapInto(a, FloatWord(pc));
    }
    case 10: {
        const float a = F(pc, c);
        return a + F(pc, c);
    }
    case 11: {
        const float a = F(pc, c);
        return a + FloatWord(pc);
    }
    case 12: {
        const float a = F(pc, c);
        return a - F(pc, c);
    }
    case 13: {
        const float a = F(pc, c);
        return a * F(pc, c);
    }
    case 14: {
        const float a = F(pc, c);
        return a * FloatWord(pc);
    }
    case 15: {
        const float a = F(pc, c);
        return a / F(pc, c);
    }
    case 16:
    case 17: {
        DWORD n = Word(pc);
        if (n == 0) n = 1;
        float r = F(pc, c);
        // Stopping on failure matters because n comes from the stream and could otherwise keep the
        // loop busy for billions of rounds.
        for (DWORD i = 1; i < n && !failed; ++i) r = op == 16 ? r + F(pc, c) : r * F(pc, c);
        return r;
    }
    case 18: {
        const float a = F(pc, c);
        return a * a;
    }
    case 19: {
        const float a = F(pc, c);
        return a * a * a;
    }
    case 20: {
        const DWORD n = Word(pc);
        const float x = F(pc, c);
        // Coefficients come lowest power first: 1, 2, 3 at x = 2 give 1 + 4 + 12 = 17.
        float sum = 0.0f, power = 1.0f;
        for (DWORD i = 0; i < n && !failed; ++i) {
            sum += FloatWord(pc) * power;
            power *= x;
        }
        return sum;
    }
    case 21: return std::sqrt(F(pc, c));
    case 22: return std::sin(F(pc, c));
    case 23: return std::cos(F(pc, c));
    case 24: return std::tan(F(pc, c));
    case 25: return std::exp(F(pc, c));
    case 26: return std::log(F(pc, c));
    case 27: {
        const float cond = F(pc, c);
        const DWORD len = Word(pc);
        const DWORD end = Advance(pc, len);
        float r = 0.0f;
        // Zero counts as true, and so does NaN. A negative condition gives 0 and leaves the
        // operand unevaluated; pc goes to the end either way.
        if (!failed && !(cond < 0.0f)) r = F(pc, c);
        pc = end;
        return failed ? 0.0f : r;
    }
    case 28:
    case 29: {
        DWORD at = 0, end = 0;
        if (!Choose(pc, c, op == 29, &at, &end)) return 0.0f;
        pc = at;
        const float r = F(pc, c);
        pc = end;
        return r;
    }
    // Linear interpolation through n points in ascending x, clamped to the first and last y.
    // Points (0, 10) and (4, 30) at x = 1 give 10 + 20 * 1 / 4 = 15. The loop goes on after the
    // result is found, so that pc ends up past the table.
    case 30: {
        const float x = F(pc, c);
        const DWORD n = Word(pc);
        if (failed || n == 0) return 0.0f;
        float result = 0.0f, px = 0.0f, py = 0.0f;
        bool done = false;
        for (DWORD i = 0; i < n && !failed; ++i) {
            const float xi = FloatWord(pc), yi = FloatWord(pc);
            if (!done) {
                if (i == 0 && x < xi) {
                    result = yi;
                    done = true;
                } else if (i > 0 && x < xi) {
                    const float span = xi - px;
                    result = span != 0.0f ? py + (yi - py) * (x - px) / span : yi;
                    done = true;
                } else {
                    result = yi;
                }
            }
            px = xi;
            py = yi;
        }
        return failed ? 0.0f : result;
    }
    // A piecewise cubic. Each segment starts at the previous knot k, and its polynomial is
    // evaluated in t = x - k. With k = 0, a segment end of 2 and coefficients 1, 0, 3, 0, x = 1
    // gives 4. Below the first knot the answer is c0, here 1; from the last knot on it is the
    // closing value.
    case 31: {
        const float x = F(pc, c);
        const DWORD n = Word(pc);
        float k = FloatWord(pc);
        if (failed || n == 0) return 0.0f;
        float result = 0.0f;
        bool done = false;
        for (DWORD i = 0; i < n && !failed; ++i) {
            const float next = FloatWord(pc);
            const float c0 = FloatWord(pc), c1 = FloatWord(pc), c2 = FloatWord(pc), c3 = FloatWord(pc);
            if (!done && (x < next || (i == 0 && x < k))) {
                if (i == 0 && x < k) {
                    result = c0;
                } else {
                    const float t = x - k;
                    result = c0 + t * (c1 + t * (c2 + t * c3));
                }
                done = true;
            }
            k = next;
        }
        const float after = FloatWord(pc);
        return failed ? 0.0f : (done ? result : after);
    }
    case 32: {
        // The declarators are initialised from left to right, so the three offsets are taken in
        // stream order.
        const float a = FloatVar(c, Word(pc)), b = FloatVar(c, Word(pc)), d = FloatVar(c, Word(pc));
        return a * (b / d);
    }
    case 33: {
        float v[5];
        for (float& x : v) x = FloatVar(c, Word(pc));
        return v[0] * (v[1] * v[2]) / (v[3] * v[4]);
    }
    case 34: {
        float v[7];
        for (float& x : v) x = FloatVar(c, Word(pc));
        return v[0] * (v[1] * (v[2] * v[3])) / (v[4] * (v[5] * v[6]));
    }
    case 35: {
        const float a = F(pc, c), b = F(pc, c);
        // If either side is NaN the comparison is false and b is returned; the other three maximum
        // and minimum forms do the same.
        return a > b ? a : b;
    }
    case 36: {
        const float a = F(pc, c), b = FloatWord(pc);
        return a > b ? a : b;
    }
    case 37: {
        const float a = F(pc, c), b = F(pc, c);
        return a < b ? a : b;
    }
    case 38: {
        const float a = F(pc, c), b = FloatWord(pc);
        return a < b ? a : b;
    }
    // Length, or squared length without the root, of x, y and z; w takes no part.
    case 39:
    case 40: {
        D3DXVECTOR4 v;
        V(pc, c, &v);
        const float sq = Dot3(v, v);
        return op == 39 ? std::sqrt(sq) : sq;
    }
    case 41:
    case 42:
    case 43: {
        D3DXVECTOR4 a, b;
        V(pc, c, &a);
        V(pc, c, &b);
        if (op == 41) return Dot3(a, b);
        const D3DXVECTOR4 d(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
        return op == 42 ? std::sqrt(Dot3(d, d)) : Dot3(d, d);
    }
    // The statement runs first, so the value can read the register it has just written.
    case 44: S(pc, c); return F(pc, c);
    case 45: {
        // The pointed-to context replaces the current one completely, its objects included, for
        // this operand alone.
        const SEffectContext inner = Pointed(c, Word(pc));
        return F(pc, inner);
    }
    case 46: {
        const float x = F(pc, c);
        const float freq = FloatWord(pc);
        const DWORD n = Word(pc);
        const float s = FloatWord(pc), co = FloatWord(pc);
        if (failed) return 0.0f;
        // Sums waves whose frequency doubles and whose weight halves from term to term: 1, 0.5,
        // 0.25 and so on. The double-angle formulas derive each cosine and sine from the previous
        // pair, so cos and sin are called just once.
        const float h = x * freq;
        float cosine = std::cos(h), sine = std::sin(h), sum = 0.0f, weight = 1.0f;
        // Terms beyond 64 are below the float spacing of the first.
        for (DWORD k = 0; k < n && k < 64; ++k) {
            sum += weight * (co * cosine + s * sine);
            const float c2 = 2.0f * cosine * cosine - 1.0f, s2 = 2.0f * sine * cosine;
            cosine = c2;
            sine = s2;
            weight *= 0.5f;
        }
        return sum;
    }
    default: failed = true; return 0.0f;
    }
}

void CRunner::A(DWORD& pc, const SEffectContext& c, float* cosine, float* sine)
{
    Nest nest(*this);
    *cosine = 1.0f;
    *sine = 0.0f;
    const DWORD op = Word(pc);
    if (failed) return;
    switch (op) {
    case 0:
        *cosine = FloatWord(pc);
        *sine = FloatWord(pc);
        return;
    case 1: {
        const float a = F(pc, c);
        *cosine = std::cos(a);
        *sine = std::sin(a);
        return;
    }
    case 2:
    case 3: {
        D3DXVECTOR4 a, b;
        V(pc, c, &a);
        V(pc, c, &b);
        float cs = Dot3(a, b);
        // Operation 3 skips this division and so needs vectors of unit length. For (2, 0, 0) and
        // (1, 1, 0), operation 2 gets a cosine of about 0.707.
        if (op == 2) cs /= std::sqrt(Dot3(a, a)) * std::sqrt(Dot3(b, b));
        // Rounding can push the cosine slightly beyond 1, which would make the root NaN, hence the
        // clamp. The sine is not negative, so the angle lies between 0 and 180 degrees and carries
        // no direction of turn.
        const float rest = 1.0f - cs * cs;
        *cosine = cs;
        *sine = std::sqrt(rest > 0.0f ? rest : 0.0f);
        return;
    }
    default: failed = true;
    }
}

// The value is computed completely before it is stored, so it may use the old contents of the same
// register. If it fails, that register keeps its contents, but statements that finished earlier
// stay in effect. Operations 4 and 5 address matrices 0 and 1.
void CRunner::S(DWORD& pc, const SEffectContext& c)
{
    Nest nest(*this);
    const DWORD op = Word(pc);
    if (failed) return;
    if (op <= 3) {
        D3DXVECTOR4 v;
        V(pc, c, &v);
        if (!failed) GetEffectRegisters().vectors[op] = v;
    } else if (op <= 5) {
        D3DXMATRIX m;
        M(pc, c, &m);
        if (!failed) GetEffectRegisters().matrices[op - 4] = m;
    } else {
        failed = true;
    }
}

IEffectCodeObject* CRunner::O(DWORD& pc, const SEffectContext& c)
{
    Nest nest(*this);
    const DWORD op = Word(pc);
    if (failed) return nullptr;
    switch (op) {
    case 0:
    case 1: {
        const DWORD off = Word(pc);
        // A context without objects gives null and is not a failure; V then keeps its zero vector.
        return !failed && c.objects ? c.objects->FindObject(off, op == 1) : nullptr;
    }
    case 2: {
        const SEffectContext inner = Pointed(c, Word(pc));
        return O(pc, inner);
    }
    default: failed = true; return nullptr;
    }
}

void CRunner::V(DWORD& pc, const SEffectContext& c, D3DXVECTOR4* out)
{
    Nest nest(*this);
    *out = kZero4;
    const DWORD op = Word(pc);
    if (failed) return;
    D3DXVECTOR4 a, b, o;
    switch (op) {
    case 0: V(pc, c, out); break;
    case 1: {
        const DWORD operand = pc;
        const DWORD rel = Word(pc);
        DWORD at;
        if (!failed && ConstantAt(operand, rel, 16, &at)) std::memcpy(out, m_code.data + at, 16);
        break;
    }
    case 2: Variable(c, Word(pc), out, 16); break;
    case 3: {
        V(pc, c, &a);
        // Only x, y and z are normalised; the result is a direction with w 0.
        D3DXVECTOR3 n(a.x, a.y, a.z), r;
        D3DXVec3Normalize(&r, &n);
        *out = D3DXVECTOR4(r.x, r.y, r.z, 0.0f);
        break;
    }
    case 4:
    case 5:
    case 16:
        V(pc, c, &a);
        V(pc, c, &b);
        if (op == 4)
            *out = D3DXVECTOR4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
        else if (op == 5)
            *out = D3DXVECTOR4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
        else
            *out = D3DXVECTOR4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
        break;
    case 6:
    case 7: {
        const DWORD n = Word(pc);
        for (DWORD i = 0; i < n && !failed; ++i) {
            V(pc, c, &a);
            const float w = op == 6 ? FloatWord(pc) : F(pc, c);
            // The first term sets all four components and later ones add to x, y and z, so w stays
            // that of the first term. With n = 0 the result remains zero.
            if (i == 0) {
                *out = D3DXVECTOR4(w * a.x, w * a.y, w * a.z, w * a.w);
            } else {
                out->x += w * a.x;
                out->y += w * a.y;
                out->z += w * a.z;
            }
        }
        break;
    }
    case 8:
    case 9: {
        V(pc, c, &a);
        const float s = op == 8 ? F(pc, c) : FloatWord(pc);
        *out = D3DXVECTOR4(s * a.x, s * a.y, s * a.z, s * a.w);
        break;
    }
    case 10:
        V(pc, c, &a);
        V(pc, c, &b);
        CrossVector(out, a, b);
        break;
    case 11: {
        V(pc, c, &a);
        D3DXMATRIX m;
        M(pc, c, &m);
        // The vector is a row on the left, so its w decides how much of the translation in row 3
        // applies. There is no division by the resulting w.
        D3DXVec4Transform(out, &a, &m);
        break;
    }
    case 12: {
        V(pc, c, &a);
        V(pc, c, &b);
        // The projection of a onto b. Nothing is divided by b's length, so b has to be a unit
        // vector.
        const float d = Dot3(a, b);
        *out = D3DXVECTOR4(d * b.x, d * b.y, d * b.z, b.w);
        break;
    }
    case 13:
    case 15: {
        D3DXVECTOR4 p;
        V(pc, c, &p);
        V(pc, c, &b);
        V(pc, c, &o);
        const D3DXVECTOR4 d(p.x - o.x, p.y - o.y, p.z - o.z, 0.0f);
        // k is the distance of p from o along the unit vector b. Operation 13 gives the nearest
        // point on the line through o, operation 15 the nearest on the plane through o with normal
        // b. For p = (3, 4, 0), b = (0, 1, 0) and o at the origin, k is 4 and the results are (0,
        // 4, 0) and (3, 0, 0).
        const float k = Dot3(d, b);
        if (op == 13)
            *out = D3DXVECTOR4(o.x + k * b.x, o.y + k * b.y, o.z + k * b.z, o.w + b.w);
        else
            *out = D3DXVECTOR4(d.x - k * b.x + o.x, d.y - k * b.y + o.y, d.z - k * b.z + o.z, p.w);
        break;
    }
    case 14: {
        V(pc, c, &a);
        V(pc, c, &b);
        const float d = Dot3(a, b);
        *out = D3DXVECTOR4(a.x - d * b.x, a.y - d * b.y, a.z - d * b.z, a.w);
        break;
    }
    case 17:
    case 18: {
        D3DXVECTOR4 v, axis;
        V(pc, c, &v);
        V(pc, c, &axis);
        // Operation 17 turns about an axis through the origin; operation 18 reads a centre as
        // well, before the angle.
        o = kZero4;
        if (op == 18) V(pc, c, &o);
        float cs, sn;
        A(pc, c, &cs, &sn);
        const D3DXVECTOR4 d(v.x - o.x, v.y - o.y, v.z - o.z, v.w - o.w);
        // Rodrigues' rotation formula, which needs a unit axis. The centre is subtracted before
        // and added back after, w included, so the vector's own w survives apart from rounding.
        const float k = Dot3(axis, d) * (1.0f - cs);
        D3DXVECTOR4 cross;
        CrossVector(&cross, axis, d);
        *out = D3DXVECTOR4(k * axis.x + cs * d.x + sn * cross.x + o.x, k * axis.y + cs * d.y + sn * cross.y + o.y,
                           k * axis.z + cs * d.z + sn * cross.z + o.z, d.w + o.w);
        break;
    }
    case 19: {
        const float x = F(pc, c), y = F(pc, c), z = F(pc, c);
        *out = D3DXVECTOR4(x, y, z, FloatWord(pc));
        break;
    }
    // Spherical coordinates: the first angle turns about y starting from +z, the second is
    // measured down from +y. Angles of 0 and 90 degrees with r = 2 give (0, 0, 2). The last word
    // is a constant w.
    case 20: {
        float ct, st, cp, sp;
        A(pc, c, &ct, &st);
        A(pc, c, &cp, &sp);
        const float r = F(pc, c);
        *out = D3DXVECTOR4(r * sp * st, r * cp, r * sp * ct, FloatWord(pc));
        break;
    }
    // Cylindrical coordinates about y: an angle of 0 points along +z and 90 degrees along +x.
    case 21: {
        float ct, st;
        A(pc, c, &ct, &st);
        const float y = F(pc, c), r = F(pc, c);
        *out = D3DXVECTOR4(r * st, y, r * ct, FloatWord(pc));
        break;
    }
    case 22:
    case 23: {
        DWORD at = 0, end = 0;
        if (!Choose(pc, c, op == 23, &at, &end)) break;
        pc = at;
        V(pc, c, out);
        pc = end;
        break;
    }
    case 36:
        S(pc, c);
        V(pc, c, out);
        break;
    case 37: {
        const SEffectContext inner = Pointed(c, Word(pc));
        V(pc, inner, out);
        break;
    }
    case 38: {
        IEffectCodeObject* object = O(pc, c);
        if (object && !failed) object->WriteVector(out);
        break;
    }
    default:
        if (op >= 24 && op <= 27) {
            *out = GetEffectRegisters().vectors[op - 24];
        } else if (op >= 28 && op <= 35) {
            // Four operations per matrix, one for each row: operation 33 gives 5 / 4 = 1 and 5 % 4
            // = 1, so row 1 of matrix 1.
            const D3DXMATRIX& m = GetEffectRegisters().matrices[(op - 28) / 4];
            const int row = static_cast<int>((op - 28) % 4);
            *out = D3DXVECTOR4(m.m[row][0], m.m[row][1], m.m[row][2], m.m[row][3]);
        } else {
            failed = true;
        }
    }
    if (failed) *out = kZero4;
}

void CRunner::M(DWORD& pc, const SEffectContext& c, D3DXMATRIX* out)
{
    Nest nest(*this);
    *out = ZeroMatrix();
    const DWORD op = Word(pc);
    if (failed) return;
    D3DXMATRIX a, b;
    D3DXVECTOR4 v;
    switch (op) {
    case 0: M(pc, c, out); break;
    case 1: {
        const DWORD operand = pc;
        const DWORD rel = Word(pc);
        DWORD at;
        if (!failed && ConstantAt(operand, rel, 64, &at)) std::memcpy(out, m_code.data + at, 64);
        break;
    }
    case 2: Variable(c, Word(pc), out, 64); break;
    case 3: D3DXMatrixIdentity(out); break;
    case 4:
        M(pc, c, &a);
        M(pc, c, &b);
        D3DXMatrixMultiply(out, &a, &b);
        break;
    case 5:
        M(pc, c, &a);
        V(pc, c, &v);
        ScaleMatrixColumns(out, v, a);
        break;
    case 6:
    case 9: {
        // Operation 9 has no matrix operand and returns the rotation itself. In operation 6 the
        // matrix comes first in the stream and in the product, so the rotation applies after it.
        if (op == 6) M(pc, c, &a);
        D3DXVECTOR4 axis;
        V(pc, c, &axis);
        float cs, sn;
        A(pc, c, &cs, &sn);
        MatrixRotationAxisCosSin(&b, axis, cs, sn);
        if (op == 6)
            D3DXMatrixMultiply(out, &a, &b);
        else
            *out = b;
        break;
    }
    case 7:
        M(pc, c, &a);
        V(pc, c, &v);
        D3DXMatrixTranslation(&b, v.x, v.y, v.z);
        // The translation is the right-hand factor, so it shifts the result of a without being
        // turned or scaled by it.
        D3DXMatrixMultiply(out, &a, &b);
        break;
    case 8:
        V(pc, c, &v);
        D3DXMatrixScaling(out, v.x, v.y, v.z);
        break;
    case 10:
        M(pc, c, &a);
        // Gives every element a defined value before the inverse is written over it. The last
        // column of rows 0 to 2 is then forced to 0, as an affine matrix for row vectors needs.
        D3DXMatrixIdentity(out);
        InvertAffineMatrix(out, a);
        out->m[0][3] = out->m[1][3] = out->m[2][3] = 0.0f;
        break;
    case 11:
        M(pc, c, &a);
        D3DXMatrixTranspose(out, &a);
        break;
    case 12:
        // Four vectors become the rows in stream order; the fourth holds the translation, and each
        // w goes into the last column.
        for (int row = 0; row < 4; ++row) {
            V(pc, c, &v);
            out->m[row][0] = v.x;
            out->m[row][1] = v.y;
            out->m[row][2] = v.z;
            out->m[row][3] = v.w;
        }
        break;
    case 13:
    case 14: {
        DWORD at = 0, end = 0;
        if (!Choose(pc, c, op == 14, &at, &end)) break;
        pc = at;
        M(pc, c, out);
        pc = end;
        break;
    }
    case 15:
    case 16: *out = GetEffectRegisters().matrices[op - 15]; break;
    case 17:
        S(pc, c);
        M(pc, c, out);
        break;
    case 18: {
        const SEffectContext inner = Pointed(c, Word(pc));
        M(pc, inner, out);
        break;
    }
    default: failed = true;
    }
    if (failed) *out = ZeroMatrix();
}

}  // namespace

// Looked up at each use and not held by the runner, so what one evaluation stores can be read by a
// later one while the same register file is current.
SEffectRegisters& GetEffectRegisters() { return CEffectRegisterFile::Current().registers; }

// Moves *pc past the expression, so consecutive expressions can be evaluated one after another.
// After a failure *pc is wherever reading stopped and should not be used to continue. failed may
// be null, but then a failure looks like an ordinary 0.
float EvaluateEffectFloat(const SEffectCode& code, DWORD* pc, const SEffectContext& context, bool* failed)
{
    CRunner runner(code);
    const float r = runner.F(*pc, context);
    if (failed) *failed = runner.failed;
    return runner.failed ? 0.0f : r;
}

// Returns out itself, which holds the zero vector after a failure; the flag is what tells that
// from a computed zero.
const D3DXVECTOR4* EvaluateEffectVector(const SEffectCode& code, DWORD* pc, const SEffectContext& context,
                                        D3DXVECTOR4* out, bool* failed)
{
    CRunner runner(code);
    runner.V(*pc, context, out);
    if (failed) *failed = runner.failed;
    return out;
}

const D3DXMATRIX* EvaluateEffectMatrix(const SEffectCode& code, DWORD* pc, const SEffectContext& context,
                                       D3DXMATRIX* out, bool* failed)
{
    CRunner runner(code);
    runner.M(*pc, context, out);
    if (failed) *failed = runner.failed;
    return out;
}

// pc is a copy, so the caller's position does not move. *end is written on failure too, where it
// marks the stopping point. Words left after the expression are not an error here; a caller that
// wants the block used up has to compare *end with its size.
bool ValidateEffectExpression(const SEffectCode& code, DWORD pc, EEffectCodeKind kind, DWORD* end)
{
    CRunner runner(code);
    const bool ok = runner.Check(pc, kind) && !runner.failed;
    if (end) *end = pc;
    return ok;
}
