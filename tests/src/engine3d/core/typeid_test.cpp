/*
 * Checks run-time type numbers: each class gets its own number, and an object can be asked through
 * ITypeID whether it is of a type or derives from it, and for a pointer to that type. A small
 * camera class derived from CCamera provides the second level.
 */
#include "engine3d/core/typeid.h"

#include <gtest/gtest.h>

#include "engine3d/core/camera.h"

namespace {

// A camera of a scene: the typed base is the engine camera.
class CTestSceneCamera : public CCamera {
    DECLARE_TYPEID()
};
// Names CCamera as the base, which lets a question about an unknown number pass on to it.
IMPLEMENT_TYPEID_BASE(CTestSceneCamera, CCamera)

TEST(TypeIdentity, ClassesAnswerTheirOwnAndTheirBasesNumbers)
{
    const DWORD camera = CCamera::GetClassTypeID();
    const DWORD scene = CTestSceneCamera::GetClassTypeID();
    EXPECT_NE(camera, scene);
    EXPECT_EQ(CCamera::GetClassTypeID(), camera);  // taken once
    EXPECT_LT(camera, GetTypeNumberCount());
    EXPECT_LT(scene, GetTypeNumberCount());
    // A fresh number that belongs to neither class, so queries for it must fail.
    const DWORD unknown = NewTypeNumber();

    CTestSceneCamera derived;
    CCamera base;
    const ITypeID& d = derived;
    const ITypeID& b = base;
    EXPECT_EQ(d.GetTypeID(), scene);
    EXPECT_EQ(b.GetTypeID(), camera);

    EXPECT_TRUE(d.IsKindOf(scene));
    EXPECT_TRUE(d.IsKindOf(camera));
    EXPECT_FALSE(d.IsKindOf(unknown));
    EXPECT_TRUE(b.IsKindOf(camera));
    EXPECT_FALSE(b.IsKindOf(scene));

    EXPECT_TRUE(d.IsTypeOf(scene));
    EXPECT_FALSE(d.IsTypeOf(camera));
    EXPECT_TRUE(b.IsTypeOf(camera));

    ITypeID& dm = derived;
    EXPECT_EQ(dm.QueryType(scene), static_cast<void*>(&derived));
    // Expected through a cast to CCamera, since a base part need not share the address of the
    // whole object.
    EXPECT_EQ(dm.QueryType(camera), static_cast<void*>(static_cast<CCamera*>(&derived)));
    EXPECT_EQ(dm.QueryType(unknown), nullptr);
    EXPECT_EQ(d.QueryType(scene), static_cast<const void*>(&derived));
    // A plain camera is not a scene camera, so asking downwards gives null.
    EXPECT_EQ(b.QueryType(scene), nullptr);
    EXPECT_EQ(b.QueryType(camera), static_cast<const void*>(&base));
}

}  // namespace
