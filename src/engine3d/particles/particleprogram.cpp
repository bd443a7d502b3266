/*
 * Validates the offsets, counts and sizes of a particle program in place and then binds its
 * objects for running; it also picks animation frames and maps attribute numbers.
 * PrepareParticleProgram drives the validation: the Check functions walk groups, emitters,
 * spawners and fields, then the Claim functions walk the same objects again to prove that nothing
 * written shares bytes with another object. The claim walk reads counts and references without
 * testing them, so it must come after the checks. Groups are bound only when both passes succeed.
 * References are 32-bit offsets from the object that holds them, with 0 for none.
 */
#include "engine3d/particles/particleprogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine3d/particles/effectcode.h"
#include "engine3d/particles/effectdata.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/core/math3d.h"
#include "engine3d/core/random.h"

using namespace particle_layout;

// Records a range that a binding reads or writes, and fails if a byte of it was already used the
// other way: reading bytes 8 to 11 and then writing at 10 is a clash. Once set, the clash flag
// makes further calls fail at once. The record pointer must be set.
bool SParticleProgramView::Note(DWORD at, DWORD bytes, bool write) const
{
    SBindingRecord& r = *record;
    if (r.clash) return false;
    std::unordered_set<DWORD>& mine = write ? r.written : r.read;
    const std::unordered_set<DWORD>& other = write ? r.read : r.written;
    // The whole range is tested before anything is inserted, so a clashing call leaves the sets as
    // they were.
    for (DWORD b = at; b < at + bytes; ++b)
        if (other.count(b) != 0) return !(r.clash = true);
    for (DWORD b = at; b < at + bytes; ++b) mine.insert(b);
    if (write) r.writes.push_back(SRecordSpan{at, at + bytes});
    return true;
}

DWORD SParticleProgramView::Ref(DWORD holder, DWORD field, DWORD bytes) const
{
    // An empty reference and one that leaves the block both give 0, so a caller that must tell
    // them apart looks at the word first, as CheckRef does. With holder 0x100, the value
    // 0xFFFFFFC0 leads back to 0xC0.
    const DWORD value = Get<DWORD>(holder + field);
    if (value == 0) return 0;
    const DWORD at = holder + value;  // 32-bit wrap: negative offsets point back
    return Has(at, bytes) ? at : 0;
}

DWORD ParticleAttributeSize(int a)
{
    // The sizes are those of a 4x4 float matrix, a four-float vector and a single word; a number
    // outside the known attributes also gets 4.
    switch (a) {
    case 5:
    case 7:
    case 8:
    case 12:
    case 13:
    case 18: return 64;
    case 6:
    case 9:
    case 10:
    case 11:
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25: return 16;
    default: return 4;
    }
}

int ParticleAttributePartner(int a)
{
    // The relation is not always mutual: 8 leads to 7, but 7 leads to 18. Code that follows a
    // partner cannot count on coming back. An attribute without a partner has -1.
    static constexpr signed char kPartner[ATTR_COUNT] = {
        -1, -1, -1, -1, -1, -1, -1, 18, 7,  19, 20, 21, -1, 12, 22, 23, 24, 25, 7,  9,  10, 11, 14, 15, 16, 17,
        -1, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 48, -1, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 36, -1, -1};
    return a >= 0 && a < ATTR_COUNT ? kPartner[a] : -1;
}

int ParameterAttribute(DWORD id)
{
    // Several ids may share an attribute, as 4 and 22 do, so the table cannot be inverted. An id
    // without an attribute gives -1.
    static constexpr signed char kTable[31] = {9,  7,  -1, -1, 4,  27, 28, 29, 10, 32, 33, 34, 35, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, 4,  39, 40, 41, 20, 44, 45, 46, 47};
    return id < 31 ? kTable[id] : -1;
}

// Frame selectors

namespace {

struct SSelector {
    int type;
    DWORD rate;  // bits: float for types 1, 2; hold for type 3
    DWORD count;
};

SSelector ReadSelector(const SParticleProgramView& view, DWORD selector)
{
    // The count returned is at least 1, which lets callers take a remainder by it without a test
    // for zero.
    SSelector s{view.Get<int>(selector), view.Get<DWORD>(selector + kSelectorRate),
                view.Get<DWORD>(selector + kSelectorCount)};
    // No frames acts as one frame.
    if (s.count == 0) s.count = 1;
    return s;
}

float RateOf(const SSelector& s)
{
    float f;
    // The same word is a float for types 1 and 2 and an integer for type 3, so its bits are copied
    // and not converted.
    std::memcpy(&f, &s.rate, 4);
    return f;
}

// hold x count, one frame when either is 0.
DWORD Cycle(const SSelector& s)
{
    // Type 3 counts updates and not frames: a hold of 3 with 4 frames runs through 12 values
    // before it repeats. The result is never 0, so it can be used as a divisor.
    const DWORD n = s.rate * s.count;
    return n ? n : 1;
}

DWORD Trunc(float f)
{
    // The negated comparison also turns NaN into 0. Going through a 64-bit integer gives negative
    // input a defined result: -1.5 becomes -1 and then 0xFFFFFFFF.
    if (!(f > -4.0e9f && f < 4.0e9f)) return 0;
    return static_cast<DWORD>(static_cast<long long>(f));
}

}  // namespace

void AdvanceFrame(const SParticleProgramView& view, DWORD selector, SFrameState* state)
{
    const SSelector s = ReadSelector(view, selector);
    switch (s.type) {
    // An age of 0.5 at a rate of 10 is 5 frames; with first = 2 and 4 frames the result is 7 % 4 =
    // 3.
    case 1: state->current = (Trunc(state->age * RateOf(s)) + state->first) % s.count; break;
    case 2:
        // The rate counts frames over a whole life here, and a life of 0 stays on the first frame.
        state->current =
            (Trunc(state->life != 0.0f ? state->age / state->life * RateOf(s) : 0.0f) + state->first) % s.count;
        break;
    // This steps once per call whatever the age, so it must be called once per update. The stored
    // value is the update counter, which GetFrameRect later divides by the hold.
    case 3: state->current = (state->current + 1) % Cycle(s); break;
    default: break;
    }
}

DWORD FrameAtTime(const SParticleProgramView& view, DWORD selector, DWORD current, DWORD first, float age, float life)
{
    // Nothing is stored here, so the caller keeps the result. Type 3 goes one on from the value
    // passed as current and ignores the age.
    const SSelector s = ReadSelector(view, selector);
    switch (s.type) {
    case 1: return (first + Trunc(age * RateOf(s))) % s.count;
    case 2: return (first + Trunc(life != 0.0f ? RateOf(s) / life * age : 0.0f)) % s.count;
    case 3: return (current + 1) % Cycle(s);
    default: return current;
    }
}

void StartFrames(const SParticleProgramView& view, DWORD selector, SFrameState* state, DWORD v)
{
    const SSelector s = ReadSelector(view, selector);
    // For type 3 the start value is scaled by the hold so that it falls on the first update of a
    // frame: v = 5 with hold 3 and 4 frames gives 15 % 12 = 3, the start of frame 1.
    state->first = state->current = s.type == 3 ? (v * s.rate) % Cycle(s) : v % s.count;
}

DWORD StartFrame(const SParticleProgramView& view, DWORD selector, DWORD v)
{
    const SSelector s = ReadSelector(view, selector);
    // The remainder is taken before the multiplication, so v = 5 with hold 3 and 4 frames gives 1
    // * 3 = 3, a value of the same update counter.
    return s.type == 3 ? (v % s.count) * s.rate : v % s.count;
}

void GetFrameRect(const SParticleProgramView& view, DWORD selector, DWORD value, float out[4])
{
    const SSelector s = ReadSelector(view, selector);
    DWORD index = value;
    // The update counter is turned back into a frame number: value 7 with hold 3 is frame 2. A
    // hold of 0 gives frame 0.
    if (s.type == 3) index = s.rate ? value / s.rate : 0;
    const DWORD at = selector + kSelectorRects + 16 * index;
    // The raw count is compared here, not the one raised to 1, so a selector without frames has no
    // rectangle to read and gets the full range from 0 to 1.
    if (index >= view.Get<DWORD>(selector + kSelectorCount) || !view.Has(at, 16)) {
        out[0] = out[1] = 0.0f;
        out[2] = out[3] = 1.0f;
        return;
    }
    std::memcpy(out, view.base + at, 16);
}

void BindFrameSelector(SParticleProgramView& view, DWORD selector)
{
    // The row is the type plus 1, as for operators, so a bound selector of type 0 differs from a
    // word of 0.
    view.Set<DWORD>(selector + 4, view.Get<DWORD>(selector) + 1);
}

int IsReady(int, int) { return 1; }

// Preparation

namespace {

bool Aligned(DWORD at) { return (at & 3) == 0; }

// A shape node of a known kind with the size its kind needs.
bool CheckShape(const SParticleProgramView& v, DWORD at) { return ShapeAt(v, at) != nullptr; }

// Checks a count-prefixed reference array at holder (count at countField,
// array reference at arrayField) and each entry (each object at least bytes
// long, entries of 0 allowed).
bool CheckArray(const SParticleProgramView& v, DWORD holder, DWORD countField, DWORD arrayField, DWORD bytes)
{
    const DWORD n = v.Get<DWORD>(holder + countField);
    if (n == 0) return true;
    // The cap on the count comes before the product 4 * n, which could otherwise wrap and make a
    // huge array look small.
    if (n > v.size / 4) return false;
    const DWORD array = v.Ref(holder, arrayField, 4 * n);
    if (!array || !Aligned(array)) return false;
    for (DWORD k = 0; k < n; ++k) {
        const DWORD entry = v.Get<DWORD>(array + 4 * k);
        if (entry == 0) continue;
        // Entries count from the holder, like the array reference itself. Only the common minimum
        // size is checked here; callers look closer at what their kind of object needs.
        const DWORD at = holder + entry;
        if (!v.Has(at, bytes) || !Aligned(at)) return false;
    }
    return true;
}

// An optional reference: 0, or an aligned object of bytes inside the block.
bool CheckRef(const SParticleProgramView& v, DWORD holder, DWORD field, DWORD bytes)
{
    // The word is tested first because Ref gives 0 for a bad reference too, which must fail and
    // not pass as absent.
    if (v.Get<DWORD>(holder + field) == 0) return true;
    const DWORD at = v.Ref(holder, field, bytes);
    return at && Aligned(at);
}

// The record offset of attribute a, or -1.
int AttributeAt(const SParticleProgramView& v, DWORD group, int a)
{
    return a >= 0 && a < ATTR_COUNT ? v.Get<int>(group + kAttributes + 4 * a) : -1;
}

bool HasRoom(const SParticleProgramView& v, DWORD group, int a, DWORD bytes, DWORD recordSize)
{
    // The signed comparison refuses both an absent attribute, at -1, and one that would lie in the
    // first 16 bytes of the record. The size is then compared with the space left, so no sum can
    // wrap.
    const int at = AttributeAt(v, group, a);
    return at >= static_cast<int>(sizeof(DWORD) * 4) && static_cast<DWORD>(at) <= recordSize &&
           bytes <= recordSize - static_cast<DWORD>(at);
}

// Whether the forward and finishing operations of one pair can run on the
// group's records.
bool CheckInitOperation(const SParticleProgramView& v, DWORD group, int cls, int op, int arg, DWORD r)
{
    // The room asked for is the attribute's full size, even where an operation might touch less of
    // it.
    auto has = [&](int a) { return HasRoom(v, group, a, ParticleAttributeSize(a), r); };
    auto hasAll = [&](std::initializer_list<int> list) {
        for (int a : list)
            if (!has(a)) return false;
        return true;
    };
    // The argument selects the source of the scale, and each choice needs other attributes to be
    // present; a number outside 0 to 3 fails the whole group.
    auto scaleOk = [&](int s) {
        switch (s) {
        case 0: return true;
        case 1: return has(30);
        case 2: return has(30) && has(31);
        case 3: return has(14);
        default: return false;
        }
    };
    // Starting a trail: argument 0 (or 4 of operation 10) for classes 4 and 5,
    // 1 (5) for class 6.
    auto trailStart = [&](int forLines, int forBands) {
        return (arg == forLines && (cls == 4 || cls == 5)) || (arg == forBands && cls == 6);
    };
    switch (op) {
    case 0:
        // The argument has to fit the group's class: 0 goes with classes 0 and 1, 1 with class 2,
        // and 2 to 5 with the class one higher, so argument 3 needs class 4.
        return (arg == 0 && (cls == 0 || cls == 1)) || (arg == 1 && cls == 2) ||
               (arg >= 2 && arg <= 5 && cls == arg + 1);
    case 1:
        if (arg < 0 || arg > 15) return false;
        // Arguments 0 to 7 need a world position and 8 to 15 a world matrix. In both halves the
        // first argument needs nothing more, the second adds the local counterpart, and the rest
        // need the transform as well.
        if (arg <= 7) {
            if (!has(ATTR_WORLD_POSITION)) return false;
            if (arg == 0) return true;
            if (arg == 1) return has(ATTR_LOCAL_POSITION);
            return has(ATTR_LOCAL_POSITION) && has(ATTR_TRANSFORM);
        }
        if (!has(ATTR_WORLD_MATRIX)) return false;
        if (arg == 8) return true;
        if (arg == 9) return has(ATTR_LOCAL_MATRIX);
        return has(ATTR_LOCAL_MATRIX) && has(ATTR_TRANSFORM);
    case 2: return arg >= 0 && arg <= 2 && has(ATTR_VELOCITY);
    case 3: return arg >= 0 && arg <= 2 && has(ATTR_ANGULAR_VELOCITY);
    case 4: return has(ATTR_SOURCE);
    case 5: {
        static constexpr int kTargets[5] = {4, 27, 28, 29, 36};
        return arg >= 0 && arg <= 4 && has(kTargets[arg]);
    }
    case 6: return scaleOk(arg);
    case 7: return scaleOk(arg) && hasAll({15, ATTR_WORLD_MATRIX});
    case 8: return scaleOk(arg) && has(16);
    case 9: return scaleOk(arg) && hasAll({15, 16, ATTR_WORLD_MATRIX});
    // Below 4 the argument picks one of four consecutive attributes starting at ATTR_RED, and
    // class 3 is refused.
    case 10: return arg >= 4 ? trailStart(4, 5) : cls != 3 && arg >= 0 && has(ATTR_RED + arg);
    case 11: return arg >= 0 && arg <= 3 && has(ATTR_RED + arg);
    case 12:
    case 13:
    case 14:
    case 15: {
        // The size comes from the operation and not from the attribute, so both ends of the pair
        // need room for that many bytes. Argument 7 with operation 12 needs 64 bytes at attributes
        // 7 and 18.
        const int p = ParticleAttributePartner(arg);
        const DWORD bytes = op == 15 ? 4 : op == 14 ? 16 : 64;
        return p >= 0 && HasRoom(v, group, arg, bytes, r) && HasRoom(v, group, p, bytes, r);
    }
    case 16: return trailStart(0, 1);
    default: return false;
    }
}

// The smallest record of a class: its render item, frame state, life and age
// (class 3: its transform, age, life and sub-emitter slot count).
DWORD MinimumRecord(int cls)
{
    if (IsTrailClass(cls)) return TrailLayout(cls).samples;
    return cls == 3 ? kSubSlots : cls == 2 ? kMatrixRecordSize : kQuadRecordSize;
}

bool CheckSelector(const SParticleProgramView& v, DWORD holder, DWORD field)
{
    // The fixed head is checked first, since the type and count read below lie in it.
    if (!CheckRef(v, holder, field, kSelectorRects)) return false;
    const DWORD s = v.Ref(holder, field);
    if (!s) return true;
    const DWORD type = v.Get<DWORD>(s), count = v.Get<DWORD>(s + kSelectorCount);
    // The limit on the count keeps 16 * count from wrapping before the block is asked whether the
    // rectangles fit.
    return type < kFrameSelectorTypes && count <= v.size / 16 && v.Has(s, kSelectorRects + 16 * count);
}

// A trail group: a ring of at least two samples that fits the record, a
// positive interval, and both frame selectors for the textured classes.
bool CheckTrail(const SParticleProgramView& v, DWORD g, int cls, DWORD recordSize)
{
    if (!v.Has(g, kTrailGroupSize)) return false;
    const DWORD history = v.Get<WORD>(g + kTrailHistory);
    const float interval = v.Get<float>(g + kTrailInterval);
    const STrailLayout l = TrailLayout(cls);
    // The caller has already made sure that the record reaches the samples, so the subtraction
    // cannot wrap. With 100 bytes left and a stride of 24, a history of 4 fits and 5 does not. The
    // negated test of the interval refuses NaN too.
    if (history < 2 || !(interval > 0.0f) || !std::isfinite(interval) || history > (recordSize - l.samples) / l.stride)
        return false;
    if (cls == 5) return true;
    return v.Ref(g, kSelector) && v.Ref(g, kTrailSecondSelector) && CheckSelector(v, g, kTrailSecondSelector);
}

// A sub-emitter: its shape, and spawners of the program as its emitters.
bool CheckSubEmitter(const SParticleProgramView& v, DWORD e, const std::vector<DWORD>& spawners);

bool CheckObjectList(const SParticleProgramView& v, DWORD g, DWORD countField, DWORD arrayField)
{
    if (!CheckArray(v, g, countField, arrayField, kListObjectSize)) return false;
    const DWORD n = v.Get<DWORD>(g + countField);
    const DWORD array = n ? v.Ref(g, arrayField, 4 * n) : 0;
    // An entry passes only if the second word of the object it leads to is 0.
    for (DWORD k = 0; k < n; ++k)
        if (const DWORD e = v.Get<DWORD>(array + 4 * k); e && v.Get<DWORD>(g + e + 4) != 0) return false;
    return true;
}

bool CheckGroup(const SParticleProgramView& v, DWORD g, const std::vector<DWORD>& spawners,
                const std::vector<DWORD>& fields, bool sub = false)
{
    if (!v.Has(g, kGroupSize) || !Aligned(g)) return false;
    // The class decides which fields and sizes apply below. Refusing class 3 inside a sub-group
    // limits the recursion to one level, here and in ClaimGroup.
    const int cls = v.Get<SHORT>(g + kClass);
    // Sub-groups hold no sub-groups of their own.
    if (cls < 0 || cls >= kParticleGroupClasses || (sub && cls == 3) || (cls == 3 && !v.Has(g, kSubGroupSize)))
        return false;
    const SGroupFields f = GroupFields(cls);
    const int f1 = v.Get<int>(g + kPageFactor1), f2 = v.Get<int>(g + kPageFactor2);
    // The product of the two factors has to stay within 0xFFFF. Dividing avoids an overflow: a
    // first factor of 256 allows at most 255 for the second. The test for f1 <= 0 has to stand
    // before the division.
    if (f1 <= 0 || f2 <= 0 || f1 > 0xFFFF || f2 > 0xFFFF / f1) return false;
    const DWORD tmpl = v.Ref(g, kTemplate, 4);
    if (!tmpl || !Aligned(tmpl)) return false;
    // The first word of the template is the record size, and the template must hold that many
    // bytes. The minimum for the class is what makes the later subtractions from r valid.
    const DWORD r = v.Get<DWORD>(tmpl);
    if (r < MinimumRecord(cls) || r > 0x10000 || (r & 3) != 0 || !v.Has(tmpl, r)) return false;
    if (cls == 3) {
        const DWORD slots = v.Get<DWORD>(tmpl + kSubSlotCount);
        // Slots are 12 bytes each and have to fit between kSubSlots and the end of the record.
        if (slots > (r - kSubSlots) / 12) return false;
        // Sub-emitters (they emit with their own runtime), second-list
        // objects, sub-groups and fourth-list objects.
        if (!CheckArray(v, g, kSubCounts, kSubArrays, kSubEmitterSize) ||
            !CheckObjectList(v, g, kSubCounts + 4, kSubArrays + 4) ||
            !CheckObjectList(v, g, kSubCounts + 12, kSubArrays + 12) ||
            !CheckArray(v, g, kSubCounts + 8, kSubArrays + 8, kGroupSize))
            return false;
        // CheckArray only made sure that the entries are large enough for a plain group, so every
        // sub-group now gets the full check with sub set.
        const DWORD n = v.Get<DWORD>(g + kSubCounts + 8);
        const DWORD array = n ? v.Ref(g, kSubArrays + 8, 4 * n) : 0;
        for (DWORD k = 0; k < n; ++k)
            if (const DWORD e = v.Get<DWORD>(array + 4 * k); e && !CheckGroup(v, g + e, spawners, fields, true))
                return false;
        const DWORD emitters = v.Get<DWORD>(g + kSubCounts);
        const DWORD list = emitters ? v.Ref(g, kSubArrays, 4 * emitters) : 0;
        for (DWORD k = 0; k < emitters; ++k)
            if (const DWORD e = v.Get<DWORD>(list + 4 * k); e && !CheckSubEmitter(v, g + e, spawners)) return false;
    }
    if (IsTrailClass(cls) && !CheckTrail(v, g, cls, r)) return false;
    const DWORD program = v.Get<DWORD>(g + kProgram);
    // A nonzero word must lead back to the start of the block, where the 32-bit sum wraps to 0.
    if (program != 0 && g + program != 0) return false;
    for (int a = 0; a < ATTR_COUNT; ++a) {
        const int at = AttributeAt(v, g, a);
        // An offset of -1 marks an attribute the group does not have; any other must be aligned
        // and leave room for the whole attribute.
        if (at == -1) continue;
        if (!Aligned(static_cast<DWORD>(at)) || !HasRoom(v, g, a, ParticleAttributeSize(a), r)) return false;
    }
    // The colour attribute is the colour the particles draw with.
    const int colourAt = static_cast<int>(IsTrailClass(cls) ? TrailLayout(cls).colour : kItemColour);
    if (cls != 3 && AttributeAt(v, g, ATTR_COLOUR) != -1 && AttributeAt(v, g, ATTR_COLOUR) != colourAt) return false;
    if (f.selector && !CheckSelector(v, g, f.selector)) return false;
    if (!CheckRef(v, g, f.motion, kModuleSize)) return false;
    if (const DWORD m = v.Ref(g, f.motion)) {
        int attributes[ATTR_COUNT];
        // The motion check gets the offsets as a table, so its modules can look up the attributes
        // they work on without reading the group.
        for (int a = 0; a < ATTR_COUNT; ++a) attributes[a] = AttributeAt(v, g, a);
        if (!CheckParticleMotion(SParticleModuleCheck{v, attributes, r, fields}, m)) return false;
    }
    if (!CheckArray(v, g, f.operatorCount, f.operators, kOperatorSize)) return false;
    if (const DWORD n = v.Get<DWORD>(g + f.operatorCount)) {
        const DWORD array = v.Ref(g, f.operators, 4 * n);
        for (DWORD k = 0; k < n; ++k) {
            const DWORD entry = v.Get<DWORD>(array + 4 * k);
            if (!entry) continue;
            // The array check covered the operator headers alone; this one tests the fields of the
            // type and the offsets against the record size r.
            if (!CheckParticleOperator(v, g + entry, r)) return false;
        }
    }
    if (cls != 3 && !CheckArray(v, g, kExtraCount, kExtras, 4)) return false;
    if (!CheckRef(v, g, f.condition, kConditionSize)) return false;
    if (const DWORD c = v.Ref(g, f.condition)) {
        if (v.Get<DWORD>(c + kConditionType) >= kConditionTypes || !CheckShape(v, c + kConditionShape)) return false;
        // The counter and the world position are what the test reads.
        if ((v.Get<DWORD>(c + kConditionMask) != 0 && !HasRoom(v, g, ATTR_COUNTER, 4, r)) ||
            !HasRoom(v, g, ATTR_WORLD_POSITION, 16, r))
            return false;
    }
    if (!CheckRef(v, g, kInitProgram, 4)) return false;
    if (const DWORD ip = v.Ref(g, kInitProgram)) {
        // The program is a count followed by pairs of 16-bit words, operation and argument: pair 2
        // has its operation at byte 12 and its argument at byte 14.
        const DWORD n = v.Get<DWORD>(ip);
        if (n > v.size / 4 || !v.Has(ip + 4, 4 * n)) return false;
        for (DWORD k = 0; k < n; ++k)
            if (!CheckInitOperation(v, g, cls, v.Get<SHORT>(ip + 4 + 4 * k), v.Get<SHORT>(ip + 6 + 4 * k), r))
                return false;
    }
    return true;
}

// Nodes of the emitter side: every reference inside the image and of the
// size its kind needs, nests bounded in depth and in the nodes they expand to.
constexpr int kMaxNest = 16;
// The depth limit alone is not enough. If the nodes of a chain each name the next one twice, the
// visits double at every level and reach 65536 at depth 16. The budget counts visits, so a shared
// node is charged each time.
constexpr int kNestBudget = 256;

bool Listed(const std::vector<DWORD>& list, DWORD at)
{
    // Empty slots of the list are skipped, so an offset of 0, which Ref returns for a bad
    // reference, is never found.
    for (DWORD known : list)
        if (known && known == at) return true;
    return false;
}

// The node's own size word is at least need and the node lies inside.
bool CheckNode(const SParticleProgramView& v, DWORD at, DWORD need)
{
    // The needed bytes are tested before the size word is read, and then the size the node claims
    // for itself is tested too, because later checks measure against it.
    if (!Aligned(at) || !v.Has(at, need)) return false;
    const DWORD size = v.Get<DWORD>(at);
    return size >= need && v.Has(at, size);
}

// The image root: 0 or the offset that leads back to the image's start.
bool CheckRoot(const SParticleProgramView& v, DWORD holder, DWORD field)
{
    // For a holder at 0x200 the only nonzero value accepted is 0xFFFFFE00.
    const DWORD value = v.Get<DWORD>(holder + field);
    return value == 0 || holder + value == 0;
}

bool CheckFrame(const SParticleProgramView& v, DWORD at)
{
    return Aligned(at) && v.Has(at, kEffectFrameSize) && v.Get<DWORD>(at + 4) <= FRAME_COPY;
}

bool CheckShapeRef(const SParticleProgramView& v, DWORD holder, DWORD field)
{
    if (v.Get<DWORD>(holder + field) == 0) return true;
    const DWORD at = v.Ref(holder, field, kEffectShapeHeadSize);
    return at && CheckShape(v, at);
}

bool CheckExpression(const SParticleProgramView& v, DWORD holder, DWORD field, EEffectCodeKind kind, bool required)
{
    // An empty reference passes unless the expression is required. For a present one the block
    // only has to hold the first word here, and the validator goes through the rest.
    if (v.Get<DWORD>(holder + field) == 0) return !required;
    const DWORD at = v.Ref(holder, field, 4);
    return at && ValidateEffectExpression(SEffectCode{v.base, v.size}, at, kind);
}

// Controller nodes: each inside the image, able to run on the node that
// holds it.
bool CheckControllers(const SParticleProgramView& v, const SControlledNode& holder, DWORD countField, DWORD arrayField)
{
    if (!CheckArray(v, holder.at, countField, arrayField, kOperatorSize)) return false;
    for (DWORD k = 0, n = v.Get<DWORD>(holder.at + countField); k < n; ++k) {
        // Empty entries are skipped before the lookup, because EffectControllerAt returns 0 for
        // them as well as for bad ones. CheckArray has already proved that the array reference is
        // valid.
        if (v.Get<DWORD>(v.Ref(holder.at, arrayField, 4 * n) + 4 * k) == 0) continue;
        const DWORD c = EffectControllerAt(v, holder.at, countField, arrayField, k);
        if (!c || !CheckEffectController(v, c, holder)) return false;
    }
    return true;
}

bool CheckWeight(const SParticleProgramView& v, DWORD w, int depth, int& budget)
{
    // The budget is a reference shared by the whole tree, while the depth belongs to one path. The
    // first 16 bytes are enough to read the kind, which then decides the real size.
    if (depth > kMaxNest || --budget < 0 || !CheckNode(v, w, 16)) return false;
    const DWORD kind = v.Get<DWORD>(w + 4);
    const DWORD need = WeightNodeSize(v, w);
    if (kind >= kEffectWeightKinds || !CheckNode(v, w, need)) return false;
    const DWORD size = v.Get<DWORD>(w);
    if (kind <= 3) {
        const DWORD n = v.Get<DWORD>(w + 16);
        if (n > (size - 20) / 4) return false;
        for (DWORD k = 0; k < n; ++k) {
            const DWORD m = v.Ref(w, 20 + 4 * k, 16);
            // A member reference must not be empty or lead to the node itself. Longer loops are
            // ended by the depth and the budget.
            if (!m || m == w || !CheckWeight(v, m, depth + 1, budget)) return false;
        }
        return true;
    }
    // The embedded falloff lies inside the weight.
    const DWORD f = w + need - kEffectFalloffSize;
    const DWORD fsize = v.Get<DWORD>(f);
    if (v.Get<DWORD>(f + 4) >= kEffectFalloffKinds || fsize < kEffectFalloffSize || fsize > size - (f - w))
        return false;
    if (v.Get<DWORD>(f + 4) == 5) {
        DWORD end = 0;
        // The validator reports where the expression ends, and that end has to lie within the
        // falloff's own size, not merely inside the block.
        if (!ValidateEffectExpression(SEffectCode{v.base, v.size}, f + 28, EEffectCodeKind::Float, &end) ||
            end > f + fsize)
            return false;
    }
    return true;
}

bool CheckField(const SParticleProgramView& v, DWORD f, int depth, int& budget)
{
    if (depth > kMaxNest || --budget < 0 || !CheckNode(v, f, kEffectFieldData)) return false;
    const DWORD kind = v.Get<DWORD>(f + 4);
    // The node is tested twice because its kind has to be read before the size of the data for
    // that kind is known.
    if (kind >= kEffectFieldKinds || !CheckNode(v, f, kEffectFieldData + CEffectField::DataSize(kind))) return false;
    if (!CheckControllers(v, CEffectField::Controlled(v, f), kEffectFieldControllers, kEffectFieldControllers + 4))
        return false;
    if (kind >= 10) {
        // Kinds from 10 up must have a weight. Its depth starts at 0 again, but its nodes draw on
        // the same budget as the fields around it.
        const DWORD w = v.Ref(f, kEffectFieldWeight, 16);
        if (!w || !CheckWeight(v, w, 0, budget)) return false;
    }
    // Only kinds divisible by 10 go on to the frame and the list of member fields.
    if (kind % 10 != 0) return true;
    if (v.Get<DWORD>(f + 32) != 0) {
        const DWORD frame = v.Ref(f, 32, kEffectFrameSize);
        if (!frame || !CheckFrame(v, frame)) return false;
    }
    if (!CheckRoot(v, f, 40)) return false;
    const DWORD size = v.Get<DWORD>(f), n = v.Get<DWORD>(f + 44);
    if (n > (size - 48) / 4) return false;
    for (DWORD k = 0; k < n; ++k) {
        // Unlike the members of a weight, a member field may be left empty.
        if (v.Get<DWORD>(f + 48 + 4 * k) == 0) continue;
        const DWORD m = v.Ref(f, 48 + 4 * k, kEffectFieldData);
        if (!m || m == f || !CheckField(v, m, depth + 1, budget)) return false;
    }
    return true;
}

// A count-prefixed array of references, each 0 or a spawner of the program.
bool CheckSpawnerArray(const SParticleProgramView& v, DWORD holder, DWORD countField, DWORD arrayField,
                       const std::vector<DWORD>& spawners)
{
    const DWORD n = v.Get<DWORD>(holder + countField);
    if (n == 0) return true;
    if (n > v.size / 4) return false;
    const DWORD array = v.Ref(holder, arrayField, 4 * n);
    if (!array || !Aligned(array)) return false;
    for (DWORD k = 0; k < n; ++k)
        if (const DWORD entry = v.Get<DWORD>(array + 4 * k); entry && !Listed(spawners, holder + entry)) return false;
    return true;
}

bool CheckEmitter(const SParticleProgramView& v, DWORD e, const std::vector<DWORD>& spawners)
{
    using namespace emitter_layout;
    if (!CheckNode(v, e, kEffectEmitterSize) || !CheckFrame(v, e + kFrame)) return false;
    if (!CheckShapeRef(v, e, kShape) || !CheckShapeRef(v, e, kStoredShape) || !CheckRoot(v, e, kRoot)) return false;
    const DWORD working = v.Ref(e, kShape, kEffectShapeHeadSize), stored = v.Ref(e, kStoredShape, kEffectShapeHeadSize);
    // The stored shape is copied over the working one at every reset.
    if (stored && (!working || v.Get<DWORD>(stored) != v.Get<DWORD>(working))) return false;
    return CheckControllers(v, CEffectEmitter::Controlled(e), kControllerCount, kControllers) &&
           CheckSpawnerArray(v, e, kSpawnerCount, kSpawners, spawners);
}

bool CheckSubEmitter(const SParticleProgramView& v, DWORD e, const std::vector<DWORD>& spawners)
{
    return Aligned(e) && v.Has(e, kSubEmitterSize) && CheckShapeRef(v, e, kSubEmitterShape) &&
           CheckSpawnerArray(v, e, kSubEmitterCount, kSubEmitterArray, spawners);
}

bool CheckSpawner(const SParticleProgramView& v, DWORD s, const std::vector<DWORD>& groups)
{
    using namespace spawner_layout;
    if (!CheckNode(v, s, kEffectSpawnerSize) || !CheckRoot(v, s, kRoot)) return false;
    // Ref gives 0 for a reference that leaves the block, and Listed never accepts 0, so this
    // refuses both a bad offset and one that is not a known group.
    if (v.Get<DWORD>(s + kSystem) != 0 && !Listed(groups, v.Ref(s, kSystem))) return false;
    // The count is the one expression a spawner cannot do without; the others may be absent.
    if (!CheckExpression(v, s, kCount, EEffectCodeKind::Float, true) ||
        !CheckExpression(v, s, kPattern, EEffectCodeKind::Matrix, false))
        return false;
    for (DWORD field : {kSpinAngle, kVectorScale})
        if (!CheckExpression(v, s, field, EEffectCodeKind::Float, false)) return false;
    for (DWORD k = 0; k < 9; ++k)
        if (!CheckExpression(v, s, kScalars + 4 * k, EEffectCodeKind::Float, false)) return false;
    return CheckShapeRef(v, s, kVelocityShape) && CheckShapeRef(v, s, kSpinAxis) && CheckShapeRef(v, s, kVectorShape);
}

// What the objects of a checked program occupy. The run writes into most
// of them (rows, flags, times, rates, matrices, records of templates) and
// trusts what the checks saw of the rest (offsets, counts, types, record
// sizes, operations). A byte one object writes may belong to no other
// object: otherwise the write of one would change, while the program runs,
// what was checked of the other. Expressions, shapes and module trees are
// taken again at every use; they claim what they write.
enum EClaimKind : std::uint64_t {
    CLAIM_HEADER,
    CLAIM_GROUP,
    CLAIM_TEMPLATE,
    CLAIM_INIT,
    CLAIM_SELECTOR,
    CLAIM_CONDITION,
    CLAIM_MOTION,
    CLAIM_OPERATOR,
    CLAIM_ARRAY,
    CLAIM_SUB_EMITTER,
    CLAIM_LIST_OBJECT,
    CLAIM_EMITTER,
    CLAIM_SHAPE,
    CLAIM_SPAWNER,
    CLAIM_FIELD,
    CLAIM_FRAME,
    CLAIM_WEIGHT,
};

class CProgramClaims {
public:
    explicit CProgramClaims(SParticleProgramView& v) : m_view(v) {}

    // Bytes [at, at + bytes) of the object of the kind at offset object;
    // written when the run writes them. One object may claim several spans.
    void Add(EClaimKind kind, DWORD object, DWORD at, DWORD bytes, bool written)
    {
        // The span is cut at the end of the block, and the comparison is made by subtraction so
        // that at + bytes cannot wrap.
        if (bytes == 0 || at >= m_view.size) return;
        const DWORD to = bytes <= m_view.size - at ? at + bytes : m_view.size;
        // The kind fills the upper half of the key: a template at 0x40 has the key 0x200000040.
        // Two groups sharing that template therefore claim one object and do not clash, while a
        // template and a group at the same offset are two objects and do.
        m_claims.push_back(SClaim{at, to, static_cast<std::uint64_t>(kind) << 32 | object, written});
    }
    void AddArray(DWORD holder, DWORD countField, DWORD arrayField)
    {
        const DWORD n = m_view.Get<DWORD>(holder + countField);
        // Arrays are claimed as not written, so two of them may overlap, but an object that is
        // written may not reach into one.
        if (const DWORD array = n ? m_view.Ref(holder, arrayField, 4 * n) : 0)
            Add(CLAIM_ARRAY, array, array, 4 * n, false);
    }
    void AddShape(DWORD at)
    {
        if (const CEffectShape* shape = ShapeAt(m_view, at)) Add(CLAIM_SHAPE, at, at, shape->size, true);
    }
    // The size includes a nested operator, whose row is written by the same bind.
    void AddOperator(DWORD op) { Add(CLAIM_OPERATOR, op, op, ParticleOperatorBytes(m_view, op), true); }
    // The controllers of a node: their array and each controller record.
    void AddControllers(DWORD holder, DWORD countField, DWORD arrayField)
    {
        AddArray(holder, countField, arrayField);
        for (DWORD k = 0, n = EffectControllerCount(m_view, holder, countField); k < n; ++k)
            if (const DWORD c = EffectControllerAt(m_view, holder, countField, arrayField, k)) AddOperator(c);
    }
    // A module tree claims the words its binding writes. Those may not be
    // words the binding reads (types, counts, references of the tree): a
    // module's row written over another's type or list would send the next
    // binding, and the run, through modules nobody checked.
    void AddMotion(DWORD m)
    {
        SBindingRecord record;
        // The real binding runs with a recorder attached, so the claims follow from what it does
        // and need no second list of its writes. The recorder is a local variable, so the pointer
        // has to be cleared before the function returns.
        m_view.record = &record;
        BindParticleMotion(m_view, m);
        m_view.record = nullptr;
        if (record.clash) m_readsWhatItWrites = true;
        for (const SRecordSpan& w : record.writes) Add(CLAIM_MOTION, m, w.from, w.to - w.from, true);
    }

    // Whether no written span shares a byte with a span of another object.
    bool Disjoint()
    {
        if (m_readsWhatItWrites) return false;
        // Sorting by start means that any earlier span reaching past the start of the current one
        // overlaps it, so one pass is enough.
        std::sort(m_claims.begin(), m_claims.end(), [](const SClaim& a, const SClaim& b) { return a.from < b.from; });
        // The furthest end reached so far, and the furthest of the other
        // objects than that one's: of all spans, and of the written ones.
        SFurthest all, written;
        for (const SClaim& c : m_claims) {
            // A written span may not meet any earlier span, and an unwritten one may not meet an
            // earlier written span. If A writes bytes 0 to 15 and B reads from 12, the written end
            // 16 lies past 12 and the test fails. Two unwritten spans may overlap.
            if ((c.written && all.Reaches(c)) || written.Reaches(c)) return false;
            all.Take(c);
            if (c.written) written.Take(c);
        }
        return true;
    }

private:
    struct SClaim {
        DWORD from, to;
        std::uint64_t object;
        bool written;
    };
    struct SFurthest {
        // The second end is needed when the furthest span belongs to the object being tested. If A
        // reaches 40 and B reaches 30, a further span of A from 20 must ignore the 40 but still
        // clash with B.
        DWORD end = 0, otherEnd = 0;
        // No claim can have this key, because the kinds in its upper half are small numbers.
        std::uint64_t object = ~std::uint64_t{0};
        // Whether a span of another object than c's, starting no later
        // than c, ends after c's start.
        bool Reaches(const SClaim& c) const { return (c.object != object ? end : otherEnd) > c.from; }
        void Take(const SClaim& c)
        {
            if (c.object == object) {
                if (c.to > end) end = c.to;
            } else if (c.to > end) {
                // When a new object takes the lead, the old leader's end becomes the best of the
                // others. After A to 16 and B to 48, end is 48 for B and otherEnd is 16.
                otherEnd = end;
                end = c.to;
                object = c.object;
            } else if (c.to > otherEnd) {
                otherEnd = c.to;
            }
        }
    };

    SParticleProgramView& m_view;
    std::vector<SClaim> m_claims;
    bool m_readsWhatItWrites = false;
};

// A checked group: its record, template, initialisation program, selectors,
// motion tree, condition, operators and, for class 3, its sub-emitters,
// list objects and sub-groups.
void ClaimGroup(CProgramClaims& claims, const SParticleProgramView& v, DWORD g)
{
    const int cls = v.Get<SHORT>(g + kClass);
    const SGroupFields f = GroupFields(cls);
    claims.Add(CLAIM_GROUP, g, g, cls == 3 ? kSubGroupSize : IsTrailClass(cls) ? kTrailGroupSize : kGroupSize, true);
    const DWORD tmpl = v.Ref(g, kTemplate, 4);
    claims.Add(CLAIM_TEMPLATE, tmpl, tmpl, v.Get<DWORD>(tmpl), true);
    // Initialisation programs are claimed as not written, at four bytes for the count and four for
    // every pair.
    if (const DWORD ip = v.Ref(g, kInitProgram)) claims.Add(CLAIM_INIT, ip, ip, 4 + 4 * v.Get<DWORD>(ip), false);
    // The claim stops where the rectangles begin; the row that BindFrameSelector writes lies
    // before that. A second selector of 0 stands for groups that are not trails.
    for (DWORD field : {f.selector, IsTrailClass(cls) ? kTrailSecondSelector : 0})
        if (const DWORD s = field ? v.Ref(g, field) : 0) claims.Add(CLAIM_SELECTOR, s, s, kSelectorRects, true);
    if (const DWORD m = v.Ref(g, f.motion)) claims.AddMotion(m);
    if (const DWORD c = v.Ref(g, f.condition)) {
        // The condition carries its shape inside itself, so both are claimed as one object.
        const CEffectShape* shape = ShapeAt(v, c + kConditionShape);
        claims.Add(CLAIM_CONDITION, c, c, kConditionShape + (shape ? shape->size : kEffectShapeHeadSize), true);
    }
    claims.AddArray(g, f.operatorCount, f.operators);
    if (const DWORD n = v.Get<DWORD>(g + f.operatorCount)) {
        const DWORD array = v.Ref(g, f.operators, 4 * n);
        for (DWORD k = 0; k < n; ++k)
            if (const DWORD entry = v.Get<DWORD>(array + 4 * k)) claims.AddOperator(g + entry);
    }
    if (cls != 3) {
        claims.AddArray(g, kExtraCount, kExtras);
        return;
    }
    // List 0 holds sub-emitters, list 2 sub-groups, and lists 1 and 3 plain list objects. The
    // count and array fields of successive lists lie four bytes apart.
    for (DWORD list = 0; list < 4; ++list) {
        claims.AddArray(g, kSubCounts + 4 * list, kSubArrays + 4 * list);
        const DWORD n = v.Get<DWORD>(g + kSubCounts + 4 * list);
        const DWORD array = n ? v.Ref(g, kSubArrays + 4 * list, 4 * n) : 0;
        for (DWORD k = 0; k < n; ++k) {
            const DWORD e = v.Get<DWORD>(array + 4 * k);
            if (!e) continue;
            if (list == 0) {
                claims.Add(CLAIM_SUB_EMITTER, g + e, g + e, kSubEmitterSize, true);
                claims.AddShape(v.Ref(g + e, kSubEmitterShape, kEffectShapeHeadSize));
                claims.AddArray(g + e, kSubEmitterCount, kSubEmitterArray);
            } else if (list == 2) {
                ClaimGroup(claims, v, g + e);
            } else {
                claims.Add(CLAIM_LIST_OBJECT, g + e, g + e, kListObjectSize, true);
            }
        }
    }
}

void ClaimWeight(CProgramClaims& claims, const SParticleProgramView& v, DWORD w, int depth, int& budget)
{
    // The limits are those of CheckWeight, and the tree is walked in the same order, so a tree
    // that passed the check is claimed completely.
    if (depth > kMaxNest || --budget < 0) return;
    claims.Add(CLAIM_WEIGHT, w, w, v.Get<DWORD>(w), true);
    // Kinds above 3 have no members, and their embedded falloff is already covered by the size of
    // the node.
    if (v.Get<DWORD>(w + 4) > 3) return;
    for (DWORD k = 0, n = v.Get<DWORD>(w + 16); k < n; ++k)
        if (const DWORD m = v.Ref(w, 20 + 4 * k, 16); m && m != w) ClaimWeight(claims, v, m, depth + 1, budget);
}

void ClaimField(CProgramClaims& claims, const SParticleProgramView& v, DWORD f, int depth, int& budget)
{
    if (depth > kMaxNest || --budget < 0) return;
    // A field reached by two paths is claimed twice under one key, which does not count as an
    // overlap.
    claims.Add(CLAIM_FIELD, f, f, v.Get<DWORD>(f), true);
    claims.AddControllers(f, kEffectFieldControllers, kEffectFieldControllers + 4);
    const DWORD kind = v.Get<DWORD>(f + 4);
    if (kind >= 10)
        if (const DWORD w = v.Ref(f, kEffectFieldWeight, 16)) ClaimWeight(claims, v, w, 0, budget);
    if (kind % 10 != 0) return;
    if (const DWORD frame = v.Ref(f, 32, kEffectFrameSize))
        claims.Add(CLAIM_FRAME, frame, frame, kEffectFrameSize, true);
    for (DWORD k = 0, n = v.Get<DWORD>(f + 44); k < n; ++k)
        if (const DWORD m = v.Ref(f, 48 + 4 * k, kEffectFieldData); m && m != f)
            ClaimField(claims, v, m, depth + 1, budget);
}

// Every object of a checked program claims its bytes; false when two of
// them share a byte that one of them writes.
bool ClaimsDisjoint(CEffectProgram& program)
{
    SParticleProgramView& v = program.GetView();
    CProgramClaims claims(v);
    // The header's fade fields and relocation word.
    claims.Add(CLAIM_HEADER, 0, 0, kEffectProgramHeaderSize, true);
    for (DWORD g : program.GetObjects(PROGRAM_GROUPS))
        if (g) ClaimGroup(claims, v, g);
    for (DWORD e : program.GetObjects(PROGRAM_EMITTERS)) {
        using namespace emitter_layout;
        if (!e) continue;
        claims.Add(CLAIM_EMITTER, e, e, kEffectEmitterSize, true);
        claims.AddShape(v.Ref(e, kShape, kEffectShapeHeadSize));
        claims.AddShape(v.Ref(e, kStoredShape, kEffectShapeHeadSize));
        claims.AddArray(e, kSpawnerCount, kSpawners);
        claims.AddControllers(e, kControllerCount, kControllers);
    }
    for (DWORD s : program.GetObjects(PROGRAM_SPAWNERS)) {
        using namespace spawner_layout;
        if (!s) continue;
        claims.Add(CLAIM_SPAWNER, s, s, kEffectSpawnerSize, true);
        for (DWORD field : {kVelocityShape, kSpinAxis, kVectorShape})
            claims.AddShape(v.Ref(s, field, kEffectShapeHeadSize));
    }
    for (DWORD f : program.GetObjects(PROGRAM_FIELDS)) {
        // Every top-level field starts with a full budget, just as it does in the check.
        int budget = kNestBudget;
        if (f) ClaimField(claims, v, f, 0, budget);
    }
    return claims.Disjoint();
}

}  // namespace

bool PrepareParticleProgram(CEffectProgram& program)
{
    SParticleProgramView& v = program.GetView();
    const std::vector<DWORD>& groups = program.GetObjects(PROGRAM_GROUPS);
    const std::vector<DWORD>& spawners = program.GetObjects(PROGRAM_SPAWNERS);
    // Groups come first because the later steps follow their sub-group lists and use their offsets
    // as spawner targets.
    for (DWORD g : groups)
        if (g && !CheckGroup(v, g, spawners, program.GetObjects(PROGRAM_FIELDS))) return false;
    // Spawners fill the program's groups and the sub-groups of its
    // sub-system groups.
    std::vector<DWORD> targets = groups;
    for (DWORD g : groups) {
        if (!g || v.Get<SHORT>(g + kClass) != 3) continue;
        const DWORD n = v.Get<DWORD>(g + kSubCounts + 8);
        const DWORD array = n ? v.Ref(g, kSubArrays + 8, 4 * n) : 0;
        for (DWORD k = 0; k < n; ++k)
            if (const DWORD e = v.Get<DWORD>(array + 4 * k)) targets.push_back(g + e);
    }
    for (DWORD e : program.GetObjects(PROGRAM_EMITTERS))
        if (e && !CheckEmitter(v, e, spawners)) return false;
    // This needs the finished target list; with the groups alone, a spawner that fills a sub-group
    // would be refused.
    for (DWORD s : spawners)
        if (s && !CheckSpawner(v, s, targets)) return false;
    for (DWORD f : program.GetObjects(PROGRAM_FIELDS)) {
        int budget = kNestBudget;
        if (f && !CheckField(v, f, 0, budget)) return false;
    }
    // The overlap test has to come before binding, since binding is where rows and flags start to
    // be written into the block.
    if (!ClaimsDisjoint(program)) return false;
    // Emitters, spawners, the groups, the fields last.
    for (DWORD k = 0; k < groups.size(); ++k) program.GetGroup(k)->Bind(&program, groups[k]);
    program.BindEmitterSide();
    // Activation waits until the emitter side is bound, and it skips the empty slots.
    for (DWORD k = 0; k < groups.size(); ++k)
        if (groups[k]) program.GetGroup(k)->Activate();
    program.BindFields();
    return true;
}
