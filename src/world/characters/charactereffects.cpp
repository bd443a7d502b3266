/*
 * Drives the effects and sounds that go with a character model. Update first compares the owner's
 * states with the running packages, then starts, moves or ends what belongs to them, and last
 * advances the one-shot effects. FireEvents works apart from that: it takes the event list of the
 * action or the pose and starts the sounds and shots whose moment lies in the step. The two maps
 * hold plain pointers to effect objects of the effect manager and to sound slots of the host, so
 * entries have to be ended through EndShot or DestroyPackage before they are erased.
 */
#include "world/characters/charactereffects.h"

#include <cstring>
#include <vector>

#include "engine3d/effects/effectpart.h"
#include "engine3d/core/gametables.h"
#include "engine3d/models/modeldata.h"
#include "world/characters/charactermodel.h"
#include "world/characters/charatables.h"
#include "world/characters/charactermodelcontroller.h"

// Shared by the packages of every character: the number goes along with a sound request, and as a
// WORD it starts again at 0 after 65535.
WORD CRyCharaEffects::s_nSerial = 0;

namespace {

struct SStateRow {
    int effect;
    int sound;
    int frame;  // -1: the effect's own placement
};

// Indexed by state, 0 to 11. The frame is read just for rows whose effect number is kNoEffect or
// above, which have a sound but no effect object.
constexpr SStateRow kStates[kCharaStateCount] = {
    {260, 1300, -1}, {261, 1301, -1}, {263, 1302, -1}, {262, 1306, -1}, {264, 1303, -1}, {266, 1307, -1},
    {267, 1305, -1}, {246, 1287, -1}, {273, 521, 19},  {273, 522, 19},  {273, 523, 19},  {273, 520, 19},
};

CEffectManager* Effects()
{
    ICharacterModelHost* host = GetCharacterModelHost();
    return host ? host->GetCharacterEffectManager() : nullptr;
}

D3DXVECTOR4 Translation(const D3DXMATRIX& m) { return D3DXVECTOR4(m._41, m._42, m._43, 1.0f); }

D3DXVECTOR4 ToWorld(const D3DXVECTOR4& p, const D3DXMATRIX& world)
{
    D3DXVECTOR4 out;
    D3DXVec4Transform(&out, &p, &world);
    return out;
}

void PlaceParts(CEffectObject& object, const D3DXMATRIX& placement, vsg::IConnector* connector)
{
    for (int i = 0; i < object.GetPartCount(); ++i) {
        CEffectPart* part = object.GetPart(i);
        part->GetMatrix() = placement;
        part->SetConnector(connector, 0);
        part->Reset();
    }
}

}  // namespace

bool GetCharaEffectRow(int id, SCharaEffectRow* row)
{
    SGraphicTableEntry entry;
    if (!GetGraphicTableEntry(id, &entry)) return false;
    row->attachType = (static_cast<WORD>(entry.values[2]) >> 8) & 0xFF;
    row->space = entry.values[3];
    // Three pairs of sound and time follow from value 5 on: the second pair is values 7 and 8. A
    // sound of 0xFFFF becomes -1, which the shot update skips.
    for (int i = 0; i < 3; ++i) {
        row->soundIds[i] =
            static_cast<WORD>(entry.values[5 + 2 * i]) == 0xFFFF ? -1 : static_cast<WORD>(entry.values[5 + 2 * i]);
        row->soundTimes[i] = static_cast<WORD>(entry.values[6 + 2 * i]);
    }
    return true;
}

void CMotionEventArray::Fill(const SCharaTimedEvent* events)
{
    clear();
    if (!events) return;
    for (int i = 0; i < 3; ++i)
        if (events[i].kind >= 1 && events[i].kind <= 3) push_back(events[i]);
}

CRyCharaEffects::~CRyCharaEffects() { Clear(); }

// Gives a placement relative to the model; callers that need a world position multiply it by the
// world matrix. An unlisted attach type, or type 2 without a usable item, gives the identity,
// which is the model's own origin.
D3DXMATRIX CRyCharaEffects::GetPlacement(int attachType) const
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    CRyCharacterModel& model = *m_pModel;
    switch (attachType) {
    case 1: {
        D3DXVECTOR4 lo, hi;
        model.GetBoundingBox(&lo, &hi);
        m._42 = hi.y;
        break;
    }
    case 2: {
        CRyCharacterPartModel& item = model.GetPart(6);
        if (item.GetModelData() && item.GetFrameCount() >= 3) {
            D3DXMATRIX frame, rigid, inverse;
            item.GetMatrix(&frame, 2);
            item.GetRigidMatrix(&rigid, 0);
            D3DXMatrixInverse(&inverse, nullptr, &rigid);
            D3DXMatrixMultiply(&m, &frame, &inverse);
        }
        break;
    }
    case 3: {
        D3DXMATRIX clothing;
        model.GetPart(2).GetMatrix(&clothing, 0);
        // Both heights are world heights; the difference makes the result relative again, so
        // clothing at 11.5 on a model at 10 gives 1.5.
        m._42 = clothing._42 - model.GetWorldMatrix()._42;
        break;
    }
    default: break;
    }
    return m;
}

void CRyCharaEffects::EndShot(CCharaShotEffect& shot)
{
    if (shot.object)
        if (CEffectManager* effects = Effects()) effects->DestroyEffect(shot.object);
    shot.object = nullptr;
}

// An id has at most one shot: a running one is stopped first, even when the table then turns out
// to have no row for the id.
void CRyCharaEffects::StartShotEffect(int id, int attachType)
{
    StopShotEffect(id);
    SCharaEffectRow row;
    if (!GetCharaEffectRow(id, &row)) return;
    if (attachType < 0) attachType = row.attachType;
    D3DXMATRIX placement = GetPlacement(attachType);
    if (row.space == 1) {
        D3DXMATRIX world;
        D3DXMatrixMultiply(&world, &placement, &m_pModel->GetWorldMatrix());
        placement = world;
    }
    auto shot = std::make_unique<CCharaShotEffect>();
    shot->id = id;
    shot->attachType = attachType;
    if (CEffectManager* effects = Effects()) shot->object = effects->GetOrCreateEffect(id, m_pModel);
    if (shot->object) {
        vsg::IConnector* connector =
            attachType == 2 ? static_cast<IAttachment*>(&m_pModel->GetPart(6)) : static_cast<IAttachment*>(m_pModel);
        PlaceParts(*shot->object, placement, connector);
    }
    // The shot is stored even without an effect object; the next UpdateShotEffects finds the null
    // and drops it.
    m_shots[id] = std::move(shot);
}

void CRyCharaEffects::StopShotEffect(int id)
{
    auto it = m_shots.find(id);
    if (it == m_shots.end()) return;
    EndShot(*it->second);
    m_shots.erase(it);
}

void CRyCharaEffects::UpdateShotEffects(float seconds)
{
    // Ids are gathered and stopped after the loop, because StopShotEffect erases from the map
    // being walked.
    std::vector<int> finished;
    ICharacterModelHost* host = GetCharacterModelHost();
    for (auto& [id, shot] : m_shots) {
        if (!shot->object || (shot->attachType == 2 && !m_pModel->GetPart(6).GetModelData())) {
            finished.push_back(id);
            continue;
        }
        SCharaEffectRow row;
        if (GetCharaEffectRow(id, &row)) {
            const D3DXVECTOR4 at = ToWorld(Translation(GetPlacement(row.attachType)), m_pModel->GetWorldMatrix());
            for (int i = 0; i < 3; ++i) {
                if (row.soundIds[i] < 0) continue;
                const float t = static_cast<float>(row.soundTimes[i]) * 0.001f;
                // The step includes its start but not its end, so a sound falls into one step:
                // with 0.48 elapsed and a step of 0.04, one at 500 ms plays now, and the next step
                // starts at 0.52.
                if (shot->elapsed <= t && t < shot->elapsed + seconds && host)
                    host->PlaySoundEffect3D(row.soundIds[i], at, 0);
            }
        }
        shot->elapsed += seconds;
        if (!shot->object->IsAlive()) finished.push_back(id);
    }
    for (int id : finished) StopShotEffect(id);
}

// States 0 to 6 stand for land battle states 1 to 7, state 7 for the member flag, and 8 to 11 for
// poses 6 to 9.
bool CRyCharaEffects::IsStateHeld(int state) const
{
    ICharacterModelOwner* owner = m_pModel->GetOwner();
    if (!owner) return false;
    if (state <= 6) return owner->GetLandBattleState() == state + 1;
    if (state == 7) return owner->IsLandBattleMemberFlagged() != FALSE;
    return owner->GetPose() == state - 2;
}

// Gives back the effect and the sound slot but leaves the entry in the map; the callers decide
// whether it is erased, reused or kept for later.
void CRyCharaEffects::DestroyPackage(CCharaStateEffectPackage& package)
{
    if (package.object)
        if (CEffectManager* effects = Effects()) effects->DestroyEffect(package.object);
    package.object = nullptr;
    if (package.sound) {
        package.sound->RequestStop();
        if (ICharacterModelHost* host = GetCharacterModelHost()) host->ReleaseSoundSlot(package.sound);
        package.sound = nullptr;
    }
}

void CRyCharaEffects::RefreshStates()
{
    if (m_pModel->IsLoading() || !m_pModel->GetOwner()) return;
    const bool shown = m_pModel->IsShown() != FALSE;
    for (auto& [state, package] : m_states) {
        // Marking an ending package again would set its linger time back to 0.
        if (package->ending) continue;
        if (!shown || !IsStateHeld(state)) {
            package->ending = TRUE;
            package->sinceEnd = 0.0f;
            if (package->object) package->object->StartFade();
        }
    }
    if (!shown) return;
    for (int state = 0; state < kCharaStateCount; ++state) {
        if (!IsStateHeld(state)) continue;
        auto it = m_states.find(state);
        if (it == m_states.end()) {
            auto package = std::make_unique<CCharaStateEffectPackage>();
            package->serial = s_nSerial++;
            package->state = state;
            m_states[state] = std::move(package);
        } else if (it->second->ending) {
            // The state came back while its package was still dying down: the leftovers go at once
            // and the same entry, with its serial, is started anew by UpdateStates.
            DestroyPackage(*it->second);
            it->second->ending = FALSE;
            it->second->sinceEnd = 0.0f;
            it->second->level = 0;
        }
    }
}

D3DXVECTOR4 CRyCharaEffects::PackageSoundPosition(const CCharaStateEffectPackage& package) const
{
    const SStateRow& row = kStates[package.state];
    if (row.effect >= kNoEffect) {
        const SModelFrame* frame = m_pModel->GetFrame(static_cast<DWORD>(row.frame));
        return frame ? Translation(frame->world) : Translation(m_pModel->GetWorldMatrix());
    }
    SCharaEffectRow effect;
    GetCharaEffectRow(row.effect, &effect);
    return ToWorld(Translation(GetPlacement(effect.attachType)), m_pModel->GetWorldMatrix());
}

void CRyCharaEffects::PlacePackage(CCharaStateEffectPackage& package)
{
    SCharaEffectRow effect;
    GetCharaEffectRow(kStates[package.state].effect, &effect);
    PlaceParts(*package.object, GetPlacement(effect.attachType), static_cast<IAttachment*>(m_pModel));
}

void CRyCharaEffects::UpdateStates(float seconds)
{
    std::vector<int> removed;
    ICharacterModelHost* host = GetCharacterModelHost();
    ICharacterModelOwner* owner = m_pModel->GetOwner();
    for (auto& [state, package] : m_states) {
        const SStateRow& row = kStates[state];
        if (package->ending) {
            // An ending package lingers while its effect still runs, up to
            // five seconds, so that its sound is heard fading out.
            const bool running = package->object && package->object->IsAlive();
            package->sinceEnd += seconds;
            // The level falls by 10000 per second down to -10000: a step of 0.02 takes off 200, so
            // the sound reaches the bottom after one second.
            if (package->sound) {
                package->sound->SetPosition(PackageSoundPosition(*package));
                package->level = std::max(-10000, package->level - static_cast<int>(seconds * 10000.0f));
                package->sound->SetLevel(package->level);
            }
            // A package without an effect object counts as not running and goes in the first
            // update after its end.
            if (!running || package->sinceEnd >= kStateLingerSeconds) removed.push_back(state);
            continue;
        }
        if (owner && owner->IsVisible()) {
            if (!package->object && row.effect < kNoEffect) {
                if (CEffectManager* effects = Effects())
                    package->object = effects->GetOrCreateEffect(row.effect, m_pModel);
                if (package->object) PlacePackage(*package);
            }
            // A sound that accompanies an effect waits until the effect object exists; a missing
            // sound slot is tried for again in the next update.
            if (!package->sound && row.sound >= 0 && (package->object || row.effect >= kNoEffect) && host) {
                package->sound = host->AcquireSoundSlot();
                if (package->sound) {
                    package->sound->RequestPlay3D(row.sound, package->serial, PackageSoundPosition(*package), 0);
                    package->level = 0;
                }
            }
            if (package->sound) package->sound->SetPosition(PackageSoundPosition(*package));
        } else {
            // The entry stays, so effect and sound start again once the owner is visible.
            DestroyPackage(*package);
        }
    }
    for (int state : removed) {
        DestroyPackage(*m_states[state]);
        m_states.erase(state);
    }
}

// The effects go on. A held state whose sound was stopped gets a new slot in the next UpdateStates
// while its owner is visible.
void CRyCharaEffects::StopStateSounds()
{
    ICharacterModelHost* host = GetCharacterModelHost();
    for (auto& [state, package] : m_states) {
        if (!package->sound) continue;
        package->sound->RequestStop();
        if (host) host->ReleaseSoundSlot(package->sound);
        package->sound = nullptr;
    }
}

void CRyCharaEffects::SetBodyMotionEvents(int action)
{
    if (action < 0) {
        m_events[0].clear();
        return;
    }
    const SCharaActionRow* row = GetCharaActionRow(action);
    m_events[0].Fill(row ? row->events : nullptr);
}

void CRyCharaEffects::SetPoseMotionEvents(int pose)
{
    const SCharaPoseRow* row = GetCharaPoseRow(pose);
    m_events[1].Fill(row ? row->events : nullptr);
}

void CRyCharaEffects::ClearEvents()
{
    m_events[0].clear();
    m_events[1].clear();
}

void CRyCharaEffects::FireEvents(float seconds, float mainTrackTime)
{
    ICharacterModelOwner* owner = m_pModel->GetOwner();
    if (!owner) return;
    const CMotionEventArray& events = m_events[owner->IsModelActionReady() ? 0 : 1];
    const float from = owner->GetMotionTimeOffset() + mainTrackTime;
    const float to = from + seconds;
    ICharacterModelHost* host = GetCharacterModelHost();
    for (const SCharaTimedEvent& event : events) {
        const float t = static_cast<float>(event.ms) * 0.001f;
        const int id = static_cast<WORD>(event.id);
        // Here the step excludes its start and includes its end, so an event at the seam of two
        // steps belongs to the earlier one: a step from 0.96 to 1.00 fires one at 1000 ms, a step
        // that starts at 1.00 does not.
        if (!(from < t && t <= to)) continue;
        if (event.kind == 1 && id != 0 && m_pModel->GetModelData() && host) {
            D3DXMATRIX rest;
            if (m_pModel->GetModelData()->GetRestMatrix(static_cast<WORD>(event.frame), &rest))
                host->PlaySoundEffect3D(id, ToWorld(Translation(rest), m_pModel->GetWorldMatrix()), 0);
        } else if (event.kind == 2 && id != 0 && m_pModel->GetPart(6).GetModelData() && host) {
            D3DXMATRIX at;
            m_pModel->GetPart(6).GetMatrix(&at, 2);
            host->PlaySoundEffect3D(id, Translation(at), 0);
        } else if (event.kind == 3 && id < kNoEffect) {
            // Going through the model keeps a hidden model from starting shots.
            m_pModel->StartShotEffect(id);
        }
    }
}

void CRyCharaEffects::Update(float seconds)
{
    // Refreshing first lets a newly held state get its effect and sound in the same frame.
    RefreshStates();
    UpdateStates(seconds);
    UpdateShotEffects(seconds);
}

void CRyCharaEffects::Clear()
{
    for (auto& [id, shot] : m_shots) EndShot(*shot);
    m_shots.clear();
    for (auto& [state, package] : m_states) DestroyPackage(*package);
    m_states.clear();
}
