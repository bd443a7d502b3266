#include "world/ships/shipcontroller.h"

#include <algorithm>
#include <cmath>

#include "engine3d/core/math3d.h"
#include "settings/sound/soundsystem.h"
#include "win32/crt_rand.h"
#include "world/characters/rycharacter.h"
#include "world/ships/shipmodel.h"

namespace {

constexpr float kTiny = 1e-6f;

// Adds b x rate to the angle; past the limit the angle stops there and the
// rate becomes what reaches it exactly in this step.
void StepAngle(float* angle, float* rate, float b)
{
    const float next = *angle + b * *rate;
    const float limit = SShipFloatState::kAngleLimit;
    if (next > limit || next < -limit) {
        const float bound = next > limit ? limit : -limit;
        if (b > 0.0f) *rate = (bound - *angle) / b;
        *angle = bound;
        return;
    }
    *angle = next;
}

}  // namespace

// ---------------------------------------------------------------------------
// The floating state

void SShipFloatState::ClearMotion()
{
    rates = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    angles = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    heaveVelocity = 0.0f;
}

void SShipFloatState::SetHullBox(const D3DXVECTOR4& minimum, const D3DXVECTOR4& maximum)
{
    const float r = (maximum.x - minimum.x) * 0.5f;
    const float keel = -minimum.y;
    const float lever = r >= 1.0f ? r : 1.0f;
    levers = D3DXVECTOR4(lever, keel >= 1.0f ? keel : 1.0f, lever, 0.0f);
    const float inertia = r * r >= 1.0f ? r * r : 1.0f;
    inertias = D3DXVECTOR4(inertia, 1.0f, inertia, 0.0f);
}

// ---------------------------------------------------------------------------
// The controller

void CRyShipModelController::Attach(CModelObject* model)
{
    if (auto* ship = dynamic_cast<CRyShipModel*>(model)) ship->GetFloatState().ClearMotion();
}

void CRyShipModelController::Detach(CModelObject* model)
{
    CRyCharacter* owner = m_pOwner;
    if (!owner) return;
    m_pOwner = nullptr;
    auto* ship = dynamic_cast<CRyShipModel*>(model);
    if (ship && owner->GetShipModel() == static_cast<ICharaShipModel*>(ship)) owner->DetachShipModel();
}

void CRyShipModelController::Update(CModelObject* model, float elapsed)
{
    auto* ship = dynamic_cast<CRyShipModel*>(model);
    if (!ship) return;
    const bool full = ship->IsActive() && ship->GetModelData();
    SShipFloatState& state = ship->GetFloatState();
    bool jumped = false;
    if (CRyCharacter* owner = m_pOwner) {
        const float* p = owner->m_vPosition;
        const float t = std::clamp(Length3(state.GetVelocity()) * 0.001f, 0.5f, 2.0f);
        const float step = elapsed * t * (owner->FindFlagSlot(kFastMotionKey) ? 2.0f : 1.0f);
        const D3DXMATRIX& world = ship->GetWorldMatrix();
        const float dx = p[0] - world._41, dy = p[1] - world._42, dz = p[2] - world._43;
        jumped = dx * dx + dy * dy + dz * dz > kJumpSquared;
        if (full) {
            Advance(*ship, step);
            if (m_pScene) Float(*ship, *owner, elapsed);
        } else {
            AdvanceTimes(step);
            const float* h = owner->m_vHeading;
            ship->SetPositionRotation(D3DXVECTOR4(p[0], p[1], p[2], 1.0f), D3DXVECTOR4(h[0], h[1], h[2], 0.0f));
        }
    }
    ship->UpdateFrameMatrices(ship->GetWorldMatrix());
    // A jump is no speed: the wakes and splash start again where it landed.
    if (jumped) ship->RestartContinuousEffects();
    ship->UpdateParts(elapsed);
    ship->UpdateEffects(elapsed);
}

void CRyShipModelController::Float(CRyShipModel& ship, CRyCharacter& owner, float elapsed)
{
    SShipFloatState& s = ship.GetFloatState();
    IShipScene& scene = *m_pScene;
    const float b = std::min(elapsed, SShipFloatState::kLongestStep);
    const D3DXMATRIX world = ship.GetWorldMatrix();
    const D3DXVECTOR4 p(owner.m_vPosition[0], world._42, owner.m_vPosition[2], 1.0f);
    const D3DXVECTOR4 heading(owner.m_vHeading[0], owner.m_vHeading[1], owner.m_vHeading[2], 0.0f);
    if (b > kTiny) s.velocity = world;

    // Sinking: toward 2 when sunk, toward 1 while listing, else back to 0.
    if (owner.IsShipSinking())
        s.sinkLevel += b * (2.0f - s.sinkLevel) * 0.1f;
    else if (owner.GetPackedWord() & kTroubleListing)
        s.sinkLevel += b * (1.0f - s.sinkLevel) * 0.1f;
    else
        s.sinkLevel = std::max(s.sinkLevel - b, 0.0f);

    const D3DXVECTOR4 xAxis = MatrixRow(world, 0), up = MatrixRow(world, 1);
    D3DXVECTOR4 forward = MatrixRow(world, 2);
    const float rollLever = s.levers.x, keel = s.levers.y, pitchLever = s.levers.z;
    if (s.sinkLevel > 1.0f) {
        // The bow dips as the ship goes down: bow and stern are probed along
        // a line raised at the bow, so the balance is found with the bow
        // below the stern (probing along a lowered line would find it with
        // the bow raised).
        D3DXVECTOR4 dipped = forward;
        Vec4Scale(&dipped, pitchLever);
        Vec4AddScaled(&dipped, up, (s.sinkLevel - 1.0f) * pitchLever * 0.25f);
        Normalize3(&forward, dipped);
    }
    auto depthAt = [&](const D3DXVECTOR4& point) { return scene.GetWaterHeight(point.x, point.z) - point.y; };

    // Heave: buoyancy by the depth of the keel, damped by the immersion.
    const float d = depthAt(p) - ship.GetHullHeight() * s.sinkLevel * 0.5f;
    float a = -s.gravity, immersion = 0.0f;
    if (d + keel >= 0.0f) {
        a = d * (d + 2.0f * keel) * s.gravity / (keel * keel);
        immersion = (d + keel) / keel;
    }
    s.heaveVelocity = (s.heaveVelocity + a * b) / (immersion * s.heaveDamping * b + 1.0f);

    // Roll from the water under both sides.
    D3DXVECTOR4 side, other;
    Vec4MultiplyAdd(&side, p, xAxis, rollLever);
    Vec4MultiplyAdd(&other, p, xAxis, -rollLever);
    s.rates.z =
        (s.rates.z + b * (depthAt(side) - depthAt(other)) * rollLever / s.inertias.z) / (b * immersion * 2.0f + 1.0f);
    StepAngle(&s.angles.z, &s.rates.z, b);

    // Pitch from the water under bow and stern.
    D3DXVECTOR4 bow, stern;
    Vec4MultiplyAdd(&bow, p, forward, pitchLever);
    Vec4MultiplyAdd(&stern, p, forward, -pitchLever);
    const float bowDepth = depthAt(bow);
    s.rates.x = (s.rates.x + b * pitchLever * (depthAt(stern) - bowDepth) / s.inertias.x) /
                (b * s.dampings.x * immersion + 1.0f);
    StepAngle(&s.angles.x, &s.rates.x, b);
    const float bowClearance = -bowDepth;

    // The heading's upright basis, tilted by pitch and roll.
    D3DXVECTOR4 z;
    Normalize3(&z, heading);
    if (IsNearZeroVector(z)) z = D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f);
    const D3DXVECTOR4 worldUp(0.0f, 1.0f, 0.0f, 0.0f);
    D3DXVECTOR4 x = Cross(worldUp, z);
    if (IsNearZeroVector(x)) x = Cross(D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f), z);
    Normalize3(&x, x);
    const D3DXVECTOR4 y = Cross(z, x);
    D3DXMATRIX basis;
    SetMatrixIdentity(&basis);
    SetMatrixRow(&basis, 0, x);
    SetMatrixRow(&basis, 1, y);
    SetMatrixRow(&basis, 2, z);
    D3DXMATRIX tilt;
    SetMatrixIdentity(&tilt);
    MatrixRotationXYZ(&tilt, s.angles.x, 0.0f, s.angles.z);
    D3DXMATRIX placed = Product(tilt, basis);
    SetMatrixRow(&placed, 3, D3DXVECTOR4(p.x, p.y + s.heaveVelocity * b, p.z, 1.0f));
    ship.SetWorldMatrix(placed);

    // The velocity: the change of the world matrix per second.
    if (b > kTiny) {
        D3DXMATRIX change;
        MatrixMultiplySubtract(&change, placed, s.velocity, 1.0f);
        ScaleMatrixColumns(&s.velocity, D3DXVECTOR4(1.0f / b, 1.0f / b, 1.0f / b, 1.0f), change);
    } else {
        s.velocity = D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    s.bowClearance = bowClearance;

    // The own hull creaks as it runs, heard where the player is.
    if (!owner.IsOwnCharacter()) return;
    s.creakTimer -= b;
    if (s.creakTimer >= 0.0f) return;
    s.creakTimer = kCreakPeriod;
    const float speed = Length3(s.GetVelocity());
    int sound = 0;
    if (speed > kCreakFastest)
        sound = SOUND_CREAK_FASTEST;
    else if (speed > kCreakFast)
        sound = SOUND_CREAK_FAST;
    else if (speed > kCreakSlow)
        sound = SOUND_CREAK_SLOW;
    if (sound) PlaySoundAtOrigin(sound + (crt_rand() & 1));
}
