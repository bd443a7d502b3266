// The accessory manager: the one owner of the overlays of a field scene. A
// scene attaches it with the mask of the kinds it shows; the manager makes
// them, routes each command to one kind, drives every accessory through the
// frame (update, prepare, the two lit passes, the pass after the effects
// and the screen pass) and through device loss, and owns the directional
// light of the lit passes. The application owns one and keeps it on the
// device-memory list; GetAccessoryManager answers it.
#pragma once

#include <list>
#include <map>
#include <memory>

#include "common/currentcontext.h"
#include "engine3d/core/light.h"
#include "engine3d/device/device.h"
#include "hud/overlays/accessory.h"

class CAccessoryManager : public CDXDeviceMemory, public CCurrentContext<CAccessoryManager> {
public:
    using Factory = std::unique_ptr<CAccessory> (*)();

    CAccessoryManager();
    ~CAccessoryManager() override;
    CAccessoryManager(const CAccessoryManager&) = delete;
    CAccessoryManager& operator=(const CAccessoryManager&) = delete;

    // The maker of a kind (null: the kind makes nothing). The kinds of this
    // library are set by the constructor.
    void SetFactory(int kind, Factory factory);

    // The device the accessories are made for.
    void SetDevice(C3DDevice* device) { m_pDevice = device; }
    // Device start-up: only the scene is forgotten.
    void Clear() { m_pScene = nullptr; }
    // Application exit: the scene forgotten and every accessory deleted
    // without its Detach.
    void Release();
    // Start of a field scene: the kinds of the mask made and attached; one
    // whose Attach fails is detached and deleted at once.
    void Attach(IAccessoryScene* scene, DWORD mask);
    // Only for the attached scene: every accessory detached and deleted.
    void Detach(IAccessoryScene* scene);
    IAccessoryScene* GetScene() const { return m_pScene; }

    CAccessory* GetAccessory(int kind) const;
    // The accessory's answer; 0 when the kind is not there.
    int SendCommand(int kind, int command, void* parameter);

    // The frame: the update from the main scene, the prepare from the frame
    // step (after the scene update and the fade, before the restore
    // manager), the lit passes after the opaque objects, the pass after the
    // effects and the screen pass of the main scene's 2D drawing.
    void Update(float elapsed);
    void FrameUpdate(C3DDevice& device);
    void DrawGroundPass1(C3DDevice* device);
    void DrawGroundPass2(C3DDevice* device);
    // Both lit passes, as the land and building renderers draw them.
    void DrawGroundPasses(C3DDevice* device)
    {
        DrawGroundPass1(device);
        DrawGroundPass2(device);
    }
    void DrawLastPass(C3DDevice* device);
    void Render2D(C3DDevice* device);

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    const CParallelLight& GetLight() const { return m_light; }

    // Whether the character's balloon is open (kind 2); other kinds have
    // none.
    BOOL HasOverlay(int kind, DWORD id) const;
    // The picking's question: the point lies on the character's drawn name
    // plate.
    BOOL HitTestNamePlate(int characterId, POINT point) const;
    // The hover label of this frame: a character (kind 0) or a field object
    // (kind 1) under the cursor.
    void ShowHoverPlate(int kind, int id);

    // The land battle's information box over a character (kind 10), and
    // the character it holds until its next prepare (0: none).
    void ShowLandBattleTargetInfo(int id);
    int GetLandBattleTargetInfo() const;

private:
    void CreateAccessories(DWORD mask);
    void DeleteAll();
    void SetupLight(C3DDevice* device);
    bool IsInterfaceHidden() const;
    template <class F>
    void DrawPass(C3DDevice* device, F draw);
    template <class F>
    void DrawLitPass(C3DDevice* device, F draw);

    Factory m_factories[ACCESSORY_COUNT] = {};
    // Creation order, and kind to accessory; both hold the same objects.
    std::list<std::unique_ptr<CAccessory>> m_list;
    std::map<int, CAccessory*> m_map;
    IAccessoryScene* m_pScene = nullptr;
    C3DDevice* m_pDevice = nullptr;
    CParallelLight m_light;
};
CAccessoryManager& GetAccessoryManager();

// The command entry points of the overlays.
void HighlightNamePlate(DWORD characterId);
void ShowBalloon(DWORD characterId, int colourKind, const WCHAR* text);
void ShowPopPlateEx(DWORD characterId, int value, D3DCOLOR colour, float life);
void ShowPopPlate(DWORD characterId, int graphicId, float life);
void ShowPopPlateImage(DWORD characterId, int count, float life);
void ShowHoverLabel(DWORD characterId);
void ShowHoverObjectLabel(DWORD objectId);
