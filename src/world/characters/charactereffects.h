// The effects a character model shows: one-shot effects started by effect
// id, state effects that last while the character is in a state (land
// battle conditions, the item-in-hand poses), and the timed sound and
// effect events of the current action or pose. The effect objects belong to
// the main scene's effect manager; sounds go to the sound manager.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/effects/effectmanager.h"
#include "win32/windef.h"
#include "world/characters/charaworld.h"

class CRyCharacterModel;
class IModelSoundSlot;

// The events of the current action (array 0) or pose (array 1): kind 1 a
// sound at a body frame, 2 a sound at the right-hand item, 3 a shot effect.
class CMotionEventArray : public std::vector<SCharaTimedEvent> {
public:
    // The events of an action or pose row whose kind is 1, 2 or 3 (none
    // without a row).
    void Fill(const SCharaTimedEvent* events);
};

struct CCharaShotEffect {
    int id = 0;
    float elapsed = 0.0f;
    CEffectObject* object = nullptr;
    int attachType = 0;
};

struct CCharaStateEffectPackage {
    WORD serial = 0;
    int state = -1;
    CEffectObject* object = nullptr;
    IModelSoundSlot* sound = nullptr;
    int level = 0;
    BOOL ending = FALSE;
    float sinceEnd = 0.0f;
};

// The effect table's fields the character reads.
struct SCharaEffectRow {
    int attachType = 0;
    int space = 0;
    int soundIds[3] = {-1, -1, -1};
    int soundTimes[3] = {0, 0, 0};
};
bool GetCharaEffectRow(int id, SCharaEffectRow* row);

inline constexpr int kCharaStateCount = 12;
inline constexpr float kStateLingerSeconds = 5.0f;

class CRyCharaEffects {
public:
    explicit CRyCharaEffects(CRyCharacterModel* model) : m_pModel(model) {}
    ~CRyCharaEffects();
    CRyCharaEffects(const CRyCharaEffects&) = delete;
    CRyCharaEffects& operator=(const CRyCharaEffects&) = delete;

    // Shot effects: attach type -1 takes the row's default.
    void StartShotEffect(int id, int attachType);
    void StopShotEffect(int id);
    void UpdateShotEffects(float seconds);
    // State effects.
    void RefreshStates();
    void UpdateStates(float seconds);
    void StopStateSounds();
    // Motion events.
    void SetBodyMotionEvents(int action);
    void SetPoseMotionEvents(int pose);
    void FireEvents(float seconds, float mainTrackTime);
    void ClearEvents();
    // One frame: refresh, states, shots.
    void Update(float seconds);
    // Ends and deletes everything.
    void Clear();

    const std::map<int, std::unique_ptr<CCharaShotEffect>>& GetShotEffects() const { return m_shots; }
    const std::map<int, std::unique_ptr<CCharaStateEffectPackage>>& GetStates() const { return m_states; }
    // The events of the action (0) and of the pose (1).
    CMotionEventArray& GetEvents(int which) { return m_events[which]; }
    // The placement matrix of an attach type on the model.
    D3DXMATRIX GetPlacement(int attachType) const;
    // Whether the character holds state s.
    bool IsStateHeld(int state) const;

private:
    void EndShot(CCharaShotEffect& shot);
    void DestroyPackage(CCharaStateEffectPackage& package);
    void PlacePackage(CCharaStateEffectPackage& package);
    D3DXVECTOR4 PackageSoundPosition(const CCharaStateEffectPackage& package) const;

    CRyCharacterModel* m_pModel;
    // CRyCharaShotEffectMap and CCharaStateEffectPackageMap.
    std::map<int, std::unique_ptr<CCharaShotEffect>> m_shots;
    std::map<int, std::unique_ptr<CCharaStateEffectPackage>> m_states;
    CMotionEventArray m_events[2];
};
