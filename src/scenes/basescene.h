// The scene base of the game and the scene classes of the main game and the
// ending: land, sea, building and port; end logo, end connect and error.
// Placeholder: each scene holds the least behaviour the frame and the scene
// switch need until the scenes are built.
#pragma once

#include <memory>

#include "engine3d/effectmanager.h"
#include "engine3d/screenflash.h"
#include "framework/gamescene.h"
#include "scenes/mainrenderer.h"
#include "scenes/modeltables.h"

class CBaseScene : public CGameScene {
    DECLARE_DYNCREATE(CBaseScene)
public:
    // Stores the answer as the ready flag and clears the device's camera.
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int Destroy() override;
    int RenderPhase1(C3DDevice* device) override;
    int Render(C3DDevice* device) override;
    // The frame's preparation before drawing: cursor kind 0.
    virtual void PrepareFrame();
    // The 3D part of the picture.
    virtual int Render3D(C3DDevice*) { return 1; }
    // Non-zero between a successful Create and Destroy.
    int IsReady() const { return m_bReady; }
    // A scene other than a main scene takes the command controller off the
    // main scene it was attached to.
    void Start(int parameter) override;

    // Whether the interface is hidden this frame for a screenshot.
    static void SetInterfaceHidden(BOOL hidden) { s_bInterfaceHidden = hidden; }
    static BOOL IsInterfaceHidden() { return s_bInterfaceHidden; }

protected:
    int m_bReady = 0;
    static BOOL s_bInterfaceHidden;
};

// The camera director of a main scene as the magic scripts drive it: the
// target character, the hold and the scripted magic camera (seconds and
// strength of the running sequence).
struct CMagicCameraDirector {
    DWORD target = 0;
    BOOL hold = FALSE;
    float holdTime = 0.0f;
    float magicSeconds = 0.0f;
    float magicStrength = 0.0f;
    void StartMagicCamera(float seconds, float strength)
    {
        magicSeconds = seconds;
        magicStrength = strength;
    }
};

// A main scene attaches the command controller when it starts, ticks it
// each frame and detaches it when it ends. It owns two effect managers
// (updated and drawn every frame) and binds the magic manager while it
// lives.
class CMainScene : public CBaseScene {
    DECLARE_DYNCREATE(CMainScene)
public:
    // Request flags: what the scene is asked to do on its coming frames
    // (4 a field change, 8 the end of the game connection).
    enum : DWORD { REQUEST_1 = 1, REQUEST_2 = 2, REQUEST_FIELD_CHANGE = 4, REQUEST_LOGOUT = 8 };

    CMainScene();
    ~CMainScene() override;
    // The main graphic set comes in; the scene's 3D renderer is made and
    // the effect managers start.
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    // The renderer, the effect managers and the models go.
    int Destroy() override;
    CMainRenderer* GetRenderer() const { return m_pRenderer.get(); }
    void Start(int parameter) override;
    void End() override;
    // The frame's work: the command controller, then the affairs queued
    // since the last frame.
    int Update(float elapsed) override;
    // The command buttons over the picture.
    int Render(C3DDevice* device) override;
    // The scene's 3D objects through its renderer, then the effects of both
    // managers.
    int Render3D(C3DDevice* device) override;
    CEffectManager& GetEffectManager(int index) { return m_effects[index & 1]; }
    CMagicCameraDirector& GetCameraDirector() { return m_cameraDirector; }
    // The scene's models by object id; their objects go with the scene.
    CRyCharacterModelTable& GetCharacterModels() { return m_characterModels; }
    CRyFixModelTable& GetFixModels() { return m_fixModels; }
    CRyShipModelTable& GetShipModels() { return m_shipModels; }
    // Clicks on the command buttons go to the command controller first.
    int OnLButtonDown(UINT flags, int x, int y) override;
    int OnLButtonUp(UINT flags, int x, int y) override;
    int OnMouseMove(UINT flags, int x, int y) override;
    void SetRequestFlag(DWORD flag) { m_dwRequestFlags |= flag; }
    DWORD GetRequestFlags() const { return m_dwRequestFlags; }

private:
    DWORD m_dwRequestFlags = 0;
    std::unique_ptr<CMainRenderer> m_pRenderer;
    CEffectManager m_effects[2];
    CMagicCameraDirector m_cameraDirector;
    CRyCharacterModelTable m_characterModels;
    CRyFixModelTable m_fixModels;
    CRyShipModelTable m_shipModels;
};

#define RYO_DECLARE_SCENE(name, base) \
    class name : public base {        \
        DECLARE_DYNCREATE(name)       \
    };

RYO_DECLARE_SCENE(CLandScene, CMainScene)
// The sea scene also advances the magic scripts and owns the lightning
// flash drawn over its picture, and keeps after-images in its first effect
// manager.
class CSeaScene : public CMainScene {
    DECLARE_DYNCREATE(CSeaScene)
public:
    enum { COPY_EFFECT_SLOTS = 33, COPY_EFFECT_FRAMES = 8 };
    static constexpr float kCopyEffectRadius = 50000.0f;

    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int Update(float elapsed) override;
    int Render3D(C3DDevice* device) override;
    void OnScreenSizeChange(int width, int height) override;
    CScreenFlash& GetScreenFlash() { return m_flash; }

private:
    CScreenFlash m_flash;
};
RYO_DECLARE_SCENE(CBuildingScene, CMainScene)
RYO_DECLARE_SCENE(CPortScene, CMainScene)
// The logo graphic set comes in.
class CEndLogoScene : public CBaseScene {
    DECLARE_DYNCREATE(CEndLogoScene)
public:
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
};
RYO_DECLARE_SCENE(CEndConnectScene, CBaseScene)
// Still caches 7 and 8 are open while the scene lives.
class CErrorScene : public CBaseScene {
    DECLARE_DYNCREATE(CErrorScene)
public:
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int Destroy() override;
};
