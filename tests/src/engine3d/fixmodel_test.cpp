// The fixed model's controller links and its place in the type chain.
#include "engine3d/fixmodel.h"

#include <gtest/gtest.h>

namespace {

TEST(FixModel, TheControllerKeepsTheSceneAndTheCharacterUntilTheyAreCleared)
{
    CRyFixModel model;
    EXPECT_EQ(model.GetController(), &model.GetFixController());
    EXPECT_EQ(model.GetCharacter(), nullptr);
    EXPECT_EQ(model.GetKind(), 0u);
    auto* scene = reinterpret_cast<CMainScene*>(0x1000);
    auto* character = reinterpret_cast<CRyCharacter*>(0x2000);
    model.SetOwnerScene(scene);
    model.SetCharacter(character);
    EXPECT_EQ(model.GetFixController().GetOwnerScene(), scene);
    EXPECT_EQ(model.GetCharacter(), character);
    EXPECT_EQ(model.GetGameObject(), character);
    // The character lets go when the effect is detached.
    model.SetCharacter(nullptr);
    EXPECT_EQ(model.GetCharacter(), nullptr);
    EXPECT_EQ(model.GetFixController().GetCharacter(), nullptr);
}

TEST(FixModel, AnswersTheIdsOfTheModelObjectChain)
{
    CRyFixModel model;
    EXPECT_EQ(model.GetTypeID(), CRyFixModel::GetClassTypeID());
    for (DWORD id : {CModelObject::GetClassTypeID(), CChildModelObject::GetClassTypeID(), C3DObject::GetClassTypeID()})
        EXPECT_TRUE(model.IsKindOf(id));
    EXPECT_FALSE(model.IsTypeOf(CModelObject::GetClassTypeID()));
    // Without model data the update leaves the placement alone.
    model.Update(0.016f);
    EXPECT_FLOAT_EQ(model.GetWorldMatrix()._44, 1.0f);
}

}  // namespace
