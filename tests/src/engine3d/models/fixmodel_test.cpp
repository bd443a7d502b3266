// The fixed model's controller and its links to the scene and the game
// object, its place in the type chain, the model tables by
// object id and the game object base.
#include "engine3d/models/fixmodel.h"

#include <gtest/gtest.h>

#include "engine3d/models/modeltable.h"
#include "engine3d/core/ryobject.h"
#include "fixmodel_object.h"

namespace {

TEST(FixModel, TheControllerKeepsTheSceneAndTheGameObjectUntilTheyAreCleared)
{
    CRyFixModel model;
    EXPECT_EQ(model.GetController(), &model.GetFixController());
    EXPECT_EQ(model.GetGameObject(), nullptr);
    EXPECT_EQ(model.GetKind(), 0u);
    EXPECT_EQ(model.GetEffect(), nullptr);
    // A made-up address that is only stored and compared. Nothing may dereference it, so this test
    // never updates the model.
    auto* scene = reinterpret_cast<CMainScene*>(0x1000);
    // Declared after the model and therefore destroyed before it. The link has to be taken back
    // before the test ends, because a model that goes while still linked reaches into its object.
    PlacedObject object(0, 0, 0);
    model.SetOwnerScene(scene);
    model.SetGameObject(&object);
    EXPECT_EQ(model.GetFixController().GetOwnerScene(), scene);
    EXPECT_EQ(model.GetGameObject(), &object);
    EXPECT_EQ(model.GetFixController().GetGameObject(), &object);
    // The object lets go of the model itself: nothing to clear on its side.
    model.SetGameObject(nullptr);
    EXPECT_EQ(model.GetFixController().GetGameObject(), nullptr);
    EXPECT_EQ(object.cleared, 0);
}

TEST(FixModel, FollowsItsGameObjectAndClearsTheObjectsLinkWhenItGoes)
{
    PlacedObject object(10.0f, 2.0f, -5.0f);
    // The third row of the world matrix is the facing axis, so a direction of (1, 0, 0) must show
    // up as _31 = 1 and _33 = 0.
    object.shape.direction = D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f);
    {
        // The inner block ends the model's life while the object still exists, so its counter can
        // be read afterwards.
        CRyFixModel model;
        model.SetGameObject(&object);
        model.Update(0.016f);
        const D3DXMATRIX& world = model.GetWorldMatrix();
        EXPECT_FLOAT_EQ(world._41, 10.0f);
        EXPECT_FLOAT_EQ(world._42, 2.0f);
        EXPECT_FLOAT_EQ(world._43, -5.0f);
        // Facing the shape's direction.
        EXPECT_NEAR(world._31, 1.0f, 1e-6f);
        EXPECT_NEAR(world._33, 0.0f, 1e-6f);
        // Moving the shape does nothing to the model by itself; the next Update reads the position
        // again.
        object.shape.position = D3DXVECTOR4(-3.0f, 0.0f, 4.0f, 1.0f);
        model.Update(0.016f);
        EXPECT_FLOAT_EQ(model.GetWorldMatrix()._41, -3.0f);
        EXPECT_FLOAT_EQ(model.GetWorldMatrix()._43, 4.0f);
        EXPECT_EQ(object.cleared, 0);
    }
    EXPECT_EQ(object.cleared, 1);
}

TEST(FixModel, WithoutAnApplicationSetKindKeepsTheModelAndNothingAttaches)
{
    PlacedObject object(1.0f, 0.0f, 0.0f);
    CRyFixModel model;
    model.SetGameObject(&object);
    model.SetKind(1);
    // The kind is kept although no model or texture data came with it, so a stored kind is no
    // proof that the model has data.
    EXPECT_EQ(model.GetKind(), 1u);
    EXPECT_EQ(model.GetModelData(), nullptr);
    EXPECT_EQ(model.GetTextureData(), nullptr);
    model.Update(0.016f);
    EXPECT_EQ(model.GetEffect(), nullptr);
    // A kind past the table changes nothing.
    model.SetKind(2);
    EXPECT_EQ(model.GetKind(), 1u);
    // Read as a signed number this would be -1 and slip under an upper bound; it must be refused
    // like 2, leaving kind 1.
    model.SetKind(0xFFFFFFFF);
    EXPECT_EQ(model.GetKind(), 1u);
    model.SetGameObject(nullptr);
}

TEST(FixModel, AnswersTheIdsOfTheModelObjectChain)
{
    CRyFixModel model;
    EXPECT_EQ(model.GetTypeID(), CRyFixModel::GetClassTypeID());
    for (DWORD id : {CModelObject::GetClassTypeID(), CChildModelObject::GetClassTypeID(), C3DObject::GetClassTypeID()})
        EXPECT_TRUE(model.IsKindOf(id));
    // IsKindOf accepts the id of an ancestor, while IsTypeOf wants the exact class and so says no
    // to CModelObject.
    EXPECT_FALSE(model.IsTypeOf(CModelObject::GetClassTypeID()));
    // Without model data the update leaves the placement alone.
    model.Update(0.016f);
    EXPECT_FLOAT_EQ(model.GetWorldMatrix()._44, 1.0f);
}

// A model that counts its deletions.
struct CountedModel : CModelObject {
    explicit CountedModel(int* deleted) : deleted(deleted) {}
    ~CountedModel() override { ++*deleted; }
    // Points at a counter of the test, which has to outlive every model that counts into it.
    int* deleted;
};

TEST(ModelObjectTable, AddReplacesDetachAndRemoveTakeEntriesOut)
{
    int deleted = 0;
    CModelObjectTable<CountedModel> table;
    EXPECT_FALSE(table.IsOwning());
    EXPECT_EQ(table.GetHashTableSize(), 17u);
    auto* first = new CountedModel(&deleted);
    auto* second = new CountedModel(&deleted);
    table.Add(7, first);
    EXPECT_EQ(table.Lookup(7), first);
    // The same id again: the pointer is replaced, the old object stays.
    table.Add(7, second);
    EXPECT_EQ(table.Lookup(7), second);
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(deleted, 0);
    // Once replaced, the first model is unknown to the table, so whoever added it has to delete
    // it.
    delete first;
    EXPECT_EQ(deleted, 1);

    // Detach takes the entry out and hands the object back undeleted, so the count stays at 1; a
    // second call finds no entry and returns null.
    EXPECT_EQ(table.Detach(7), second);
    EXPECT_EQ(table.Lookup(7), nullptr);
    EXPECT_EQ(table.Detach(7), nullptr);
    EXPECT_EQ(deleted, 1);

    table.Add(8, second);
    table.Add(9, nullptr);
    EXPECT_EQ(table.Remove(42), 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(table.Remove(9), 1);  // present with no object
    // Remove deletes the object even though this table is not owning, which takes the count from 1
    // to 2. Its result only tells whether the id was present.
    EXPECT_EQ(table.Remove(8), 1);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(table.GetCount(), 0);
}

TEST(ModelObjectTable, DeleteAllAndTheOwningFlag)
{
    int deleted = 0;
    CountedModel* kept[3] = {};
    {
        CModelObjectTableBase table;
        for (int i = 0; i < 3; ++i) table.Add(i, kept[i] = new CountedModel(&deleted));
    }
    // Not owning: nothing deleted with the table.
    EXPECT_EQ(deleted, 0);
    {
        CModelObjectTableBase table;
        for (int i = 0; i < 3; ++i) table.Add(i, kept[i]);
        table.Add(3, nullptr);
        // Deletes the objects whatever the owning flag says: three models are counted, and the
        // null entry is dropped without adding to them.
        table.DeleteAll();
        EXPECT_EQ(deleted, 3);
        EXPECT_EQ(table.GetCount(), 0);
        table.SetOwning(TRUE);
        for (int i = 0; i < 4; ++i) table.Add(i, new CountedModel(&deleted));
    }
    // The three models from DeleteAll plus the four that the owning table deleted when it left its
    // block.
    EXPECT_EQ(deleted, 7);
}

TEST(RyObject, IsASerialGameObjectOfItsOwn)
{
    CRuntimeClass* cls = RUNTIME_CLASS(CRyObject);
    EXPECT_STREQ(cls->m_lpszClassName, "CRyObject");
    // MFC gives a serializable class its own schema number, while a class that is merely dynamic
    // carries 0xFFFF.
    EXPECT_EQ(cls->m_wSchema, 1u);
    EXPECT_EQ(cls->m_pBaseClass, RUNTIME_CLASS(CGameObject));
    EXPECT_EQ(CRuntimeClass::FromName("CRyObject"), cls);
    CObject* made = cls->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CGameObject)));
    EXPECT_EQ(static_cast<CRyObject*>(made)->GetId(), 0);
    delete made;
}

}  // namespace
