// The ship model assembled from the generator's table: the requests of its
// setters and the order their answers are applied in, the sails and flags
// built from the rig's nodes, the sail states and the motion, the colours,
// the pinned shared resources and what the passes set on the device.
#include <gtest/gtest.h>

#include <cstring>

#include "ship_fixture.h"
#include "world/characters/rycharacter.h"

namespace {

using namespace shiptest;

constexpr DWORD kHull = SHIP_MODEL_KEY + datagen::kShipHullModel;
constexpr DWORD kWaterLine = SHIP_MODEL_KEY + datagen::kShipWaterLineModel;
constexpr DWORD kRig = SHIP_MODEL_KEY + datagen::kShipRigModel;
constexpr DWORD kSimpleRig = SHIP_MODEL_KEY + datagen::kShipSimpleRigModel;
constexpr DWORD kHullTexture1 = SHIP_TEXTURE_KEY + 1;  // paint 1: variant 0
constexpr DWORD kHullTexture2 = SHIP_TEXTURE_KEY + 2;  // paint 2: variant 1
constexpr DWORD kSecondTexture = SHIP_TEXTURE_KEY + datagen::kShipSecondHullTexture;
constexpr DWORD kEffectPositions = SHIP_EFFECT_POSITION_KEY + 5;

class ShipRequestTest : public ShipFixture {
protected:
    void SetUp() override
    {
        ShipFixture::SetUp();
        if (HasFatalFailure()) return;
        // Record 1 with effect positions 5.
        datagen::ShipModelTableSpec spec = datagen::SampleShipModelTable();
        spec.records[0][1] = 5;
        LoadTable(spec);
    }
    // Answers every waiting request.
    void AnswerAll()
    {
        while (!host_.requests.empty()) host_.Answer(host_.requests.front().key);
    }
};

TEST_F(ShipRequestTest, ANewTypeRequestsItsSlotsAndAppliesThemInItsOrder)
{
    CRyShipModel ship(1);
    ship.SetShipType(1, 1, 0);
    EXPECT_EQ(host_.Keys(),
              (std::vector<DWORD>{kHull, kWaterLine, kSecondTexture, kEffectPositions, kHullTexture1, kRig}));
    ship.SetRigMode(1);
    EXPECT_EQ(host_.Keys().back(), kSimpleRig);
    // Answered last first, applied in the request's own order.
    while (!host_.requests.empty()) host_.Answer(host_.requests.back().key);
    EXPECT_EQ(QueryLog(), (std::vector<DWORD>{kHull, kHullTexture1, kSecondTexture, kWaterLine, kSimpleRig, kRig,
                                              kEffectPositions}));
    ASSERT_NE(ship.GetEffectPositions(), nullptr);
    EXPECT_EQ(ship.GetEffectPositions()->GetId(), kEffectPositions);
    EXPECT_EQ(ship.GetHullTexture()->GetId(), kHullTexture1);
    EXPECT_EQ(ship.GetAppliedPaint(), 1u);
    EXPECT_EQ(ship.GetPendingPaint(), 0u);
    for (int slot = 0; slot < CRyShipModelRequest::kSlots; ++slot) EXPECT_EQ(ship.GetModelRequest().GetKey(slot), -1);
}

TEST_F(ShipRequestTest, ANewPaintAloneAsksForTheHullTextureAndANewTypeForcesPaintAndRig)
{
    CRyShipModel ship(1);
    ship.SetShipType(1, 1, 0);
    AnswerAll();
    // The same type with paint 2: only its hull texture.
    ship.SetShipType(1, 2, 0);
    EXPECT_EQ(host_.Keys(), (std::vector<DWORD>{kHullTexture2}));
    AnswerAll();
    EXPECT_EQ(ship.GetAppliedPaint(), 2u);
    // Type 70 has the same record: paint 2 and rig 0 are asked for again,
    // the second hull texture shown already is not.
    ship.SetShipType(70, 2, 0);
    EXPECT_EQ(host_.Keys(), (std::vector<DWORD>{kHull, kWaterLine, kEffectPositions, kHullTexture2, kRig}));
    AnswerAll();
}

TEST_F(ShipRequestTest, TypesWithoutAShowableRecordShowNoShip)
{
    // 99: not in the table; 3: kind 3; 2: a record without hull.
    for (DWORD type : {99u, 3u, 2u}) {
        SCOPED_TRACE(type);
        CRyShipModel ship(1);
        ship.SetShipType(1, 1, 0);
        AnswerAll();
        ASSERT_NE(ship.GetHullTexture(), nullptr);
        ship.SetShipType(type, 1, 0);
        EXPECT_TRUE(host_.requests.empty());
        EXPECT_EQ(ship.GetShipType(), 0u);
        EXPECT_FALSE(ship.IsLoaded());
        EXPECT_EQ(ship.GetHullTexture(), nullptr);
        EXPECT_EQ(ship.GetWaterLineModel(), nullptr);
        EXPECT_EQ(ship.GetEffectPositions(), nullptr);
        EXPECT_EQ(ship.GetSailCount(), 0);
    }
}

TEST_F(ShipRequestTest, EmblemsOutsideTheListShowNone)
{
    CRyShipModel ship(1);
    struct Case {
        LONG id;
        bool requested;
    } cases[] = {{1100000, false}, {-5, false}, {1099999, false}, {1100002, false}, {1100001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ship.SetEmblem(c.id, 3);
        EXPECT_EQ(!host_.requests.empty(), c.requested);
        AnswerAll();
        EXPECT_EQ(ship.GetEmblemTexture() != nullptr, c.requested);
        EXPECT_EQ(ship.GetEmblemValue(), 3u);
    }
}

TEST_F(ShipRequestTest, AFailedResourceKeepsWhatWasShownAndALateOneIsReleased)
{
    CRyShipModel ship(1);
    ship.SetShipType(1, 1, 0);
    AnswerAll();
    // Paint 2's texture fails: paint 1's stays.
    ship.SetPaint(2, FALSE);
    ASSERT_TRUE(host_.Answer(kHullTexture2, true));
    EXPECT_EQ(ship.GetHullTexture()->GetId(), kHullTexture1);
    EXPECT_EQ(ship.GetModelRequest().GetKey(CRyShipModelRequest::HULL_TEXTURE), -1);
    // Sail texture 0 is asked for, then 1 before 0 arrives: 0 goes back.
    ship.SetSailTextureA(0, 0);
    ship.SetSailTextureA(1, 0);
    EndLog().clear();
    ASSERT_TRUE(host_.Answer(TextureKey(datagen::kShipSailTextureA)));
    EXPECT_EQ(EndLog(), (std::vector<DWORD>{TextureKey(datagen::kShipSailTextureA)}));
    ASSERT_TRUE(host_.Answer(TextureKey(datagen::kShipSailTextureA + 1)));
    EXPECT_TRUE(host_.requests.empty());
}

// ---- Real resources -----------------------------------------------------------------

class ShipBuildTest : public ShipFixture {
protected:
    void SetUp() override
    {
        ShipFixture::SetUp();
        if (HasFatalFailure()) return;
        LoadNow();
    }
    int CountMasts(const CRyShipModel& ship, int mast)
    {
        int n = 0;
        for (int i = 0; i < ship.GetSailCount(); ++i) n += ship.GetSail(i).GetMast() == mast;
        return n;
    }
};

TEST_F(ShipBuildTest, SailsAndFlagsAreBuiltFromTheRigsNodes)
{
    CRyCharacter owner(5);
    owner.SetSailSetting(4);
    owner.SetSailingState(1);
    {
        // Without an owner the flag node is left out; the sail on the mast
        // has mast 0, the one under the root mast -1.
        CRyShipModel ship(1);
        ship.SetShipType(1, 1, 0);
        EXPECT_TRUE(ship.IsLoaded());
        ASSERT_EQ(ship.GetSailCount(), 2);
        EXPECT_EQ(ship.GetFlagCount(), 0);
        EXPECT_EQ(CountMasts(ship, 0), 1);
        EXPECT_EQ(CountMasts(ship, -1), 1);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(ship.GetSail(i).GetState(), 0);
        // Broken masts only break the sails on them.
        ship.SetMastDamageMask(0x01);
        EXPECT_EQ(ship.GetSailState(0), 2);
        EXPECT_EQ(ship.GetSailState(-1), 0);
    }
    {
        CRyShipModel ship(1);
        ship.SetCharacter(&owner);
        ship.SetShipType(1, 1, 0);
        EXPECT_EQ(ship.GetFlagCount(), 1);
        EXPECT_EQ(ship.GetFlag(0).GetRecord(), host_.table.GetFlagRecord(1));
        ship.SetCharacter(nullptr);
    }
    {
        // Type 72: every sail broken, the one on no mast too.
        CRyShipModel ship(1);
        ship.SetShipType(72, 1, 0);
        ASSERT_EQ(ship.GetSailCount(), 2);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(ship.GetSail(i).GetState(), 2);
    }
    {
        // Without sail data for key 02 only the sail 01 is built.
        datagen::ShipModelTableSpec spec = datagen::SampleShipModelTable();
        std::erase_if(spec.sails, [](const datagen::ShipSailData& sail) { return sail.key == 2; });
        LoadTable(spec);
        CRyShipModel ship(1);
        ship.SetShipType(1, 1, 0);
        ASSERT_EQ(ship.GetSailCount(), 1);
        EXPECT_EQ(ship.GetSail(0).GetMast(), 0);
        EXPECT_TRUE(ship.GetSail(0).HasEmblem());
    }
}

TEST_F(ShipBuildTest, ARigOfThirtySixSailsBuildsThirtyFive)
{
    files_.files[kRig] = datagen::ShipRigModel(34);
    CRyShipModel ship(1);
    ship.SetShipType(1, 1, 0);
    EXPECT_EQ(ship.GetSailCount(), CRyShipModel::kMaxSails);
}

TEST_F(ShipBuildTest, SailStatesFollowTheOwner)
{
    struct Case {
        const char* what;
        int rate, motion, mast;
        BYTE trouble;
        BOOL sinking;
        int state;
    } cases[] = {
        {"sailing", 4, 1, -1, 0, FALSE, 0},       {"sailing on a mast", 4, 1, 0, 0, FALSE, 0},
        {"furled", 0, 1, -1, 0, FALSE, 1},        {"furled on a mast", 0, 1, 2, 0x04, FALSE, 1},
        {"mast broken", 4, 1, 2, 0x04, FALSE, 2}, {"another mast broken", 4, 1, 1, 0x04, FALSE, 0},
        {"stopped", 4, 3, -1, 0, FALSE, 1},       {"sinking", 4, 1, 0, 0, TRUE, 1},
    };
    CRyShipModel ship(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRyCharacter owner(5);
        owner.SetSailSetting(c.rate);
        owner.SetSailingState(c.motion);
        owner.m_values.byShipTrouble = c.trouble;
        owner.SetShipSinking(c.sinking);
        ship.SetCharacter(&owner);
        EXPECT_EQ(ship.GetSailState(c.mast), c.state);
        ship.SetCharacter(nullptr);
    }
    // Without an owner only the mast damage mask counts, bit 7 never.
    ship.SetMastDamageMask(0x84);
    EXPECT_EQ(ship.GetSailState(2), 2);
    EXPECT_EQ(ship.GetSailState(7), 0);
    EXPECT_EQ(ship.GetSailState(-1), 0);
}

TEST_F(ShipBuildTest, TheMotionKindChoosesTheRecordsMotion)
{
    CRyShipModel ship(1);
    ship.SetShipType(1, 1, 0);
    struct Case {
        int kind;
        DWORD key;
        float blend;
    } cases[] = {{3, MotionKey(datagen::kShipMotionStopped), 1.0f},
                 {1, MotionKey(datagen::kShipMotionSailing), 0.0f},
                 {3, MotionKey(datagen::kShipMotionStopped), 1.0f}};
    for (const Case& c : cases) {
        ship.SetMotionKind(c.kind);
        const C3DResource* motion = ship.GetController().GetCurrent().motion;
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(motion->GetId(), c.key);
        EXPECT_FLOAT_EQ(ship.GetController().GetBlendTime(), c.blend);
    }
    // The current motion again changes nothing: the cross-fade goes on.
    ship.Update(0.25f);
    const float elapsed = ship.GetController().GetBlendElapsed();
    ship.SetMotionKind(3);
    EXPECT_FLOAT_EQ(ship.GetController().GetBlendElapsed(), elapsed);
}

// The colour of a material's colour A (diffuse) and B (ambient).
void MaterialColours(CModelData* data, DWORD material, float a[3], float b[3])
{
    const SColourParam p = data->GetColourParam(material);
    ASSERT_NE(p.record, nullptr);
    std::memcpy(b, p.record + 4, 12);
    std::memcpy(a, p.record + 16, 12);
}

TEST_F(ShipBuildTest, ColoursComeFromThePaintAndTheSailColourTable)
{
    CRyShipModel ship(1);
    ship.SetShipType(1, 1, 0);
    CModelData* hull = ship.GetModelData();
    ASSERT_NE(hull, nullptr);
    ASSERT_GE(hull->GetColourParamCount(), 4u);
    float a[3], b[3];
    // Paint 1: body colours 0x204060 and 0x102030 (red in the low byte).
    ship.ApplyColours(0, 0);
    MaterialColours(hull, 0, a, b);
    EXPECT_FLOAT_EQ(a[0], 0x60 / 255.0f);
    EXPECT_FLOAT_EQ(a[1], 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(a[2], 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(b[0], 0x30 / 255.0f);
    // Choice 0: the paint's cloth 0xE0F0F0; choice 2: the second pair
    // 0x30F030; choice 9 is outside the table: the paint's again.
    ship.ApplyColours(2, 9);
    MaterialColours(hull, 1, a, b);
    EXPECT_FLOAT_EQ(a[0], 0x30 / 255.0f);
    EXPECT_FLOAT_EQ(a[1], 0xF0 / 255.0f);
    MaterialColours(hull, 2, a, b);
    EXPECT_FLOAT_EQ(a[0], 0xF0 / 255.0f);
    EXPECT_FLOAT_EQ(a[2], 0xE0 / 255.0f);
    // Without a paint (paint 9 is none) only materials 1 and 2 change.
    ship.SetPaint(9, TRUE);
    float before[3], unused[3];
    MaterialColours(hull, 0, before, unused);
    ship.ApplyColours(0, 1);
    MaterialColours(hull, 1, a, b);
    EXPECT_FLOAT_EQ(a[0], 1.0f);
    MaterialColours(hull, 2, a, b);
    EXPECT_FLOAT_EQ(a[2], 0x30 / 255.0f);
    MaterialColours(hull, 0, a, b);
    EXPECT_FLOAT_EQ(a[0], before[0]);
}

TEST_F(ShipBuildTest, AHullOfFewerThanFourMaterialsKeepsItsColours)
{
    // The water-line model as the hull: one material.
    files_.files[kHull] = datagen::ShipWaterLineModel();
    CRyShipModel ship(1);
    ship.SetShipType(1, 1, 0);
    CModelData* hull = ship.GetModelData();
    ASSERT_NE(hull, nullptr);
    float before[3], a[3], b[3];
    MaterialColours(hull, 0, before, b);
    ship.ApplyColours(1, 1);
    MaterialColours(hull, 0, a, b);
    EXPECT_FLOAT_EQ(a[0], before[0]);
    EXPECT_FLOAT_EQ(a[1], before[1]);
}

TEST_F(ShipBuildTest, PinningKeepsTheSharedResourcesCachedUntilUnpinned)
{
    CResourceManager& r = *host_.resources;
    const DWORD set = TextureKey(datagen::kShipBaseSailSet);
    const DWORD flag = ModelKey(datagen::kShipFlagModel);
    const DWORD sail = ModelKey(datagen::kShipSailModelFirst);
    const DWORD motion = MotionKey(datagen::kShipFlagMotion);
    ASSERT_EQ(r.PeekResource(0, set), nullptr);
    CRyShipModel::PinSharedShipResources(1);
    for (auto [type, key, refs] :
         {std::tuple{0u, set, 1}, std::tuple{1u, flag, 1}, std::tuple{1u, sail, 1}, std::tuple{2u, motion, 1}}) {
        const C3DResource* held = r.PeekResource(type, key);
        ASSERT_NE(held, nullptr) << std::hex << key;
        EXPECT_EQ(held->GetRefCount(), refs) << std::hex << key;
    }
    CRyShipModel::PinSharedShipResources(0);
    for (auto [type, key] : {std::pair{0u, set}, std::pair{1u, flag}, std::pair{1u, sail}, std::pair{2u, motion}})
        EXPECT_EQ(r.PeekResource(type, key), nullptr) << std::hex << key;
}

// ---- The passes on the recorded device --------------------------------------------------

TEST_F(ShipBuildTest, MuzzleLightsTakeTheFreeIndicesFromFourAndFadeInASecond)
{
    CRyShipModel ship(1);
    ship.SetShipType(1, 1, 0);
    for (int i = 0; i < 4; ++i) ship.FireMuzzleLight(D3DXVECTOR4(0, 500, 0, 1), D3DCOLORVALUE{1, 1, 1, 1});
    struct Case {
        DWORD enabled;
        std::vector<DWORD> indices;
    } cases[] = {{0x01, {4, 5, 6, 7}}, {0x31, {6, 7}}, {0xF0, {}}};
    CParallelLight sun(D3DXVECTOR4(0, -1, 0, 0), D3DCOLORVALUE{1, 1, 1, 1}, D3DCOLORVALUE{0, 0, 0, 0});
    for (const Case& c : cases) {
        for (int i = 0; i < 8; ++i) device_.SetLight(i, (c.enabled >> i) & 1 ? &sun : nullptr);
        ClearRecord();
        ship.DrawOpaque(&device_);
        std::vector<DWORD> set;
        for (const d3d9sim::Command& command : enginetest::Commands(Device(), d3d9sim::Op::SetLight))
            if (command.arg[0] >= 4 && !((c.enabled >> command.arg[0]) & 1)) set.push_back(command.arg[0]);
        EXPECT_EQ(set, c.indices) << std::hex << c.enabled;
        // After the pass the lights it set are off again.
        EXPECT_EQ(device_.GetLightSet().enableMask, c.enabled);
    }
    ship.FadeMuzzleLights(0.5f);
    EXPECT_FLOAT_EQ(ship.GetMuzzleLight(0).colour.r, 0.5f);
    ship.FadeMuzzleLights(0.5f);
    EXPECT_FLOAT_EQ(ship.GetMuzzleLight(0).colour.r, 0.0f);
    EXPECT_FLOAT_EQ(ship.GetMuzzleLight(0).colour.a, 1.0f);
}

TEST_F(ShipBuildTest, TheHighlightStageIsSetOnlyWithoutAnOceanStage)
{
    CRyCharacter owner(5);
    owner.SetHighlighted(TRUE);
    CRyShipModel ship(1);
    ship.SetCharacter(&owner);
    ship.SetShipType(1, 1, 0);
    for (DWORD oceanStages : {0u, 1u}) {
        // An ocean stage is in use when the count is not 0; the ship's
        // stage would be record 0 with select-argument-1.
        device_.GetStageRecord(0).Reset();
        device_.SetActiveStageCount(oceanStages);
        ship.DrawOpaque(&device_);
        EXPECT_EQ(device_.GetActiveStageCount(), oceanStages);
        const CDXTextureStage& stage = device_.GetStageRecord(0);
        const bool selected = stage.colorOp == D3DTOP_SELECTARG1 && stage.colorArg1 == 0 && stage.colorArg2 == 1 &&
                              stage.alphaOp == D3DTOP_SELECTARG1;
        EXPECT_EQ(selected, oceanStages == 0) << oceanStages;
    }
    device_.SetActiveStageCount(0);
    ship.SetCharacter(nullptr);
}

// Stand-ins of a given view depth that log their translucent draws.
class DepthObject : public CChildModelObject {
public:
    DepthObject(float d, std::vector<float>* log) : depth(d), drawn(log) {}
    int IsVisible(C3DDevice*, float* out) override
    {
        *out = depth;
        return 1;
    }
    void DrawTranslucent(C3DDevice*) override { drawn->push_back(depth); }
    float depth;
    std::vector<float>* drawn;
};

TEST_F(ShipBuildTest, TranslucentSailsDrawInAscendingDepth)
{
    std::vector<float> drawn;
    DepthObject a(-300.0f, &drawn), b(-100.0f, &drawn), c(-200.0f, &drawn);
    CAlphaSailRenderer sails;
    sails.SetDevice(&device_);
    for (C3DObject* o : {static_cast<C3DObject*>(&a), static_cast<C3DObject*>(&b), static_cast<C3DObject*>(&c)})
        sails.Add(o);
    sails.Render();
    EXPECT_EQ(drawn, (std::vector<float>{-300.0f, -200.0f, -100.0f}));
    EXPECT_EQ(sails.GetCount(), 0u);
}

TEST_F(ShipBuildTest, RigModeOneBeforeTheSimpleRigArrivesDrawsTheSails)
{
    host_.resources->SetSynchronous(FALSE);
    CRyShipModel ship(1);
    ship.SetShipType(1, 1, 0);
    files_.Deliver();
    ASSERT_EQ(ship.GetSailCount(), 2);
    auto draws = [&] {
        ClearRecord();
        ship.DrawOpaque(&device_);
        return enginetest::Commands(Device(), d3d9sim::Op::Draw).size();
    };
    const size_t full = draws();
    ship.SetRigMode(1);
    // The simple rig is on its way: the sails still draw.
    EXPECT_EQ(draws(), full);
    files_.Deliver();
    ASSERT_NE(ship.GetSimpleRigModel().GetModelData(), nullptr);
    EXPECT_EQ(ship.GetSimpleRigModel().GetParent(), &ship);
}

}  // namespace
