// A ship model's world in a test: a device on a real window (recording, or
// the OpenGL backend), the generator's ship model table, and a host that
// either records the asynchronous requests for the test to answer with
// stand-in resources, or passes them to a resource manager over the
// generator's files whose loads wait until the test delivers them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../engine3d/device/device_fixture.h"
#include "common/hostregistration.h"
#include "data/datafile.h"
#include "datagen.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/motiondata.h"
#include "engine3d/resources/textureset.h"
#include "ship_models.h"
#include "world/ships/shipmodel.h"

namespace shiptest {

using datagen::Bytes;

// The keys of the stand-in resources in the order their handlers looked at
// them, and the keys of those that ended.
inline std::vector<DWORD>& QueryLog()
{
    // A function-local static in an inline function is one object for the whole program, so it
    // outlives a test. ShipFixture::SetUp clears it, or keys of an earlier test would still be in
    // it.
    static std::vector<DWORD> log;
    return log;
}
inline std::vector<DWORD>& EndLog()
{
    static std::vector<DWORD> log;
    return log;
}

// A resource that is no model and no texture set: it logs the type
// queries of the handlers and its end.
class LoggedResource : public C3DResource {
public:
    // The key becomes the resource's id, which is what both logs read back with GetId.
    explicit LoggedResource(DWORD key) { SetId(key); }
    LoggedResource(const LoggedResource&) = delete;
    LoggedResource& operator=(const LoggedResource&) = delete;
    void* QueryType(DWORD id) override
    {
        // Logged before the base class answers, so the log shows the order of the lookups whatever
        // their result was.
        QueryLog().push_back(GetId());
        return C3DResource::QueryType(id);
    }
    using C3DResource::QueryType;

protected:
    // Protected, so a test cannot delete the object directly or put it on the stack. An entry in
    // EndLog therefore means that a holder has let the resource go.
    ~LoggedResource() override { EndLog().push_back(GetId()); }
};

// Files by id from memory; loads wait in a queue until Deliver.
class MemoryFiles : public IFileManager {
public:
    // Nothing is read or answered here. The queue keeps the bare loader pointer, so the loader has
    // to exist until Deliver has taken the entry out.
    void LoadById(DWORD id, IFileLoader* loader) override { m_queue.emplace_back(id, loader); }
    IFile* OpenById(DWORD id) override
    {
        auto it = files.find(id);
        return it == files.end() ? nullptr
                                 : new CMemoryBlockFile(it->second.data(), static_cast<DWORD>(it->second.size()));
    }
    // Pairs with the new in OpenById; a null file does no harm, since delete accepts null.
    void CloseFile(IFile* file) override { delete file; }
    // Runs until the queue is empty, so loads that a callback queues meanwhile are delivered in
    // the same call. The result counts the entries taken out, including those already loaded and
    // those that failed.
    int Deliver()
    {
        int delivered = 0;
        while (!m_queue.empty()) {
            // The pair is copied because pop_front destroys the queue's own entry, and it is
            // popped before the callbacks because they may queue further loads.
            auto [id, loader] = m_queue.front();
            m_queue.pop_front();
            ++delivered;
            // A loader that already has the file gets no second Read or Accept, but still its
            // Finish, so each entry ends in exactly one Finish.
            if (loader->IsLoaded(id)) {
                loader->Finish(id);
                continue;
            }
            auto it = files.find(id);
            CFileDataPtr result;
            if (it == files.end()) {
                loader->Fail(id, 2);
            } else {
                CMemoryBlockFile file(it->second.data(), static_cast<DWORD>(it->second.size()));
                // Read turns the bytes into a result and Accept hands that over. A missing id and
                // a failed Read both end in Fail with code 2.
                if (loader->Read(id, &file, result))
                    loader->Accept(id, result);
                else
                    loader->Fail(id, 2);
            }
            loader->Finish(id);
        }
        return delivered;
    }
    std::map<DWORD, Bytes> files;

private:
    std::deque<std::pair<DWORD, IFileLoader*>> m_queue;
};

// One noted request. The pointer is not owned; CancelShipRequests removes the entries of a request
// that gives up waiting.
struct SRequest {
    DWORD type, key;
    IResourceRequest* request;
};

class ShipHost : public IShipModelHost {
public:
    CHostRegistration<IShipModelHost> registration{this};

    const CShipModelTable* GetShipModelTable() override { return &table; }
    // The request is noted in both modes and before it is passed on. With real resources the entry
    // stays in the list after the load, until it is cancelled.
    void RequestShipResource(DWORD type, DWORD key, IResourceRequest* request) override
    {
        requests.push_back({type, key, request});
        if (!recording) resources->RequestResource(type, key, request);
    }
    void CancelShipRequests(IResourceRequest* request) override
    {
        // One request may wait for several keys, so every entry with this pointer goes, whatever
        // its type and key.
        std::erase_if(requests, [&](const SRequest& r) { return r.request == request; });
        if (!recording) resources->CancelRequestAll(request);
    }
    C3DResource* FetchShipResource(DWORD type, DWORD key) override { return resources->GetResource(type, key); }
    C3DResource* PeekShipResource(DWORD type, DWORD key) override { return resources->PeekResource(type, key); }
    CTextureCreator* GetShipTextureCreator() override { return textures; }
    C3DDevice* GetShipDevice() override { return device; }
    void GetShipWind(D3DXVECTOR4* out, int* level) override
    {
        *out = wind;
        *level = windLevel;
    }
    BOOL GetMainSceneWind(D3DXVECTOR4* out) override
    {
        // Without a main scene the caller's vector stays as it was; just the return value tells.
        if (!hasMainScene) return FALSE;
        *out = sceneWind;
        return TRUE;
    }
    // The mask keeps the index inside the array of two: 2 gives manager 0 and 3 gives manager 1.
    // Both are null until a test sets them.
    CEffectManager* GetShipEffectManager(int index) override { return effects[index & 1]; }
    void GetShipEffectScene(SEffectScene* out) override { *out = effectScene; }
    // Gives the present number and then moves on, so successive calls get 0, 1, 2 and no two
    // sounds of a test share one.
    SHORT NextShipStateSoundInstance() override { return nextStateSound++; }

    SHORT nextStateSound = 0;

    // Recording: answers the oldest waiting request of the key with a
    // stand-in resource (or a failure), then ends its wait.
    bool Answer(DWORD key, bool fail = false)
    {
        auto it = std::find_if(requests.begin(), requests.end(), [&](const SRequest& r) { return r.key == key; });
        if (it == requests.end()) return false;
        // Copied because erase invalidates the iterator. The entry leaves the list before the
        // callbacks run, since they may request or cancel through this host and so change the
        // vector.
        const SRequest r = *it;
        requests.erase(it);
        if (fail)
            r.request->OnFailed(key, 2);
        else
            r.request->OnLoaded(new LoggedResource(key));
        // Comes after OnLoaded as well as after OnFailed; it is what ends the wait for the key.
        r.request->OnDone(key);
        return true;
    }
    std::vector<DWORD> Keys() const
    {
        std::vector<DWORD> out;
        for (const SRequest& r : requests) out.push_back(r.key);
        return out;
    }

    bool recording = true;
    D3DXVECTOR4 wind{0.0f, 0.0f, 0.0f, 0.0f};
    int windLevel = 0;
    bool hasMainScene = false;
    D3DXVECTOR4 sceneWind{0.0f, 0.0f, 0.0f, 0.0f};
    CEffectManager* effects[2] = {nullptr, nullptr};
    SEffectScene effectScene;
    CShipModelTable table;
    // Held by pointer so that TearDown can destroy the manager while the files and creators it
    // works with still exist.
    std::unique_ptr<CResourceManager> resources = std::make_unique<CResourceManager>();
    CTextureCreator* textures = nullptr;
    C3DDevice* device = nullptr;
    std::vector<SRequest> requests;
};

inline DWORD ModelKey(WORD id) { return SHIP_MODEL_KEY + id; }
inline DWORD TextureKey(WORD id) { return SHIP_TEXTURE_KEY + id; }
inline DWORD MotionKey(WORD id) { return SHIP_MOTION_KEY + id; }

// Builds the ship world in SetUp: table, generated files, creators, then the host's pointers. The
// host starts in recording mode; LoadNow switches a test to real resources.
class ShipFixture : public enginetest::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so it has to be asked for
        // here before the device is used.
        if (HasFatalFailure()) return;
        LoadTable(datagen::SampleShipModelTable());
        for (WORD id : {datagen::kShipHullModel, datagen::kShipWaterLineModel, datagen::kShipRigModel,
                        datagen::kShipSimpleRigModel, datagen::kShipFlagModel})
            files_.files[ModelKey(id)] = datagen::TreeEntryContent(ModelKey(id));
        // The six sail models have consecutive ids from the first one on.
        for (WORD id = datagen::kShipSailModelFirst; id < datagen::kShipSailModelFirst + 6; ++id)
            files_.files[ModelKey(id)] = datagen::TreeEntryContent(ModelKey(id));
        for (WORD id : {1, 2, 3, 4, 10, 11, 12, 13, 14})
            files_.files[TextureKey(id)] = datagen::TreeEntryContent(TextureKey(id));
        for (WORD id : {1, 2, 3, 5, 6}) files_.files[MotionKey(id)] = datagen::TreeEntryContent(MotionKey(id));
        models_.SetDevice(&device_);
        models_.SetUsage(D3DUSAGE_WRITEONLY);
        textures_.SetDevice(&device_);
        CResourceManager& r = *host_.resources;
        // The creators are registered under their resource types: 0 textures, 1 models, 2 motions.
        // ShipEffectsTest adds type 5 later.
        ASSERT_EQ(r.Init(&files_, 6), 1);
        r.RegisterCreator(0, &textures_);
        r.RegisterCreator(1, &models_);
        r.RegisterCreator(2, &motions_);
        host_.textures = &textures_;
        host_.device = &device_;
        QueryLog().clear();
        EndLog().clear();
    }
    void TearDown() override
    {
        // Loads still queued hold bare loader pointers, so they are delivered while the resource
        // manager is alive, and the manager goes before the device does.
        files_.Deliver();
        host_.resources.reset();
        DeviceFixture::TearDown();
    }
    void LoadTable(const datagen::ShipModelTableSpec& spec)
    {
        const Bytes bytes = datagen::MakeShipModelTable(spec);
        // Releasing first lets a test read another table in the middle of its run, as the size
        // class test does for every case.
        host_.table.Release();
        ASSERT_TRUE(host_.table.Read(bytes.data(), bytes.size()));
    }
    // Real resources, loaded at once.
    void LoadNow()
    {
        host_.recording = false;
        // Needed together with the line above: the host now forwards requests, and synchronous
        // loading answers them without a call to Deliver.
        host_.resources->SetSynchronous(TRUE);
    }

    ShipHost host_;
    MemoryFiles files_;
    CModelDataCreator models_;
    CTextureCreator textures_;
    CMotionDataCreator motions_;
};

}  // namespace shiptest
