// The started application reads the generated tree's cloth, ponytail and
// collision files through its type-3 creator; cloth and ponytail data join
// the device memory and follow a device reset.
#include "app_fixture.h"
#include "cloth_data.h"
#include "engine3d/cloth/clothdata.h"

namespace {

TEST_F(AppTest, ClothDataOfTheGeneratedTreeLoadsThroughTheClothCreator)
{
    Start();
    EXPECT_NE(dynamic_cast<CClothSimDataCreator*>(app->GetResourceManager().GetCreator(RESOURCE_CLOTH)), nullptr);
    C3DDevice& device = app->GetDevice();
    const int memory = device.GetDeviceMemoryCount();
    struct Case {
        DWORD id;
        DWORD type;
    };
    const Case cases[] = {{datagen::kClothIdGrid, CClothData::GetClassTypeID()},
                          {datagen::kClothIdGridSeparable, CClothData::GetClassTypeID()},
                          {datagen::kClothIdPonytail, CPonytailData::GetClassTypeID()},
                          {datagen::kClothIdPonytailOld, CPonytailData::GetClassTypeID()},
                          {datagen::kClothIdCollision, CClothCollisionData::GetClassTypeID()}};
    std::vector<C3DResource*> loaded;
    for (const Case& c : cases) {
        C3DResource* resource = app->GetClothResource(c.id);
        ASSERT_NE(resource, nullptr) << std::hex << c.id;
        EXPECT_TRUE(resource->IsTypeOf(c.type)) << std::hex << c.id;
        loaded.push_back(resource);
    }
    EXPECT_EQ(device.GetDeviceMemoryCount(), memory + 4);
    // A reset releases and rebuilds every part's buffers.
    EXPECT_EQ(device.RestoreLostDevice(), 1);
    auto* cloth = static_cast<CClothData*>(loaded[0]->QueryType(CClothData::GetClassTypeID()));
    EXPECT_TRUE(cloth->GetRenderer().GetPart(1)->IsCreated());
    for (C3DResource* r : loaded) r->Release();
    EXPECT_EQ(device.GetDeviceMemoryCount(), memory);
}

}  // namespace
