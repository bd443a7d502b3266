// The world map in the running client: loaded at start-up from the generated
// tree, entered through the game core's field entry, its field-object cache
// answering the core's detail requests, and a damaged map file ending
// start-up.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>
#include <filesystem>

#include "app_fixture.h"
#include "net/protocol/gamenotify.h"
#include "settings/options.h"
#include "world_map.h"

TEST_F(AppTest, TheWorldMapLoadsAtStartUpAndFieldEntriesSelectTheScene)
{
    Start();
    CRyMap& map = app->GetMap();
    ASSERT_EQ(map.GetFieldCount(), 6);
    EXPECT_NE(map.FindField(100)->seaArea, nullptr);
    CGameCore& core = app->GetGameCore();
    EXPECT_EQ(map.GetCurrentArea(), nullptr);
    EXPECT_EQ(map.GetAreaId(), -1);
    EXPECT_EQ(map.GetTownState(), 3);
    EXPECT_EQ(map.GetFieldClass(), 1);
    EXPECT_EQ(core.GetCurrentAreaKind(), -1);
    EXPECT_EQ(app->GetMainSceneIdForField(), 11);

    struct Row {
        int field, kind, scene;
    };
    for (const Row& r :
         {Row{100, 0, 12}, Row{202, 6, 14}, Row{201, 2, 13}, Row{200, 1, 11}, Row{300, 3, 11}, Row{999, -1, 11}}) {
        GetSoundSystem().ClearCalls();
        core.SetNextFieldId(r.field);
        ASSERT_TRUE(core.EnterField());
        EXPECT_EQ(map.GetAreaId(), r.kind < 0 ? -1 : r.field);
        EXPECT_EQ(core.GetCurrentAreaKind(), r.kind) << r.field;
        EXPECT_EQ(app->GetMainSceneIdForField(), r.scene) << r.field;
        // The area's sound banks were chosen (nothing without a field).
        EXPECT_EQ(GetSoundSystem().GetCalls().size(), r.kind < 0 ? 0u : 1u) << r.field;
    }
    core.SetNextFieldId(100);
    core.EnterField();
    core.SetNextFieldId(101);
    core.EnterField();
    EXPECT_TRUE(map.IsSeaToSeaChange());
    core.EnterField();
    EXPECT_FALSE(map.IsSeaToSeaChange());

    // The game core's release empties the map.
    core.Unload();
    EXPECT_EQ(map.GetFieldCount(), 0);
}

namespace {

struct RecordingHandler : IGameNotifyHandler {
    void OnGameNotify(int event, int category, int subtype, int, void* object) override
    {
        seen.push_back({event, category, subtype});
        if (object) ids.push_back(static_cast<CFieldObjectNotifyObj*>(object)->GetObjectID());
    }
    std::vector<std::array<int, 3>> seen;
    std::vector<DWORD> ids;
};

}  // namespace

TEST_F(AppTest, CachedFieldObjectDetailsAnswerTheCoresRequests)
{
    Start();
    RecordingHandler handler;
    IGameNotifyHandler* previous = app->GetNotifyHandlers().Register(14, &handler);
    CFieldObjectNotifyObj notice;
    notice.m_dwObjectID = 4711;
    app->GetObjCache().Add(4711, notice);

    CCoreFieldObject* object = app->GetGameCore().FindOrCreateFieldObject(4711);
    ASSERT_NE(object, nullptr);
    object->SetFlags(FIELDOBJ_ACTIVE);
    app->GetGameCore().RequestPendingDetails(100);
    EXPECT_EQ(object->GetFlags(), FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_REQUESTED);
    ASSERT_EQ(handler.seen.size(), 1u);
    EXPECT_EQ(handler.seen[0][1], 14);
    EXPECT_EQ(handler.seen[0][2], 2);
    EXPECT_EQ(handler.ids, std::vector<DWORD>{4711});
    EXPECT_FALSE(app->GetGameCoreHost().DispatchCachedFieldObject(4712));

    // The core's reset empties the cache.
    app->GetGameCore().Reset();
    EXPECT_EQ(app->GetObjCache().GetCount(), 0);
    app->GetNotifyHandlers().Register(14, previous);
}

TEST_F(AppTest, ADamagedFieldFileEndsStartUpWithTheTableLoadCode)
{
    datagen::Bytes fields = datagen::MakeFieldContent(datagen::SampleFields());
    fields.resize(fields.size() - 3);
    ASSERT_TRUE(datagen::WriteFileBytes(datagen::ClientPath(dir.path(), "0000\\local\\dt000000.bin"),
                                        datagen::MakeLocalizedFile(fields)));
    ASSERT_TRUE(Init());
    Pump();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "The game could not start. (error 10000007)");
    EXPECT_EQ(GetMainFrame(), nullptr);
}
