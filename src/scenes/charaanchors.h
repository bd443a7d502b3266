// The field scene's answer to the name plates, balloons and markers: the
// figures and ships of its characters, which the scene's model tables hold.
#pragma once

#include "draw2d/uitables.h"

class CMainScene;

class CSceneCharaAnchors final : public ICharaAnchorModels {
public:
    explicit CSceneCharaAnchors(CMainScene& scene) : m_scene(scene) {}

    BOOL GetShipHeights(const CCoreCharacter& character, float* minY, float* maxY) override;
    BOOL GetFigure(const CCoreCharacter& character, SCharaAnchorFigure* figure) override;

private:
    CMainScene& m_scene;
    // Registered while the scene lives.
    CCharaAnchorModelsRegistration m_current{this};
};
