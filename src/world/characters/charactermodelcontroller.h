// The animation of one character model: a motion id becomes the motions of
// the body, the hands, the clothing and a held item; the face plays its
// expressions and blinks; an overlay motion lies over the body; the head
// turns toward what the character looks at; the player's own character
// plays footsteps; and at the end of the frame the model's effects update.
#pragma once

#include "engine3d/models/motioncontroller.h"
#include "win32/windef.h"

class CRyCharacterModel;
class ICharacterModelOwner;

// The static motion tables as the controller reads them: -1 (none) outside
// them, for motion id -1 and for a body row beyond the tables.
int GetBodyMotionNumber(int bodyType, int motionId, int variant);
int GetExpressionMotionNumber(int bodyType, int expressionSet);
struct SMotionChainEntry {
    int next = -1;
    int expression = 0;
    int releaseFrames = 0;
    int hold = 0;
};
SMotionChainEntry GetMotionChainEntry(int motionId);

class CRyCharacterModelController : public CMotionModelController {
public:
    CRyCharacterModelController() { Reset(); }
    ~CRyCharacterModelController() override;

    void Detach(CModelObject* object) override;
    void Update(CModelObject* object, float seconds) override;
    void OnMotionEnd() override;

    void PlayMotion(CRyCharacterModel* model, int motionId, BOOL blend, BOOL keepPhase);
    void PlayOverlayMotion(CRyCharacterModel* model, int motionId, BOOL fade);
    void RestartMotion(CRyCharacterModel* model);
    void RefreshClothMotion(CRyCharacterModel* model);
    void SetExpression(CRyCharacterModel* model, int index, float hold);
    float GetOverlayLength() const;
    void Reset();

    void SetOwner(ICharacterModelOwner* owner) { m_pOwner = owner; }
    ICharacterModelOwner* GetOwner() const { return m_pOwner; }
    int GetMotionId() const { return m_nMotionId; }
    int GetOverlayId() const { return m_nOverlayId; }
    int GetExpressionIndex() const { return m_nExpression; }
    int GetExpressionFrame() const { return m_nFrame; }
    int GetPreviousExpressionFrame() const { return m_nPrevFrame; }
    float GetOverlayFade() const { return m_fOverlayFade; }
    const D3DXQUATERNION& GetLookRotation() const { return m_look; }
    const SMotionTrack& GetHandTrack() const { return m_hand; }
    const SMotionTrack& GetClothingTrack() const { return m_clothing; }
    const SMotionTrack& GetItemTrack() const { return m_item; }
    const SMotionTrack& GetOverlayTrack() const { return m_overlay; }
    const SMotionTrack& GetExpressionMotion() const { return m_expressionMotion; }
    CChildModelObject* GetItemTarget() const { return m_pItemTarget; }
    // Drops the expression motion (a new face needs its own).
    void DropExpressionMotion() { m_expressionMotion.Set(nullptr, 0, 0.0f); }
    // The head turn of one frame (exposed for the model's callers).
    void TurnHead(CRyCharacterModel* model, float seconds);
    // Footstep sound index of a motion on a ground kind (0xFFFF none).
    static int GetFootstepIndex(int motionId, int groundKind);

private:
    // The body row of a call, or -1 when the call does nothing.
    int BodyOf(CRyCharacterModel* model) const;
    void UpdateExpression(CRyCharacterModel* model, float seconds);
    void ApplyOverlay(CRyCharacterModel* model, bool active);
    void TakeFeet(CRyCharacterModel* model, D3DXVECTOR4 feet[2]) const;

    ICharacterModelOwner* m_pOwner = nullptr;
    int m_nMotionId = -1;
    // The current motion could not be had and does not hold: it ends at the
    // next update.
    bool m_bMissingMotionEnds = false;
    SMotionTrack m_hand;
    SMotionTrack m_clothing;
    SMotionTrack m_clothingSource;
    int m_nExpression = 0;
    SMotionTrack m_expressionMotion;
    int m_nFrame = 0;
    int m_nPrevFrame = 0;
    float m_fExprElapsed = 0.0f;
    float m_fExprDuration = 0.0f;
    float m_fHold = 0.0f;
    D3DXQUATERNION m_look{0.0f, 0.0f, 0.0f, 1.0f};
    int m_nOverlayId = -1;
    float m_fOverlayFade = 0.0f;
    SMotionTrack m_overlay;
    SMotionTrack m_overlayClothing;
    CChildModelObject* m_pItemTarget = nullptr;
    SMotionTrack m_item;
    SMotionTrack m_itemSource;
    float m_fItemBlend = 0.0f;
    float m_fItemBlendElapsed = 0.0f;
    float m_fSecondsThisFrame = 0.0f;
};
