// The particle runtime of kind-1 effect elements: the objects of a particle
// program block, their preparation and the constant operation tables they are
// bound to, particle groups with their spawning and initialisation programs,
// frame selectors. The emitter-side nodes that feed them (emitters,
// spawners, frames, shapes, fields, envelopes) are those of effectnodes.h:
// one class each, whatever a caller calls them. A particle transform is a
// CEffectFrame; a particle shape a CEffectShape (its size measure GetSize,
// its random point SamplePoint, its test Contains); a value curve a
// CEffectEnvelope (Evaluate, IsActive, Bind, Unbind); a particle field a
// CEffectField (Evaluate); the emitter that fills a group a CEffectSpawner
// (EmitFromSubEmitter for the sub-emitters of framed particles).
//
// A program block is a byte image; its objects are plain records whose
// references are 32-bit offsets relative to the object holding the field
// (0 none). Offsets stay offsets in memory: a reference is resolved through
// the program's bounds-checked view each time it is followed, and a bound
// object keeps the row of its operation table by its type number (the 32-bit
// operation slot of the record holds row + 1, 0 while unbound). Preparation
// checks every type number, reference, array, record size, attribute offset
// and initialisation operation before anything runs; a program that fails
// is refused as a whole.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/particles/effectnodes.h"
#include "engine3d/particles/effectsprite.h"
#include "win32/windef.h"

// Room for the render items of particle groups, in chunks of one size: a
// group takes chunks as its frames need them and gives them back when it is
// released, and the next group takes those, so that effects ending and
// starting ask nothing more from the heap once the chunks are there. The
// particle memory's holder owns the pool (CurrentFrameItemPool).
class CFrameItemPool {
public:
    static constexpr std::size_t kChunkBytes = 4096;
    // Where the items of a chunk start (the link to the next chunk of a
    // group comes first).
    static constexpr std::size_t kChunkHead = 16;

    CFrameItemPool() = default;
    ~CFrameItemPool();
    CFrameItemPool(const CFrameItemPool&) = delete;
    CFrameItemPool& operator=(const CFrameItemPool&) = delete;

    // A chunk of kChunkBytes, 16-byte aligned, its link cleared; null when
    // there is none to be had.
    BYTE* Take();
    // Keeps a chunk that Take gave for the next Take.
    void Give(BYTE* chunk);
    std::size_t GetFreeChunks() const { return m_nFree; }

    static BYTE* Next(const BYTE* chunk)
    {
        BYTE* next;
        std::memcpy(&next, chunk, sizeof next);
        return next;
    }
    static void SetNext(BYTE* chunk, BYTE* next) { std::memcpy(chunk, &next, sizeof next); }

private:
    BYTE* m_pFree = nullptr;
    std::size_t m_nFree = 0;
};
// The pool of the current particle memory holder.
CFrameItemPool& CurrentFrameItemPool();

// Render items of one frame at addresses that stay put while more are added
// (the draw sink keeps pointers to them); the room of earlier frames is used
// again, so that a steady frame allocates nothing, and the room of a
// released group goes back to the pool.
template <class T>
class CFrameItems {
public:
    static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>,
                  "frame items are plain records");
    static_assert(alignof(T) <= 16 && sizeof(T) <= CFrameItemPool::kChunkBytes - CFrameItemPool::kChunkHead,
                  "frame items fit a chunk");
    static constexpr std::size_t kPerChunk = (CFrameItemPool::kChunkBytes - CFrameItemPool::kChunkHead) / sizeof(T);

    CFrameItems() = default;
    ~CFrameItems() { Release(); }
    CFrameItems(const CFrameItems&) = delete;
    CFrameItems& operator=(const CFrameItems&) = delete;
    CFrameItems(CFrameItems&& other) noexcept
        : m_pFirst(other.m_pFirst), m_pCurrent(other.m_pCurrent), m_nInCurrent(other.m_nInCurrent),
          m_count(other.m_count)
    {
        other.m_pFirst = other.m_pCurrent = nullptr;
        other.m_nInCurrent = other.m_count = 0;
    }
    CFrameItems& operator=(CFrameItems&&) = delete;

    // The stored copy of item; null when no room can be had.
    T* Add(const T& item)
    {
        if (!m_pFirst) {
            m_pFirst = m_pCurrent = CurrentFrameItemPool().Take();
            if (!m_pFirst) return nullptr;
            m_nInCurrent = 0;
        } else if (m_nInCurrent == kPerChunk) {
            BYTE* next = CFrameItemPool::Next(m_pCurrent);
            if (!next) {
                next = CurrentFrameItemPool().Take();
                if (!next) return nullptr;
                CFrameItemPool::SetNext(m_pCurrent, next);
            }
            m_pCurrent = next;
            m_nInCurrent = 0;
        }
        T* stored = ::new (m_pCurrent + CFrameItemPool::kChunkHead + m_nInCurrent * sizeof(T)) T(item);
        ++m_nInCurrent;
        ++m_count;
        return stored;
    }
    std::size_t Size() const { return m_count; }
    // Empty for the next frame, the room kept.
    void Clear()
    {
        m_pCurrent = m_pFirst;
        m_nInCurrent = 0;
        m_count = 0;
    }
    // Empty, the room given back to the pool.
    void Release()
    {
        if (m_pFirst) {
            CFrameItemPool& pool = CurrentFrameItemPool();
            for (BYTE* chunk = m_pFirst; chunk;) {
                BYTE* next = CFrameItemPool::Next(chunk);
                pool.Give(chunk);
                chunk = next;
            }
        }
        m_pFirst = m_pCurrent = nullptr;
        m_nInCurrent = 0;
        m_count = 0;
    }

private:
    BYTE* m_pFirst = nullptr;
    BYTE* m_pCurrent = nullptr;  // where the next item goes
    std::size_t m_nInCurrent = 0;
    std::size_t m_count = 0;
};

class CEffectProgram;
class CParticleGroup;
class IEffectDrawSink;
struct CEffectCamera;
struct SEffectParam;
struct SParticlePage;
struct SParticleRecord;

// What a binding touched, recorded while the preparation binds an object:
// the spans it wrote, and whether it wrote a byte it had read or read a byte
// it had written. From that clash on the view writes nothing more and reads
// zeros, so that a binding gone astray ends at once instead of following a
// count or a reference it wrote itself.
struct SBindingRecord {
    std::vector<SRecordSpan> writes;
    std::unordered_set<DWORD> read, written;  // the bytes, as offsets in the block
    bool clash = false;
};

// A bounded view of a program block.
struct SParticleProgramView {
    BYTE* base = nullptr;
    DWORD size = 0;
    // While set, every Get and Set goes into the record.
    SBindingRecord* record = nullptr;

    bool Has(DWORD at, DWORD bytes) const { return base && at <= size && bytes <= size - at; }
    // Zero outside the block (or after a clash of the binding record). The
    // particle updates read through here for every record: kept inline.
    template <class T>
    T Get(DWORD at) const
    {
        T value{};
        if (!Has(at, sizeof(T))) return value;
        if (record && !Note(at, sizeof(T), false)) return value;
        std::memcpy(&value, base + at, sizeof(T));
        return value;
    }
    template <class T>
    void Set(DWORD at, T value)
    {
        if (!Has(at, sizeof(T))) return;
        if (record && !Note(at, sizeof(T), true)) return;
        std::memcpy(base + at, &value, sizeof(T));
    }
    // The object referenced by the word at holder + field: holder + value,
    // 0 when the value is 0 or the object (bytes long) leaves the block.
    DWORD Ref(DWORD holder, DWORD field, DWORD bytes = 4) const;
    BYTE* At(DWORD at) const { return base + at; }
    // Enters an access into the record; false, and the access is skipped,
    // from the first clash on.
    bool Note(DWORD at, DWORD bytes, bool write) const;
};

// Particle attributes (index into a group's attribute table).
enum EParticleAttribute : int {
    ATTR_COLOUR = 1,
    ATTR_NOISE_INPUT = 3,
    ATTR_WORLD_MATRIX = 5,
    ATTR_WORLD_POSITION = 6,
    ATTR_LOCAL_MATRIX = 7,
    ATTR_INVERSE_LOCAL_MATRIX = 8,
    ATTR_LOCAL_POSITION = 9,
    ATTR_VELOCITY = 10,
    ATTR_ANGULAR_VELOCITY = 11,
    ATTR_TRANSFORM = 12,
    ATTR_SECOND_TRANSFORM = 13,
    ATTR_PIVOT = 15,
    ATTR_INERTIA = 16,
    ATTR_SOURCE = 26,
    ATTR_MASS = 27,
    ATTR_DRAG = 28,
    ATTR_K3 = 29,
    ATTR_RED = 32,
    ATTR_ALPHA = 35,
    ATTR_SECOND_RED = 44,
    ATTR_COUNTER = 50,
    ATTR_COUNT = 52,
};
// Bytes an attribute takes in a record (matrices 64, vectors 16, else 4).
DWORD ParticleAttributeSize(int attribute);
// The partner of an attribute for copies and inverses; -1 none.
int ParticleAttributePartner(int attribute);
// Parameter id of a group message -> attribute, -1 none.
int ParameterAttribute(DWORD id);

// Operation table sizes (rows per table).
inline constexpr int kParticleGroupClasses = 7, kMotionModuleTypes = 12, kOperatorTypes = 28, kFrameSelectorTypes = 4,
                     kConditionTypes = 4;
inline constexpr int kForwardInitOps = 17;

// Record byte offsets of the program objects.
namespace particle_layout {
// Particle group (classes 0 to 2).
inline constexpr DWORD kClass = 4, kPrepared = 6, kOptions = 8, kPageFactor1 = 12, kPageFactor2 = 16, kTemplate = 20,
                       kProgram = 36, kEnabled = 40, kClassRow = 44, kHookValue = 52, kInitProgram = 56,
                       kAttributes = 64, kSelector = 272, kMotion = 276, kOperatorCount = 280, kOperators = 284,
                       kFlags = 288, kExtraCount = 292, kExtras = 296, kCondition = 300, kGroupSize = 304;
// Class 3 after the attribute table.
inline constexpr DWORD kSubMotion = 272, kSubOperatorCount = 276, kSubOperators = 280, kSubFlags = 284,
                       kSubCondition = 288, kSubCounts = 292, kSubArrays = 308, kSubGroupSize = 324;
// Class-3 records: a transform at 80, age, life, the sub-emitter slots.
inline constexpr DWORD kSubTransform = 80, kSubAge = 304, kSubLife = 308, kSubSlotCount = 312, kSubSlots = 316;
// The slots a class-3 record of recordSize bytes holds of the count in its
// slot-count word: the word is a word of the record, which the record's own
// operations may have written, and slots past the record's end are none.
inline DWORD HeldSubSlots(DWORD count, DWORD recordSize)
{
    const DWORD room = recordSize > kSubSlots ? (recordSize - kSubSlots) / 12 : 0;
    return count < room ? count : room;
}
// The fields of a group record that move with its class (selector 0: none).
struct SGroupFields {
    DWORD selector, motion, operatorCount, operators, flags, condition;
};
inline SGroupFields GroupFields(int cls)
{
    return cls == 3 ? SGroupFields{0, kSubMotion, kSubOperatorCount, kSubOperators, kSubFlags, kSubCondition}
                    : SGroupFields{kSelector, kMotion, kOperatorCount, kOperators, kFlags, kCondition};
}
// Frame selector: type, operation slot, rate or hold, count, rectangles.
inline constexpr DWORD kSelectorRate = 8, kSelectorCount = 12, kSelectorRects = 16;
// Pair (motion) module and operator headers.
inline constexpr DWORD kModuleType = 4, kModulePrepared = 8, kModuleRow = 12, kModuleSize = 16;
inline constexpr DWORD kOperatorType = 4, kOperatorOutput = 8, kOperatorRow = 12, kOperatorSize = 16;
// Condition module: type, test mask, action slot, its transform, the local,
// shape-space and test matrices, then the shape object.
inline constexpr DWORD kConditionType = 4, kConditionMask = 8, kConditionAction = 12, kConditionTransform = 16,
                       kConditionLocal = 240, kConditionShapeSpace = 304, kConditionTest = 368, kConditionShape = 432;
// The condition's shape is a CEffectShape of any kind.
inline constexpr DWORD kConditionSize = kConditionShape + kEffectShapeHeadSize;
// Second- and fourth-list objects: a header word, type and prepared word.
inline constexpr DWORD kListObjectSize = 12;
// Particle records of classes 0 and 1, and 2.
inline constexpr DWORD kItem = 16, kItemColour = 32, kItemTexture = 24, kItemSubIndex = 26, kItemUV = 48,
                       kItemPosition = 64, kItemMatrix = 64;
inline constexpr DWORD kFrameFirst = 80, kFrameCurrent = 84, kLife = 88, kAge = 92, kQuadRecordSize = 96;
inline constexpr DWORD kMatrixFrameFirst = 128, kMatrixLife = 136, kMatrixRecordSize = 144;
// Trail groups (classes 4 to 6) after the condition module: head cap,
// history length, sample interval, fade rate, second frame selector.
inline constexpr DWORD kTrailHeadCap = 304, kTrailHistory = 306, kTrailInterval = 308, kTrailFadeRate = 312,
                       kTrailSecondSelector = 316, kTrailGroupSize = 320;
// Trail records: width, newest and oldest ring index; the rest by class
// (TrailLayout).
inline constexpr DWORD kTrailWidth = 40, kTrailNewest = 44, kTrailOldest = 46, kTrailHead = 48;
// Sub-emitters of class-3 groups.
inline constexpr DWORD kSubEmitterPrepared = 4, kSubEmitterShape = 8, kSubEmitterRateMode = 12,
                       kSubEmitterFadeScaling = 13, kSubEmitterSpread = 14, kSubEmitterOrient = 15,
                       kSubEmitterCount = 16, kSubEmitterArray = 20, kSubEmitterGroup = 28, kSubEmitterSlot = 32,
                       kSubEmitterSize = 40;
}  // namespace particle_layout

// Where a trail class keeps its fields in a record: colour, fade start, the
// frame state, the second selector's first and current frame (16-bit for
// class 6), the velocity estimates (one per edge), the sample ring and the
// bytes a sample takes (edges x 16, then time, fade, colour and a spare word).
struct STrailLayout {
    DWORD colour, fadeStart, frame, secondFirst, secondCurrent;
    bool shortFrames;
    DWORD velocity, samples, edges;
    std::size_t stride;
    DWORD Time() const { return 16 * edges; }
    DWORD Fade() const { return 16 * edges + 4; }
    DWORD SampleColour() const { return 16 * edges + 8; }
};
inline bool IsTrailClass(int cls) { return cls >= 4 && cls <= 6; }
STrailLayout TrailLayout(int cls);
// The trail of a record: one sample at the head, or the frames started over
// first.
void StartTrail(BYTE* record, int cls);
void RestartTrail(BYTE* record, int cls);
// Ages and fades the samples and adds those the interval asks for.
void UpdateTrailHistory(BYTE* record, int cls, DWORD history, float interval, float fadeRate, float seconds);
// Live samples of a ring of history slots.
DWORD TrailSampleCount(const BYTE* record, DWORD history);

// Group option and flag bits.
enum : DWORD { GROUP_NO_INHERIT = 2 };
enum : DWORD {
    GROUP_KILL_AT_END = 1,
    GROUP_KILL_TRANSPARENT = 2,
    GROUP_KILL_HIDDEN = 8,
    GROUP_KILL_ORPHANS = 16,
    GROUP_KILL_SPENT = 32,  // class 3: records whose sub-emitters are all spent
};

// Frame selectors: a frame state inside a particle record.
struct SFrameState {
    DWORD first;
    DWORD current;
    float life;
    float age;
};
// The five operations of a selector over its record (type, rate or hold,
// count, rectangles); a count of 0 (or hold x count of 0) acts as one frame.
void AdvanceFrame(const SParticleProgramView& view, DWORD selector, SFrameState* state);
DWORD FrameAtTime(const SParticleProgramView& view, DWORD selector, DWORD current, DWORD first, float age, float life);
void StartFrames(const SParticleProgramView& view, DWORD selector, SFrameState* state, DWORD v);
// u0, v0, u1, v1 into out; (0, 0, 1, 1) when the frame lies outside.
void GetFrameRect(const SParticleProgramView& view, DWORD selector, DWORD value, float out[4]);
DWORD StartFrame(const SParticleProgramView& view, DWORD selector, DWORD v);
void BindFrameSelector(SParticleProgramView& view, DWORD selector);

// The class operation that every class but 3 shares.
int IsReady(int a, int b);

// What a spawner hands each new particle.
struct ParticlePlacement {
    CEffectSpawner* emitter;
    D3DXMATRIX matrix;
    D3DXVECTOR4 position;
    CEffectFrame* source;
};

// The parameter of group message 8: the motion hook and its value.
struct SMotionHookParam {
    void (*hook)(CParticleGroup* group, BYTE* record, float seconds);
    DWORD value;
};

// The parameter of class-3 message 7: a code for the group's own objects.
struct SSubMessage {
    DWORD code;
    void* parameter;
};

// A sub-emitter of a class-3 group: each live, active record of the group
// emits through the spawners it lists at the rate of its own slot.
class CSubEmitter {
public:
    CSubEmitter(CEffectProgram* program, DWORD at) : m_pProgram(program), m_at(at) {}
    void Prepare();
    void EmitForRecord(BYTE* record, DWORD recordSize, float seconds);

private:
    CEffectProgram* m_pProgram;
    DWORD m_at;
};

// The render item of a visible trail for one frame: drawn by its class's
// callback from its record.
struct STrailItem : SEffectCustomItem {
    BYTE* record = nullptr;
};

// Group class operations and messages over a group record of a program.
struct CEffectEnvelope;
// An operator as the update runs it on every record: its place in the
// program, type and output, and for the curve types the record offsets of
// their input, life and scale, their period and their envelope, read once.
struct SParticleOperatorCode {
    DWORD at = 0;
    DWORD type = 0;
    DWORD out = 0;
    DWORD input = 0, normaliser = 0, scale = 0;
    float period = 0.0f;
    const CEffectEnvelope* curve = nullptr;  // null: run from the program
};

class CParticleGroup {
public:
    // Page state (Part of the particle memory).
    const BYTE* recordTemplate = nullptr;
    DWORD pageCount1 = 1, pageCount2 = 1;
    DWORD tag = 0;
    SParticlePage* firstPage = nullptr;
    SParticlePage* currentPage = nullptr;

    DWORD GetRecordSize() const;
    static SParticleRecord* AcquireRecord(CParticleGroup* group);
    // False when AcquireRecord would find no record now: every page of the
    // group is full and the buffer has refused a page of its size since a
    // block was last given back. Nothing but giving blocks or records back
    // changes that, so an emission into groups that all answer false places
    // nothing, however many points it takes.
    static BOOL MayAcquireRecord(const CParticleGroup* group);
    static void TrimPages(CParticleGroup* group);
    static void ReleasePages(CParticleGroup* group);

    // The group record at offset of the program.
    void Bind(CEffectProgram* program, DWORD record);
    // Class row, pages reset, preparation, prepared flag.
    void Activate();
    void Tick(float seconds);
    // A new frame: the render items of the last one are no longer drawn.
    void NewFrame();
    // The class operations.
    void UpdateParticle(BYTE* record, float seconds);
    void OnMessage(DWORD code, void* parameter);
    void Update(float seconds);
    void Submit(IEffectDrawSink* sink, const CEffectCamera& camera);
    void ReleaseOrphans();
    void RefreshMotionHook() {}
    void RunFinishProgram(BYTE* record);
    BOOL HasLiveParticles() const;
    int GetVerticesPerParticle() const;
    void Release();
    // A new particle from a spawner at placement P and position, born
    // seconds ago; null when no record can be had.
    BYTE* Spawn(CEffectSpawner* spawner, const D3DXMATRIX& P, const D3DXVECTOR4& position, CEffectFrame* source,
                float seconds);
    void RunInitProgram(BYTE* record, const ParticlePlacement& placement);
    void RunInitProgramReverse(BYTE* record);
    void Kill(BYTE* record);

    int GetClass() const;
    DWORD GetFlags() const;
    DWORD GetOptions() const;
    BOOL IsEnabled() const;
    int Attribute(int a) const;
    // Trail groups: the ring size, sample interval, head cap and selectors.
    DWORD GetTrailHistory() const;
    float GetTrailInterval() const;
    BOOL HasHeadCap() const;
    DWORD GetSelector() const;
    DWORD GetSecondSelector() const;
    // Record byte of the colour the group's particles draw with.
    DWORD ColourAt() const;
    DWORD GetRecord() const { return m_dwRecord; }
    CEffectProgram* GetProgram() const { return m_pProgram; }
    DWORD CountLive() const;
    // Whether record is a live record of this class-3 group or of one of its
    // sub-groups.
    BOOL HoldsSubSystemRecord(const BYTE* record) const;
    CParticleGroup* GetSubGroup(DWORD k) { return k < m_subGroups.size() ? &m_subGroups[k] : nullptr; }
    // The motion hook (message 8), kept beside the record.
    using MotionHook = void (*)(CParticleGroup* group, BYTE* record, float seconds);
    MotionHook GetMotionHook() const { return m_pMotionHook; }

    // The draw callbacks of the three trail classes.
    static void DrawRibbonTrail(SEffectRenderItem* item, CEffectSpriteRenderer* renderer, void* group,
                                const D3DXMATRIX* m);
    static void DrawLineTrail(SEffectRenderItem* item, CEffectSpriteRenderer* renderer, void* group,
                              const D3DXMATRIX* m);
    static void DrawBandTrail(SEffectRenderItem* item, CEffectSpriteRenderer* renderer, void* group,
                              const D3DXMATRIX* m);

private:
    void UpdateTrailParticle(BYTE* record, float seconds);
    void SubmitTrails(IEffectDrawSink* sink, const CEffectCamera& camera);
    template <class F>
    void ForEachSubEmitter(F&& fn);
    void UpdateSubSystem(BYTE* record, float seconds);
    // The group's operators on a record, in array order.
    void RunOperators(BYTE* record, float seconds);
    void DecodeOperators();
    // The motion module (and the motion hook) on a record.
    void RunMotion(BYTE* record, float seconds);
    void UpdateSubSystems(float seconds);
    DWORD GroupField(DWORD particle_layout::SGroupFields::*field) const;
    void TestCondition(BYTE* record);
    // Every live record, page by page; the successor is taken first, as
    // the record may die in fn.
    template <class F>
    void WalkLive(F&& fn)
    {
        for (SParticlePage* page = firstPage; page; page = NextPage(page)) {
            currentPage = page;
            const SRecordLinks links = LinksOf(page);
            for (SParticleRecord* r = FirstLive(page); r;) {
                SParticleRecord* next = NextRecord(links, r);
                fn(reinterpret_cast<BYTE*>(r));
                r = next;
            }
        }
    }
    static SParticlePage* NextPage(SParticlePage* page);
    static SParticleRecord* FirstLive(SParticlePage* page);
    // The buffer a page lies in, found once for a walk over its records.
    struct SRecordLinks {
        BYTE* base = nullptr;
        DWORD length = 0;
    };
    static SRecordLinks LinksOf(const SParticlePage* page);
    static SParticleRecord* NextRecord(const SRecordLinks& links, const SParticleRecord* record);
    void Rescale(int channel, int oldValue, int newValue);
    const SParticleProgramView& View() const;
    DWORD Field(DWORD at) const;
    BYTE* Template() const;

    CEffectProgram* m_pProgram = nullptr;
    DWORD m_dwRecord = 0;
    SParticlePage* m_pWalkPage = nullptr;
    MotionHook m_pMotionHook = nullptr;
    // The render items of this frame's submissions (after-images submit a
    // group more than once a frame): kept in place until the next frame.
    CFrameItems<SEffectQuadItem> m_items;
    CFrameItems<STrailItem> m_trailItems;
    // Class 3: its own groups.
    std::vector<CParticleGroup> m_subGroups;
    // The operators read from the program at the start of an update, which
    // every record of the update then runs; valid during Update only.
    std::vector<SParticleOperatorCode> m_operatorCodes;
    bool m_bOperatorsDecoded = false;
};

// Operators: the rules that change one attribute of a record every update.
// op is the operator's offset in the program block.
bool CheckParticleOperator(const SParticleProgramView& view, DWORD op, DWORD recordSize, int depth = 0);
void BindParticleOperator(SParticleProgramView& view, DWORD op);
void ReleaseParticleOperator(SParticleProgramView& view, DWORD op);
void ApplyParticleOperator(const CParticleGroup& group, DWORD op, BYTE* record, DWORD recordSize, float seconds);
// Reads an operator for the update; false for one that is not bound (it
// does nothing).
bool DecodeParticleOperator(const SParticleProgramView& view, DWORD op, SParticleOperatorCode* code);
// The same as ApplyParticleOperator on the operator read.
void RunParticleOperator(const CParticleGroup& group, const SParticleOperatorCode& code, BYTE* record, DWORD recordSize,
                         float seconds);
// The bytes of a checked operator record from op on: its header, own fields
// and inner operators (an expression's code excluded).
DWORD ParticleOperatorBytes(const SParticleProgramView& view, DWORD op, int depth = 0);
// 1 while the operator can still change its output for the record.
int IsParticleOperatorActive(const SParticleProgramView& view, DWORD op, const BYTE* record);

// Motion modules, with their forces, vector sources and rigid-body motions
// and forces. What their checks read: the block, the group's attribute table
// (-1 absent; present ones checked to fit the record), its record size and
// the offsets of the program's fields (the only fields a source may read).
struct SParticleModuleCheck {
    const SParticleProgramView& view;
    const int* attributes;
    DWORD recordSize;
    const std::vector<DWORD>& fields;
};
// m is the module's offset in the program block.
bool CheckParticleMotion(const SParticleModuleCheck& check, DWORD m, int depth = 0);
// Binds the module to row (0: the row of its type) with everything it holds
// or references.
void BindParticleMotion(SParticleProgramView& view, DWORD m, DWORD row = 0);
void ApplyParticleMotion(const CParticleGroup& group, DWORD m, BYTE* record, float seconds, int depth = 0);
// Turns the rotation rows of M (row 3 kept) by the angular velocity w over dt
// seconds: about w by atan(|w| dt).
void RotateOrientation(D3DXMATRIX* M, const D3DXVECTOR4& w, float dt);

// Checks and prepares every object of a program: false when a type,
// reference, array, size, attribute or initialisation operation is refused.
bool PrepareParticleProgram(CEffectProgram& program);
