// A game core host for tests of the scene code: every query answers "none"
// or "allowed", the main scene is there unless a test says otherwise, and
// the cached field-object details are answered by a function the test sets.
// Header only: for test programs that link the data layer.
#pragma once

#include <functional>

#include "data/gamecore.h"

namespace testsupport {

class SceneCoreHost : public IGameCoreHost {
public:
    int EnterArea(int) override { return -1; }
    void PlayAreaBgm(BOOL) override {}
    BOOL LoadMapData() override { return TRUE; }
    BOOL LoadItemData() override { return TRUE; }
    BOOL IsSeaBattleActive() override { return FALSE; }
    BOOL IsSeaBattleParticipant(int) override { return FALSE; }
    float GetSeaBattleRange() override { return 0.0f; }
    BOOL IsCommandSceneCurrent() override { return TRUE; }
    BOOL IsPlayerHeld() override { return FALSE; }
    BOOL HasMainScene() override { return mainScene; }
    void SceneRemoveObject(int) override {}
    void SceneAddObject(CCoreCharacter*) override {}
    void SceneTableRemove(int) override {}
    void SceneTableInsert(CCoreCharacter*) override {}
    LONG DirectionToAngle(const float*) override { return 0; }
    BOOL DispatchCachedFieldObject(int id) override { return cachedFieldObject ? cachedFieldObject(id) : FALSE; }

    BOOL mainScene = TRUE;
    std::function<BOOL(int)> cachedFieldObject;
};

}  // namespace testsupport
