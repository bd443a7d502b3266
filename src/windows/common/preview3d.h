// The 3D previews that windows embed: a character in its clothes (turning on
// request, with a face close-up), a hired assistant (a character preview
// that keeps its own look) and a ship. Each owns its camera and model and
// draws the model into its own viewport during the 2D window pass: the
// depth is cleared inside the viewport only, so the parent's background
// shows around the model, and the preview's own 2D lists (caption, labels)
// are drawn over it. The device's lights and camera are restored after.
#pragma once

#include <functional>
#include <memory>

#include "data/shipinfo.h"
#include "draw2d/sprite.h"
#include "draw2d/stillsprite.h"
#include "net/protocol/charaappearance.h"
#include "ui/rybasewindow.h"

class C3DDevice;
class CCoreCharacter;
class CCamera;
class CParallelLight;
class CRyCharacterModel;
class CRyShipModel;
class CTextureButton;
class CTextureCacheButton;
class CDataShipKindTable;

// The six worn parts of a look (255 colours: none).
struct SEquipLook {
    enum { PARTS = 6 };
    SLookEntry m_entry[PARTS];
    // Every part none: id 0, colour bytes 255.
    void Init();
    bool operator==(const SEquipLook&) const = default;
};

// Colour bytes 0 to 2 of a look entry as one colour word (b0 + b1 x 256 +
// b2 x 65536).
DWORD PackLookColour(const SLookEntry& entry);

// The character's body parts as a preview's appearance.
void CopyPartColors5(const CCoreCharacter& chara, SCharaAppearance& out);

// One model drawn into a window's screen rectangle with its camera and
// light set; the device's state is restored after. The two passes run only
// when the scene begins.
class IPreviewModel {
public:
    virtual ~IPreviewModel() = default;
    virtual void DrawPass(C3DDevice* device, int pass) = 0;
};
void RenderPreviewModel(C3DDevice* device, const RECT& viewport, CCamera* camera, const CParallelLight* lights,
                        IPreviewModel& model);

// The base of the previews: a camera, no frame, no background.
class CRy3DWindow : public CRyBaseWindow {
    DECLARE_DYNAMIC(CRy3DWindow)
public:
    enum { PREVIEW_ID = 20054 };
    static constexpr float kFieldOfView = 0.7853982f;
    static constexpr float kFar = 100000.0f;
    static constexpr DWORD kLabelId = 0x80000000u;
    static constexpr D3DCOLOR kLabelColour = 0xFFE0E0E0u;

    CRy3DWindow();
    ~CRy3DWindow() override;
    void OnCreate() override;
    void OnDestroy() override;
    void BuildFrame() override {}

    CCamera* GetCamera() const { return m_pCamera.get(); }
    // The device the window system draws on (null: nothing 3D is drawn).
    static C3DDevice* GetDevice();

protected:
    // The camera looking from (0, 0, eye z) at the origin.
    void AimCamera(float nearPlane, float eyeZ);

private:
    std::unique_ptr<CCamera> m_pCamera;
};

// The face close-up: aims its camera at the face part once the model's data
// are there.
class CRy3DCharaFaceChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CRy3DCharaFaceChild)
public:
    enum { SIZE = 200, INSET = 4 };
    static constexpr float kMinDistance = 35.0f;

    CRy3DCharaFaceChild();
    ~CRy3DCharaFaceChild() override;
    using CRyBaseWindow::Create;
    BOOL Create(POINT at, int id, CRyCharacterModel* const* holder, CDxWindow* parent);
    void OnCreate() override;
    void OnDestroy() override;
    void OnDraw() override;
    void BuildFrame() override;

    CCamera* GetCamera() const { return m_pCamera.get(); }
    // Aims the camera at the face of a loaded model; FALSE (camera kept)
    // while its data are missing.
    BOOL AimAtFace(CRyCharacterModel& model);

private:
    CRyCharacterModel* const* m_ppModel = nullptr;
    std::unique_ptr<CCamera> m_pCamera;
};

class CRy3DCharaWindow : public CRy3DWindow {
    DECLARE_DYNAMIC(CRy3DCharaWindow)
public:
    enum { WIDTH = 304, HEIGHT = 338, STYLE = 0x20 };
    enum { ID_FACE_CHECK = 12000, ID_TURN = 12001, ID_STOP = 12002, ID_FACE = 10060 };
    enum { LABEL_NONE = 0, LABEL_WARNING = 1, LABEL_HOSTILE = 2 };
    enum : DWORD { TEXT_CAPTION = 2114, FACE_TURN = 238, FACE_STOP = 241 };
    static constexpr float kNear = 10.0f;
    static constexpr float kEye = 280.0f;

    CRy3DCharaWindow();
    ~CRy3DCharaWindow() override;
    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, int id, DWORD style, CDxWindow* parent);
    BOOL CreateAt(POINT at, int id, CDxWindow* parent) { return CreateSized(at, id, STYLE, parent); }
    BOOL CreateSized(POINT at, int id, DWORD style, CDxWindow* parent);
    BOOL CreateInRect(int left, int top, int right, int bottom, int id, CDxWindow* parent);

    // Copies both records (either null: no look) and the label mode; the
    // model follows at the next update.
    void SetLook(const SCharaAppearance* appearance, const SEquipLook* equipment, int labelMode);

    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnUpdate(DWORD ms) override;
    void OnDraw() override;
    void OnCommand(int id, int code, int value) override;

    CRyCharacterModel* GetModel() const { return m_pModel; }
    BOOL IsTurning() const { return m_bTurning; }
    BOOL IsDirty() const { return m_bDirty; }
    int GetLabelMode() const { return m_nLabelMode; }
    const D3DXVECTOR4& GetFacing() const { return m_facing; }
    // The place the model is put at for its scale.
    D3DXVECTOR4 GetModelPosition(float scale) const;
    CTextureButton* GetFaceCheck() const { return m_pFaceCheck; }
    CTextureCacheButton* GetTurnButton() const { return m_pTurn; }
    CTextureCacheButton* GetStopButton() const { return m_pStop; }
    CRy3DCharaFaceChild& GetFaceChild() { return m_face; }
    const CStillSprite& GetLabel(int i) const { return m_label[i]; }
    // The glow's colour for a blink value 0..255.
    static D3DCOLOR GetGlowColour(int blink);

protected:
    void UpdateTurnButtons();

private:
    void Rebuild();
    void DeleteModel();

    BOOL m_bDirty = TRUE;
    D3DXVECTOR4 m_position{-2.0f, -102.0f, 6.0f, 1.0f};
    D3DXVECTOR4 m_facing{-0.242f, 0.0f, 0.97f, 0.0f};
    BOOL m_bTurning = FALSE;
    int m_nLabelMode = LABEL_NONE;
    CRyCharacterModel* m_pModel = nullptr;
    const SCharaAppearance* m_pAppearance = nullptr;
    const SEquipLook* m_pEquipment = nullptr;
    CTextureCacheButton* m_pTurn = nullptr;
    CTextureCacheButton* m_pStop = nullptr;
    CTextureButton* m_pFaceCheck = nullptr;
    SCharaAppearance m_appearance;
    SEquipLook m_equipment;
    CStillSprite m_label[2];
    CRy3DCharaFaceChild m_face;
};

// A hired assistant's preview: its look is kept here and handed to the
// character preview once the window exists.
class CRy3DAssistantWindow : public CRy3DCharaWindow {
    DECLARE_DYNAMIC(CRy3DAssistantWindow)
public:
    enum { PACKED_LOOK = 13, LOOK_ITEMS = 5, LOOK_ITEMS_AT = 16 };
    CRy3DAssistantWindow();
    ~CRy3DAssistantWindow() override;

    // The look id of an item id (the item data table's), -1 for an item
    // the table lacks; none set: no item is known.
    using LookIdOf = std::function<int(LONG itemId)>;
    void SetItemLooks(LookIdOf looks) { m_lookIdOf = std::move(looks); }
    void SetAppearance(const SCharaAppearance& appearance);
    void SetPackedAppearance(const BYTE* packed);
    void SetEquipLook(const SEquipLook& look);
    void SetEquipItem(int index, LONG itemId);
    void SetEquipItems(const LONG itemIds[LOOK_ITEMS]);
    // The 13 packed look bytes, then five 32-bit item ids from byte 16.
    void SetAssistantLook(const BYTE* record);
    // Creates the preview once a look is known (nothing otherwise, or when
    // it exists).
    void CreateInRect(const RECT& rect, CDxWindow* parent);

    BOOL IsLookSet() const { return m_bLookSet; }
    const SCharaAppearance& GetOwnAppearance() const { return m_ownAppearance; }
    const SEquipLook& GetOwnEquipLook() const { return m_ownEquipment; }

private:
    void Refresh();

    BOOL m_bLookSet = FALSE;
    SCharaAppearance m_ownAppearance;
    SEquipLook m_ownEquipment;
    LookIdOf m_lookIdOf;
};

class CRy3DShipWindow : public CRy3DWindow {
    DECLARE_DYNAMIC(CRy3DShipWindow)
public:
    enum { WIDTH = 354, HEIGHT = 288, STYLE = 0x20 };
    enum : DWORD { LABEL_DAMAGE = 0x20065, LABEL_SPECIAL = 0x20066 };
    static constexpr float kNear = 50.0f;
    static constexpr float kEye = 4500.0f;

    CRy3DShipWindow();
    ~CRy3DShipWindow() override;
    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, int id, CDxWindow* parent);
    BOOL CreateAt(int x, int y, int id, CDxWindow* parent);
    // A copy of the ship and its state flags; null: no ship, flags 0.
    void SetShip(const CShipInfo* ship, BYTE stateFlags);
    void SetShip(const CShipInfo& ship, BYTE stateFlags) { SetShip(&ship, stateFlags); }

    void OnDestroy() override;
    void OnCreate() override;
    void OnUpdate(DWORD ms) override;
    void OnDraw() override;

    const CShipInfo& GetLook() const { return m_ship; }
    BOOL HasShip() const { return m_pShip != nullptr; }
    BYTE GetLookValue() const { return m_byStateFlags; }
    CRyShipModel* GetModel() const { return m_pModel; }
    BOOL IsDirty() const { return m_bDirty; }
    const CSprite& GetStateLabel(int label, int sprite) const { return m_labels[label][sprite]; }
    // The ship kind's preview place and facing; the origin facing (0, 0, 1)
    // for a kind the table lacks.
    static D3DXVECTOR4 GetModelPosition(const CDataShipKindTable* kinds, BYTE shipType);
    static D3DXVECTOR4 GetModelDirection(const CDataShipKindTable* kinds, BYTE shipType);
    static D3DCOLOR GetGlowColour(int blink);

private:
    void ShowStateLabel(int index, DWORD graphic, int x, int y);
    void DeleteModel();

    BOOL m_bDirty = TRUE;
    CRyShipModel* m_pModel = nullptr;
    const CShipInfo* m_pShip = nullptr;
    CShipInfo m_ship;
    BYTE m_byStateFlags = 0;
    CSprite m_labels[2][2];
};
