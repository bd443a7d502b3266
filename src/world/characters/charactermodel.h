// The 3D figure of a character on land: one skinned body dressed with nine
// part models (face, hair, body clothing, headgear, the clothing's companion
// part, hands, the held items and the sheathed weapon) whose frames follow
// the body's. Appearance numbers become model, texture and cloth requests
// to the resource manager; the figure is neither culled in nor drawn nor
// animated until every part request has completed. The model fades when the
// camera comes close, keeps its cloth and ponytails swinging, and draws its
// parts in a fixed order with their colours.
#pragma once

#include <initializer_list>
#include <memory>

#include "engine3d/cloth/clothobject.h"
#include "engine3d/models/modelobject.h"
#include "engine3d/resources/resources.h"
#include "win32/windef.h"
#include "world/characters/characterclothobject.h"
#include "world/characters/charactereffects.h"
#include "world/characters/charactermodelhost.h"
#include "world/characters/charaworld.h"

class CCamera;
class CRyCharacterModel;
class CRyCharacterModelController;

enum : int {
    CHARA_PART_SLOTS = 9,
    CHARA_COLOUR_SLOTS = 11,
    // Resource types and keys of the character's files.
    CHARA_RESOURCE_TEXTURE = 0,
    CHARA_RESOURCE_MODEL = 1,
    CHARA_RESOURCE_MOTION = 2,
    CHARA_RESOURCE_CLOTH = 3,
    CHARA_RESOURCE_TEXTURE_REQUEST = 6,
};
inline constexpr DWORD kCharaModelKey = 0x10000;
inline constexpr DWORD kCharaTextureKey = 0x650000;
inline constexpr DWORD kCharaClothKey = 0x960000;
inline constexpr DWORD kNoRequest = 0xFFFFFFFFu;

// The 56-byte appearance record of a part id, read in place.
struct SCharaAppearanceRecord {
    const BYTE* bytes = nullptr;

    explicit operator bool() const { return bytes != nullptr; }
    SHORT Variant(int i) const;
    WORD Flags() const;
    int ColourCount() const;
    int HairMode() const { return (Flags() >> 4) & 3; }
    int ClothingVariant() const { return (Flags() >> 6) & 3; }
    int ClothingSet() const { return (Flags() >> 8) & 0xF; }
    int ColourSlot(int i) const;
    // Colour entry i: A from bytes 0-2, B from bytes 4-6, each / 255.
    void Colours(int i, D3DXVECTOR4* a, D3DXVECTOR4* b) const;
};

// The 12-byte part record: model number, texture number, cloth numbers.
struct SCharaPartRecord {
    const BYTE* bytes = nullptr;

    explicit operator bool() const { return bytes != nullptr; }
    WORD Model() const;
    WORD Texture() const;
    int ClothCount() const;
    WORD Cloth(int i) const;
    bool HasModel() const { return bytes && !(Model() & 0x8000); }
};

// A part of the figure: no world matrix of its own, its frames computed
// from the body's.
class CRyCharacterPartModel : public CChildModelObject {
    DECLARE_TYPEID()
public:
    void SetOwner(CRyCharacterModel* owner) { m_pOwner = owner; }
    // While the figure fades: diffuse and ambient (1, 1, 1, opacity).
    int GetMaterialOverride(D3DMATERIAL9* out) override;
    // Drops its model data and texture.
    void Empty();

private:
    CRyCharacterModel* m_pOwner = nullptr;
};

// A request waiting for one key of one resource type at a time.
class CRyCharaRequest : public CResourceRequest {
public:
    explicit CRyCharaRequest(DWORD type) : m_dwType(type) {}
    ~CRyCharaRequest() override { Cancel(); }
    // Asks for key (kNoRequest fails at once); nothing for the same key.
    void Request(DWORD key);
    void Cancel();
    BOOL IsPending() const { return m_dwId != kNoRequest; }

protected:
    DWORD m_dwType;
};

class CRyCharaPartModelRequest : public CRyCharaRequest {
public:
    CRyCharaPartModelRequest() : CRyCharaRequest(CHARA_RESOURCE_MODEL) {}
    void SetTarget(CRyCharacterPartModel* part) { m_pPart = part; }
    void OnLoaded(C3DResource* resource) override;
    void OnFailed(DWORD id, int code) override;

private:
    CRyCharacterPartModel* m_pPart = nullptr;
};

class CRyCharaPartTextureRequest : public CRyCharaRequest {
public:
    CRyCharaPartTextureRequest() : CRyCharaRequest(CHARA_RESOURCE_TEXTURE_REQUEST) {}
    void SetTarget(CRyCharacterPartModel* part) { m_pPart = part; }
    void OnLoaded(C3DResource* resource) override;
    void OnFailed(DWORD id, int code) override;

private:
    CRyCharacterPartModel* m_pPart = nullptr;
};

// Fills a holder slot of the model (face and hand variants, whole body).
class CRyModelDataRequest : public CRyCharaRequest {
public:
    CRyModelDataRequest() : CRyCharaRequest(CHARA_RESOURCE_MODEL) {}
    ~CRyModelDataRequest() override;
    void SetTarget(CModelData** slot) { m_ppSlot = slot; }
    void OnLoaded(C3DResource* resource) override;
    void OnFailed(DWORD id, int code) override;
    // Cancels and releases the held data.
    void Drop();

private:
    CModelData** m_ppSlot = nullptr;
};

// The cloth chain of one part: the part's texture, then each cloth block
// of its record, last first.
class CRyCharacterClothRequest : public CRyCharaRequest {
public:
    CRyCharacterClothRequest() : CRyCharaRequest(CHARA_RESOURCE_TEXTURE_REQUEST) {}
    ~CRyCharacterClothRequest() override;
    void SetTarget(CRyCharacterModel* model, int slot)
    {
        m_pModel = model;
        m_nSlot = slot;
    }
    void Start(SCharaPartRecord record);
    void Stop();
    void OnLoaded(C3DResource* resource) override;
    void OnFailed(DWORD id, int code) override;
    void OnDone(DWORD id) override;

private:
    void RequestNext();

    CRyCharacterModel* m_pModel = nullptr;
    int m_nSlot = 0;
    C3DResource* m_pTexture = nullptr;
    SCharaPartRecord m_record;
    int m_nLeft = 0;
    bool m_bChaining = false;
};

// The matrix standing on the ground under a character model.
class CRyGroundAttachment : public IAttachment {
    DECLARE_TYPEID()
public:
    explicit CRyGroundAttachment(CRyCharacterModel* model) : m_pModel(model) {}
    D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int index) override;
    D3DXMATRIX* GetRigidMatrix(D3DXMATRIX* out, int index) override { return GetMatrix(out, index); }

private:
    CRyCharacterModel* m_pModel;
};

// A bone connector answering every bone with an attachment's matrix: the
// cloth colliders that follow the body clothing or the ground.
class CRyAttachmentConnector : public CBoneConnector {
public:
    explicit CRyAttachmentConnector(IAttachment* attachment) : m_pAttachment(attachment) {}
    void GetBoneMatrix(DWORD index, D3DXMATRIX* out) const override;
    void GetRestMatrix(DWORD, D3DXMATRIX* out) const override;
    DWORD GetFrameCount() const override { return 0x10000; }

private:
    IAttachment* m_pAttachment;
};

// The world's character as the owner of its land model: the link the model
// keeps while the character holds it.
class CRyCharacterModelLink : public ICharacterModelOwner {
public:
    explicit CRyCharacterModelLink(CRyCharacterModel* model) : m_pModel(model) {}
    void SetCharacter(CRyCharacter* character) { m_pCharacter = character; }
    CRyCharacter* GetCharacter() const { return m_pCharacter; }

    BOOL GetLookTarget(D3DXVECTOR4* target) override;
    void GetRenderPlacement(D3DXVECTOR4* position, D3DXVECTOR4* facing) override;
    void OnModelMotionEnded(int motionId) override;
    void OnOverlayMotionEnded(int overlayId) override;
    void OnModelDetached() override;
    BOOL IsOwnCharacter() override;
    BOOL IsSeeThrough() override;
    // While the see-through key is held: the game core's test of a
    // character the player could target (not the own one, not at sea).
    BOOL IsSeeThroughCharacter() override;
    int GetBodyNumber() override;
    BOOL IsVisible() override;
    BOOL IsModelActionReady() override;
    float GetMotionTimeOffset() override;
    int GetLandBattleState() override;
    BOOL IsLandBattleMemberFlagged() override;
    int GetPose() override;

private:
    CRyCharacterModel* m_pModel;
    CRyCharacter* m_pCharacter = nullptr;
};

class alignas(16) CRyCharacterModel : public CModelObject, public ICharaLandModel {
    DECLARE_TYPEID()
public:
    explicit CRyCharacterModel(BOOL ground = FALSE);
    ~CRyCharacterModel() override;

    // Appearance.
    void SetBodyType(int type);
    void ClearBody() { SetBodyType(-1); }
    void SetPart(int slot, int id);
    void SetFace(int id, DWORD colour) { SetFace(id, colour, colour); }
    void SetFace(int id, DWORD colourA, DWORD colourB);
    void SetHair(int id, DWORD colour) { SetHair(id, colour, colour); }
    void SetHair(int id, DWORD colourA, DWORD colourB);
    void SetSingleColour(int slot, DWORD colour) { SetPartColour(slot, colour, colour); }
    void SetPartColour(int slot, DWORD colourA, DWORD colourB);
    void SetSheathedItem(int itemId, BOOL reattach);
    void SetHeldItem(int itemId, int hand);
    void SetShown(BOOL shown);
    void SetWholeBody(BOOL wholeBody);
    void FadeOut(float seconds);
    void FadeIn(float seconds);
    void ResetCloth() { m_cloth.ResetAll(); }

    int GetBodyType() const { return m_nBodyType; }
    int GetPartId(int slot) const { return m_nPartIds[slot]; }
    SCharaAppearanceRecord GetAppearance(int slot) const { return m_appearance[slot]; }
    CRyCharacterPartModel& GetPart(int slot) { return m_parts[slot]; }
    float GetScale() const;
    float GetEyeHeight() const;
    float GetWidth() const;
    float GetGroundHeight();
    const D3DXVECTOR4& GetGroundNormal();
    int GetGroundKind();
    BOOL IsGroundFlat();
    int GetGroundAttribute() override;

    // Loading: true while a part, texture or cloth request is pending.
    BOOL IsLoading();
    BOOL IsShown() const { return m_bShown; }
    BOOL IsWholeBody() const { return m_bWholeBody; }
    float GetOpacity() const { return m_fOpacity; }
    void SetOpacity(float opacity) { m_fOpacity = opacity; }
    int GetFadeMode() const { return m_nFadeMode; }
    float GetLightWeight() const { return m_fLightWeight; }
    // The matrix standing on the ground under the figure (the cloth's third
    // connector).
    CRyGroundAttachment& GetGroundAttachment() { return m_groundAttachment; }
    const D3DXVECTOR4& GetColourA(int slot) const { return m_colours[slot][0]; }
    const D3DXVECTOR4& GetColourB(int slot) const { return m_colours[slot][1]; }
    CModelData* GetFarFace() const { return m_pFarFace; }
    CModelData* GetNearFace() const { return m_pNearFace; }
    CModelData* GetHandVariant(int i) const { return m_pHands[i]; }
    CModelData* GetWholeBodyData() const { return m_pWholeBody; }
    CRyCharacterClothManager& GetClothManager() { return m_cloth; }
    CRyCharacterModelController& GetModelController() { return *m_pController; }
    CRyCharaEffects& GetEffects() { return m_effects; }

    // The character (none for preview figures), through the controller.
    ICharacterModelOwner* GetOwner() const;
    // The world's character the model is attached to; null without one.
    CRyCharacter* GetCharacter() const { return m_link.GetCharacter(); }
    void SetOwner(ICharacterModelOwner* owner);

    // Hands: the motion variant, or the rest variant.
    BOOL UseMotionHands();
    BOOL UseRestHands();
    // Face detail.
    BOOL UseFarFace();
    BOOL UseNearFace();
    BOOL IsFacingCamera(const CCamera* camera);

    // Effects and motion events.
    void SetBodyMotionEvents(int action) override { m_effects.SetBodyMotionEvents(action); }
    void SetPoseMotionEvents(int pose) override { m_effects.SetPoseMotionEvents(pose); }
    void StopStateSounds() { m_effects.StopStateSounds(); }
    void ClearEffects() { m_effects.Clear(); }
    void UpdateEffects(float seconds) { m_effects.Update(seconds); }
    void ResetController();

    // Motions the land and building scenes hold while they run.
    static void PreloadCharacterMotions(int bodyType, int count, const int* motions);
    static void ReleaseCharacterMotions(int bodyType, int count, const int* motions);

    // The cloth chain: one block became a piece (texture and slot given).
    void AddClothPiece(C3DResource* data, C3DResource* texture, int slot, BOOL colliders);

    // ICharaLandModel: what the world's character asks of its land model.
    void SetCharacter(CRyCharacter* character) override;
    BOOL HasMotionData() override { return !m_bLoading && GetModelData(); }
    int GetPlayingMotion() override;
    float GetMotionLength(int motion) override;
    void PlayMotion(int motion, BOOL blend, BOOL restart) override;
    void PlayOverlayMotion(int motion, float blend) override;
    float GetOverlayLength() override;
    void SetHandItem(int hand, int item) override { SetHeldItem(item < 0 ? 0 : item, hand); }
    void SetSheathedWeapon(int item) override { SetSheathedItem(item < 0 ? 0 : item, FALSE); }
    void ShowExpression(int kind, float seconds) override;
    void SetBody(int number, DWORD colour) override;
    void SetPart(int slot, int id, DWORD colour) override;
    BOOL GetPartByte9(int slot, BYTE* value) override;
    BOOL GetGroundAttachmentHeight(float* height) override;
    BOOL GetRadius(float* radius) override;
    BOOL GetEyeHeight(float* height) override;
    BOOL GetFramePosition(int frame, float position[4], float yAxis[4]) override;
    float GetOpacity() override { return m_fOpacity; }
    BOOL IsShown() override { return m_bShown; }
    int StartShotEffect(int effect) override;
    // The middle of the figure's bounds.
    BOOL ProjectToScreen(const CCamera& camera, UINT width, UINT height, float screen[4]) override;

    // I3DObject (and the character's per-frame call)
    void Update(float seconds) override;
    int IsVisible(C3DDevice* device, float* depth) override;
    void DrawOpaque(C3DDevice* device) override;
    void DrawTranslucent(C3DDevice* device) override;
    void GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum) override;
    // The plain passes: the geometry of the cloth and the parts, and the
    // parts and cloth textured, without the figure's fade.
    void DrawOpaqueEx(C3DDevice* device);
    void DrawTranslucentEx(C3DDevice* device);

private:
    bool LoadPart(int slot, SCharaAppearanceRecord record);
    // Puts data (unless null: false) into a part, bound to the body.
    BOOL ShowInPart(int part, CModelData* data);
    void UnloadPart(int slot);
    void ApplyColours(SCharaAppearanceRecord record);
    void ComputeBounds();
    void RefreshGroundInfo();
    void FollowSkeleton();
    void StepOpacity(float seconds);
    void ApplyColourParams();
    void DrawWholeBody(C3DDevice* device);
    void BeginCharacterPass(C3DDevice* device);
    void DrawPart(int part, C3DDevice* device, bool translucent);
    void DrawClothingPart(C3DDevice* device, bool translucent);
    // The parts (kClothPieces: the cloth pieces) in order, in one pass.
    static constexpr int kClothPieces = -1;
    void DrawInOrder(C3DDevice* device, std::initializer_list<int> order, bool translucent);
    bool HasClothingSet() const { return m_appearance[2] && m_appearance[2].ClothingSet() != 0; }
    // Synchronous loads of the application's resources.
    static CModelData* LoadModelNow(WORD number);
    static C3DResource* LoadTextureNow(WORD number);
    bool LoadItemPart(int slot, int id, int parentFrame, CRyCharacterPartModel& part, SCharaAppearanceRecord record);
    void ReplaceClothBlocks(int slot, SCharaPartRecord record, C3DResource* texture);

    BOOL m_bShown = TRUE;
    BOOL m_bSheathVisible = TRUE;
    BOOL m_bGround;
    BOOL m_bLoading = TRUE;
    BOOL m_bWholeBody = FALSE;
    int m_nBodyType = -1;
    int m_nPartIds[CHARA_PART_SLOTS];
    SCharaAppearanceRecord m_appearance[CHARA_PART_SLOTS];
    CRyCharacterPartModel m_parts[CHARA_PART_SLOTS];
    D3DXVECTOR4 m_boundsMin{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_boundsMax{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_colours[CHARA_COLOUR_SLOTS][2];
    CRyCharacterClothManager m_cloth;
    CRyGroundAttachment m_groundAttachment{this};
    CModelBoneConnector m_modelConnector{this};
    CRyAttachmentConnector m_clothingConnector{&m_parts[2]};
    CRyAttachmentConnector m_groundConnector{&m_groundAttachment};
    CModelData* m_pFarFace = nullptr;
    CModelData* m_pNearFace = nullptr;
    CModelData* m_pHands[3] = {};
    CModelData* m_pWholeBody = nullptr;
    std::unique_ptr<CRyCharacterModelController> m_pController;
    CRyCharaPartModelRequest m_partRequests[CHARA_PART_SLOTS];
    CRyCharaPartTextureRequest m_textureRequests[CHARA_PART_SLOTS];
    CRyModelDataRequest m_faceRequests[2];
    CRyModelDataRequest m_handRequests[3];
    CRyCharacterClothRequest m_clothRequests[CHARA_PART_SLOTS];
    CRyModelDataRequest m_wholeBodyRequest;
    float m_fOpacity = 1.0f;
    int m_nFadeMode = 0;
    float m_fFadeRate = 0.0f;
    float m_fLightWeight = 0.0f;
    SCharaGroundInfo m_groundInfo;
    int m_nSheathFrame = -1;
    BOOL m_bSheathLoaded = FALSE;
    CRyCharaEffects m_effects{this};
    CRyCharacterModelLink m_link{this};
    BOOL m_bGroundKnown = FALSE;
};
