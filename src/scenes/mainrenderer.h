// The 3D renderer of the main scenes: the object renderer with its scene and
// the list of the objects it chose to draw this frame. The field scenes'
// renderers derive from it and choose in Prepare.
#pragma once

#include <algorithm>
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
    // The objects the last Prepare chose; they stay listed until the next.
    const std::vector<C3DObject*>& GetDrawnList() const { return m_drawn; }
    // Takes an object out of this frame's lists (its model is going).
    void Forget(C3DObject* object);

protected:
    CMainScene* m_pScene;
    std::vector<C3DObject*> m_drawn;
};

inline void CMainRenderer::Forget(C3DObject* object)
{
    m_drawn.erase(std::remove(m_drawn.begin(), m_drawn.end(), object), m_drawn.end());
    for (auto it = m_sorted.begin(); it != m_sorted.end();)
        it = it->second == object ? m_sorted.erase(it) : std::next(it);
}
