// The world map in the running client: loaded at start-up from the generated
// tree, entered through the game core's field entry, its field-object cache
// answering the core's detail requests, and a damaged map file ending
// start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include <filesystem>

#include "app_fixture.h"
#include "net/protocol/gamenotify.h"
#include "scenes/fieldobject.h"
#include "settings/options.h"
#include "text_tables.h"
#include "world_map.h"
#include "queued_sounds.h"

// Field entry is driven as the core does it: SetNextFieldId names the target, then EnterField
// performs the change and the map, the core's area kind and the main scene id follow.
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
    // Scene 11 is the answer without a field, and also the one for the kinds 1 and 3 in the rows
    // below.
    EXPECT_EQ(app->GetMainSceneIdForField(), 11);

    struct Row {
        int field, kind, scene;
    };
    // The fixed banks alone, before every entry.
    CSoundEffectManager& effects = GetSoundSystem().GetEffects();
    effects.UnloadAreaSoundBanks();
    const auto fixed = HeldBanks();
    // Entering field 999 still succeeds but leaves no area: id and kind become -1, the scene falls
    // back to 11 and no area bank is held.
    for (const Row& r :
         {Row{100, 0, 12}, Row{202, 6, 14}, Row{201, 2, 13}, Row{200, 1, 11}, Row{300, 3, 11}, Row{999, -1, 11}}) {
        // Back to the baseline, so a difference after the entry comes from this row's field and
        // not from the row before.
        effects.UnloadAreaSoundBanks();
        core.SetNextFieldId(r.field);
        ASSERT_TRUE(core.EnterField());
        EXPECT_EQ(map.GetAreaId(), r.kind < 0 ? -1 : r.field);
        EXPECT_EQ(core.GetCurrentAreaKind(), r.kind) << r.field;
        EXPECT_EQ(app->GetMainSceneIdForField(), r.scene) << r.field;
        // The area's sound banks were chosen (nothing without a field).
        EXPECT_EQ(HeldBanks() != fixed, r.kind >= 0) << r.field;
    }
    core.SetNextFieldId(100);
    core.EnterField();
    core.SetNextFieldId(101);
    core.EnterField();
    EXPECT_TRUE(map.IsSeaToSeaChange());
    // No new field id is set here. A repeated entry is enough to end the sea-to-sea state left by
    // going from 100 to 101.
    core.EnterField();
    EXPECT_FALSE(map.IsSeaToSeaChange());

    // The game core's release empties the map.
    core.Unload();
    EXPECT_EQ(map.GetFieldCount(), 0);
}

namespace {

// Keeps event, category and subtype in that order, so index 1 is the category and index 2 the
// subtype. The cast is unchecked: register this handler only for notices whose object is a
// CFieldObjectNotifyObj.
struct RecordingHandler : IGameNotifyHandler {
    void OnGameNotice(const SGameNotice& notice) override
    {
        seen.push_back({notice.event, notice.category, notice.subtype});
        if (notice.object.GetAddress())
            ids.push_back(static_cast<CFieldObjectNotifyObj*>(notice.object.GetAddress())->GetObjectID());
    }
    std::vector<std::array<int, 3>> seen;
    std::vector<DWORD> ids;
};

}  // namespace

TEST_F(AppTest, CachedFieldObjectDetailsAnswerTheCoresRequests)
{
    Start();
    RecordingHandler handler;
    // Register answers the handler it displaces. It is put back at the end, because the recording
    // one lives on this function's stack.
    IGameNotifyHandler* previous = app->GetNotifyHandlers().Register(14, &handler);
    CFieldObjectNotifyObj notice;
    notice.m_dwObjectID = 4711;
    app->GetObjCache().Add(4711, notice);

    CCoreFieldObject* object = app->GetGameCore().FindOrCreateFieldObject(4711);
    ASSERT_NE(object, nullptr);
    // The object was created directly and not by an appear notice, so the test marks it active
    // itself.
    object->SetFlags(FIELDOBJ_ACTIVE);
    app->GetGameCore().RequestPendingDetails(100);
    // The cached detail went to the recording handler, which does not complete the object. The
    // flags therefore say requested, not received.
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

TEST_F(AppTest, FieldObjectsCompleteFromTheCacheAndNameTheirRecords)
{
    Start();
    // Takes the place of the socket and notes the ids asked for. TRUE reports the request as sent.
    struct Requests : IDetailRequester {
        BOOL SendCharaDetailRequest(int, int) override { return TRUE; }
        BOOL SendFieldObjectDetailRequest(int id) override
        {
            sent.push_back(id);
            return TRUE;
        }
        std::vector<int> sent;
    } requests;
    CGameCore& core = app->GetGameCore();
    IDetailRequester* socket = core.GetDetailRequester();
    core.SetDetailRequester(&requests);

    // The generated field-object table holds one record, named after it.
    const auto& schemas = datagen::StaticTableSchemas();
    // The key is 100 plus the table's position among the schemas, so 0 can mean that the table was
    // not found.
    DWORD key = 0;
    for (std::size_t i = 0; i < schemas.size(); ++i)
        if (std::string(schemas[i].name) == "FieldObject") key = DWORD(100 + i);
    ASSERT_NE(key, 0u);

    // A detail received before: cached. Seven objects appear (103/1); the
    // tick walks them by id.
    CFieldObjectNotifyObj notice;
    notice.m_dwObjectID = 3;
    notice.m_nKind = 1;
    notice.m_vPosition = D3DXVECTOR4(10, 0, 20, 1);
    notice.m_vDirection = D3DXVECTOR4(0, 0, 1, 0);
    notice.m_fX2 = 50;
    notice.m_fZ2 = 80;
    notice.m_dwValue = key;
    app->GetObjCache().Add(3, notice);
    // The client's own handler is used here, so the objects appear by the same path as in a
    // running game.
    IGameNotifyHandler* handler = app->GetNotifyHandlers().Find(103);
    ASSERT_NE(handler, nullptr);
    for (DWORD id : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
        CFieldObjectNotifyObj appear;
        appear.m_dwObjectID = id;
        handler->OnGameNotice(SGameNotice{CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 103, 1, 0, &appear});
    }
    // The core hands out its base type. The cast proves that the client's own class was created,
    // which carries the name and the pick shape.
    auto* object = dynamic_cast<CFieldObject*>(core.FindFieldObject(3));
    ASSERT_NE(object, nullptr);

    // One field tick: the cached object completes at once without a
    // request and without taking from the budget, so the six others are
    // asked for.
    core.RequestPendingDetails(12);
    EXPECT_EQ(object->GetFlags(), FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED);
    EXPECT_EQ(std::count(requests.sent.begin(), requests.sent.end(), 3), 0);
    // Seven objects appeared and one was cached, which leaves six requests.
    EXPECT_EQ(requests.sent.size(), 6u);
    EXPECT_EQ(object->GetPickShape().kind, 1);
    EXPECT_EQ(object->GetPickShape().pointCount, 4);
    EXPECT_EQ(std::u16string(object->GetName().GetString()), u"FieldObject");
    // No record has this key, and the name is then empty.
    EXPECT_EQ(std::u16string(GetFieldObjectDataName(key + 1).GetString()), u"");
    core.SetDetailRequester(socket);
}

TEST_F(AppTest, ADamagedFieldFileEndsStartUpWithTheTableLoadCode)
{
    datagen::Bytes fields = datagen::MakeFieldContent(datagen::SampleFields());
    // The cut is made before MakeLocalizedFile wraps the content, so the wrapper is built around
    // the shortened field data. The file must be in place before Init, since the map loads at
    // start-up.
    fields.resize(fields.size() - 3);
    ASSERT_TRUE(datagen::WriteFileBytes(datagen::ClientPath(dir.path(), "0000\\local\\dt000000.bin"),
                                        datagen::MakeLocalizedFile(fields)));
    // Init itself succeeds. The failure shows once the messages are pumped: one box with the code,
    // and no main frame.
    ASSERT_TRUE(Init());
    Pump();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(BoxCode(), "The game could not start. (error 10000007)");
    EXPECT_FALSE(BoxCause().empty());
    EXPECT_EQ(GetMainFrame(), nullptr);
}
