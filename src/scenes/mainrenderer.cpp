/*
 * Chooses which character models are drawn in a frame and which of them keep full detail. The
 * first method is asked once per model and counts what it accepts, so the order of asking decides
 * who is left out at the limit. The second walks the finished drawn list, so it belongs after that
 * list is filled.
 */
#include "scenes/mainrenderer.h"

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "game/commands/commandtargets.h"
#include "settings/options.h"
#include "world/characters/charactermodel.h"
#include "world/characters/charaworld.h"
#include "world/characters/rycharacter.h"

namespace {

// Below this many the option counts are raised to it.
constexpr int kFewestModels = 10;
// Ids above this pass the crowd limit.
constexpr DWORD kCrowdedIds = 0xFFFFFF;

// The own character, the command target and land-battle participants are
// drawn whatever the limits.
bool IsAlwaysDrawn(const CRyCharacter* character)
{
    if (!character) return false;
    if (character->IsOwnCharacter() || character->IsInLandBattle()) return true;
    return CommandTargets().IsTargetCharacter(DWORD(character->GetId())) != FALSE;
}

bool IsCrowdLimited()
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core && core->IsCrowdLimited();
}

}  // namespace

BOOL CMainRenderer::DecideCharacterVisible(CRyCharacterModel* model)
{
    if (!model) return FALSE;
    const CRyCharacter* character = model->GetCharacter();
    bool drawn = IsAlwaysDrawn(character);
    // With the option at 3 the limit is still 10: ordinary characters pass while the count is 0 to
    // 9. Exempt characters raise the same count and so use up places.
    if (!drawn && m_nDrawnCharacters < std::max(GetGameOptions().GetVisibleModels(), kFewestModels)) {
        const DWORD id = character ? static_cast<DWORD>(character->GetId()) : 0;
        // A model without a character has id 0 and is refused under the crowd limit.
        drawn = !IsCrowdLimited() || id > kCrowdedIds;
    }
    model->SetShown(drawn ? TRUE : FALSE);
    if (drawn) ++m_nDrawnCharacters;
    return drawn ? TRUE : FALSE;
}

void CMainRenderer::LimitCharacterDetail()
{
    const int full = std::max(GetGameOptions().GetTexturedModels(), kFewestModels);
    int seen = 0;
    for (C3DObject* object : m_drawn) {
        auto* model = dynamic_cast<CRyCharacterModel*>(object);
        if (!model) continue;
        // The increment comes first in the test, so exempt characters also use up full-detail
        // places.
        const bool detailed = seen++ < full || IsAlwaysDrawn(model->GetCharacter());
        model->SetWholeBody(detailed ? FALSE : TRUE);
    }
}
