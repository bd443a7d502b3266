// The 3D renderer of the main scenes: the object renderer with its scene and
// the list of the objects it chose to draw this frame. The field scenes'
// renderers derive from it and choose in Prepare; the character models are
// chosen here: how many are drawn, and how many at full detail.
#pragma once

#include <algorithm>
#include <vector>

#include "engine3d/models/objectrenderer.h"

class CMainScene;
class CRyCharacterModel;

class CMainRenderer : public C3DObjectRenderer {
public:
    explicit CMainRenderer(CMainScene* scene = nullptr) : m_pScene(scene) {}
    CMainScene* GetScene() const { return m_pScene; }
    // Chooses the objects drawn this frame. Until the field renderers are
    // built, the main scenes draw what was added as it was added.
    virtual void Prepare() {}
    // The objects chosen for this frame; they stay readable until the next
    // Prepare.
    const std::vector<C3DObject*>& GetDrawnList() const { return m_drawn; }
    // Takes an object out of this frame's lists (its model is going).
    void Forget(C3DObject* object);

    // Whether a character model is drawn this frame: always for the own
    // character, the command target and land-battle participants, else
    // while fewer characters than the "visible_model" option were accepted
    // and the game core's crowd limit lets the character's id pass. The
    // model is told (shown or not); an accepted model counts.
    BOOL DecideCharacterVisible(CRyCharacterModel* model);
    // The first "tex_model" character models of the drawn list, and those
    // always drawn, at full detail; the others as their whole-body model.
    void LimitCharacterDetail();
    int GetDrawnCharacters() const { return m_nDrawnCharacters; }

protected:
    // A new frame's choice: nothing drawn, no character accepted.
    void BeginChoice()
    {
        m_drawn.clear();
        m_nDrawnCharacters = 0;
    }

    CMainScene* m_pScene;
    std::vector<C3DObject*> m_drawn;
    int m_nDrawnCharacters = 0;
};

inline void CMainRenderer::Forget(C3DObject* object)
{
    m_drawn.erase(std::remove(m_drawn.begin(), m_drawn.end(), object), m_drawn.end());
    m_sorted.erase(
        std::remove_if(m_sorted.begin(), m_sorted.end(), [&](const SEntry& e) { return e.object == object; }),
        m_sorted.end());
}
