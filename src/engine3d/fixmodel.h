// The fixed model a field scene shows for a character: a model object whose
// embedded controller ties it to its character and to the scene that made
// it. The scene and the character reach the controller through the model's
// forwarders.
#pragma once

#include "engine3d/modelobject.h"

class CMainScene;
class CRyCharacter;

class CFixModelController : public IModelController {
public:
    void Attach(CModelObject*) override {}
    void Detach(CModelObject*) override {}
    // Places the model at its character; until the characters' pick shapes
    // exist the model keeps its placement and only its frames follow it.
    void Update(CModelObject* object, float elapsed) override;

    void SetOwnerScene(CMainScene* scene) { m_pOwnerScene = scene; }
    CMainScene* GetOwnerScene() const { return m_pOwnerScene; }
    void SetCharacter(CRyCharacter* character) { m_pCharacter = character; }
    CRyCharacter* GetCharacter() const { return m_pCharacter; }

private:
    CMainScene* m_pOwnerScene = nullptr;
    CRyCharacter* m_pCharacter = nullptr;
};

class alignas(16) CRyFixModel : public CModelObject {
    DECLARE_TYPEID()
public:
    // The embedded controller is installed; kind 0.
    CRyFixModel();
    ~CRyFixModel() override;

    // The controller's links, as the scene and the character use them.
    void SetOwnerScene(CMainScene* scene) { m_controller.SetOwnerScene(scene); }
    void SetCharacter(CRyCharacter* character) { m_controller.SetCharacter(character); }
    CRyCharacter* GetCharacter() const { return m_controller.GetCharacter(); }
    // The same links under the engine's names.
    void SetGameObject(CRyCharacter* character) { SetCharacter(character); }
    CRyCharacter* GetGameObject() const { return GetCharacter(); }

    DWORD GetKind() const { return m_dwKind; }
    CFixModelController& GetFixController() { return m_controller; }

private:
    DWORD m_dwKind = 0;
    CFixModelController m_controller;
};
