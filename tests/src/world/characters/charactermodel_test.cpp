// The character model over the generator's figure: part requests and the
// rules of the slots, loading, held and sheathed items, and the body type.
#include <gtest/gtest.h>

#include "chara_fixture.h"

namespace {

using charatest::CharaFixture;

class CharacterModelTest : public CharaFixture {};

TEST_F(CharacterModelTest, ADressedFigureWaitsForItsRequestsThenLoads)
{
    CRyCharacterModel model;
    Dress(model);
    EXPECT_TRUE(model.IsLoading());
    EXPECT_GT(files_.Waiting(), 0u);
    files_.Deliver();
    EXPECT_FALSE(model.IsLoading());
    model.Update(0.0f);
    for (int slot : {0, 1, 2, 5}) EXPECT_NE(model.GetPart(slot).GetModelData(), nullptr) << slot;
    EXPECT_NE(model.GetFarFace(), nullptr);
    EXPECT_NE(model.GetHandVariant(2), nullptr);
    EXPECT_EQ(model.GetClothManager().GetCount(), 2u);
}

}  // namespace
