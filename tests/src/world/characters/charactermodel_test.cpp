// The character model over the generator's figure: part requests and the
// rules of the slots, loading, held and sheathed items, and the body type.
#include <gtest/gtest.h>

#include "chara_fixture.h"
#include "models.h"

namespace {

using charatest::Bytes;
using charatest::CharaFixture;

// Part tables for the slot rules: four body types (2 and 3 take base
// bodies 0 and 1), faces, hair with and without its ponytail, four body
// clothings, three headgears by hair mode, a companion part with two
// variants, and weapons.
void RuleTables(Bytes& parts, Bytes& indexed)
{
    using datagen::CharaAppearance;
    std::vector<std::vector<std::pair<std::uint32_t, Bytes>>> maps(7);
    maps[0] = {{1, CharaAppearance({0, 1, -1, -1}, 0)}};
    maps[1] = {{1, CharaAppearance({0, 1, -1, -1}, 0)}};
    maps[2] = {{1, CharaAppearance({0, -1, -1, -1}, 0)},
               {2, CharaAppearance({0, -1, -1, -1}, 0x100)},
               {3, CharaAppearance({0, -1, -1, -1}, 0x001)},
               {4, CharaAppearance({0, -1, -1, -1}, 0x040)}};
    maps[3] = {{10, CharaAppearance({0, -1, -1, -1}, 0x00)},
               {11, CharaAppearance({0, -1, -1, -1}, 0x10)},
               {12, CharaAppearance({0, -1, -1, -1}, 0x20)}};
    maps[4] = {{1, CharaAppearance({0, 1, -1, -1}, 0)}};
    maps[5] = {{1, CharaAppearance({0, 1, 2, -1}, 0)}};
    maps[6] = {{100, CharaAppearance({0, -1, -1, -1}, 0)},
               {101, CharaAppearance({0, -1, -1, -1}, 0)},
               {60, CharaAppearance({0, -1, -1, -1}, 0)}};
    parts = datagen::MakeCharaParts(maps, {{1, 1}});
    using datagen::CharaPartEntry;
    std::vector<std::vector<Bytes>> slots(9);
    slots[0] = {CharaPartEntry(2, 1, {}), CharaPartEntry(2, 1, {})};
    slots[1] = {CharaPartEntry(3, 1, {2}), CharaPartEntry(2, 1, {})};
    slots[2] = {CharaPartEntry(4, 1, {1})};
    slots[3] = {CharaPartEntry(3, 1, {})};
    slots[4] = {CharaPartEntry(5, 1, {}), CharaPartEntry(3, 1, {})};
    slots[5] = {CharaPartEntry(5, 1, {}), CharaPartEntry(5, 1, {}), CharaPartEntry(5, 1, {})};
    slots[6] = {CharaPartEntry(6, 1, {})};
    const Bytes body = datagen::CharaBodyRecord(1, -1, 180, 160, 30);
    const Bytes base = datagen::CharaBodyRecord(0x8000, -1, 170, 150, 28);
    indexed = datagen::MakeCharaPartIndex({{0, 0}}, {body, body, base, base}, {slots, slots, slots, slots});
}

class CharacterModelTest : public CharaFixture {
protected:
    void SetUp() override
    {
        CharaFixture::SetUp();
        if (HasFatalFailure()) return;
        Bytes parts, indexed;
        RuleTables(parts, indexed);
        LoadTables(parts, indexed);
        // Items: a quad of one frame and no link table.
        files_.files[kCharaModelKey | 6] = datagen::MakeXkmd(datagen::SampleQuadModel());
        host_.weapons[100] = {0, 100};
        host_.weapons[101] = {1, 101};
        host_.weapons[300] = {5, 60};  // held: shows appearance 60
    }
    CModelData* ModelOf(WORD number)
    {
        C3DResource* r = host_.resources->PeekResource(CHARA_RESOURCE_MODEL, kCharaModelKey | number);
        return r ? static_cast<CModelData*>(r->QueryType(CModelData::GetClassTypeID())) : nullptr;
    }
    int PiecesOf(CRyCharacterModel& model, WORD slot)
    {
        int n = 0;
        for (DWORD i = 0; i < model.GetClothManager().GetCount(); ++i)
            if (model.GetClothManager().GetObject(i)->GetUserValue() == slot) ++n;
        return n;
    }
};

TEST_F(CharacterModelTest, ADressedFigureWaitsForItsRequestsThenLoads)
{
    LoadTables(datagen::SampleCharaParts(), datagen::SampleCharaPartIndex());
    CRyCharacterModel model;
    Dress(model);
    EXPECT_TRUE(model.IsLoading());
    EXPECT_GT(files_.Waiting(), 0u);
    // Pending: neither culled in, nor drawn, nor animated.
    model.GetModelController().PlayMotion(&model, 0, FALSE, FALSE);
    const float before = model.GetModelController().GetCurrent().time;
    model.Update(0.5f);
    EXPECT_EQ(model.GetModelController().GetCurrent().time, before);
    float depth = 0.0f;
    EXPECT_EQ(model.IsVisible(&device_, &depth), 0);
    files_.Deliver();
    EXPECT_FALSE(model.IsLoading());
    model.Update(0.5f);
    EXPECT_GT(model.GetModelController().GetCurrent().time, before);
    for (int slot : {0, 1, 2, 5}) EXPECT_NE(model.GetPart(slot).GetModelData(), nullptr) << slot;
    EXPECT_NE(model.GetFarFace(), nullptr);
    EXPECT_NE(model.GetHandVariant(2), nullptr);
    EXPECT_EQ(model.GetClothManager().GetCount(), 2u);
    // Everything cached: a second figure is complete within its calls.
    CRyCharacterModel second;
    Dress(second);
    EXPECT_EQ(files_.Waiting(), 0u);
    EXPECT_FALSE(second.IsLoading());
    EXPECT_EQ(second.GetClothManager().GetCount(), 2u);
}

TEST_F(CharacterModelTest, PartIdsHairModesAndTheClothingCompanion)
{
    CRyCharacterModel model;
    model.SetBodyType(0);
    model.SetPart(0, 1);
    model.SetPart(1, 1);
    model.SetPart(4, 1);
    model.SetPart(2, 1);
    files_.Deliver();
    ASSERT_FALSE(model.IsLoading());
    // The same id twice: nothing (not even a request).
    model.SetPart(0, 1);
    EXPECT_EQ(files_.Waiting(), 0u);
    EXPECT_FALSE(model.IsLoading());
    // An id without an appearance record empties the slot and is kept.
    model.SetPart(5, 1);
    files_.Deliver();
    ASSERT_NE(model.GetPart(5).GetModelData(), nullptr);
    model.SetPart(5, 255);
    EXPECT_EQ(model.GetPart(5).GetModelData(), nullptr);
    EXPECT_EQ(model.GetPartId(5), 255);
    model.SetPart(5, 255);
    EXPECT_EQ(model.GetPartId(5), 255);
    // Hair with its ponytail; headgear of mode 2 hides it with its cloth.
    EXPECT_EQ(model.GetPart(1).GetModelData(), ModelOf(3));
    EXPECT_EQ(PiecesOf(model, 1), 1);
    model.SetPart(3, 12);
    files_.Deliver();
    EXPECT_EQ(model.GetPart(1).GetModelData(), nullptr);
    EXPECT_EQ(PiecesOf(model, 1), 0);
    // Mode 1: the hair's variant 1, without cloth.
    model.SetPart(3, 11);
    files_.Deliver();
    EXPECT_EQ(model.GetPart(1).GetModelData(), ModelOf(2));
    EXPECT_EQ(PiecesOf(model, 1), 0);
    model.SetPart(3, 10);
    files_.Deliver();
    EXPECT_EQ(model.GetPart(1).GetModelData(), ModelOf(3));
    EXPECT_EQ(PiecesOf(model, 1), 1);

    // The companion part: variant 0 under clothing 1. A clothing that
    // differs only in flag bits 0-5 leaves it alone (its data is taken away
    // here to see whether it comes back); bits 6-7 choose variant 1; bits
    // 8-11 of 1 hide it.
    EXPECT_EQ(model.GetPart(4).GetModelData(), ModelOf(5));
    model.GetPart(4).AttachModelData(nullptr);
    model.SetPart(2, 3);
    files_.Deliver();
    EXPECT_EQ(model.GetPart(4).GetModelData(), nullptr);
    model.SetPart(2, 4);
    files_.Deliver();
    EXPECT_EQ(model.GetPart(4).GetModelData(), ModelOf(3));
    model.SetPart(2, 2);
    files_.Deliver();
    EXPECT_EQ(model.GetPart(4).GetModelData(), nullptr);
    EXPECT_EQ(model.GetPartId(2), 2);
}

TEST_F(CharacterModelTest, SheathedAndHeldItems)
{
    CRyCharacterModel model;
    model.SetBodyType(0);
    model.SetPart(2, 1);  // its sheath show entry is 1: kind 1 only
    files_.Deliver();
    model.SetSheathedItem(100, FALSE);
    EXPECT_EQ(model.GetPart(8).GetModelData(), nullptr);
    EXPECT_EQ(model.GetPartId(8), 100);
    model.SetSheathedItem(101, FALSE);
    ASSERT_NE(model.GetPart(8).GetModelData(), nullptr);
    EXPECT_EQ(model.GetPart(8).GetParent(), &model.GetPart(2));
    // Under a clothing without an entry kind 0 shows too, on frame 1.
    model.SetPart(2, 3);
    files_.Deliver();
    EXPECT_EQ(model.GetPartId(8), 101);
    model.SetSheathedItem(100, FALSE);
    EXPECT_NE(model.GetPart(8).GetModelData(), nullptr);
    // An item without a weapon record hides the weapon.
    model.SetSheathedItem(999, FALSE);
    EXPECT_EQ(model.GetPart(8).GetModelData(), nullptr);

    // The held item shows its weapon record's display id.
    model.SetHeldItem(300, 0);
    EXPECT_EQ(model.GetPartId(6), 60);
    ASSERT_NE(model.GetPart(6).GetModelData(), nullptr);
    EXPECT_EQ(model.GetPart(6).GetParentFrame(), 19);
    model.SetHeldItem(0, 0);
    EXPECT_EQ(model.GetPart(6).GetModelData(), nullptr);
    model.SetHeldItem(60, 1);
    EXPECT_EQ(model.GetPartId(7), 60);
    EXPECT_EQ(model.GetPart(7).GetParentFrame(), 14);
}

TEST_F(CharacterModelTest, BodyTypesBaseBodiesAndTypesWithoutARecord)
{
    CRyCharacterModel model;
    model.SetBodyType(0);
    ASSERT_EQ(model.GetBodyType(), 0);
    EXPECT_EQ(model.GetModelData(), ModelOf(1));
    EXPECT_FLOAT_EQ(model.GetScale(), 180.0f);
    // Bit 15 in the model number: base body 0 or 1 by the lowest bit.
    model.SetBodyType(3);
    EXPECT_EQ(model.GetBodyType(), 1);
    model.SetBodyType(2);
    EXPECT_EQ(model.GetBodyType(), 0);
    // A body type without a record keeps the old one, parts and all.
    model.SetPart(0, 1);
    files_.Deliver();
    model.SetBodyType(1);
    CModelData* face = model.GetPart(0).GetModelData();
    ASSERT_NE(face, nullptr);
    model.SetBodyType(4);
    EXPECT_EQ(model.GetBodyType(), 1);
    EXPECT_EQ(model.GetModelData(), ModelOf(1));
    EXPECT_EQ(model.GetPart(0).GetModelData(), face);
    EXPECT_FLOAT_EQ(model.GetScale(), 180.0f);
    // No body: every slot emptied.
    model.ClearBody();
    EXPECT_EQ(model.GetModelData(), nullptr);
    EXPECT_EQ(model.GetPart(0).GetModelData(), nullptr);
    EXPECT_EQ(model.GetPartId(0), -1);
}

TEST_F(CharacterModelTest, ClothStepsWithTheFrameUpToAFifthOfASecondWhileShown)
{
    LoadTables(datagen::SampleCharaParts(), datagen::SampleCharaPartIndex());
    CRyCharacterModel model;
    Dress(model);
    files_.Deliver();
    model.Update(0.0f);
    CClothObject* cloth = nullptr;
    for (DWORD i = 0; i < model.GetClothManager().GetCount(); ++i)
        if (auto* c = dynamic_cast<CClothObject*>(model.GetClothManager().GetObject(i))) cloth = c;
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(cloth->GetUserValue(), 2);
    // The sample's 4 sub-steps of 1/60 s: a step of 0.1 s runs 24, a step of
    // a whole second is cut to 0.2 s (48), a hidden figure's cloth rests.
    model.Update(0.1f);
    EXPECT_EQ(cloth->GetCloth().GetLastStepSubSteps(), 24);
    model.Update(1.0f);
    EXPECT_EQ(cloth->GetCloth().GetLastStepSubSteps(), 48);
    model.SetShown(FALSE);
    model.Update(0.1f);
    EXPECT_EQ(cloth->GetCloth().GetLastStepSubSteps(), 48);
    model.SetShown(TRUE);
    model.SetWholeBody(TRUE);
    model.Update(0.1f);
    EXPECT_EQ(cloth->GetCloth().GetLastStepSubSteps(), 48);
}

TEST_F(CharacterModelTest, TheGroundAttachmentStandsUprightWithoutAGround)
{
    CRyCharacterModel model;
    charatest::TestOwner owner;
    model.SetOwner(&owner);
    D3DXMATRIX world;
    D3DXMatrixRotationY(&world, 0.7f);
    world._41 = 5.0f;
    world._42 = 6.0f;
    world._43 = 7.0f;
    model.SetWorldMatrix(world);
    CRyGroundAttachment ground(&model);
    D3DXMATRIX m;
    ground.GetMatrix(&m, 3);
    D3DXMATRIX expected;
    D3DXMatrixIdentity(&expected);
    expected._41 = 5.0f;
    expected._42 = 6.0f;
    expected._43 = 7.0f;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(m.m[r][c], expected.m[r][c]) << r << c;
    // On a tilted ground the y axis is the ground's normal.
    host_.ground = TRUE;
    host_.groundInfo.normal = D3DXVECTOR4(0.6f, 0.8f, 0.0f, 0.0f);
    ground.GetMatrix(&m, 0);
    EXPECT_FLOAT_EQ(m._21, 0.6f);
    EXPECT_FLOAT_EQ(m._22, 0.8f);
    EXPECT_NEAR(m._11 * m._21 + m._12 * m._22 + m._13 * m._23, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m._41, 5.0f);
    model.SetOwner(nullptr);
}

}  // namespace
