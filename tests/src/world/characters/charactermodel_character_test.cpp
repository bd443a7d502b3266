// The character model as the world's character's land model: the character
// dresses it from its appearance, places it every frame and plays its pose's
// motion; the model's end lets the character forget it.
#include <gtest/gtest.h>

#include "chara_fixture.h"
#include "world/characters/rycharacter.h"

namespace {

using charatest::CharaFixture;

class CharacterLandModelTest : public CharaFixture {};

TEST_F(CharacterLandModelTest, TheCharacterDressesPlacesAndAnimatesItsModel)
{
    CRyCharacter character(5);
    SCharaLookEntry* body = character.m_values.body;
    body[0].wNumber = 0;
    body[1].wNumber = 1;
    body[2].wNumber = 1;
    character.m_values.worn[0].wNumber = 1;
    character.m_values.worn[3].wNumber = 1;
    const float position[4] = {120.0f, 0.0f, -40.0f, 1.0f}, facing[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    character.SetPlacement(position, facing);
    {
        CRyCharacterModel model;
        character.AttachLandModel(&model);
        EXPECT_EQ(model.GetBodyType(), 0);
        for (int slot : {0, 1, 2, 5}) EXPECT_EQ(model.GetPartId(slot), 1) << slot;
        // The pose's motion (pose 0: standing) plays while the parts load.
        EXPECT_EQ(model.GetPlayingMotion(), 0);
        EXPECT_FALSE(model.HasMotionData());
        files_.Deliver();
        model.Update(0.1f);
        EXPECT_TRUE(model.HasMotionData());
        // Placed where the character stands, facing where it faces (+z).
        EXPECT_FLOAT_EQ(model.GetWorldMatrix()._41, 120.0f);
        EXPECT_FLOAT_EQ(model.GetWorldMatrix()._43, -40.0f);
        EXPECT_NEAR(model.GetWorldMatrix()._31, 1.0f, 1e-6f);
        float eye = 0.0f, at[4], up[4];
        EXPECT_TRUE(character.GetEyeHeight(&eye));
        EXPECT_FLOAT_EQ(eye, 160.0f);
        ASSERT_TRUE(model.GetFramePosition(9, at, up));
        EXPECT_FLOAT_EQ(at[1], 167.0f);
        EXPECT_NEAR(at[0], 120.0f, 1e-4f);
        // Its shot effects start through the character while shown.
        EXPECT_EQ(character.StartShotEffect(5), 1);
        EXPECT_EQ(character.GetCharacterModel(), static_cast<ICharaLandModel*>(&model));
    }
    EXPECT_EQ(character.GetCharacterModel(), nullptr);
}

}  // namespace
