// The fixed model a scene shows for a game object: a model object whose
// embedded controller places it every frame at the pick shape of its game
// object, and which attaches the effect (and the positioned sound) of its
// kind to itself.
#pragma once

#include "engine3d/models/modelobject.h"
#include "engine3d/models/modelsound.h"

class CEffectManager;
class CEffectObject;
class CMainScene;
struct SPickShape;

// What a fixed model takes from the application: model data and texture
// sets by resource id (one reference for the caller each, or null) and the
// effect manager of the current main scene (null while there is none).
class IFixModelHost {
public:
    virtual C3DResource* GetModelResource(DWORD id) = 0;
    virtual C3DResource* GetTextureResource(DWORD id) = 0;
    virtual CEffectManager* GetMainEffectManager() = 0;
    // A positioned sound slot of the sound system, or null when none is
    // free; given back with ReleaseSoundSlot.
    virtual IModelSoundSlot* AcquireSoundSlot() = 0;
    virtual void ReleaseSoundSlot(IModelSoundSlot* slot) = 0;

protected:
    ~IFixModelHost() = default;
};
// The running application as the fixed models' host; null when there is
// none.
IFixModelHost* GetFixModelHost();

// The game object a fixed model follows; it keeps the model and forgets it
// when the model goes.
class IFixModelObject {
public:
    // The model stands at the shape's position, facing its direction.
    virtual const SPickShape& GetPickShape() const = 0;
    // The model lets go of the object: the object's link to it is cleared.
    virtual void ClearFixModel() = 0;
    // Non-zero while the object is drawn.
    virtual BOOL IsVisible() const = 0;

protected:
    ~IFixModelObject() = default;
};

// One row of the fixed-model kinds.
struct SFixModelKind {
    DWORD modelId;
    DWORD textureId;
    DWORD effect;       // effect table row; 273 none
    DWORD attachIndex;  // the model's attach point the effect follows
    DWORD soundId;      // 0xFFFF none
};
inline constexpr DWORD kFixModelKinds = 2;
inline constexpr DWORD kNoFixModelSound = 0xFFFF;
// Row k of the kinds; null past the table.
const SFixModelKind* GetFixModelKind(DWORD kind);

class CFixModelController : public IModelController {
public:
    void Attach(CModelObject*) override {}
    // Clears the game object's link to the model, then forgets the object.
    void Detach(CModelObject* object) override;
    // Places the model at its game object's pick shape.
    void Update(CModelObject* object, float elapsed) override;

    // Set by the scene that made the model; the engine does not read it.
    void SetOwnerScene(CMainScene* scene) { m_pOwnerScene = scene; }
    CMainScene* GetOwnerScene() const { return m_pOwnerScene; }
    void SetGameObject(IFixModelObject* object) { m_pGameObject = object; }
    IFixModelObject* GetGameObject() const { return m_pGameObject; }

private:
    CMainScene* m_pOwnerScene = nullptr;
    IFixModelObject* m_pGameObject = nullptr;
};

class alignas(16) CRyFixModel : public CModelObject {
    DECLARE_TYPEID()
public:
    // The embedded controller is installed; kind 0, no effect, no sound.
    CRyFixModel();
    // The effect goes back to the main scene's effect manager (dropped when
    // there is no main scene), the sound slot is freed, and the controller
    // clears the game object's link.
    ~CRyFixModel() override;

    // Takes the model data and texture set of the kind from the application
    // (the model stays as it was when either is missing) and, with a game
    // object set, places the model there and attaches at once. A kind past
    // the table changes nothing.
    void SetKind(DWORD kind);
    // The effect and the sound of the kind, then the model object's update.
    void Update(float elapsed) override;

    void SetOwnerScene(CMainScene* scene) { m_controller.SetOwnerScene(scene); }
    void SetGameObject(IFixModelObject* object) { m_controller.SetGameObject(object); }
    IFixModelObject* GetGameObject() const { return m_controller.GetGameObject(); }
    // Drawn while its game object is visible, or when it has none.
    BOOL IsShown() const { return !GetGameObject() || GetGameObject()->IsVisible(); }

    DWORD GetKind() const { return m_dwKind; }
    CEffectObject* GetEffect() const { return m_pEffect; }
    CFixModelController& GetFixController() { return m_controller; }

private:
    // The kind's effect, once a main scene can give it, and its sound.
    void UpdateAttachments();

    DWORD m_dwKind = 0;
    CEffectObject* m_pEffect = nullptr;
    IModelSoundSlot* m_pSoundSlot = nullptr;
    CFixModelController m_controller;
};
