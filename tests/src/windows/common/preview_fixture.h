// The 3D previews' model worlds in a window test: the character models'
// host over the generator's figure files (the bodies, part models, texture,
// motions and cloth the generated tree holds), loaded when the test
// delivers them, and the generator's figure as a look; the ship models'
// host over the generated tree's ship model table and ship files, loaded
// at once.
#pragma once

#include "../../../platform/d3d9/gl_fixture.h"
#include "../../world/characters/chara_fixture.h"
#include "../../world/ships/ship_fixture.h"
#include "engine3d/cloth/clothscratch.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/light.h"
#include "windows/common/preview3d.h"

namespace previewtest {

// How a frame with the preview's model differs from one without it, every
// second pixel each way: changed and unchanged pixels inside the preview's
// rectangle, and changed pixels outside it.
struct SPreviewChanges {
    int changedInside = 0;
    int sameInside = 0;
    int changedOutside = 0;
};
inline SPreviewChanges CountPreviewChanges(const d3d9test::Pixels& empty, const d3d9test::Pixels& shown,
                                           const RECT& inside)
{
    SPreviewChanges out;
    for (UINT y = 0; y < shown.height; y += 2)
        for (UINT x = 0; x < shown.width; x += 2) {
            const bool changed = (shown.at(x, y) & 0xFFFFFF) != (empty.at(x, y) & 0xFFFFFF);
            if (PtInRect(&inside, POINT{LONG(x), LONG(y)}))
                (changed ? out.changedInside : out.sameInside)++;
            else if (changed)
                ++out.changedOutside;
        }
    return out;
}

// The generator's figure: body 0, face 1, hair 1.
inline SCharaAppearance Appearance()
{
    SCharaAppearance a;
    a.m_entry[0] = SLookEntry{0, {0x10, 0x20, 0x30, 0xFF}};
    a.m_entry[1] = SLookEntry{1, {1, 2, 3, 4}};
    a.m_entry[2] = SLookEntry{1, {0x40, 0x50, 0x60, 0xFF}};
    return a;
}

// Worn part i of the look holds the sample's part 1, the rest none.
inline SEquipLook Worn(int i = 0)
{
    SEquipLook w;
    w.Init();
    w.m_entry[i].wNumber = 1;
    return w;
}

// The character models' host over the generator's figure files.
struct CharaWorld {
    void Init(C3DDevice& device)
    {
        for (std::uint16_t n = 1; n <= 5; ++n) files.files[kCharaModelKey | n] = datagen::CharaModelFile(n);
        files.files[kCharaTextureKey | 1] = datagen::CharaTextureFile();
        for (std::uint32_t key : datagen::kCharaMotionIds) files.files[key] = datagen::CharaMotionFile(key);
        files.files[kCharaClothKey | 1] = datagen::MakeClothFile(datagen::SampleClothSpec());
        files.files[kCharaClothKey | 2] = datagen::MakePonytailFile(datagen::SamplePonytailSpec());
        models.SetDevice(&device);
        models.SetUsage(D3DUSAGE_WRITEONLY);
        textures.SetDevice(&device);
        cloth.SetDevice(&device, &device);
        CResourceManager& r = *host.resources;
        ASSERT_EQ(r.Init(&files, 7), 1);
        r.RegisterCreator(CHARA_RESOURCE_TEXTURE, &textures);
        r.RegisterCreator(CHARA_RESOURCE_TEXTURE_REQUEST, &textures);
        r.RegisterCreator(CHARA_RESOURCE_MODEL, &models);
        r.RegisterCreator(CHARA_RESOURCE_MOTION, &motions);
        r.RegisterCreator(CHARA_RESOURCE_CLOTH, &cloth);
        const datagen::Bytes parts = datagen::SampleCharaParts(), indexed = datagen::SampleCharaPartIndex();
        ASSERT_TRUE(
            host.tables.LoadFromMemory(parts.data(), DWORD(parts.size()), indexed.data(), DWORD(indexed.size())));
    }
    void Close()
    {
        files.Deliver();
        host.ReleaseResources();
    }

    // The scratch memory the figures' cloth steps in.
    CClothScratch clothScratch;
    charatest::TestHost host;
    charatest::MemoryFiles files;
    CModelDataCreator models;
    CTextureCreator textures;
    CMotionDataCreator motions;
    CClothSimDataCreator cloth;
};

// The ship models' host over the generator's ship files.
struct ShipWorld {
    void Init(C3DDevice& device)
    {
        const datagen::Bytes table = datagen::MakeShipModelTable(datagen::SampleShipModelTable());
        ASSERT_TRUE(host.table.Read(table.data(), table.size()));
        for (WORD id : {datagen::kShipHullModel, datagen::kShipWaterLineModel, datagen::kShipRigModel,
                        datagen::kShipSimpleRigModel, datagen::kShipFlagModel})
            files.files[shiptest::ModelKey(id)] = datagen::TreeEntryContent(shiptest::ModelKey(id));
        for (WORD id = datagen::kShipSailModelFirst; id < datagen::kShipSailModelFirst + 6; ++id)
            files.files[shiptest::ModelKey(id)] = datagen::TreeEntryContent(shiptest::ModelKey(id));
        for (WORD id : {1, 2, 3, 4, 10, 11, 12, 13, 14})
            files.files[shiptest::TextureKey(id)] = datagen::TreeEntryContent(shiptest::TextureKey(id));
        for (WORD id : {1, 2, 3, 5, 6})
            files.files[shiptest::MotionKey(id)] = datagen::TreeEntryContent(shiptest::MotionKey(id));
        models.SetDevice(&device);
        models.SetUsage(D3DUSAGE_WRITEONLY);
        textures.SetDevice(&device);
        CResourceManager& r = *host.resources;
        ASSERT_EQ(r.Init(&files, 6), 1);
        r.RegisterCreator(0, &textures);
        r.RegisterCreator(1, &models);
        r.RegisterCreator(2, &motions);
        host.textures = &textures;
        host.device = &device;
        host.recording = false;
        r.SetSynchronous(TRUE);
    }
    void Close()
    {
        files.Deliver();
        host.resources.reset();
    }

    shiptest::ShipHost host;
    shiptest::MemoryFiles files;
    CModelDataCreator models;
    CTextureCreator textures;
    CMotionDataCreator motions;
};

}  // namespace previewtest
