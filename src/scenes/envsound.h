// The ambient sounds of a field: positioned sounds that play once at their
// place, and six kinds of looping ambience that may be heard from many
// places at once. The client mixes each loop itself: every frame its level
// and pan are computed from all of its places relative to the listener and
// applied to the one sound instance it plays on. The main scene holds the
// set; the field scenes fill it from their environment file.
#pragma once

#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/core/position3d.h"
#include "settings/options.h"

class CCamera;
class CFieldEnvironmentFile;
struct SSoundEmitterRecord;

// Where and how the ambience is heard from: the listener's right, up and
// forward axes (the camera's z axis) and its position.
struct SSoundListener {
    D3DXVECTOR4 right{1.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
    D3DXVECTOR4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    D3DXVECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};

    // The camera's placement in the world (the inverse of its view).
    static SSoundListener FromCamera(CCamera& camera);
};

// One looping ambience and its places.
class CRy2dLoopSE {
public:
    static constexpr int kKinds = 6;
    static constexpr WORD kNoSound = 0xFFFF;

    CRy2dLoopSE() = default;
    ~CRy2dLoopSE();
    CRy2dLoopSE(CRy2dLoopSE&& other) noexcept;
    CRy2dLoopSE& operator=(CRy2dLoopSE&& other) noexcept;
    CRy2dLoopSE(const CRy2dLoopSE&) = delete;
    CRy2dLoopSE& operator=(const CRy2dLoopSE&) = delete;

    // The sound, distances and volume of loop kind 0 to 5.
    void SetUpKind(int kind);
    void AddPlace(float x, float y, float z) { m_places.push_back({x, y, z, 1.0f}); }
    // Acquires a slot and starts the sound silently (once, with a sound).
    void Start();
    // Mixes the places into the slot's level and pan.
    void Update(const SSoundListener& listener);
    // Stops and gives back the slot, and forgets the places.
    void Release();

    const std::vector<CPosition3D>& GetPlaces() const { return m_places; }
    SSoundSlot* GetSlot() const { return m_pSlot; }
    WORD GetSoundId() const { return m_wSoundId; }

    // Hundredths of a decibel of a linear amplitude: -10000 for nothing,
    // else trunc(log10(x) x factor) held in [-10000, 0].
    static int Level(float amplitude, float factor);

private:
    std::vector<CPosition3D> m_places;
    SSoundSlot* m_pSlot = nullptr;
    WORD m_wSoundId = kNoSound;
    float m_fInner2 = 0.0f;
    float m_fFalloff2 = 0.0f;
    float m_fVolume = 0.0f;
    float m_fLevelFactor = 1000.0f;
};

class CEnvironmentSoundSet {
public:
    static constexpr int kPointKinds = 2;

    CEnvironmentSoundSet() = default;
    ~CEnvironmentSoundSet();
    CEnvironmentSoundSet(const CEnvironmentSoundSet&) = delete;
    CEnvironmentSoundSet& operator=(const CEnvironmentSoundSet&) = delete;

    // Reads the file's emitter records into point sounds and loop places;
    // false when the records do not lie in the file. Records outside the
    // kind tables are passed over.
    bool ReadSoundEmitterRecords(CFieldEnvironmentFile& file);
    void AddRecords(const std::vector<SSoundEmitterRecord>& records);
    // Starts every loop with a sound that is not yet playing, silently.
    void StartLoops();
    // Mixes every loop for the camera; nothing without one.
    void Update(CCamera* camera);
    void Update(const SSoundListener& listener);
    void ReleasePointSounds();
    // The point sounds and the loops go.
    void Release();

    const std::vector<SSoundSlot*>& GetPointSounds() const { return m_points; }
    const std::vector<CRy2dLoopSE>& GetLoops() const { return m_loops; }

private:
    std::vector<SSoundSlot*> m_points;
    std::vector<CRy2dLoopSE> m_loops;
};
