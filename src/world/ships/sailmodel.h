// The parts a ship's rig carries: its sails and its flags.
//
// A sail hangs from a "SAIL" node (its yard) of the rig. Its model depends
// on its state (set, furled, broken) and on whether it carries the emblem;
// a state change cross-fades from one model to the next. Every frame it
// turns its yard toward the owner's sail direction, swells with the wind,
// ripples and flutters, and a lateen sail swings over when the wind changes
// sides. A flag plays two looping wind motions blended by the wind's
// strength and streams downwind.
#pragma once

#include "engine3d/models/motioncontroller.h"
#include "world/ships/shipmodeltable.h"

class C3DResource;
class CModelData;

class CRySailModel : public CChildModelObject {
public:
    enum { SET = 0, FURLED = 1, BROKEN = 2 };
    // Animation kinds of the sail data.
    enum { KIND_SQUARE, KIND_LATEEN, KIND_FORE_AND_AFT, KIND_STAYSAIL, KIND_FIXED, KIND_WORLD_TURN };
    static constexpr float kRipplePeriod = 4.0f;
    static constexpr float kFlutterPeriod = 10.1f;
    static constexpr float kLongestStep = 0.2f;
    // A lateen swing runs from 1 to -1 at this rate a second.
    static constexpr float kSwingRate = 0.75f;

    CRySailModel() = default;
    ~CRySailModel() override;

    // Ends a cross-fade; unless all three are as stored, takes them and
    // shows the model of the state (a missing one falls back to the set
    // model of its group).
    void SetUp(const CSailData* data, BOOL emblem, int state);
    // Ends a cross-fade; new data shows the model of the current state
    // (none removes the model).
    void SetSailData(const CSailData* data);
    // Ends a cross-fade; a new state shows its model at once.
    void SetState(int state);
    // Fades to the state's model over fadeTime seconds (0: at once); a
    // cross-fade to another state ends first.
    void SetTargetState(int state, float fadeTime);
    // The ripple and the flutter advance by elapsed seconds (the wind factor
    // is not used).
    void Ripple(float windFactor, float elapsed);
    // The cross-fade, then the turn and bend of the sail's kind toward the
    // sail direction angle (radians) with the fill, then the frames. wind is
    // the world's wind (its side decides how fore-and-aft sails bend).
    void Animate(float angle, float fill, float elapsed, const D3DXVECTOR4& wind);
    // The cloth colours (packed red, green, blue from the low byte) and the
    // cross-fade's alpha on the materials of both models.
    void SetColours(DWORD colour1, DWORD colour2);

    // No sail data, no model, no texture data, no binding.
    void Clear();

    // Drawing: while cross-fading the sail is drawn only in the translucent
    // pass; a mirrored sail draws with the other cull mode.
    void DrawOpaque(C3DDevice* device) override;
    void DrawTranslucent(C3DDevice* device) override;

    const CSailData* GetSailData() const { return m_pData; }
    int GetMast() const { return m_nMast; }
    void SetMast(int mast) { m_nMast = mast; }
    BOOL HasEmblem() const { return m_bEmblem; }
    int GetState() const { return m_nState; }
    int GetTargetState() const { return m_nTargetState; }
    int GetBendingFrame() const { return m_nBendingFrame; }
    float GetYardAngle() const { return m_fYardAngle; }
    float GetBulge() const { return m_fBulge; }
    float GetRipple() const { return m_fRipple; }
    float GetFlutter() const { return m_fFlutter; }
    float GetSwingProgress() const { return m_fSwingProgress; }
    BOOL IsSwinging() const { return m_bSwinging; }
    BOOL IsMirrored() const { return m_bMirrored; }
    CModelData* GetFadeModel() const { return m_pFadeModel; }
    float GetFade() const { return m_fFade; }
    float GetFadeRate() const { return m_fFadeRate; }
    BOOL IsCrossFading() const { return m_pFadeModel != nullptr; }
    // Whether the model has translucent parts.
    BOOL HasTranslucentParts() const;
    const D3DXQUATERNION& GetSwingOrientation(int i) const { return m_swing[i]; }

private:
    // The model of a state of the current data and emblem mark (one
    // reference), or null; with fallback a missing id takes the group's
    // set model.
    CModelData* FetchStateModel(int state, bool fallback) const;
    void ShowModel(CModelData* model);
    void FindBendingFrame();
    void StartFade(float fadeTime);
    void EndFade();
    // The rig frame the sail hangs from, or null.
    SModelFrame* GetYard() const;
    void TurnYard(float t);
    void Bend(float fill, float elapsed, bool along, float sign);
    void Swing(float angle, float elapsed);

    const CSailData* m_pData = nullptr;
    int m_nState = SET;
    int m_nTargetState = SET;
    int m_nBendingFrame = -1;
    int m_nMast = -1;
    BOOL m_bEmblem = TRUE;
    float m_fYardAngle = 0.0f;
    float m_fBulge = 0.0f;
    float m_fRipplePhase = 0.0f;
    float m_fRippleAmplitude = 0.0f;
    float m_fRipplePeriod = kRipplePeriod;
    float m_fRipple = 0.0f;
    float m_fFlutterPhase = 0.0f;
    float m_fFlutterAmplitude = 0.0f;
    float m_fFlutterPeriod = kFlutterPeriod;
    float m_fFlutter = 0.0f;
    float m_fSwingProgress = 0.0f;
    // Start, middle and end of a lateen swing.
    D3DXQUATERNION m_swing[3];
    BOOL m_bSwinging = FALSE;
    BOOL m_bMirrored = FALSE;
    CModelData* m_pFadeModel = nullptr;
    float m_fFade = 0.0f;
    float m_fFadeRate = 0.0f;
};

// Plays the flag's two wind motions: slot A posed, slot B blended over it
// by the weight.
class CRyShipFlagController : public IModelController {
public:
    CRyShipFlagController() = default;
    virtual ~CRyShipFlagController();
    CRyShipFlagController(const CRyShipFlagController&) = delete;
    CRyShipFlagController& operator=(const CRyShipFlagController&) = delete;

    void Attach(CModelObject*) override {}
    void Detach(CModelObject*) override {}
    // Poses slot A, blends slot B over it, advances both and recomputes the
    // frames.
    void Update(CModelObject* model, float elapsed) override;
    // A motion already in either slot keeps that slot's time; a new one
    // starts at a random time of its length.
    void SetMotions(C3DResource* a, C3DResource* b, float weight);
    void SetWeight(float weight) { m_fWeight = weight; }

    const SMotionTrack& GetSlotA() const { return m_a; }
    const SMotionTrack& GetSlotB() const { return m_b; }
    float GetWeight() const { return m_fWeight; }

private:
    SMotionTrack m_a, m_b;
    float m_fWeight = 0.0f;
};

class alignas(16) CRyShipFlagModel : public CModelObject {
public:
    CRyShipFlagModel();
    ~CRyShipFlagModel() override;

    void SetRecord(const SShipFlagRecord* record) { m_pRecord = record; }
    const SShipFlagRecord* GetRecord() const { return m_pRecord; }
    void Clear();
    BOOL HasTranslucentParts() const;
    // The wind motions of the wind level (0 to 7 light and medium, 8 to 15
    // medium and strong, above strong alone), then the root frame turned
    // downwind about its up axis. Nothing without a record.
    void UpdateWind(const D3DXVECTOR4& wind, int level, float elapsed);
    const CRyShipFlagController& GetFlagController() const { return m_controller; }

private:
    CRyShipFlagController m_controller;
    const SShipFlagRecord* m_pRecord = nullptr;
    int m_nFirstMotion = -1;
    int m_nSecondMotion = -1;
};

// A packed colour's red, green, blue bytes from the low byte, each over 255.
void UnpackShipColour(DWORD colour, float rgb[3]);
