// The nodes of a particle image: emitter shapes, moving frames, attribute
// envelopes, falloff curves and field weights, force fields, emitters and
// spawners.
//
// Every node begins with its size in bytes, its kind, a bound flag and an
// operation word. Nodes keep their stored byte layout in memory (controllers
// address node fields by byte offset), so nothing wider than 32 bits is ever
// written into the image: references between nodes stay offsets relative to
// the holding node and are resolved through the image's bounds-checked view
// each time they are followed; the operation word holds kind + 1 once bound
// (0 while unbound); a frame's target words hold a fingerprint of the
// connector they were taken from (the connector itself is read from the
// effect part's attachment list by slot) or, for a copying frame, the byte
// distance from the frame to its source matrix. Emitters, spawners and fields
// are reached through small handle objects (image and node offset); shapes,
// frames and envelopes are plain records that also live in particles.
#pragma once

#include <cstddef>

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class CEffectProgram;
class CParticleGroup;
struct SEffectParam;
namespace vsg {
class IConnector;
}

// ---- The part a program runs in ---------------------------------------------

inline constexpr int kEffectContextSlots = 10;

// What a program reads of the effect part that runs it: the attachments of
// the part's list by slot (0 to kEffectContextSlots - 1; the targets of its
// frames) and the part's texture base (added to the texture numbers its
// spawners give).
class IEffectProgramOwner {
public:
    virtual vsg::IConnector* GetContextSlot(int index) const = 0;
    virtual int GetTextureBase() const = 0;

protected:
    ~IEffectProgramOwner() = default;
};

// ---- Shapes -----------------------------------------------------------------

inline constexpr int kEffectShapeKinds = 11;
inline constexpr DWORD kEffectShapeHeadSize = 80;

// Placement matrix at 16 (rows x, y, z, translation), the kind's parameters
// and derived values from 80 on.
struct CEffectShape {
    DWORD size;
    DWORD kind;
    DWORD bound;
    DWORD row;
    D3DXMATRIX matrix;

    // Parameters plus derived values, and the parameters alone; -1 for an
    // unknown kind.
    static int FloatCount(DWORD kind);
    static int ParamCount(DWORD kind);
    // The size a node of the kind has.
    static DWORD NodeSize(DWORD kind) { return kEffectShapeHeadSize + 4 * static_cast<DWORD>(FloatCount(kind)); }

    float* Values() { return reinterpret_cast<float*>(reinterpret_cast<BYTE*>(this) + kEffectShapeHeadSize); }
    const float* Values() const
    {
        return reinterpret_cast<const float*>(reinterpret_cast<const BYTE*>(this) + kEffectShapeHeadSize);
    }

    // Row from the kind, bound flag set, derived values computed.
    void Bind();
    int GetDimension() const;
    float GetSize() const;
    // A random point of the shape, placed by the matrix.
    void SamplePoint(D3DXVECTOR4* out) const;
    void SamplePoints(DWORD count, D3DXVECTOR4* out) const;
    // 1 inside, 0 outside; the point is given in the shape's own space.
    int Contains(const D3DXVECTOR4& point) const;
    void Prepare();
    int GetFloatCount() const { return FloatCount(kind); }
    int GetParamCount() const { return ParamCount(kind); }
};
static_assert(sizeof(CEffectShape) == kEffectShapeHeadSize, "shape head is 80 bytes");

// n emissions that fall into a frame of dt seconds at a rate of a per
// frame, each from a fresh point of the shape: spread over the frame (a
// point emitted t seconds before the frame's end moved back along the motion
// the velocity matrix gives) or all at the frame's end. emit(point, t).
template <class F>
void EmitOverFrame(const CEffectShape& shape, const D3DXMATRIX& velocity, DWORD n, float a, float dt, bool spread,
                   F&& emit)
{
    if (spread && dt > 0.0f && n > 1) {
        const float step = dt / a;
        for (DWORD k = n - 1; k >= 1; --k) {
            D3DXVECTOR4 p, v;
            shape.SamplePoint(&p);
            D3DXVec4Transform(&v, &p, &velocity);
            const float t = static_cast<float>(k) * step;
            p.x -= v.x * t;
            p.y -= v.y * t;
            p.z -= v.z * t;
            emit(p, t);
        }
        n = 1;
    }
    for (DWORD k = 0; k < n; ++k) {
        D3DXVECTOR4 p;
        shape.SamplePoint(&p);
        emit(p, 0.0f);
    }
}

struct SParticleProgramView;
// The shape node at an offset of the image when it is one now: a known kind
// and the size of that kind, inside the image. Taken again at every use
// (nodes the data lays over each other may change what a shape holds).
CEffectShape* ShapeAt(const SParticleProgramView& view, DWORD at);

// ---- Frames -----------------------------------------------------------------

enum EEffectFrameKind : DWORD { FRAME_FOLLOW = 0, FRAME_PLACE = 1, FRAME_AIM = 2, FRAME_FACE = 3, FRAME_COPY = 4 };
inline constexpr DWORD kEffectFrameSize = 224;

// A moving coordinate system: current matrix, its inverse and its change per
// second, from up to two targets of the effect part's attachment list (or,
// kind 4, from a source matrix its owner keeps).
struct CEffectFrame {
    DWORD size;
    DWORD kind;
    DWORD bound;  // also counts the particles that take the frame as their source
    DWORD row;
    D3DXMATRIX current;
    D3DXMATRIX inverse;
    D3DXMATRIX velocity;
    DWORD targetA;  // fingerprint of target A; kind 4: distance to the source matrix
    DWORD targetB;
    SHORT slotA;
    SHORT connectorA;
    SHORT slotB;
    SHORT connectorB;

    // Row and bound flag; targets cleared, matrices kept.
    void Bind();
    // Bind, then Rebind.
    BOOL BindTargets(const IEffectProgramOwner* list);
    // Targets from the list by slot; when either changed the frame updates
    // with dt 0. TRUE when something changed.
    BOOL Rebind(const IEffectProgramOwner* list);
    // Kind 4 bound to a source matrix (null: identity), then updated.
    void BindSource(const D3DXMATRIX* source);
    void SetSource(const D3DXMATRIX* source);
    const D3DXMATRIX* GetSource() const;
    // Current, velocity and inverse matrices.
    void Update(const IEffectProgramOwner* list, float dt);
    void Compute(const IEffectProgramOwner* list, D3DXMATRIX* out) const;
    BOOL IsValid() const;
    // Unbound and without a source.
    void Detach() { row = 0; }
};
static_assert(sizeof(CEffectFrame) == kEffectFrameSize, "frames are 224 bytes");

// ---- Envelopes --------------------------------------------------------------

inline constexpr int kEffectEnvelopeKinds = 12;
inline constexpr DWORD kEffectEnvelopeSize = 44;

// A curve driving one float over time: ramps, lags and two segments with a
// hold between them.
struct CEffectEnvelope {
    DWORD size;
    DWORD kind;
    DWORD bound;
    DWORD row;
    float data[7];

    void Bind();
    void Unbind();
    // Writes the value at t; the lag segments step from *value.
    void Evaluate(float* value, float t, float dt) const;
    BOOL IsActive(float t) const;
};
static_assert(sizeof(CEffectEnvelope) == kEffectEnvelopeSize, "envelopes are 44 bytes");

// ---- Falloff curves and weights ----------------------------------------------

// Falloff node: header, start t0, width w, then (kind 5) an expression.
inline constexpr DWORD kEffectFalloffSize = 24;
inline constexpr int kEffectFalloffKinds = 6, kEffectWeightKinds = 8;

// A falloff curve at x; the expression kind reads x as its context's first
// float. 0 for a node that is not a falloff.
float EvaluateFalloff(const SParticleProgramView& view, DWORD falloff, float x);
// The weight at a point, its per-frame update and its binding with the node
// that owns it (its vectors at the attribute offsets, its time).
float EvaluateWeight(const SParticleProgramView& view, DWORD weight, const D3DXVECTOR4& point);
void UpdateWeight(SParticleProgramView& view, DWORD weight, DWORD owner);
void BindWeight(SParticleProgramView& view, DWORD weight, DWORD owner);
void UnbindWeight(SParticleProgramView& view, DWORD weight);
// The byte size a weight or falloff node of its stored kind needs; 0 for
// an unknown kind.
DWORD WeightNodeSize(const SParticleProgramView& view, DWORD weight);

// ---- Controllers ------------------------------------------------------------

// Emitters and fields carry controllers: operator records (as particle
// groups run on their particles) that drive one of the node's own values
// from another, usually a curve over the node's time. The node is both the
// record they read and the one they write.

// Bytes [from, to) of a node.
struct SRecordSpan {
    DWORD from, to;
};
// A node its controllers run on: where it lies, its size, and the spans of
// plain values its controllers may write (never its header, references or
// counts).
struct SControlledNode {
    DWORD at, size;
    const SRecordSpan* writable;
    std::size_t writableCount;
};
// Whether the controller at its offset can run on the node: a known type,
// every offset it reads inside the node and what it writes inside a
// writable span, its expressions sound.
bool CheckEffectController(const SParticleProgramView& view, DWORD controller, const SControlledNode& node);
// Applies it to the node with the node as its source (skipped when its
// offsets no longer fit the node).
void ApplyEffectController(SParticleProgramView& view, DWORD controller, const SControlledNode& node, float dt);
// 1 while it can still change its value.
int IsEffectControllerActive(const SParticleProgramView& view, DWORD controller, const SControlledNode& node);
// The offset of the value it drives.
DWORD GetEffectControllerTarget(const SParticleProgramView& view, DWORD controller);
// The controllers of the count-prefixed array that the node at holder keeps
// (entries relative to the holder): how many, and the k-th (0: none, or
// not inside the image).
DWORD EffectControllerCount(const SParticleProgramView& view, DWORD holder, DWORD countField);
DWORD EffectControllerAt(const SParticleProgramView& view, DWORD holder, DWORD countField, DWORD arrayField, DWORD k);

// ---- Handles of image nodes ----------------------------------------------------

// A node of an image, by its offset: its fields read and written through the
// image's bounded view.
class CEffectNodeHandle {
public:
    CEffectNodeHandle(CEffectProgram* image, DWORD at) : m_image(image), m_at(at) {}
    DWORD GetOffset() const { return m_at; }
    CEffectProgram* GetImage() const { return m_image; }

protected:
    template <class T>
    T Get(DWORD offset) const;
    template <class T>
    void Set(DWORD offset, T value);

    CEffectProgram* m_image;
    DWORD m_at;
};

// ---- Force fields -----------------------------------------------------------

inline constexpr int kEffectFieldKinds = 20;
// Header, time, controller count and array, weight, kind data.
inline constexpr DWORD kEffectFieldTime = 16, kEffectFieldControllers = 20, kEffectFieldWeight = 28,
                       kEffectFieldData = 32;

// What one outermost evaluation of a field or weight may still visit
// (effectfield.cpp).
struct SEffectFieldWalk;

class CEffectField : public CEffectNodeHandle {
public:
    using CEffectNodeHandle::CEffectNodeHandle;

    // The kind data size a node of the kind needs (groups: before members).
    static DWORD DataSize(DWORD kind);
    // The field at an offset as its controllers see it: they may write its
    // time and, but for groups, its kind data.
    static SControlledNode Controlled(const SParticleProgramView& view, DWORD at);

    // Row, the controllers and the weight bound, reset, time 0, bound flag;
    // the reset's result.
    BOOL Bind();
    // Controllers, weight, the kind's step, time.
    void Update(float dt);
    void Evaluate(D3DXVECTOR4* out, const D3DXVECTOR4& point) const;
    // The same with a frame attached in place of a group's own for this one
    // call (null: its own); fields of other kinds have no frame to replace.
    void Evaluate(D3DXVECTOR4* out, const D3DXVECTOR4& point, const CEffectFrame* attached) const;
    BOOL Reset();
    void Step(float dt);
    // 1 rebinds; 6 (groups with a frame, not locked) sets a frame slot from
    // a parameter record.
    void OnMessage(DWORD type, void* message);
    float GetTime() const;

private:
    DWORD Kind() const;
    float F(DWORD offset) const;
    D3DXVECTOR4 V(DWORD offset) const;
    CEffectFrame* Frame() const;
    void Evaluate(D3DXVECTOR4* out, const D3DXVECTOR4& point, const CEffectFrame* attached,
                  SEffectFieldWalk& walk) const;
    void EvaluateBase(D3DXVECTOR4* out, const D3DXVECTOR4& point, DWORD kind) const;
    void EvaluateGroup(D3DXVECTOR4* out, const D3DXVECTOR4& point, bool weighted, const CEffectFrame* frame,
                       SEffectFieldWalk& walk) const;
};

// ---- Emitters ---------------------------------------------------------------

inline constexpr DWORD kEffectEmitterSize = 384;
inline constexpr DWORD kEffectSpawnerSize = 132;

// Emitter field offsets.
namespace emitter_layout {
inline constexpr DWORD kTime = 8, kParams = 12, kInitialParams = 52, kShape = 92, kStoredShape = 96, kRate = 100,
                       kInitialRate = 104, kCarry = 108, kRateMode = 112, kScaleByIntensity = 113, kSpread = 114,
                       kOrient = 115, kSpawnerCount = 116, kSpawners = 120, kControllerCount = 128, kControllers = 132,
                       kRoot = 136, kEnabled = 140, kFrame = 144;
}
// Spawner field offsets.
namespace spawner_layout {
inline constexpr DWORD kSystem = 8, kOrientation = 12, kCount = 16, kPattern = 20, kVelocityShape = 24, kInherit = 28,
                       kSpinAxis = 32, kSpinAngle = 36, kVectorShape = 40, kVectorScale = 44, kScalars = 48,
                       kColours = 68, kIntegers = 84, kRoot = 108, kContext = 112, kInherited = 116, kSpeed = 120,
                       kPatternCount = 124, kPatternIndex = 128;
}

// What a burst carries: count, flags (1 point A, 2 matrix A, 4 direction B,
// 8 matrix B) and the two places.
struct SEffectBurst {
    DWORD count;
    DWORD flags;
    const void* a;
    const void* b;
};
// The burst of an emit parameter record (its count, flags and pointers).
SEffectBurst BurstFromParam(const SEffectParam& param);

class CEffectSpawner;

class CEffectEmitter : public CEffectNodeHandle {
public:
    enum { MAX_EMISSION = 4096 };
    using CEffectNodeHandle::CEffectNodeHandle;

    // Sets the defaults of a new emitter into 384 bytes.
    static void SetDefaults(BYTE* node);
    // The emitter at an offset as its controllers see it: they may write its
    // time, parameters, rates, carry, flags, enabled word, frame matrices and
    // reserved tail.
    static SControlledNode Controlled(DWORD at);

    void Bind();
    void UpdateFrame(float dt);
    // Controllers, count, emission, time.
    void Update(float dt);
    // Releases count particles (the fraction is carried).
    void Emit(float count, float dt);
    void Burst(const SEffectBurst& burst);
    // 0 enables while the message is not null, 1 resets, 2 and 3 place the
    // working shape from four or sixteen floats, 4 emits the message's own
    // bits read as a float count, 5 bursts and 6 sets a parameter (both from
    // a parameter record).
    void OnMessage(DWORD kind, void* message);
    void SetParameter(DWORD number, SEffectParam* value);
    // While the rate is above 1e-6, before the first update, or while a
    // controller of the rate is active.
    BOOL IsAlive() const;
    void RebindFrame();

    BYTE* Node() const;
    CEffectFrame* GetFrame() const;
    CEffectShape* GetShape() const;
    float GetParameter(int k) const;  // P1 to P10 as 1 to 10
    float GetRate() const;
    float GetInitialRate() const;
    float GetTime() const;
    float GetCarry() const;

private:
    template <class F>
    void ForEachSpawner(F&& fn);
    void Placement(D3DXMATRIX* out) const;
};

// The scalar sources the particle initialisers read.
enum : int {
    kScalarAngle = 0,
    kScalarAttribute4 = 1,
    kScalarMass = 2,
    kScalarDrag = 3,
    kScalarAttribute29 = 4,
    kScalarScale = 5
};

class CEffectSpawner : public CEffectNodeHandle {
public:
    using CEffectNodeHandle::CEffectNodeHandle;

    void Bind();
    // The emitter's point p at placement M, age seconds ago.
    void SpawnAt(const D3DXVECTOR4& p, const CEffectEmitter& emitter, const D3DXMATRIX& M, float age);
    // The same for a point of a sub-emitter's shape: the shape's centre and
    // the moving frame of the particle that emits.
    void EmitFromSubEmitter(const D3DXVECTOR4& p, const D3DXVECTOR4& centre, const D3DXMATRIX& M, float age,
                            CEffectFrame* frame, const BYTE* context, DWORD contextSize);
    void Spawn(const D3DXMATRIX& L, const D3DXVECTOR4& p, const D3DXVECTOR4& v, const BYTE* context, DWORD contextSize,
               CEffectFrame* frame, float age);
    void SpawnWithDirection(const D3DXMATRIX& Q, const D3DXVECTOR4& d, const CEffectEmitter* emitter,
                            const BYTE* context, DWORD contextSize);
    void SpawnWithDirectionFromMatrix(const D3DXMATRIX& Q, const D3DXMATRIX& R, const CEffectEmitter* emitter,
                                      const BYTE* context, DWORD contextSize);
    void Burst(const SEffectBurst& burst);
    // 1 binds, 5 bursts and 6 sets integer A or B (14, 15) from a parameter
    // record.
    void OnMessage(DWORD kind, void* message);

    // Attribute sources of a spawn in progress.
    void GetVelocity(D3DXVECTOR4* out);
    void GetSpin(D3DXMATRIX* out);
    void GetScaledVector(D3DXVECTOR4* out);
    // 0 the spin angle, 1 to 5 the scalar expressions.
    float GetScalar(int k);
    // 0 red, 1 green, 2 blue, 3 alpha.
    float GetColourFactor(int k);
    int GetIntegerA();
    int GetIntegerB();
    int GetIntegerC();
    // Whether a spawn's particles may inherit the frame's motion.
    BOOL Inherits() const;

    CParticleGroup* GetSystem() const;
    // Whether a spawn now could place a particle in its group.
    BOOL MayPlace() const;

private:
    DWORD Ref(DWORD field) const;
    float Expression(DWORD field, float none);
    const CEffectShape* Shape(DWORD field) const;
    void Orient(D3DXMATRIX* L, const D3DXVECTOR4& d, const D3DXMATRIX& M) const;
    int Integer(DWORD at);

    // The spawn in progress: its context bytes and inherited velocity.
    const BYTE* m_context = nullptr;
    DWORD m_contextSize = 0;
    D3DXVECTOR4 m_inherited{0, 0, 0, 0};
    bool m_hasInherited = false;
    // A point shape standing in for the velocity shape during a directed
    // spawn.
    const CEffectShape* m_velocityOverride = nullptr;
};

// ---- Particle helpers ---------------------------------------------------------

// Each channel clamped to 0..255 and truncated; stored blue, green, red,
// alpha.
void PackColour(BYTE out[4], float red, float green, float blue, float alpha);
// a without its part along the unit axis u (w of a kept).
void RemoveComponent(const D3DXVECTOR4& a, const D3DXVECTOR4& u, D3DXVECTOR4* out);
// Start states of point, streak and framed particle records.
void ResetPointParticle(BYTE* particle);
void ResetStreakParticle(BYTE* particle);
// A framed record of recordSize bytes: its counter, sub-emitter slots (those
// of its slot count that the record holds), and the frame at frameAt bound to
// the matrix at matrixAt as its source.
void ResetFramedParticle(BYTE* record, DWORD recordSize, DWORD frameAt, DWORD matrixAt);
