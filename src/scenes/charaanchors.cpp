/*
 * Finds the 3D model behind a character and reads its heights or frame points. Both methods ask
 * the character first and, for the player's own character, fall back on the model the scene holds.
 * Without a model they return FALSE and leave the outputs unwritten.
 */
#include "scenes/charaanchors.h"

#include "engine3d/models/modelobject.h"
#include "scenes/mainscene.h"
#include "world/characters/charactermodel.h"
#include "world/characters/rycharacter.h"

BOOL CSceneCharaAnchors::GetShipHeights(const CCoreCharacter& character, float* minY, float* maxY)
{
    const auto* chara = dynamic_cast<const CRyCharacter*>(&character);
    C3DObject* model = chara ? dynamic_cast<C3DObject*>(chara->GetShipModel()) : nullptr;
    if (!model && character.IsOwnCharacter()) model = m_scene.GetMyShipModel();
    if (!model) return FALSE;
    D3DXVECTOR4 low, high;
    model->GetBoundingBox(&low, &high);
    *minY = low.y;
    *maxY = high.y;
    return TRUE;
}

BOOL CSceneCharaAnchors::GetFigure(const CCoreCharacter& character, SCharaAnchorFigure* figure)
{
    const auto* chara = dynamic_cast<const CRyCharacter*>(&character);
    CRyCharacterModel* model = chara ? dynamic_cast<CRyCharacterModel*>(chara->GetCharacterModel()) : nullptr;
    if (!model && character.IsOwnCharacter()) model = dynamic_cast<CRyCharacterModel*>(m_scene.GetMyCharacterModel());
    if (!model) return FALSE;
    figure->scale = model->GetScale();
    float p1[4], p9[4];
    // Both frames must be found. Otherwise frame1 and frame9 stay unwritten, though the scale is
    // set and the call still succeeds, so callers must test hasFrames first.
    figure->hasFrames = model->GetFramePosition(1, p1, nullptr) && model->GetFramePosition(9, p9, nullptr);
    if (figure->hasFrames) {
        figure->frame1 = D3DXVECTOR4(p1[0], p1[1], p1[2], p1[3]);
        figure->frame9 = D3DXVECTOR4(p9[0], p9[1], p9[2], p9[3]);
    }
    return TRUE;
}
