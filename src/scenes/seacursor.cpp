// The sea scene's cursor: what lies under the mouse, in and out of a sea
// battle.
#include "data/inlinerecords.h"
#include "draw2d/drawmanagers.h"
#include "game/model/battlestate.h"
#include "game/commands/commandtargets.h"
#include "scenes/scenehost.h"
#include "scenes/seascene.h"

// The checks of ChooseCursorBeforeField win over the field. After them a miss gives kind 0, and an
// object without a character gives 7 whatever the controller says of it.
void CSeaScene::UpdateCursor()
{
    int kind = 0;
    if (ChooseCursorBeforeField(&kind)) {
        GetCursorManager().SetCursorKind(kind);
        return;
    }
    kind = 0;
    CHitList hits;
    if (HitTestAtCursor(&hits)) {
        ICommandTargets* controller = &CommandTargets();
        const int characterId = hits.GetCharacterId();
        const CSeaBattleState* battle = &GetSeaBattleState();
        SCommandTarget target;
        target.kind = characterId ? SCommandTarget::KIND_CHARACTER : SCommandTarget::KIND_OBJECT;
        target.id = static_cast<DWORD>(characterId ? characterId : hits.GetObjectId());
        const BOOL canAct = controller && controller->IsTargetValid(target, TRUE);
        if (battle && battle->IsActive() && characterId) {
            // In battle the second side shows 8, or 10 when the controller accepts the target;
            // others show 0 or 11.
            kind = battle->IsInSecondSide(characterId) ? 8 : 0;
            if (canAct) kind = battle->IsInSecondSide(characterId) ? 10 : 11;
        } else if (characterId) {
            // Outside a battle 8 means accepted with TRUE, 9 accepted only with FALSE, and 7
            // neither.
            kind = canAct ? 8 : (controller && controller->IsTargetValid(target, FALSE) ? 9 : 7);
        } else {
            kind = 7;
        }
    }
    GetCursorManager().SetCursorKind(kind);
}
