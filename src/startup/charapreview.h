// The character preview: a window that shows a character as a turning 3D
// model dressed from an appearance and an equipment appearance, with its own
// camera, the default parallel light and a depth clear inside the window
// only (the dialog's 2D background stays around it), and a close-up of the
// face in a child window that aims its camera once the model's data are
// loaded.
#pragma once

#include <memory>

#include "net/protocol/charaappearance.h"
#include "startup/startupwindow.h"
#include "ui/rybasewindow.h"

class CCamera;
class CParallelLight;
class CRyCharacterModel;
class CTextureButton;
class CTextureCacheButton;

class CCharaMakeFaceModelChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCharaMakeFaceModelChild)
public:
    enum { WIDTH = 240, HEIGHT = 240 };
    CCharaMakeFaceModelChild();
    ~CCharaMakeFaceModelChild() override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate(DWORD ms) override;
    void OnDraw() override;
    void BuildFrame() override;

    // The model shown (not owned); marks the camera to be aimed again.
    void SetFaceModel(CRyCharacterModel* model);
    CRyCharacterModel* GetFaceModel() const { return m_pModel; }
    BOOL IsDirty() const { return m_bDirty; }
    CCamera* GetCamera() const { return m_pCamera.get(); }

private:
    std::unique_ptr<CCamera> m_pCamera;
    CRyCharacterModel* m_pModel = nullptr;
    BOOL m_bDirty = TRUE;
};

class CCharaMakeModelChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCharaMakeModelChild)
public:
    enum { WIDTH = 342, HEIGHT = 552, ID_FACE = 10060 };
    // The model's place: at (0, -106, -500) facing (0, 0, 0.1) at creation.
    static constexpr float kModelPos[4] = {0.0f, -106.0f, -500.0f, 1.0f};

    CCharaMakeModelChild();
    ~CCharaMakeModelChild() override;
    using CRyBaseWindow::Create;
    BOOL Create(POINT at, int id, CDxWindow* parent);
    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate(DWORD ms) override;
    void OnDraw() override;
    void BuildFrame() override {}

    // With both records the model is dressed from copies of them on the
    // next update; with either missing nothing is shown.
    void SetPreviewAppearance(const SCharaAppearance* appearance, const SLookEntry* equipment);
    void SetPreviewMotion(int id) { m_nMotion = id; }
    void SetPreviewTurning(BOOL turning) { m_bTurning = turning; }
    BOOL IsPreviewTurning() const { return m_bTurning; }
    void ShowPreviewFace(BOOL show);
    // The model faces (0, 0, 1) again.
    void ResetPreviewTurn();

    CRyCharacterModel* GetModel() const { return m_pModel; }
    CCamera* GetCamera() const { return m_pCamera.get(); }
    BOOL IsDirty() const { return m_bDirty; }
    BOOL HasAppearance() const { return m_pAppearance != nullptr; }
    // The model's facing as it was last placed.
    const float* GetFacing() const { return m_fFacing; }
    CCharaMakeFaceModelChild& GetFaceChild() { return m_face; }

    // Draws the models in the window's rectangle (inset on every side) with
    // the camera: viewport, lights (the default parallel lights unless
    // given), depth clear in the viewport only.
    static void DrawModelsInWindow(CRyBaseWindow& window, CCamera* camera, CRyCharacterModel* const* models, int count,
                                   int inset, const CParallelLight* lights = nullptr);

private:
    void Dress();
    void DeleteModel();

    std::unique_ptr<CCamera> m_pCamera;
    CRyCharacterModel* m_pModel = nullptr;
    BOOL m_bDirty = TRUE;
    int m_nMotion = 0;
    SCharaAppearance m_appearance;
    SLookEntry m_equipment[6];
    const SCharaAppearance* m_pAppearance = nullptr;
    const SLookEntry* m_pEquipment = nullptr;
    BOOL m_bTurning = FALSE;
    float m_fFacing[4] = {0.0f, 0.0f, 0.1f, 0.0f};
    CCharaMakeFaceModelChild m_face;
};

// The small control under the preview in the new-character dialog: the
// close-up check box and the buttons that start and stop the turning. It
// tells its parent code 7 with the box's state and code 8 with 1 (turn) or
// 0 (stop); hidden, it unchecks the box and stops the turning, so the
// close-up and the turning end with it.
class CCharaEnlargeFace : public CRyBaseWindow {
    DECLARE_DYNAMIC(CCharaEnlargeFace)
public:
    enum { ID_CHECK = 12000, ID_TURN = 12001, ID_STOP = 12002 };
    enum { CODE_FACE = 7, CODE_TURN = 8 };
    enum : DWORD { FACE_TURN = 238, FACE_STOP = 241, TEXT_CLOSE_UP = 2114 };
    ~CCharaEnlargeFace() override;
    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, int id, CDxWindow* parent);
    void OnCreate() override;
    void BuildFrame() override;
    void OnCommand(int id, int code, int value) override;
    void OnShow(int code) override;

    CTextureButton* GetCheckBox() const { return m_pCheck; }
    CTextureCacheButton* GetTurnButton() const { return m_pTurn; }
    CTextureCacheButton* GetStopButton() const { return m_pStop; }

private:
    void Notify(int code, int value);
    // Shows the button that fits: stop while turning, else turn.
    void ShowTurning(BOOL turning);

    CTextureButton* m_pCheck = nullptr;
    CTextureCacheButton* m_pTurn = nullptr;
    CTextureCacheButton* m_pStop = nullptr;
};
