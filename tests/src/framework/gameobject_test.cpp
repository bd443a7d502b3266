// Game objects, the owning id map, the scene base defaults and the framework
// frame's default scene switch.
#include <gtest/gtest.h>

#include <vector>

#include "framework/gameframe.h"
#include "framework/gameobject.h"
#include "framework/gamescene.h"

namespace {

// Both lists record ids in call order. They sit outside the objects because a test reads them
// after the objects are gone, and SetUp empties them so that no test sees another's calls.
std::vector<int> g_removed;
std::vector<int> g_deleted;

// Deletable unless its id is 7 (the player's own character, say).
class CTrackedObject : public CGameObject {
    DECLARE_DYNCREATE(CTrackedObject)
public:
    // Records the id held at the moment of deletion: an object that was Reset first is logged as
    // 0, not under its creation id.
    ~CTrackedObject() override { g_deleted.push_back(GetId()); }
    void OnRemove() override { g_removed.push_back(GetId()); }
    int CanDelete() const override { return GetId() != 7; }
};
IMPLEMENT_DYNCREATE(CTrackedObject, CGameObject)

class GameObjectMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_removed.clear();
        g_deleted.clear();
    }
    CTrackedObject* Make(int id)
    {
        // The downcast holds because the class passed in is CTrackedObject itself. The caller must
        // delete the result unless an owning map takes it over.
        auto* o = static_cast<CTrackedObject*>(CreateGameObject(RUNTIME_CLASS(CTrackedObject), CGameObjectCreate(id)));
        return o;
    }
};

TEST_F(GameObjectMapTest, CreateAppliesTheCreationRecordAndRefusesClassesThatMakeNoObject)
{
    CGameObject* o = Make(42);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetId(), 42);
    EXPECT_EQ(o->GetObjectKind(), -1);
    float pos[4];
    o->GetPosition(pos);
    EXPECT_EQ(pos[3], 1.0f);
    o->Reset();
    EXPECT_EQ(o->GetId(), 0);
    delete o;
    EXPECT_EQ(CreateGameObject(nullptr, CGameObjectCreate(1)), nullptr);
    EXPECT_EQ(CreateGameObject(RUNTIME_CLASS(CGameScene), CGameObjectCreate(1)), nullptr);  // not a game object
}

TEST_F(GameObjectMapTest, OwningMapReleasesEachDroppedObjectOnceAndKeepsWhatMayNotBeDeleted)
{
    // Made outside the block because the map will not delete id 7; the test still needs the
    // pointer afterwards to free it.
    CTrackedObject* own = Make(7);
    {
        CGameObjectMap map;
        map.SetOwnsObjects(TRUE);
        for (int id : {3, 7, 9}) map.SetAt(id, id == 7 ? own : Make(id));
        EXPECT_EQ(map.Lookup(9)->GetId(), 9);
        EXPECT_EQ(map.Lookup(4), nullptr);
        EXPECT_EQ(map.RemoveAndRelease(4), 0);  // absent: nothing called
        EXPECT_TRUE(g_removed.empty());
        EXPECT_EQ(map.RemoveAndRelease(3), 1);
        EXPECT_EQ(g_removed, std::vector<int>({3}));
        EXPECT_EQ(g_deleted, std::vector<int>({3}));
        // Remove hands the object back without releasing it.
        CGameObject* nine = map.Remove(9);
        ASSERT_NE(nine, nullptr);
        EXPECT_EQ(map.Lookup(9), nullptr);
        // Deleting by hand logs 9 in g_deleted, so the list is cleared to leave only what the
        // map's destructor adds. OnRemove never ran for 9, which is why g_removed goes from {3} to
        // {3, 7}.
        delete nine;
        g_deleted.clear();
    }
    // The destructor released the rest: the own character got OnRemove but lives.
    EXPECT_EQ(g_removed, std::vector<int>({3, 7}));
    EXPECT_TRUE(g_deleted.empty());
    delete own;
}

TEST_F(GameObjectMapTest, MapThatDoesNotOwnOnlyForgetsItsEntries)
{
    CTrackedObject* a = Make(1);
    {
        // Ownership is off unless SetOwnsObjects turns it on, so the object outlives this map and
        // is deleted by the test.
        CGameObjectMap map;
        map.SetAt(1, a);
    }
    EXPECT_TRUE(g_removed.empty());
    EXPECT_TRUE(g_deleted.empty());
    delete a;
}

// A scene recording the frame's calls.
std::vector<std::string> g_calls;
// Nonzero makes CScriptScene::Create return 0. The call is still logged, since "create" is pushed
// before the flag is read.
int g_refuseCreate = 0;

class CScriptScene : public CGameScene {
    DECLARE_DYNCREATE(CScriptScene)
public:
    int Create(C3DDevice* d, CGameMainFrame* f, int p) override
    {
        g_calls.push_back("create");
        return g_refuseCreate ? 0 : CGameScene::Create(d, f, p);
    }
    void Start(int p) override { g_calls.push_back("start " + std::to_string(p)); }
    void End() override { g_calls.push_back("end"); }
    int Destroy() override
    {
        g_calls.push_back("destroy");
        return CGameScene::Destroy();
    }
    // The comma operator logs the phase and then yields 1 as the result.
    int Clear(C3DDevice*) override { return g_calls.push_back("clear"), 1; }
    int Render3D(C3DDevice*) override { return g_calls.push_back("3d"), 1; }
    int Render2D(C3DDevice*) override { return g_calls.push_back("2d"), 1; }
};
IMPLEMENT_DYNCREATE(CScriptScene, CGameScene)

class CDerivedScriptScene : public CScriptScene {
    DECLARE_DYNCREATE(CDerivedScriptScene)
};
IMPLEMENT_DYNCREATE(CDerivedScriptScene, CScriptScene)

class FrameworkFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_refuseCreate = 0;
    }
    CGameMainFrame frame;  // never made a window: the scene logic needs none
};

TEST_F(FrameworkFrameTest, DefaultSwitchCreatesStartsThenEndsAndDestroysTheOldScene)
{
    EXPECT_EQ(frame.ChangeScene(RUNTIME_CLASS(CScriptScene), 4, 0), 1);
    EXPECT_EQ(g_calls, std::vector<std::string>({"create", "start 4"}));
    g_calls.clear();
    // Without force, a scene of the class (or derived) stays.
    EXPECT_EQ(frame.ChangeScene(RUNTIME_CLASS(CGameScene), 0, 0), 1);
    EXPECT_TRUE(g_calls.empty());
    // The class check works one way: the running CScriptScene is a base of the requested class,
    // not derived from it, so the switch goes ahead.
    EXPECT_EQ(frame.ChangeScene(RUNTIME_CLASS(CDerivedScriptScene), 5, 0), 1);
    // The new scene is created before the old one ends, so a failed creation can leave the old one
    // untouched. The old scene is destroyed only after the new one has started.
    EXPECT_EQ(g_calls, std::vector<std::string>({"create", "end", "start 5", "destroy"}));
    g_calls.clear();
    // A refused creation keeps the running scene.
    g_refuseCreate = 1;
    CGameScene* running = frame.GetScene();
    // Force is needed here: the running scene derives from CScriptScene, so without it the call
    // would return 1 and never reach the refused Create.
    EXPECT_EQ(frame.ChangeScene(RUNTIME_CLASS(CScriptScene), 0, 1), 0);
    EXPECT_EQ(frame.GetScene(), running);
    EXPECT_EQ(frame.ChangeScene(nullptr, 0, 1), 0);
}

TEST_F(FrameworkFrameTest, SceneNoticesReachTheFrameAndRenderRunsThePhasesInOrder)
{
    ASSERT_EQ(frame.ChangeScene(RUNTIME_CLASS(CScriptScene), 0, 0), 1);
    CGameScene* scene = frame.GetScene();
    EXPECT_EQ(scene->RequestSceneChange(6, 2), 1);
    // A later request replaces the pending one: 6 with 2 gives way to 8 with 3.
    EXPECT_EQ(scene->RequestSceneChange(8, 3), 1);
    EXPECT_EQ(frame.GetPendingSceneId(), 8);
    EXPECT_EQ(frame.GetPendingSceneParam(), 3);
    // A notice code the frame does not handle returns 0 and leaves the pending scene as it was.
    EXPECT_EQ(scene->NotifyFrame(1, 9, 9), 0);
    EXPECT_EQ(frame.GetPendingSceneId(), 8);
    g_calls.clear();
    EXPECT_EQ(scene->Render(nullptr), 1);
    EXPECT_EQ(g_calls, std::vector<std::string>({"clear", "3d", "2d"}));
    // A scene without a frame has nobody to tell.
    CScriptScene loose;
    EXPECT_EQ(loose.RequestSceneChange(1, 0), 0);
}

TEST(WindowSettings, NegativePositionKeepsTheCornerAndSetsTheSize)
{
    CGameWindowSettings settings;  // current while the test runs
    CGameMainFrame::SetWindowSettings(0, 640, 480, 10, 20);
    EXPECT_EQ(CRect(CGameMainFrame::GetWindowRectSetting()), CRect(10, 20, 650, 500));
    // With -1, -1 the corner stays at 10, 20 and the far edges follow the new size: 10 + 800 = 810
    // and 20 + 600 = 620.
    CGameMainFrame::SetWindowSettings(1, 800, 600, -1, -1);
    EXPECT_EQ(CRect(CGameMainFrame::GetWindowRectSetting()), CRect(10, 20, 810, 620));
    EXPECT_TRUE(CGameMainFrame::IsFullScreenSetting());
    EXPECT_EQ(settings.m_nWindowMode, 1);
}

}  // namespace
