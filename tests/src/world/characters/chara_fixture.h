// A character model's world in a test: the recording (or OpenGL) device on
// a real window, a resource manager over the generator's files whose loads
// wait until the test delivers them, the generator's part tables, and a
// host application that records the sounds and lights it is asked for.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "../../engine3d/device/device_fixture.h"
#include "chara_models.h"
#include "cloth_data.h"
#include "common/hostregistration.h"
#include "data/charaparts.h"
#include "data/datafile.h"
#include "engine3d/cloth/clothdata.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/motiondata.h"
#include "engine3d/resources/resourceregistration.h"
#include "engine3d/resources/textureset.h"
#include "model_tables.h"
#include "user/mfc_winapp.h"
#include "world/characters/charactermodel.h"
#include "world/characters/charactermodelcontroller.h"

namespace charatest {

using datagen::Bytes;

// Files by id from memory; loads wait in a queue until Deliver.
class MemoryFiles : public IFileManager {
public:
    // Only queues the request, so a model stays in its loading state until the test calls Deliver.
    // The loader is kept as a plain pointer and must still exist at that point.
    void LoadById(DWORD id, IFileLoader* loader) override { m_queue.emplace_back(id, loader); }
    // An id missing from the map gives null, the same condition that makes Deliver report a
    // failure. A file that is found is allocated here and freed by CloseFile.
    IFile* OpenById(DWORD id) override
    {
        auto it = files.find(id);
        return it == files.end() ? nullptr
                                 : new CMemoryBlockFile(it->second.data(), static_cast<DWORD>(it->second.size()));
    }
    void CloseFile(IFile* file) override { delete file; }
    // Delivers every waiting load (and those the deliveries start).
    int Deliver()
    {
        int delivered = 0;
        // The queue is tested again after each delivery because a loader may call LoadById from
        // its callbacks. The new entry goes to the back and is handled in this same call.
        while (!m_queue.empty()) {
            // The entry is copied, not referenced, since the pop on the next line destroys the one
            // in the queue.
            auto [id, loader] = m_queue.front();
            m_queue.pop_front();
            ++delivered;
            // A load whose loader already reports the id as loaded is not read again, but it still
            // gets its Finish and counts as delivered.
            if (loader->IsLoaded(id)) {
                loader->Finish(id);
                continue;
            }
            auto it = files.find(id);
            CFileDataPtr result;
            if (it == files.end()) {
                // A missing file and a file whose Read fails reach the loader with the same code,
                // 2, so the loader cannot tell them apart.
                loader->Fail(id, 2);
            } else {
                CMemoryBlockFile file(it->second.data(), static_cast<DWORD>(it->second.size()));
                if (loader->Read(id, &file, result))
                    loader->Accept(id, result);
                else
                    loader->Fail(id, 2);
            }
            // Finish comes after Accept or Fail alike. Together with the early branch above, each
            // load taken from the queue gets exactly one Finish.
            loader->Finish(id);
        }
        // Counts loads taken from the queue, including failed ones. A request for one absent file
        // returns 1, not 0.
        return delivered;
    }
    size_t Waiting() const { return m_queue.size(); }

    std::map<DWORD, Bytes> files;

private:
    std::deque<std::pair<DWORD, IFileLoader*>> m_queue;
};

// What the host was asked to play.
struct SSound {
    int sound;
    D3DXVECTOR4 at;
};

// A looping slot that keeps what it was told.
class RecordingSlot final : public IModelSoundSlot {
public:
    void RequestPlay3D(int s, DWORD, const D3DXVECTOR4& p, int l) override
    {
        sound = s;
        position = p;
        level = l;
        playing = true;
    }
    // Sound, position and level keep their last values, so a test can still check them after the
    // stop.
    void RequestStop() override { playing = false; }
    // Only changes made through SetLevel enter the history; the starting level given to
    // RequestPlay3D sets level alone. Playing at 5 and then setting 3 leaves levels as {3}.
    void SetLevel(int l) override { levels.push_back(level = l); }
    void SetPosition(const D3DXVECTOR4& p) override { position = p; }
    int sound = -1, level = 0;
    bool playing = false;
    D3DXVECTOR4 position{};
    std::vector<int> levels;
};

class TestHost : public CWinApp, public ICharacterModelHost {
public:
    TestHost() : CWinApp("Character Model Test") {}
    // The character models find this host while it lives.
    CHostRegistration<ICharacterModelHost> registration{this};
    // Looks the item up in weapons, whose pairs hold kind and then display. For an unknown item
    // both outputs stay untouched.
    BOOL FindEquipWeapon(int itemId, int* kind, int* display) override
    {
        auto it = weapons.find(itemId);
        if (it == weapons.end()) return FALSE;
        *kind = it->second.first;
        *display = it->second.second;
        return TRUE;
    }
    BOOL QueryGroundAt(float x, float z, SCharaGroundInfo* info) override
    {
        // Counted before the ground test, so queries that return FALSE are included.
        ++groundQueries;
        if (!ground) return FALSE;
        *info = groundInfo;
        // The copied groundInfo is the same for every point; only x and z are replaced, so the
        // answer carries the position that was asked about.
        info->x = x;
        info->z = z;
        return TRUE;
    }
    BOOL HasGround() override { return ground; }
    void SetCharacterLight(C3DDevice*, const D3DXVECTOR4& at, float weight) override { lights.push_back({at, weight}); }
    CEffectManager* GetCharacterEffectManager() override { return effects; }
    CCamera* GetCurrentCamera() override { return camera; }
    void PlaySoundEffect3D(int sound, const D3DXVECTOR4& at, int) override { sounds.push_back({sound, at}); }
    void PlayFootstepSound(int index) override { footsteps.push_back(index); }
    IModelSoundSlot* AcquireSoundSlot() override
    {
        // freeSlots starts at 0, so a test must raise it before a model can get a slot.
        if (freeSlots <= 0) return nullptr;
        --freeSlots;
        slots.push_back(std::make_unique<RecordingSlot>());
        // The host owns the slot and keeps it after release, so its record can be read later. The
        // pointer stays valid when the vector grows because the slots are held through unique_ptr.
        return slots.back().get();
    }
    // Only counts the call. freeSlots is not raised again, so a test that wants a slot reused must
    // add one itself.
    void ReleaseSoundSlot(IModelSoundSlot*) override { ++released; }

    // The resource manager the models load through, registered while it
    // lives.
    std::unique_ptr<CResourceManager> resources = std::make_unique<CResourceManager>();
    // Declared after resources, so it is destroyed first and the manager is never registered after
    // its deletion. It is optional so that ReleaseResources can end the registration early in the
    // same order.
    std::optional<CResourceManagerRegistration> resourceRegistration{std::in_place, resources.get()};
    void ReleaseResources()
    {
        resourceRegistration.reset();
        resources.reset();
    }
    CCharaPartTables tables;
    CCharaPartTablesRegistration tablesRegistration{&tables};
    std::map<int, std::pair<int, int>> weapons;
    BOOL ground = FALSE;
    SCharaGroundInfo groundInfo;
    int groundQueries = 0;
    std::vector<std::pair<D3DXVECTOR4, float>> lights;
    CEffectManager* effects = nullptr;
    CCamera* camera = nullptr;
    std::vector<SSound> sounds;
    std::vector<int> footsteps;
    int freeSlots = 0;
    int released = 0;
    std::vector<std::unique_ptr<RecordingSlot>> slots;
};

// The generator's figure under its keys, and the creators of each type.
class CharaFixture : public enginetest::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it must be checked
        // here before the device is used.
        if (HasFatalFailure()) return;
        // The number is combined into the low bits of the key, giving five model files under ids
        // kCharaModelKey | 1 to kCharaModelKey | 5.
        for (std::uint16_t n = 1; n <= 5; ++n) files_.files[kCharaModelKey | n] = datagen::CharaModelFile(n);
        files_.files[kCharaTextureKey | 1] = datagen::CharaTextureFile();
        for (std::uint32_t key : datagen::kCharaMotionIds) files_.files[key] = datagen::CharaMotionFile(key);
        files_.files[kCharaClothKey | 1] = datagen::MakeClothFile(datagen::SampleClothSpec());
        files_.files[kCharaClothKey | 2] = datagen::MakePonytailFile(datagen::SamplePonytailSpec());
        // The creators get their device before they are registered, so no load can reach one
        // without it.
        models_.SetDevice(&device_);
        models_.SetUsage(D3DUSAGE_WRITEONLY);
        textures_.SetDevice(&device_);
        cloth_.SetDevice(&device_, &device_);
        CResourceManager& r = *host_.resources;
        ASSERT_EQ(r.Init(&files_, 7), 1);
        r.RegisterCreator(CHARA_RESOURCE_TEXTURE, &textures_);
        r.RegisterCreator(CHARA_RESOURCE_TEXTURE_REQUEST, &textures_);
        r.RegisterCreator(CHARA_RESOURCE_MODEL, &models_);
        r.RegisterCreator(CHARA_RESOURCE_MOTION, &motions_);
        r.RegisterCreator(CHARA_RESOURCE_CLOTH, &cloth_);
        LoadTables(datagen::SampleCharaParts(), datagen::SampleCharaPartIndex());
    }
    void TearDown() override
    {
        // Waiting loads are finished while their loaders, the manager and the device still exist.
        files_.Deliver();
        // host_ is declared before files_ and the creators, so it is destroyed after them.
        // Releasing the manager here keeps it from outliving the files and creators it was given,
        // and lets it go before the device is torn down.
        host_.ReleaseResources();
        DeviceFixture::TearDown();
    }
    void LoadTables(const Bytes& parts, const Bytes& indexed)
    {
        // The sizes are passed in bytes. A failed ASSERT leaves only this helper, so a test
        // calling it continues unless it checks HasFatalFailure.
        ASSERT_TRUE(host_.tables.LoadFromMemory(parts.data(), static_cast<DWORD>(parts.size()), indexed.data(),
                                                static_cast<DWORD>(indexed.size())));
    }
    // Body type 0 dressed in the sample's face, hair, clothing and hands.
    void Dress(CRyCharacterModel& model)
    {
        model.SetBodyType(0);
        model.SetFace(1, 0x00C0D0E0);
        model.SetHair(1, 0x00203040);
        model.SetPart(2, 1);
        model.SetPart(5, 1);
    }

    TestHost host_;
    MemoryFiles files_;
    CModelDataCreator models_;
    CTextureCreator textures_;
    CMotionDataCreator motions_;
    CClothSimDataCreator cloth_;
};

// The character a model stands for, answering as the test sets it.
class TestOwner : public ICharacterModelOwner {
public:
    BOOL GetLookTarget(D3DXVECTOR4* t) override
    {
        // Without a target the output is left as the caller had it; setting target has no effect
        // until hasTarget is true.
        if (!hasTarget) return FALSE;
        *t = target;
        return TRUE;
    }
    void GetRenderPlacement(D3DXVECTOR4* p, D3DXVECTOR4* f) override
    {
        *p = position;
        *f = facing;
    }
    void OnModelMotionEnded(int id) override { ended.push_back(id); }
    void OnOverlayMotionEnded(int id) override { overlayEnded.push_back(id); }
    void OnModelDetached() override { ++detached; }
    BOOL IsOwnCharacter() override { return own; }
    BOOL IsSeeThrough() override { return seeThrough; }
    BOOL IsSeeThroughCharacter() override { return FALSE; }
    int GetBodyNumber() override { return body; }
    BOOL IsVisible() override { return visible; }
    BOOL IsModelActionReady() override { return actionReady; }
    float GetMotionTimeOffset() override { return offset; }
    int GetLandBattleState() override { return battleState; }
    BOOL IsLandBattleMemberFlagged() override { return FALSE; }
    int GetPose() override { return pose; }

    bool hasTarget = false;
    D3DXVECTOR4 target{0, 0, 0, 1};
    D3DXVECTOR4 facing{0, 0, 1, 0};
    D3DXVECTOR4 position{0, 0, 0, 1};
    std::vector<int> ended, overlayEnded;
    int detached = 0;
    BOOL own = FALSE, seeThrough = FALSE, visible = TRUE, actionReady = FALSE;
    int body = -1;
    float offset = 0.0f;
    int battleState = 0, pose = 0;
};

}  // namespace charatest
