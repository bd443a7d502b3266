// The parts a ship's rig carries: its sails and its flags, and the
// controller that plays the ship's motion.
// Placeholder: a sail shows the model of its state and takes its cloth
// colours, a flag shows its model; the controller keeps the owner and the
// scene and plays the motion it is given. The sails' and flags' own
// movement in the wind and the ship's floating come with those parts.
#pragma once

#include "engine3d/models/motioncontroller.h"
#include "world/ships/shipmodeltable.h"

class CRyCharacter;
class IOceanEnvironment;

class CRySailModel : public CChildModelObject {
public:
    // Takes the sail data, the emblem mark and the state (0 set, 1 furled,
    // 2 broken) and shows the model the data names for them (none when the
    // model is missing).
    void Setup(const CSailData* data, BOOL emblem, int state);
    // No sail data, no model, no texture data, no binding.
    void Clear();
    const CSailData* GetSailData() const { return m_pData; }
    int GetMast() const { return m_nMast; }
    void SetMast(int mast) { m_nMast = mast; }
    BOOL HasEmblem() const { return m_bEmblem; }
    int GetState() const { return m_nState; }
    // The cloth colours (packed red, green, blue from the low byte) go to
    // every material of the sail's model.
    void SetClothColours(DWORD colour1, DWORD colour2);
    // Whether the model has translucent parts.
    BOOL HasTranslucentParts() const;
    // A sail fades from one model to the next only once it moves.
    BOOL IsCrossFading() const { return FALSE; }

private:
    const CSailData* m_pData = nullptr;
    int m_nMast = -1;
    BOOL m_bEmblem = FALSE;
    int m_nState = 0;
};

class CRyShipFlagModel : public CChildModelObject {
public:
    void SetRecord(const SShipFlagRecord* record) { m_pRecord = record; }
    const SShipFlagRecord* GetRecord() const { return m_pRecord; }
    void Clear();
    BOOL HasTranslucentParts() const;

private:
    const SShipFlagRecord* m_pRecord = nullptr;
};

// The ship model's controller: its owner and scene, and the ship's motion.
class CRyShipModelController : public CMotionModelController {
public:
    void SetOwner(CRyCharacter* owner) { m_pOwner = owner; }
    CRyCharacter* GetOwner() const { return m_pOwner; }
    void SetScene(IOceanEnvironment* scene) { m_pScene = scene; }
    IOceanEnvironment* GetScene() const { return m_pScene; }

private:
    CRyCharacter* m_pOwner = nullptr;
    IOceanEnvironment* m_pScene = nullptr;
};

// Colour helpers of the ship parts: a packed colour's red, green, blue
// bytes from the low byte, each over 255.
void UnpackShipColour(DWORD colour, float rgb[3]);
