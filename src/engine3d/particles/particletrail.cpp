// Trail particles (group classes 4 to 6): the ring of samples a particle
// leaves behind, its update, culling, and the three ways a trail is drawn:
// a camera-facing ribbon, a line strip and a band held by the particle's
// own orientation.
#include <cmath>
#include <cstring>

#include "engine3d/device/device.h"
#include "engine3d/particles/effectcamera.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/core/math3d.h"
#include "engine3d/particles/particlememory.h"
#include "engine3d/particles/particleprogram.h"

using namespace particle_layout;

namespace {

// The bytes of one edge's vector in a sample or a velocity estimate.
constexpr std::size_t kEdgeBytes = 16;

// A typed view straight into the record, without a bounds check: the caller answers for the
// offset, the type and its alignment.
template <class T>
T* At(BYTE* record, DWORD offset)
{
    return reinterpret_cast<T*>(record + offset);
}

// Copies the bytes, so the source needs no alignment and later writes to the record do not change
// the result.
D3DXVECTOR4 Load4(const BYTE* p)
{
    D3DXVECTOR4 v;
    std::memcpy(&v, p, 16);
    return v;
}

void Store4(BYTE* p, const D3DXVECTOR4& v) { std::memcpy(p, &v, 16); }

D3DXVECTOR4 Scaled(const D3DXVECTOR4& v, float k) { return D3DXVECTOR4(v.x * k, v.y * k, v.z * k, v.w * k); }

// A point moved by +side or -side (w 1).
D3DXVECTOR4 Beside(const D3DXVECTOR4& p, const D3DXVECTOR4& side, float sign)
{
    return D3DXVECTOR4(p.x + sign * side.x, p.y + sign * side.y, p.z + sign * side.z, 1.0f);
}

float FloatAt(const BYTE* p, DWORD offset)
{
    float f;
    std::memcpy(&f, p + offset, 4);
    return f;
}

// The frames of the render items of one submission.
constexpr size_t kMaxFrameItems = 0x40000;

// The alpha byte of a fade: (fade x 255 + 0.5) truncated, low 8 bits.
BYTE FadeByte(float fade)
{
    const float v = fade * 255.0f + 0.5f;
    // The range test comes before the integer conversion, which would be undefined for huge
    // values; NaN fails both comparisons and gives 0. A fade of 0.5 becomes 127.5 + 0.5 = 128.
    if (!(v > -2.0e9f && v < 2.0e9f)) return 0;
    return static_cast<BYTE>(static_cast<long long>(v) & 0xFF);
}

D3DCOLOR ColourWord(const BYTE* bytes)
{
    D3DCOLOR c;
    std::memcpy(&c, bytes, 4);
    return c;
}

// One slot towards the newer samples: the ring grows downwards, and below slot 0 it continues at
// history - 1.
WORD Down(WORD index, DWORD history) { return static_cast<WORD>(index == 0 ? history - 1 : index - 1); }

// The ring's indices, both taken back to one sample at slot 0 when data left
// them outside the ring.
void CheckRing(BYTE* record, DWORD history)
{
    WORD& newest = *At<WORD>(record, kTrailNewest);
    WORD& oldest = *At<WORD>(record, kTrailOldest);
    if (newest >= history || oldest >= history) newest = oldest = 0;
}

// The head's edges: the head position (classes 4, 5), or the particle's
// position T and T + width x its y axis (class 6).
void HeadEdges(BYTE* record, int cls, D3DXVECTOR4 edges[2])
{
    // Classes 4 and 5 fill edges[0] alone. Callers must take the edge count from the layout and
    // not read edges[1] for them.
    if (cls != 6) {
        edges[0] = Load4(record + kTrailHead);
        return;
    }
    const D3DXVECTOR4 t = Load4(record + kTrailHead + 48), y = Load4(record + kTrailHead + 16);
    const float width = *At<float>(record, kTrailWidth);
    edges[0] = t;
    edges[1] = D3DXVECTOR4(t.x + width * y.x, t.y + width * y.y, t.z + width * y.z, t.w);
}

// A new sample one slot below the newest: the oldest goes when the ring is
// full.
BYTE* InsertSample(BYTE* record, const STrailLayout& l, DWORD history)
{
    WORD& newest = *At<WORD>(record, kTrailNewest);
    WORD& oldest = *At<WORD>(record, kTrailOldest);
    const WORD slot = Down(newest, history);
    // With 4 slots, newest 1 and oldest 0, the ring is full. The new sample takes slot 0, so
    // oldest moves to 3 and the count stays 4. The caller must fill the returned slot, which still
    // holds the dropped sample's data.
    if (slot == oldest) oldest = Down(slot, history);
    newest = slot;
    return record + l.samples + l.stride * slot;
}

}  // namespace

// The byte offsets in which the classes differ, so that the shared code can serve all three. A
// sample has 16 bytes per edge and 16 more for its time, fade and colour: 32 with one edge, 48
// with two. A sample larger than that would also overrun the 48-byte copy in UpdateTrailHistory.
STrailLayout TrailLayout(int cls)
{
    if (cls == 6) return STrailLayout{112, 116, kMatrixFrameFirst, 124, 126, true, 144, 176, 2, 48};
    return STrailLayout{64, 68, kFrameFirst, 72, 76, false, 96, 112, 1, 32};
}

DWORD TrailSampleCount(const BYTE* record, DWORD history)
{
    WORD newest, oldest;
    std::memcpy(&newest, record + kTrailNewest, 2);
    std::memcpy(&oldest, record + kTrailOldest, 2);
    // Indices rise from newest to oldest, so a result of 0 or less means that the range wraps.
    // With 8 slots, newest 6 and oldest 1 give -4 + 8 = 4 samples: 6, 7, 0 and 1. Newest 1 and
    // oldest 0 give 0 + 8, a full ring. The count is at least 1; there is no empty state.
    const int n = static_cast<int>(oldest) - static_cast<int>(newest) + 1;
    return static_cast<DWORD>(n <= 0 ? n + static_cast<int>(history) : n);
}

void StartTrail(BYTE* record, int cls)
{
    if (cls == 6)
        ResetStreakParticle(record);
    else
        ResetPointParticle(record);
}

void RestartTrail(BYTE* record, int cls)
{
    const STrailLayout l = TrailLayout(cls);
    auto* state = At<SFrameState>(record, l.frame);
    state->current = state->first;
    state->age = 0.0f;
    // Class 6 keeps its second frame indices as two adjacent 16-bit words, so a 4-byte copy would
    // reach beyond the one being set.
    if (l.shortFrames)
        std::memmove(record + l.secondCurrent, record + l.secondFirst, 2);
    else
        std::memmove(record + l.secondCurrent, record + l.secondFirst, 4);
    StartTrail(record, cls);
}

// Ages the ring, then adds a sample for each whole interval since the newest one, and last pulls
// the oldest back to the ring's span. The particle must already have moved, because the new
// samples are laid on a curve from the previous newest sample to the present head.
void UpdateTrailHistory(BYTE* record, int cls, DWORD history, float interval, float fadeRate, float dt)
{
    const STrailLayout l = TrailLayout(cls);
    CheckRing(record, history);
    // Every slot ages and fades, used or not.
    for (DWORD k = 0; k < history; ++k) {
        BYTE* s = record + l.samples + l.stride * k;
        float& fade = *At<float>(s, l.Fade());
        // Dividing by 1 + dt x rate brings the fade towards 0 without crossing it for a positive
        // rate: at rate 2 and dt 0.5 it halves. Only the alpha byte is rewritten below, so a
        // sample keeps the red, green and blue it was given when made.
        fade = fade / (1.0f + dt * fadeRate);
        *At<float>(s, l.Time()) += dt;
        s[l.SampleColour() + 3] = FadeByte(fade);
    }
    WORD& newest = *At<WORD>(record, kTrailNewest);
    WORD& oldest = *At<WORD>(record, kTrailOldest);
    BYTE* const ring = record + l.samples;
    // Ageing has already run, so this is the time from the newest sample to the present head. The
    // comparison is strict: at exactly one interval no sample is made yet.
    const float e = *At<float>(ring + l.stride * newest, l.Time());
    if (interval < e) {
        // The previous newest sample, kept: new samples may overwrite it.
        BYTE previous[48];
        std::memcpy(previous, ring + l.stride * newest, l.stride);
        // Read before any insertion moves the indices. A lone sample has no earlier motion to take
        // a slope from, so its path to the head is a straight line.
        const bool single = newest == oldest;
        const float width = *At<float>(record, kTrailWidth);
        D3DXVECTOR4 head[2];
        HeadEdges(record, cls, head);
        // Per edge: where samples start (S), their slope there (V) and the
        // cubic's two higher terms (none on the straight line).
        struct SEdge {
            D3DXVECTOR4 S, V, c2, c3;
            float fourth;
        } edges[2];
        for (DWORD k = 0; k < l.edges; ++k) {
            SEdge& g = edges[k];
            const D3DXVECTOR4& P = head[k];
            g.S = Load4(previous + kEdgeBytes * k);
            BYTE* velocityAt = record + l.velocity + kEdgeBytes * k;
            const D3DXVECTOR4 V = Load4(velocityAt);
            // The mean velocity from the old sample to the head. e is above the interval here,
            // which keeps the division away from zero for intervals of 0 or more.
            const D3DXVECTOR4 chord((P.x - g.S.x) / e, (P.y - g.S.y) / e, (P.z - g.S.z) / e, 0.0f);
            // Classes 4 and 5 keep a width in the fourth word, class 6 the
            // edge's w.
            if (single) {
                g.fourth = cls == 6 ? P.w : width;
                g.V = D3DXVECTOR4(chord.x, chord.y, chord.z, V.w);
                g.c2 = g.c3 = D3DXVECTOR4(0, 0, 0, 0);
                // The line's slope becomes the first velocity estimate, from which the next cubic
                // starts.
                Store4(velocityAt, g.V);
                continue;
            }
            // From the second sample on, the fourth word is inherited from the previous newest
            // sample; the particle's own width enters only while the trail is a single sample.
            g.fourth = g.S.w;
            g.V = V;
            const D3DXVECTOR4 o(V.x - chord.x, V.y - chord.y, V.z - chord.z, 0.0f);
            const float r = 1.0f / e;
            // This equals o / e² x 10e / (10e + 1), so the cubic term weighs little over short
            // gaps and nearly fully over long ones. At e = 0.1 the factor is 0.5 and c3 is 50 x o.
            g.c3 = Scaled(o, r * (r - r / (10.0f * e + 1.0f)));
            // Chosen so that the curve meets the head at s = e whatever c3 is: V x e + c2 x e² +
            // c3 x e³ comes to chord x e, which is P - S. Changing c3 alone is therefore harmless
            // to the end point, changing c2 is not.
            g.c2 = D3DXVECTOR4(-o.x / e - e * g.c3.x, -o.y / e - e * g.c3.y, -o.z / e - e * g.c3.z, 0.0f);
            // The derivative of the cubic at s = e, kept as the starting slope for the next time
            // samples are added. With e = 0.1 as above it is V - 1.5 x o, half way between the V -
            // 2 x o of a plain quadratic and the chord itself.
            Store4(velocityAt, D3DXVECTOR4(V.x + 2.0f * e * g.c2.x + 3.0f * e * e * g.c3.x,
                                           V.y + 2.0f * e * g.c2.y + 3.0f * e * e * g.c3.y,
                                           V.z + 2.0f * e * g.c2.z + 3.0f * e * e * g.c3.z, V.w));
        }
        // The samples due; only the last `history` of them can stay in the
        // ring, so the slots of earlier ones are only passed over.
        const float due = std::trunc(e / interval);
        // At least one sample is made, also when the quotient is NaN. The cap at 1e18 covers the
        // infinite quotient of a zero interval and keeps the later conversions in range.
        const double c = due >= 1.0f ? (due < 1e18f ? static_cast<double>(due) : 1e18) : 1.0;
        const DWORD kept = c > history ? history : static_cast<DWORD>(c);
        // The number, counted from 1, of the first sample worth computing. With e = 1.05, interval
        // 0.1 and 4 slots, 10 are due, 4 are kept and first is 7.
        const double first = c - kept + 1.0;
        // Whole turns of the ring end on the same slot, so only the remainder is walked: the 6
        // samples passed over above need 2 steps. Slots passed here hold stale data for a moment,
        // but samples are passed over only when kept equals history, and then the loop below
        // rewrites every slot.
        const auto skip = static_cast<DWORD>(std::fmod(first - 1.0, static_cast<double>(history)));
        for (DWORD k = 0; k < skip; ++k) InsertSample(record, l, history);
        const float fadeStart = *At<float>(record, l.fadeStart);
        for (DWORD k = 0; k < kept; ++k) {
            // s runs from the previous newest sample and time back from the head. For sample 7
            // above, s is 0.7 and its age 0.35, so the last one inserted is the youngest, as the
            // ring's order requires.
            const float s = static_cast<float>(first + k) * interval;
            const float time = e - s;
            BYTE* sample = InsertSample(record, l, history);
            for (DWORD edge = 0; edge < l.edges; ++edge) {
                const SEdge& g = edges[edge];
                const D3DXVECTOR4& P = head[edge];
                D3DXVECTOR4 p;
                if (single) {
                    // Measured back from the head; on the straight line this is the same point as
                    // S + V x s.
                    p = D3DXVECTOR4(P.x - time * g.V.x, P.y - time * g.V.y, P.z - time * g.V.z, 0);
                } else {
                    const float s2 = s * s, s3 = s2 * s;
                    p = D3DXVECTOR4(g.S.x + g.V.x * s + g.c2.x * s2 + g.c3.x * s3,
                                    g.S.y + g.V.y * s + g.c2.y * s2 + g.c3.y * s3,
                                    g.S.z + g.V.z * s + g.c2.z * s2 + g.c3.z * s3, 0);
                }
                p.w = g.fourth;
                Store4(sample + kEdgeBytes * edge, p);
            }
            *At<float>(sample, l.Time()) = time;
            // The ageing loop ran before this sample existed, so the fade for its own age is
            // applied here, in one step of the same formula.
            const float fade = fadeStart / (1.0f + time * fadeRate);
            *At<float>(sample, l.Fade()) = fade;
            std::memcpy(sample + l.SampleColour(), record + l.colour, 4);
            sample[l.SampleColour() + 3] = FadeByte(fade);
        }
        // Class 6 is left out because its record has a matrix at this offset, and the write would
        // change the fourth word of the matrix's first row.
        if (cls != 6) At<float>(record, kTrailHead)[3] = 1.0f;
    }
    // The oldest sample is held at the ring's whole span of age.
    const float span = static_cast<float>(history - 1) * interval;
    BYTE* O = ring + l.stride * oldest;
    float& oldTime = *At<float>(O, l.Time());
    // A lone sample has no newer neighbour to be pulled towards, so it may grow older than the
    // span.
    if (newest == oldest || !(span < oldTime)) return;
    const BYTE* M = ring + l.stride * Down(oldest, history);
    const float newerTime = FloatAt(M, l.Time());
    for (DWORD k = 0; k < l.edges; ++k) {
        const D3DXVECTOR4 o = Load4(O + kEdgeBytes * k), m = Load4(M + kEdgeBytes * k);
        if (span > newerTime) {
            // The share of the older point. With a span of 0.4, a neighbour aged 0.3 and an oldest
            // sample aged 0.5, f is 0.5 and the trail's end moves to the midpoint. The divisor is
            // positive, as oldTime is above the span and newerTime below it.
            const float f = (span - newerTime) / (oldTime - newerTime);
            Store4(O + kEdgeBytes * k, D3DXVECTOR4(f * o.x + (1 - f) * m.x, f * o.y + (1 - f) * m.y,
                                                   f * o.z + (1 - f) * m.z, f * o.w + (1 - f) * m.w));
        } else {
            // The neighbour has reached the span too, so no point between the two has that age and
            // the end collapses onto the neighbour.
            Store4(O + kEdgeBytes * k, m);
        }
    }
    // Set after the loop, which needs the old value in no other place than f above. Holding the
    // age at the span also keeps the u coordinate of the trail's end inside the frame rectangle,
    // since BeginTrailDraw spreads the rectangle over that span.
    oldTime = span;
}

// The trail classes of a group

DWORD CParticleGroup::GetTrailHistory() const { return View().Get<WORD>(m_dwRecord + kTrailHistory); }
float CParticleGroup::GetTrailInterval() const { return View().Get<float>(m_dwRecord + kTrailInterval); }
BOOL CParticleGroup::HasHeadCap() const { return View().Get<SHORT>(m_dwRecord + kTrailHeadCap) != 0; }
DWORD CParticleGroup::GetSelector() const { return GroupField(&SGroupFields::selector); }
DWORD CParticleGroup::GetSecondSelector() const
{
    // Class 5 has no second selector; the 0 makes the callers skip frame changes and rectangles.
    return GetClass() == 4 || GetClass() == 6 ? View().Ref(m_dwRecord, kTrailSecondSelector) : 0;
}
DWORD CParticleGroup::ColourAt() const
{
    const int cls = GetClass();
    return IsTrailClass(cls) ? TrailLayout(cls).colour : kItemColour;
}

// The order matters: age first, since the end of life and the frames depend on it, then operators
// and motion, and only then the history, which samples the path up to the new head. Each Kill
// returns at once, so nothing further is done to a record that has been given up.
void CParticleGroup::UpdateTrailParticle(BYTE* record, float seconds)
{
    const int cls = GetClass();
    const STrailLayout l = TrailLayout(cls);
    auto* state = At<SFrameState>(record, l.frame);
    state->age += seconds;
    const DWORD flags = GetFlags();
    // The factor lets an age that rounding left a hair short of the life count as the end, instead
    // of granting one more update.
    if ((flags & GROUP_KILL_AT_END) && state->life <= state->age * 1.000001f) {
        Kill(record);
        return;
    }
    if (Field(GroupFields(cls).operatorCount) != 0) {
        RunOperators(record, seconds);
        // Tested only in groups with operators, right after they ran. An alpha of 0 or 1 counts as
        // transparent.
        if ((flags & GROUP_KILL_TRANSPARENT) && record[l.colour + 3] < 2) {
            Kill(record);
            return;
        }
    }
    RunMotion(record, seconds);
    // Class 5 is drawn as an untextured line, so it has no frames to advance.
    if (cls != 5) {
        if (const DWORD s = GetSelector()) AdvanceFrame(View(), s, state);
        if (const DWORD s = GetSecondSelector()) {
            // The index must be read and written at its stored width; a DWORD access in class 6
            // would take in the neighbouring 16-bit word.
            if (l.shortFrames) {
                WORD& current = *At<WORD>(record, l.secondCurrent);
                current = static_cast<WORD>(
                    FrameAtTime(View(), s, current, *At<WORD>(record, l.secondFirst), state->age, state->life));
            } else {
                DWORD& current = *At<DWORD>(record, l.secondCurrent);
                current = FrameAtTime(View(), s, current, *At<DWORD>(record, l.secondFirst), state->age, state->life);
            }
        }
    }
    const SParticleProgramView& v = View();
    UpdateTrailHistory(record, cls, GetTrailHistory(), GetTrailInterval(), v.Get<float>(m_dwRecord + kTrailFadeRate),
                       seconds);
    if (GroupField(&SGroupFields::condition)) TestCondition(record);
}

// Culls each live trail by its head and its oldest sample only, and queues the visible ones. An
// item holds pointers to the group and the record instead of copies, so both must stay in place
// until the sink has called the draw function.
void CParticleGroup::SubmitTrails(IEffectDrawSink* sink, const CEffectCamera& camera)
{
    const int cls = GetClass();
    const STrailLayout l = TrailLayout(cls);
    D3DXMATRIX M;
    D3DXMatrixMultiply(&M, &camera.view, &camera.clipProjection);
    const float sx = camera.clipProjection.m[0][0], sy = camera.clipProjection.m[1][1];
    const bool killHidden = (GetFlags() & GROUP_KILL_HIDDEN) != 0;
    const DWORD history = GetTrailHistory();
    const EffectItemCallback draw = cls == 4 ? DrawRibbonTrail : cls == 5 ? DrawLineTrail : DrawBandTrail;
    WalkLive([&](BYTE* record) {
        CheckRing(record, history);
        const BYTE* oldest = record + l.samples + l.stride * *At<WORD>(record, kTrailOldest);
        bool hidden;
        float a;
        if (cls != 6) {
            const D3DXVECTOR4 p = Times(Load4(record + kTrailHead), M);
            const D3DXVECTOR4 old = Load4(oldest);
            // The sample's fourth word is a width in classes 4 and 5, so it is replaced by 1
            // before the transform.
            const D3DXVECTOR4 o = Times(D3DXVECTOR4(old.x, old.y, old.z, 1.0f), M);
            a = std::fabs(p.w);
            const float b = std::fabs(o.w);
            const float width = *At<float>(record, kTrailWidth);
            // The ribbon reaches one width to either side of its centre line, so the side limits
            // are widened by that width in clip units; a line needs no margin.
            const float ex = cls == 4 ? std::fabs(sx * width) : 0.0f, ey = cls == 4 ? std::fabs(sy * width) : 0.0f;
            // Depth is judged by the head alone, but a side hides the trail only if head and
            // oldest sample both lie beyond that same side. A trail crossing the view from left to
            // right is thus kept.
            hidden = a > 1.0f || !(-a < p.z && p.z < a) || (p.x <= -(a + ex) && o.x <= -(b + ex)) ||
                     (p.x >= a + ex && o.x >= b + ex) || (p.y <= -(a + ey) && o.y <= -(b + ey)) ||
                     (p.y >= a + ey && o.y >= b + ey);
        } else {
            D3DXVECTOR4 edges[2];
            HeadEdges(record, cls, edges);
            // The two edges at the head and the two at the oldest sample. Here the stored fourth
            // word is the edge's own w, so the points are transformed as they are.
            const D3DXVECTOR4 q[4] = {Times(edges[0], M), Times(edges[1], M), Times(Load4(oldest), M),
                                      Times(Load4(oldest + 16), M)};
            a = std::fabs(q[0].w);
            bool left = true, right = true, below = true, above = true;
            // Each flag survives only if all four corners lie beyond that one side.
            for (const D3DXVECTOR4& p : q) {
                const float w = std::fabs(p.w);
                left = left && p.x <= -w;
                right = right && p.x >= w;
                below = below && p.y <= -w;
                above = above && p.y >= w;
            }
            hidden = a > 1.0f || !(-a < q[0].z && q[0].z < a) || left || right || below || above;
        }
        if (!hidden && m_trailItems.Size() < kMaxFrameItems) {
            STrailItem item;
            item.kind = EFFECT_ITEM_CUSTOM;
            item.blendMode = *At<WORD>(record, kItem + 4);
            item.colourModifier = *At<SHORT>(record, kItem + 6);
            item.textureId = *At<WORD>(record, kItemTexture);
            item.textureSubIndex = record[kItemSubIndex];
            item.callback = draw;
            item.user = this;
            item.record = record;
            // The sink receives the address of the stored copy, because the local item ends with
            // this call. If no copy could be stored, the trail is not drawn this time.
            if (STrailItem* stored = m_trailItems.Add(item)) sink->AddDrawItem(stored, a, 0);
        } else if (hidden && killHidden) {
            // Only a culled trail is killed; one left out because the item list is full lives on.
            Kill(record);
        }
    });
}

namespace {

// What the three draws share: the item's texture and blend, the world
// matrix, the second selector's frame and the u step per second of age.
struct STrailDraw {
    CParticleGroup* group;
    BYTE* record;
    STrailLayout layout;
    DWORD history;
    float uv[4];
    // Stays 0 without a second selector, so that every vertex then gets the same u.
    float du;
};

STrailDraw BeginTrailDraw(SEffectRenderItem* item, CEffectSpriteRenderer* renderer, void* user)
{
    auto* group = static_cast<CParticleGroup*>(user);
    // Valid only for items queued by SubmitTrails, which are STrailItem objects with the group as
    // their user pointer.
    auto* trail = static_cast<STrailItem*>(item);
    STrailDraw d{group, trail->record, TrailLayout(group->GetClass()), group->GetTrailHistory(), {0, 0, 1, 1}, 0};
    renderer->SetTexture(item->textureId, item->textureSubIndex);
    renderer->SetBlendMode(item->blendMode);
    CheckRing(d.record, d.history);
    if (const DWORD s = group->GetSecondSelector()) {
        DWORD current;
        if (d.layout.shortFrames)
            current = *At<WORD>(d.record, d.layout.secondCurrent);
        else
            current = *At<DWORD>(d.record, d.layout.secondCurrent);
        GetFrameRect(group->GetProgram()->GetView(), s, current, d.uv);
        // Spreads the frame's width over the ring's whole span of age. With u from 0 to 0.5, 11
        // slots and an interval of 0.1 this is 0.5 per second, so a sample aged 0.4 gets u 0.2.
        d.du = (d.uv[2] - d.uv[0]) / (static_cast<float>(d.history - 1) * group->GetTrailInterval());
    }
    return d;
}

void SetTrailWorld(CEffectSpriteRenderer* renderer, const D3DXMATRIX* m)
{
    if (m) {
        if (C3DDevice* device = renderer->GetDevice()) device->SetWorldMatrix(*m, 0);
    } else {
        renderer->SetIdentityWorld();
    }
}

// A head cap quad of the item's header with the group selector's rectangle
// of the second selector's current frame.
SEffectQuadItem HeadCap(const SEffectRenderItem& item, const STrailDraw& d, EEffectItemKind kind)
{
    // Size and placement are left to the caller, as the two kinds of cap set them differently.
    SEffectQuadItem q;
    q.kind = kind;
    q.blendMode = item.blendMode;
    q.colourModifier = item.colourModifier;
    q.textureId = item.textureId;
    q.textureSubIndex = item.textureSubIndex;
    q.colour = ColourWord(d.record + d.layout.colour);
    DWORD current = 0;
    if (d.layout.shortFrames)
        current = *At<WORD>(d.record, d.layout.secondCurrent);
    else
        current = *At<DWORD>(d.record, d.layout.secondCurrent);
    float rect[4] = {0, 0, 1, 1};
    if (const DWORD s = d.group->GetSelector()) GetFrameRect(d.group->GetProgram()->GetView(), s, current, rect);
    q.u0 = rect[0];
    q.v0 = rect[1];
    q.u1 = rect[2];
    q.v1 = rect[3];
    return q;
}

// The samples from the newest to the oldest.
template <class F>
void ForEachSample(const STrailDraw& d, F&& fn)
{
    const DWORD n = TrailSampleCount(d.record, d.history);
    DWORD index = *At<WORD>(d.record, kTrailNewest);
    // The index climbs towards older samples and wraps to 0. The second argument tells the
    // callback when it has the oldest one.
    for (DWORD k = 0; k < n; ++k, index = index + 1 == d.history ? 0 : index + 1)
        fn(d.record + d.layout.samples + d.layout.stride * index, k + 1 == n);
}

}  // namespace

void CParticleGroup::DrawRibbonTrail(SEffectRenderItem* item, CEffectSpriteRenderer* renderer, void* user,
                                     const D3DXMATRIX* m)
{
    const STrailDraw d = BeginTrailDraw(item, renderer, user);
    BYTE* record = d.record;
    const float width = *At<float>(record, kTrailWidth);
    const D3DXVECTOR4 P = Load4(record + kTrailHead);
    if (d.group->HasHeadCap()) {
        SEffectQuadItem cap = HeadCap(*item, d, EFFECT_ITEM_BILLBOARD);
        // The width is measured from the centre line to one edge, so the cap needs twice that to
        // match the ribbon.
        cap.width = cap.height = 2.0f * width;
        // The cap is drawn before the trail's world matrix is set, so its position is transformed
        // here.
        cap.position = m ? Times(P, *m) : P;
        renderer->Draw(&cap);
    }
    // With one sample no older neighbour gives a direction, so only the cap is drawn.
    if (*At<WORD>(record, kTrailNewest) == *At<WORD>(record, kTrailOldest)) return;
    SetTrailWorld(renderer, m);
    const D3DXMATRIX& billboard = renderer->GetBillboard();
    const D3DXVECTOR4 C(billboard.m[2][0], billboard.m[2][1], billboard.m[2][2], 0.0f);
    auto sideTo = [&](const BYTE* sample) {
        const D3DXVECTOR4 s = Load4(sample);
        // Perpendicular to both the billboard's third axis and the line from the head to the
        // sample, which makes the ribbon face the camera. The line starts at the head P for every
        // sample, also in the loop further down.
        return Cross(C, D3DXVECTOR4(s.x - P.x, s.y - P.y, s.z - P.z, 0.0f));
    };
    // The head's side: from the first sample far enough from the head, the
    // camera's right axis when none is usable at all.
    D3DXVECTOR4 side(0, 0, 0, 0);
    float last = 0.0f;
    bool found = false;
    ForEachSample(d, [&](const BYTE* sample, bool isOldest) {
        if (found || isOldest) return;
        side = sideTo(sample);
        last = Dot3(side, side);
        // Compares squares, so the side must be longer than half the width. Shorter ones give an
        // unsteady direction.
        found = last > width * width / 4.0f;
    });
    // If no sample passed, the last one tried still serves when its side is longer than a
    // thousandth of the width; this also keeps the square root away from zero.
    if (last > width * width * 1e-6f)
        side = Scaled(side, width / std::sqrt(last));
    else
        side = Scaled(MatrixRow(billboard, 0), width);
    side.w = 0.0f;
    const DWORD n = TrailSampleCount(record, d.history);
    // A pair of vertices for the head and one for each sample: 3 samples make 8 vertices and 6
    // triangles.
    if (!renderer->BeginPrimitives(D3DPT_TRIANGLESTRIP, 2 * n + 2, 2 * n)) return;
    const D3DCOLOR colour = ColourWord(record + d.layout.colour);
    renderer->AppendVertex(Beside(P, side, 1.0f), colour, d.uv[0], d.uv[1]);
    renderer->AppendVertex(Beside(P, side, -1.0f), colour, d.uv[0], d.uv[3]);
    // Each sample's side from the chord to the next older one, turned so
    // that the ribbon does not twist.
    const BYTE* ring = record + d.layout.samples;
    DWORD index = *At<WORD>(record, kTrailNewest);
    for (DWORD k = 0; k < n; ++k) {
        const BYTE* sample = ring + d.layout.stride * index;
        index = index + 1 == d.history ? 0 : index + 1;
        const D3DXVECTOR4 S = Load4(sample);
        if (k + 1 < n) {
            const D3DXVECTOR4 candidate = sideTo(ring + d.layout.stride * index);
            const float c2 = Dot3(candidate, candidate);
            // If the next sample is too near the head's line of sight, the previous side is kept,
            // with its length. The oldest sample has no older neighbour and keeps it as well.
            if (c2 > S.w * S.w / 4.0f) {
                // A side pointing against the previous one is reversed, otherwise the two edges
                // would swap and the strip cross itself. The result has the sample's own width:
                // S.w = 2 and a candidate of length 4 are scaled by 0.5.
                const float sign = Dot3(candidate, side) < 0.0f ? -1.0f : 1.0f;
                side = Scaled(candidate, sign * S.w / std::sqrt(c2));
                side.w = 0.0f;
            }
        }
        const D3DCOLOR c = ColourWord(sample + d.layout.SampleColour());
        const float u = d.uv[0] + d.du * FloatAt(sample, d.layout.Time());
        renderer->AppendVertex(Beside(S, side, 1.0f), c, u, d.uv[1]);
        renderer->AppendVertex(Beside(S, side, -1.0f), c, u, d.uv[3]);
    }
    renderer->EndPrimitives();
}

void CParticleGroup::DrawLineTrail(SEffectRenderItem* item, CEffectSpriteRenderer* renderer, void* user,
                                   const D3DXMATRIX* m)
{
    const STrailDraw d = BeginTrailDraw(item, renderer, user);
    SetTrailWorld(renderer, m);
    renderer->EnableTexturing(FALSE);
    const DWORD n = TrailSampleCount(d.record, d.history);
    // The head is one more vertex, so n samples give n segments, and a lone sample still draws a
    // line.
    if (renderer->BeginPrimitives(D3DPT_LINESTRIP, n + 1, n)) {
        renderer->AppendVertex(Load4(d.record + kTrailHead), ColourWord(d.record + d.layout.colour), 0.0f, 0.0f);
        ForEachSample(d, [&](const BYTE* sample, bool) {
            renderer->AppendVertex(Load4(sample), ColourWord(sample + d.layout.SampleColour()), 0.0f, 0.0f);
        });
        renderer->EndPrimitives();
    }
    // Outside the condition, so texturing comes back on even when no primitives could be started.
    renderer->EnableTexturing(TRUE);
}

void CParticleGroup::DrawBandTrail(SEffectRenderItem* item, CEffectSpriteRenderer* renderer, void* user,
                                   const D3DXMATRIX* m)
{
    const STrailDraw d = BeginTrailDraw(item, renderer, user);
    BYTE* record = d.record;
    const float width = *At<float>(record, kTrailWidth);
    D3DXMATRIX matrix;
    std::memcpy(&matrix, record + kTrailHead, 64);
    if (d.group->HasHeadCap()) {
        SEffectQuadItem cap = HeadCap(*item, d, EFFECT_ITEM_AXIS_QUAD);
        cap.width = *At<float>(record, 120);
        cap.height = width;
        if (m)
            D3DXMatrixMultiply(&cap.matrix, &matrix, m);
        else
            cap.matrix = matrix;
        // The particle's position lies on one edge of the band, so the cap is moved half a width
        // along the y axis to sit between both edges. Using the row of the finished matrix makes
        // the shift follow any rotation or scale in m.
        for (int c = 0; c < 3; ++c) cap.matrix.m[3][c] += cap.matrix.m[1][c] * (width * 0.5f);
        renderer->Draw(&cap);
    }
    SetTrailWorld(renderer, m);
    const DWORD n = TrailSampleCount(record, d.history);
    if (!renderer->BeginPrimitives(D3DPT_TRIANGLESTRIP, 2 * n + 2, 2 * n)) return;
    D3DXVECTOR4 head[2];
    HeadEdges(record, 6, head);
    const D3DCOLOR colour = ColourWord(record + d.layout.colour);
    // Edge 0 takes the rectangle's second v and edge 1 its first. The samples below must keep this
    // order, or the strip would twist between head and first sample.
    renderer->AppendVertex(head[0], colour, d.uv[0], d.uv[3]);
    renderer->AppendVertex(head[1], colour, d.uv[0], d.uv[1]);
    ForEachSample(d, [&](const BYTE* sample, bool) {
        const D3DCOLOR c = ColourWord(sample + d.layout.SampleColour());
        const float u = d.uv[0] + d.du * FloatAt(sample, d.layout.Time());
        renderer->AppendVertex(Load4(sample), c, u, d.uv[3]);
        renderer->AppendVertex(Load4(sample + 16), c, u, d.uv[1]);
    });
    renderer->EndPrimitives();
}
