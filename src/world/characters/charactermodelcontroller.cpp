/*
 * Drives a character figure's motion: a main motion for the body with tracks beside it for hands,
 * clothing and held item, an overlay laid on top, the facial expression and the turn of the head.
 * PlayMotion and PlayOverlayMotion turn a motion id and a body type into motion resources and fill
 * the tracks, which Update then poses and advances. Update's order matters: main pose, overlay,
 * placement, frame matrices, then the head turn and footstep test, which read the finished
 * matrices. The owner hears when motions end; without one, placement, head turn, footsteps and
 * effects are skipped.
 */
#include "world/characters/charactermodelcontroller.h"

#include <algorithm>
#include <cmath>

#include "engine3d/core/gametables.h"
#include "engine3d/core/math3d.h"
#include "engine3d/resources/resources.h"
#include "engine3d/resources/resourceregistration.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/motiondata.h"
#include "win32/crt_rand.h"
#include "world/characters/charactermodel.h"
#include "world/characters/charatables.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kMotionRows = 31;
constexpr int kExpressionRows = 21;
constexpr float kOverlayFadeSeconds = 0.3f;
constexpr float kBlendSeconds = 0.3f;
constexpr float kExpressionBlend = 0.4f;

C3DResource* LoadMotion(DWORD key) { return LoadResourceNow(CHARA_RESOURCE_MOTION, key); }

// The motion of (body, id, variant) into a track (none empties it).
void SetTrackMotion(SMotionTrack& track, int body, int id, int variant, int loop, float start)
{
    // A number of -1 (no such motion for this body) leaves the pointer null, so the track is
    // emptied and does not keep its former motion.
    const int number = GetBodyMotionNumber(body, id, variant);
    C3DResource* motion = number >= 0 ? LoadMotion(0xC90000u | static_cast<DWORD>(number)) : nullptr;
    track.Set(motion, loop, start);
    // Drops the reference taken by the load, once the track has been given the motion.
    ReleaseResource(motion);
}

float LengthOf(const SMotionTrack& track)
{
    const CMotionData* data = track.GetMotionData();
    return data ? data->GetLength() : 0.0f;
}

D3DXVECTOR4 FramePosition(CChildModelObject& object, DWORD index)
{
    // A frame index the object does not have yields the origin, so callers need no check of their
    // own.
    const SModelFrame* f = object.GetFrame(index);
    return f ? D3DXVECTOR4(f->world._41, f->world._42, f->world._43, 1.0f) : D3DXVECTOR4(0, 0, 0, 1);
}

// A rotation of the same axis with the cosine of half its angle set to w.
D3DXQUATERNION WithHalfCosine(const D3DXQUATERNION& q, float w)
{
    D3DXVECTOR4 axis(q.x, q.y, q.z, 0.0f);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Without a usable axis there is nothing to scale, so the result is no turn at all.
    if (length < 1e-12f) return D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    // Scales the axis so that the quaternion has length 1. For w = 0.8 and an axis of length 0.3,
    // s is 0.6 / 0.3 = 2, the vector part becomes 0.6 long, and 0.36 + 0.64 = 1. The max keeps a w
    // rounded above 1 from giving the root of a negative number.
    const float s = std::sqrt(std::max(0.0f, 1.0f - w * w)) / length;
    return D3DXQUATERNION(axis.x * s, axis.y * s, axis.z * s, w);
}

// An exact test: a w slightly below 1 still counts as a turn. TurnHead relies on its look rotation
// being set to exactly the identity once the head is back.
bool IsIdentity(const D3DXQUATERNION& q) { return q.w >= 1.0f; }

}  // namespace

// ---------------------------------------------------------------------------
// Tables

int GetBodyMotionNumber(int bodyType, int motionId, int variant)
{
    // Variant 0 is the body, 1 the hands, 2 to 5 the clothing sets, and 5 also serves the held
    // item. Anything outside the ranges answers -1, which callers treat as "no motion".
    if (motionId < 0 || motionId >= kCharacterMotions || variant < 0 || variant > 5) return -1;
    const int row = GetCharacterTypeRowIndex(bodyType);
    if (row < 0 || row >= kMotionRows) return -1;
    return GetCharacterMotionValue(bodyType, motionId, variant);
}

int GetExpressionMotionNumber(int bodyType, int expressionSet)
{
    // The set is the face part's id divided by 1000, so ids from 8000 up have no expression
    // motion.
    if (expressionSet < 0 || expressionSet > 7) return -1;
    const int row = GetCharacterTypeRowIndex(bodyType);
    // The expression table has rows for body rows 0 to 20 only.
    if (row < 0 || row >= kExpressionRows) return -1;
    return GetMotionSetValue(bodyType, expressionSet);
}

SMotionChainEntry GetMotionChainEntry(int motionId)
{
    // An id without a row returns the entry's default values, so callers need no null check.
    SMotionChainEntry entry;
    if (const SCharaMotionRow* row = GetCharaMotionRow(motionId)) {
        entry.next = row->next;
        entry.expression = row->expression;
        entry.releaseFrames = row->releaseFrames;
        entry.hold = row->hold;
    }
    return entry;
}

// ---------------------------------------------------------------------------
// The controller

CRyCharacterModelController::~CRyCharacterModelController() = default;

void CRyCharacterModelController::Reset()
{
    // With the id back at -1, the next PlayMotion of a real motion passes its "already playing"
    // test, even for the motion that ran before the reset.
    m_nMotionId = -1;
    m_nOverlayId = -1;
    m_nExpression = 0;
    m_expressionMotion.Set(nullptr, 0, 0.0f);
    m_nFrame = m_nPrevFrame = 0;
    m_fExprElapsed = m_fExprDuration = m_fHold = 0.0f;
    m_look = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    m_fOverlayFade = 0.0f;
    m_pItemTarget = nullptr;
}

void CRyCharacterModelController::Detach(CModelObject*)
{
    if (m_pOwner) m_pOwner->OnModelDetached();
}

void CRyCharacterModelController::OnMotionEnd()
{
    // Reports the id actually played, which is the follow-up motion's id if PlayMotion had to fall
    // back to it.
    if (m_pOwner) m_pOwner->OnModelMotionEnded(m_nMotionId);
}

int CRyCharacterModelController::BodyOf(CRyCharacterModel* model) const
{
    // The model's own body type wins; the owner's number stands in while the model has no body
    // yet. -1 means neither is known, and PlayMotion then does nothing.
    if (model && model->GetBodyType() >= 0) return model->GetBodyType();
    return m_pOwner ? m_pOwner->GetBodyNumber() : -1;
}

int CRyCharacterModelController::GetFootstepIndex(int motionId, int groundKind)
{
    // Two sounds per ground kind: kind 3 gives 6 for motions 0 and 1, and 7 for motion 2. Other
    // motions get 0xFFFF, which fails the index < 22 test in Update and so stays silent.
    if (motionId == 0 || motionId == 1) return 2 * groundKind;
    if (motionId == 2) return 2 * groundKind + 1;
    return 0xFFFF;
}

void CRyCharacterModelController::PlayMotion(CRyCharacterModel* model, int motionId, BOOL blend, BOOL keepPhase)
{
    // Asking again for the running motion changes nothing, so callers may repeat the request
    // freely. RestartMotion gets past this by changing the stored id first.
    if (motionId == m_nMotionId) return;
    const int body = BodyOf(model);
    if (body < 0) return;
    // Stored only after the body is known: a call that came too early leaves the old id, and the
    // same request can be made again later.
    m_nMotionId = motionId;
    m_bMissingMotionEnds = false;
    if (motionId < 0) {
        SetMotion(nullptr, 0, 0.0f, 0.0f);
        m_hand.Set(nullptr, 0, 0.0f);
        if (model) model->UseRestHands();
        m_clothing.Set(nullptr, 0, 0.0f);
        SetExpression(model, 1, 0.0f);
        return;
    }
    SMotionChainEntry row = GetMotionChainEntry(motionId);
    int number = GetBodyMotionNumber(body, motionId, 0);
    // If the body has no motion of its own for this id but has one for the row's successor, the
    // successor is played at once. The stored id and row change with it, so hold, expression and
    // end report belong to what is really playing.
    if (number < 0 && row.next >= 0 && GetBodyMotionNumber(body, row.next, 0) >= 0) {
        m_nMotionId = motionId = row.next;
        row = GetMotionChainEntry(motionId);
        number = GetBodyMotionNumber(body, motionId, 0);
    }
    C3DResource* motion = number >= 0 ? LoadMotion(0xC90000u | static_cast<DWORD>(number)) : nullptr;
    float start = 0.0f;
    // The old motion's data and time must be read before SetMotion replaces them.
    const CMotionData* oldData = GetCurrent().GetMotionData();
    const auto* newData =
        motion ? static_cast<const CMotionData*>(motion->QueryType(CMotionData::GetClassTypeID())) : nullptr;
    // Keeps the relative position by scaling the time with the frame counts: 0.5 s into a motion
    // of 30 frames becomes 1.0 s in one of 60. Without both motions the new one starts at 0.
    if (keepPhase && oldData && newData && oldData->GetFrameCount() > 0)
        start = GetCurrent().time * static_cast<float>(newData->GetFrameCount()) /
                static_cast<float>(oldData->GetFrameCount());
    const float blendTime = blend ? kBlendSeconds : 0.0f;
    SetMotion(motion, row.hold, start, blendTime);
    ReleaseResource(motion);
    // A motion that does not hold and could not be had ends at the next
    // update, as a played one ends at its last frame: the action it stands
    // for would otherwise keep the character busy for good.
    m_bMissingMotionEnds = !motion && !row.hold;

    // The hand motion shares the body's start time to stay in step with it. Bodies without one for
    // this id show the rest hands.
    SetTrackMotion(m_hand, body, motionId, 1, row.hold, start);
    if (model) {
        if (m_hand.motion)
            model->UseMotionHands();
        else
            model->UseRestHands();
    }
    if (model) {
        // The body's frame count decides which part the item motion moves: part 6 for a figure of
        // 20 frames, part 3 otherwise.
        m_pItemTarget = model->GetFrameCount() == 20 ? static_cast<CChildModelObject*>(&model->GetPart(6))
                                                     : static_cast<CChildModelObject*>(&model->GetPart(3));
        if (blendTime > 0.0f) {
            // The outgoing item motion is saved before the next call overwrites its track, so that
            // Update can blend from it.
            m_itemSource.Set(m_item.motion, m_item.loop, m_item.time);
            m_fItemBlend = blendTime;
            m_fItemBlendElapsed = 0.0f;
        }
        SetTrackMotion(m_item, body, motionId, 5, row.hold, start);
        const SCharaAppearanceRecord clothing = model->GetAppearance(2);
        if (clothing && clothing.ClothingSet() != 0) {
            if (blendTime > 0.0f) m_clothingSource.Set(m_clothing.motion, m_clothing.loop, m_clothing.time);
            // Clothing sets 1 to 3 use variants 2 to 4, and sets from 4 up share variant 5.
            SetTrackMotion(m_clothing, body, motionId, std::min(clothing.ClothingSet(), 4) + 1, row.hold, start);
        } else {
            m_clothing.Set(nullptr, 0, 0.0f);
        }
    }
    SetExpression(model, row.expression, 0.0f);
}

void CRyCharacterModelController::PlayOverlayMotion(CRyCharacterModel* model, int motionId, BOOL fade)
{
    if (motionId == m_nOverlayId) return;
    // The id is stored even if the load below fails; ApplyOverlay finds an id without a motion and
    // reports its end, so the owner is not left waiting.
    m_nOverlayId = motionId;
    if (motionId < 0) {
        // Cancelling empties the tracks here without calling OnOverlayMotionEnded; that call is
        // for overlays that run out or could not be loaded.
        m_overlay.Set(nullptr, 0, 0.0f);
        m_overlayClothing.Set(nullptr, 0, 0.0f);
        return;
    }
    const int body = BodyOf(model);
    SetTrackMotion(m_overlay, body, motionId, 0, 0, 0.0f);
    m_fOverlayFade = fade ? kOverlayFadeSeconds : 0.0f;
    // The hand track is shared with the main motion and is taken over only if the overlay has
    // hands of its own. ApplyOverlay gives it back when the overlay ends.
    if (GetBodyMotionNumber(body, motionId, 1) >= 0) {
        SetTrackMotion(m_hand, body, motionId, 1, 0, 0.0f);
        if (model) model->UseMotionHands();
    }
    const SCharaAppearanceRecord clothing = model ? model->GetAppearance(2) : SCharaAppearanceRecord{};
    if (clothing && clothing.ClothingSet() != 0)
        SetTrackMotion(m_overlayClothing, body, motionId, std::min(clothing.ClothingSet(), 4) + 1, 0, 0.0f);
    else
        m_overlayClothing.Set(nullptr, 0, 0.0f);
}

float CRyCharacterModelController::GetOverlayLength() const { return LengthOf(m_overlay); }

void CRyCharacterModelController::RestartMotion(CRyCharacterModel* model)
{
    const int id = m_nMotionId;
    // -2 matches no requested motion, so PlayMotion loads the same id afresh, as is needed after a
    // change of body or parts. It keeps the phase, so the motion goes on from where it was.
    m_nMotionId = -2;
    // Emptied so that SetExpression loads the motion that fits the present body and face.
    m_expressionMotion.Set(nullptr, 0, 0.0f);
    if (id >= 0)
        PlayMotion(model, id, FALSE, TRUE);
    else
        m_nMotionId = id;
    // A step of zero seconds poses the figure at once without moving time on.
    if (model) Update(model, 0.0f);
}

void CRyCharacterModelController::RefreshClothMotion(CRyCharacterModel* model)
{
    const SCharaAppearanceRecord clothing = model ? model->GetAppearance(2) : SCharaAppearanceRecord{};
    if (m_nMotionId >= 0 && clothing && clothing.ClothingSet() != 0) {
        const SMotionChainEntry row = GetMotionChainEntry(m_nMotionId);
        // Starts at the body's current time, so newly worn clothing joins the running motion in
        // step.
        SetTrackMotion(m_clothing, BodyOf(model), m_nMotionId, std::min(clothing.ClothingSet(), 4) + 1, row.hold,
                       GetCurrent().time);
    } else {
        m_clothing.Set(nullptr, 0, 0.0f);
    }
}

void CRyCharacterModelController::SetExpression(CRyCharacterModel* model, int index, float hold)
{
    if (!model || model->GetBodyType() < 0 || model->GetPartId(0) < 0) return;
    // Loaded on first use and kept until emptied. On failure nothing has been changed yet, so a
    // later call tries again.
    if (!m_expressionMotion.motion) {
        const int number = GetExpressionMotionNumber(model->GetBodyType(), model->GetPartId(0) / 1000);
        C3DResource* motion = number >= 0 ? LoadMotion(0xCA0000u | static_cast<DWORD>(number)) : nullptr;
        if (!motion) return;
        m_expressionMotion.Set(motion, 0, 0.0f);
        motion->Release();
    }
    // Set before the test for the same expression, so repeating an expression renews its time. A
    // hold of 0 means it does not expire by itself.
    m_fHold = hold;
    if (index == m_nExpression) return;
    m_nExpression = index;
    const SMotionSetRow* row = GetMotionSetRow(index);
    const int first = row ? row->first : 0;
    // A blend starts only if the visible frame changes. Differing m_nPrevFrame and m_nFrame mean
    // that a blend is running, and UpdateExpression makes them equal when it is over.
    if (first != m_nFrame) {
        m_nPrevFrame = m_nFrame;
        m_nFrame = first;
        m_fExprElapsed = 0.0f;
        m_fExprDuration = kExpressionBlend;
    }
}

void CRyCharacterModelController::UpdateExpression(CRyCharacterModel* model, float seconds)
{
    if (!m_expressionMotion.motion) return;
    if (m_nPrevFrame != m_nFrame) {
        m_fExprElapsed += seconds;
        if (m_fExprElapsed >= m_fExprDuration) m_nPrevFrame = m_nFrame;
    }
    const SMotionSetRow* row = GetMotionSetRow(m_nExpression);
    // Between blends the face moves between the row's two frames. It leaves the second as soon as
    // the blend to it is done; it leaves the first at random if the row has a speed, otherwise at
    // once.
    if (row && m_nPrevFrame == m_nFrame && row->first != row->second) {
        int next = m_nFrame;
        if (m_nFrame == row->second) {
            next = row->first;
        } else if (row->speed > 0.0f) {
            const int r = crt_rand() & 0xFFFF;
            // The threshold grows with the time step, so the frame rate hardly affects how often
            // the face changes: 0.02 s at speed 4 gives 327, and draws from 0 to 327 switch. A
            // larger speed value makes the change rarer.
            if (r <= static_cast<int>(std::floor(seconds / row->speed * 65536.0f))) next = row->second;
        } else {
            next = row->second;
        }
        if (next != m_nFrame) {
            m_nPrevFrame = m_nFrame;
            m_nFrame = next;
            m_fExprElapsed = 0.0f;
            m_fExprDuration = row->blend;
        }
    }
    if (m_fHold > 0.0f) {
        m_fHold -= seconds;
        if (m_fHold <= 0.0f) {
            // When the hold runs out, the face returns to the expression of the running motion, or
            // to 0 without one.
            const int index = m_nMotionId >= 0 ? GetMotionChainEntry(m_nMotionId).expression : 0;
            SetExpression(model, index, 0.0f);
        }
    }
    // Frame 0 with no blend running needs no posing, so the far face will do. Any other state
    // needs the near face; while that is unavailable the times still advance but nothing is posed.
    if (m_nFrame == 0 && m_nPrevFrame == 0) {
        model->UseFarFace();
        return;
    }
    if (!model->UseNearFace()) return;
    const CMotionData* data = m_expressionMotion.GetMotionData();
    // Converts frame numbers to the times ApplyPose expects: frame 30 at rate 60 is 0.5 s. 60
    // stands in for a rate that is not positive.
    const float rate = data && data->GetRate() > 0.0f ? data->GetRate() : 60.0f;
    CRyCharacterPartModel& face = model->GetPart(0);
    face.SetFramesDirty(TRUE);
    data->ApplyPose(face, static_cast<float>(m_nFrame) / rate);
    // The previous frame's weight falls from 1 to 0 over the blend: 0.1 s into 0.4 s it is 0.75.
    if (m_nPrevFrame != m_nFrame && m_fExprDuration > 0.0f)
        data->BlendPose(face, static_cast<float>(m_nPrevFrame) / rate, 1.0f - m_fExprElapsed / m_fExprDuration);
}

void CRyCharacterModelController::TakeFeet(CRyCharacterModel* model, D3DXVECTOR4 feet[2]) const
{
    D3DXMATRIX inverse;
    // The feet are measured in the figure's own space, so walking or turning through the world
    // between two calls does not look like a movement of the feet.
    D3DXMatrixInverse(&inverse, nullptr, &model->GetWorldMatrix());
    const DWORD frames[2] = {4, 7};
    for (int i = 0; i < 2; ++i) {
        const D3DXVECTOR4 world = FramePosition(*model, frames[i]);
        D3DXVec4Transform(&feet[i], &world, &inverse);
    }
}

void CRyCharacterModelController::ApplyOverlay(CRyCharacterModel* model, bool active)
{
    if (!m_overlay.motion) {
        // An overlay whose motion could not be loaded ends at once: the
        // action it plays would otherwise keep the character busy.
        if (m_nOverlayId >= 0) {
            // The id is cleared before the owner is told, so an overlay the owner starts from
            // within the call is not wiped afterwards.
            const int ended = m_nOverlayId;
            m_nOverlayId = -1;
            m_overlayClothing.Set(nullptr, 0, 0.0f);
            if (m_pOwner) m_pOwner->OnOverlayMotionEnded(ended);
        }
        return;
    }
    if (active) {
        const float length = LengthOf(m_overlay);
        // Negative means no fade: the overlay is applied in full.
        float w = -1.0f;
        // With a fade of 0.3 s and a length of 2 s, time 0.1 gives a weight of 0.33 and time 1.85
        // gives 0.5. The test against half the length lets short overlays turn round in time: at
        // 0.25 s of 0.4 s the weight is already the falling 0.5.
        if (m_fOverlayFade > 0.0f) {
            if (m_overlay.time < m_fOverlayFade && m_overlay.time < length / 2.0f)
                w = m_overlay.time / m_fOverlayFade;
            else if (length - m_overlay.time < m_fOverlayFade)
                w = (length - m_overlay.time) / m_fOverlayFade;
        }
        // Frame 8 keeps the turn the main motion gave it.
        D3DXQUATERNION delta(0.0f, 0.0f, 0.0f, 1.0f);
        SModelFrame* frame8 = model->GetFrameCount() > 8 ? &model->GetFrames()[8] : nullptr;
        CModelData* data = model->GetModelData();
        if (frame8 && data && (frame8->flags & SModelFrame::QUATERNION)) {
            // Takes out the main motion's turn relative to rest and leaves frame 8 at rest for the
            // overlay to work on. Multiplied back in below, it gives exactly the main motion's
            // rotation if the overlay leaves the frame at rest.
            const D3DXQUATERNION turned = frame8->rotation;
            data->LoadRestRotation(8, *frame8);
            D3DXQUATERNION restInverse;
            D3DXQuaternionInverse(&restInverse, &frame8->rotation);
            D3DXQuaternionMultiply(&delta, &turned, &restInverse);
        }
        if (w >= 0.0f) {
            m_overlay.ApplyBlended(*model, w);
            if (m_overlayClothing.motion) m_overlayClothing.ApplyBlended(model->GetPart(2), w);
        } else {
            m_overlay.Apply(*model);
            if (m_overlayClothing.motion) m_overlayClothing.Apply(model->GetPart(2));
        }
        if (frame8) {
            D3DXQUATERNION combined;
            D3DXQuaternionMultiply(&combined, &delta, &frame8->rotation);
            frame8->rotation = combined;
            frame8->flags = (frame8->flags | SModelFrame::QUATERNION | SModelFrame::BLENDED) &
                            ~(SModelFrame::ANGLES | SModelFrame::LOCAL | SModelFrame::WORLD);
        }
    }
    // Time advances after posing, so an overlay's first pose is the one at time 0. It also
    // advances while the figure is not active, so that the overlay still ends and the owner hears
    // of it.
    m_overlayClothing.Advance(m_fSecondsThisFrame);
    if (!m_overlay.Advance(m_fSecondsThisFrame)) {
        const int ended = m_nOverlayId;
        m_overlay.Set(nullptr, 0, 0.0f);
        m_overlayClothing.Set(nullptr, 0, 0.0f);
        m_nOverlayId = -1;
        // Returns the shared hand track to the main motion at its current time, or empties it if
        // that motion has no hands.
        if (m_nMotionId >= 0 && GetBodyMotionNumber(BodyOf(model), m_nMotionId, 1) >= 0)
            SetTrackMotion(m_hand, BodyOf(model), m_nMotionId, 1, GetCurrent().loop, GetCurrent().time);
        else
            m_hand.Set(nullptr, 0, 0.0f);
        if (m_hand.motion)
            model->UseMotionHands();
        else
            model->UseRestHands();
        if (m_pOwner) m_pOwner->OnOverlayMotionEnded(ended);
    }
}

void CRyCharacterModelController::TurnHead(CRyCharacterModel* model, float seconds)
{
    D3DXVECTOR4 target;
    const bool hasTarget = m_pOwner && m_pOwner->GetLookTarget(&target);
    // Without a target the aim stays the identity and the head eases back; once it is there,
    // nothing is left to do.
    if (!hasTarget && IsIdentity(m_look)) return;
    SModelFrame* head = model->GetFrameCount() > 9 ? &model->GetFrames()[9] : nullptr;
    if (!head) return;
    const D3DXMATRIX& h = head->world;
    D3DXQUATERNION aim(0.0f, 0.0f, 0.0f, 1.0f);
    if (hasTarget) {
        const D3DXVECTOR4 d(target.x - h._41, target.y - h._42, target.z - h._43, 0.0f);
        // Into the head's rotation space (the rotation transposed).
        D3DXVECTOR4 l(d.x * h._11 + d.y * h._12 + d.z * h._13, d.x * h._21 + d.y * h._22 + d.z * h._23,
                      d.x * h._31 + d.y * h._32 + d.z * h._33, 0.0f);
        const float length2 = l.x * l.x + l.y * l.y + l.z * l.z;
        if (length2 > 1e-6f) {
            // Limits the pitch to 30 degrees on the negative side (sine -0.5) and 15 on the
            // positive. Beyond that the heading is kept and the direction rescaled to length 1:
            // (1, -1, 0) becomes (0.866, -0.5, 0).
            const float limit = l.y < 0.0f ? -0.5f : std::sin(15.0f * kPi / 180.0f);
            if (l.y * l.y > limit * limit * length2) {
                const float horizontal = std::sqrt(l.x * l.x + l.z * l.z);
                const float keep = std::sqrt(1.0f - limit * limit);
                // A target straight above or below has no heading, so the head's forward axis, X,
                // is used.
                if (horizontal < 1e-6f)
                    l = D3DXVECTOR4(keep, limit, 0.0f, 0.0f);
                else
                    l = D3DXVECTOR4(l.x / horizontal * keep, limit, l.z / horizontal * keep, 0.0f);
            } else {
                const float inv = 1.0f / std::sqrt(length2);
                l = D3DXVECTOR4(l.x * inv, l.y * inv, l.z * inv, 0.0f);
            }
            QuaternionFromVectors(&aim, D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f), l);
        }
        const float cos225 = std::cos(22.5f * kPi / 180.0f);
        // w is the cosine of half the turn. A target 90 degrees aside (w = 0.707) is cut to 45
        // degrees; from 120 degrees on (w of 0.5 or less) the head gives up and looks ahead.
        if (aim.w < 0.999999f && aim.w <= cos225) {
            if (aim.w > 0.5f)
                aim = WithHalfCosine(aim, cos225);
            else
                aim = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    if (!IsIdentity(aim) || !IsIdentity(m_look)) {
        D3DXQUATERNION inverse, rel;
        D3DXQuaternionInverse(&inverse, &m_look);
        D3DXQuaternionMultiply(&rel, &inverse, &aim);
        // Allows 180 degrees per second, halved because w holds half the angle: a step of 1/60 s
        // turns the head by at most 3 degrees.
        const float limit = std::cos(seconds * kPi / 2.0f);
        if (rel.w < limit) {
            rel = WithHalfCosine(rel, limit);
            D3DXQUATERNION turned;
            D3DXQuaternionMultiply(&turned, &m_look, &rel);
            m_look = turned;
        } else {
            // The last step takes the aim itself, so the head arrives exactly and, without a
            // target, IsIdentity becomes true.
            m_look = aim;
        }
    } else {
        m_look = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    }
    D3DXMATRIX turn, world;
    D3DXMatrixRotationQuaternion(&turn, &m_look);
    // The turn comes first in the product, so it acts about the head's own axes, and the head
    // stays where the motion put it.
    D3DXMatrixMultiply(&world, &turn, &h);
    world._41 = h._41;
    world._42 = h._42;
    world._43 = h._43;
    world._44 = h._44;
    model->SetFrameMatrix(9, world);
}

void CRyCharacterModelController::Update(CModelObject* object, float seconds)
{
    auto* model =
        object ? static_cast<CRyCharacterModel*>(object->QueryType(CRyCharacterModel::GetClassTypeID())) : nullptr;
    if (!model) {
        CMotionModelController::Update(object, seconds);
        return;
    }
    m_fSecondsThisFrame = seconds;
    const bool active = model->IsShown() && model->GetModelData();
    if (m_pOwner) model->GetEffects().FireEvents(seconds, GetCurrent().time);
    const bool footsteps =
        m_pOwner && m_pOwner->IsOwnCharacter() && model->GetModelData() && model->GetFrameCount() == 20;
    D3DXVECTOR4 feetBefore[2];
    float threshold = 0.0f;
    if (footsteps) {
        // Taken before anything is posed or placed, so these are the feet as the last update left
        // them.
        TakeFeet(model, feetBefore);
        D3DXMATRIX rest;
        model->GetModelData()->GetRestMatrix(4, &rest);
        // A foot counts as raised when it is more than 2 units above the rest height of frame 4.
        threshold = rest._42 + 2.0f;
    }
    // Worked out before Advance moves the blend time on, so clothing and item use one weight. It
    // is the old motion's share: 0.1 s into 0.3 s leaves 0.67.
    const bool blending = GetBlendSource().motion && GetBlendElapsed() < GetBlendTime();
    const float blendWeight = blending && GetBlendTime() > 0.0f ? 1.0f - GetBlendElapsed() / GetBlendTime() : 0.0f;
    if (active) {
        m_hand.Apply(model->GetPart(5));
        m_hand.Advance(seconds);
        if (m_clothing.motion) {
            m_clothing.Apply(model->GetPart(2));
            m_clothing.Advance(seconds);
            if (blending && m_clothingSource.motion) {
                m_clothingSource.ApplyBlended(model->GetPart(2), blendWeight);
                m_clothingSource.Advance(seconds);
            }
        }
        if (m_pItemTarget && m_item.motion) {
            m_item.Apply(*m_pItemTarget);
            m_item.Advance(seconds);
            if (blending && m_itemSource.motion) {
                m_itemSource.ApplyBlended(*m_pItemTarget, blendWeight);
                m_itemSource.Advance(seconds);
            }
        }
        UpdateExpression(model, seconds);
        Advance(*model, seconds);
        const SMotionChainEntry row = GetMotionChainEntry(m_nMotionId);
        // The face relaxes to expression 0 during the motion's last frames: with 12 release frames
        // at rate 60, a motion of 2 s lets go after 1.8 s.
        if (row.releaseFrames > 0 && GetCurrent().motion) {
            const CMotionData* data = GetCurrent().GetMotionData();
            if (data && data->GetRate() > 0.0f &&
                GetCurrent().time > data->GetLength() - static_cast<float>(row.releaseFrames) / data->GetRate())
                SetExpression(model, 0, 0.0f);
        }
    } else {
        // A figure that is hidden or has no model data is not posed, but its times run on, so it
        // is in step when it appears.
        m_hand.Advance(seconds);
        if (m_clothing.motion) m_clothing.Advance(seconds);
        if (m_item.motion) m_item.Advance(seconds);
        UpdateExpression(model, seconds);
        AdvanceTimes(seconds);
    }
    if (!blending) m_clothingSource.Set(nullptr, 0, 0.0f);
    if (m_bMissingMotionEnds && !GetCurrent().motion) {
        // Cleared before the call, because the owner may answer by playing another motion that
        // cannot be loaded, which sets the flag again.
        m_bMissingMotionEnds = false;
        OnMotionEnd();
    }
    ApplyOverlay(model, active);
    if (m_pOwner) {
        D3DXVECTOR4 position, facing;
        // The placement must be set before the frame matrices are computed, since they are built
        // on the world matrix.
        m_pOwner->GetRenderPlacement(&position, &facing);
        model->SetPositionRotation(position, facing);
    }
    if (active) {
        model->UpdateFrameMatrices(model->GetWorldMatrix());
        if (m_pOwner && model->GetFrameCount() == 20) TurnHead(model, seconds);
    }
    if (footsteps) {
        // Both kinds of step below need a foot that was raised, so with neither raised there is
        // nothing to measure.
        const bool anyAbove = feetBefore[0].y > threshold || feetBefore[1].y > threshold;
        if (anyAbove) {
            D3DXVECTOR4 feet[2];
            TakeFeet(model, feet);
            bool step = false;
            for (int i = 0; i < 2; ++i) {
                const bool wasAbove = feetBefore[i].y > threshold;
                const bool isAbove = feet[i].y > threshold;
                // A step is a foot coming down through the threshold (10.5 to 9.8 with a threshold
                // of 10) or a raised foot passing from positive to negative z. Both feet in one
                // update still make a single sound.
                if (wasAbove && !isAbove) step = true;
                if (wasAbove && isAbove && feetBefore[i].z > 0.0f && feet[i].z < 0.0f) step = true;
            }
            const int index = GetFootstepIndex(m_nMotionId, model->GetGroundKind());
            if (step && index < 22)
                if (ICharacterModelHost* host = GetCharacterModelHost()) host->PlayFootstepSound(index);
        }
    }
    // Runs last, so the effects see this update's placement and frames.
    if (m_pOwner) model->UpdateEffects(seconds);
}
