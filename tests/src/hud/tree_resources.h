// The generator's tree as the registered resource manager, beside a
// character-model host that answers nothing: what the HUD models (markers,
// compasses) load through LoadMarkerModel.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "common/hostregistration.h"
#include "data/datafile.h"
#include "datagen.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/motiondata.h"
#include "engine3d/resources/resources.h"
#include "engine3d/resources/resourceregistration.h"
#include "engine3d/resources/textureset.h"
#include "world/characters/charactermodelhost.h"

namespace hudtest {

// The generator's tree by id; ids in `missing` are not there.
class TreeFiles : public IFileManager {
public:
    void LoadById(DWORD, IFileLoader*) override {}
    IFile* OpenById(DWORD id) override
    {
        if (missing.count(id)) return nullptr;
        auto& bytes = cache[id] = datagen::TreeEntryContent(id);
        return new CMemoryBlockFile(bytes.data(), DWORD(bytes.size()));
    }
    void CloseFile(IFile* file) override { delete file; }
    std::map<DWORD, datagen::Bytes> cache;
    std::map<DWORD, bool> missing;
};

class TreeResourceHost : public ICharacterModelHost {
public:
    BOOL FindEquipWeapon(int, int*, int*) override { return FALSE; }
    BOOL QueryGroundAt(float, float, SCharaGroundInfo*) override { return FALSE; }
    BOOL HasGround() override { return FALSE; }
    void SetCharacterLight(C3DDevice*, const D3DXVECTOR4&, float) override {}
    CEffectManager* GetCharacterEffectManager() override { return nullptr; }
    CCamera* GetCurrentCamera() override { return nullptr; }
    void PlaySoundEffect3D(int, const D3DXVECTOR4&, int) override {}
    void PlayFootstepSound(int) override {}
    IModelSoundSlot* AcquireSoundSlot() override { return nullptr; }
    void ReleaseSoundSlot(IModelSoundSlot*) override {}

    // A fresh cache over the tree with the creators on the device.
    bool Start(C3DDevice* device)
    {
        models.SetDevice(device);
        models.SetUsage(D3DUSAGE_WRITEONLY);
        textures.SetDevice(device);
        SetResources(std::make_unique<CResourceManager>());
        if (resources->Init(&files, 7) != 1) return false;
        resources->RegisterCreator(0, &textures);
        resources->RegisterCreator(1, &models);
        resources->RegisterCreator(2, &motions);
        return true;
    }

    TreeFiles files;
    CModelDataCreator models;
    CTextureCreator textures;
    CMotionDataCreator motions;
    // The resource manager the models load through, registered while it
    // is set.
    std::unique_ptr<CResourceManager> resources;
    std::optional<CResourceManagerRegistration> resourceRegistration;
    void SetResources(std::unique_ptr<CResourceManager> manager)
    {
        resourceRegistration.reset();
        resources = std::move(manager);
        if (resources) resourceRegistration.emplace(resources.get());
    }
    CHostRegistration<ICharacterModelHost> registration{this};
};

}  // namespace hudtest
