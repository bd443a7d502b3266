// The 3D renderer of the main scenes: the object renderer with its scene and
// the list of the objects it chose to draw this frame. The field scenes'
// renderers derive from it and choose in Prepare.
#pragma once

#include <vector>

#include "engine3d/objectrenderer.h"

class CMainScene;

class CMainRenderer : public C3DObjectRenderer {
public:
    explicit CMainRenderer(CMainScene* scene = nullptr) : m_pScene(scene) {}
    CMainScene* GetScene() const { return m_pScene; }
    // Chooses the objects drawn this frame. Until the field renderers are
    // built, the main scenes draw what was added as it was added.
    virtual void Prepare() {}
    const std::vector<C3DObject*>& GetDrawnList() const { return m_drawn; }

protected:
    CMainScene* m_pScene;
    std::vector<C3DObject*> m_drawn;
};
