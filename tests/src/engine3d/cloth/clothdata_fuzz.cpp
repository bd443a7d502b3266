// Feeds arbitrary bytes to the cloth data creator (check, fix-up and the
// mesh buffers on the recording device); what it accepts as cloth or
// ponytail data is set up as a simulation and stepped a few times, with its
// colliders, and a ponytail skins its mesh; an object over it draws every
// pass.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine3d/cloth/clothdata.h"
#include "engine3d/cloth/clothobject.h"
#include "engine3d/cloth/clothsim.h"
#include "engine3d/cloth/ponytailsim.h"
#include "engine3d/core/sharedarray.h"
#include "../device/fuzz_device.h"
#include "cloth_skeleton.h"
#include "data/datacontext.h"
#include "engine3d/cloth/clothscratch.h"
#include "owned_contexts.h"

namespace {

C3DDevice* Device() { return enginetest::FuzzDevice(); }

// The largest meshes simulated: each step is a pass over every spring, so
// the size of the mesh and the steps per update bound the time of an input.
constexpr DWORD kMostClothVertices = 128;
constexpr std::size_t kMostSegments = 256;

// Parameters small enough for a quick run (at most four steps of two sub-
// steps per update and a warm-up of at most nine steps): the file's own when
// they are, else a block of our own. Cloth reads its sub-steps as 16 bits,
// the keep-relative byte above them.
const SClothSimParam* Params(const SClothSimParam* own, SClothSimParam* fallback, bool cloth)
{
    if (own) {
        const unsigned subSteps = cloth ? own->subSteps + 256u * own->keepRelative : own->subSteps;
        if (own->rate <= 240.0f && subSteps <= 2 && own->keepRelative <= 1 && !(own->warmUp > 0.25f) &&
            !(own->warmUpStep < 0.03f && own->warmUp > 0.0f))
            return own;
    }
    *fallback = SClothSimParam{1.0f, 0.02f, 0.01f, 1.0f, 1.0f, 0.5f, 1.1f, 0.5f, 60.0f, 2, 0, 1, 1, 0.1f, 0.05f};
    return fallback;
}

template <class Sim>
void Run(Sim& sim, const SColliderDef* defs, DWORD count, const CBoneConnector& connector)
{
    for (int key : {0, 1, 3, 5}) sim.AddColliders(&connector, key);
    for (DWORD i = 0; i < count && i < 8; ++i) sim.AddCollider(&defs[i], &connector);
    for (int i = 0; i < 3; ++i) sim.Update(i == 1 ? 0.0f : 1.0f / 60.0f);
    sim.EnableColliders(-1, FALSE);
    sim.RequestReset();
    sim.Update(1.0f / 30.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext, CClothScratch> contexts;  // fresh for every input
    if (size > (1u << 18)) return 0;
    void* buffer = nullptr;
    if (!AllocateSharedArray(&buffer, size ? size : 1)) return 0;
    if (size) std::memcpy(buffer, data, size);
    CClothSimDataCreator creator;
    creator.SetDevice(Device(), Device());
    C3DResource* resource = creator.CreateFromMemory(buffer, static_cast<DWORD>(size));
    if (resource) {
        enginetest::CIdentityBoneConnector connector;
        auto* cloth = static_cast<CClothData*>(resource->QueryType(CClothData::GetClassTypeID()));
        auto* ponytail = static_cast<CPonytailData*>(resource->QueryType(CPonytailData::GetClassTypeID()));
        auto* collision = static_cast<CClothCollisionData*>(resource->QueryType(CClothCollisionData::GetClassTypeID()));
        SClothSimParam fallback;
        if (cloth) {
            SClothLayout layout;
            ReadClothLayout(cloth->GetImage(), cloth->GetSize(), &layout);
            CClothSimulation sim;
            if (layout.vertexCount + layout.extraCount <= kMostClothVertices &&
                sim.SetUp(cloth->GetImage(), cloth->GetSize(), &connector, Params(layout.params, &fallback, true))) {
                Run(sim, layout.colliders, layout.colliderCount, connector);
                for (DWORD i = 0; i < cloth->GetRenderer().GetPartCount(); ++i)
                    cloth->GetRenderer().GetPart(i)->FillFromCloth(sim.GetPositions(), sim.GetNormals());
            }
        } else if (ponytail) {
            SPonytailLayout layout;
            ReadPonytailLayout(ponytail->GetImage(), ponytail->GetSize(), &layout);
            CPonytailSimulation sim;
            if (layout.segments.size() <= kMostSegments &&
                sim.SetUp(ponytail->GetImage(), ponytail->GetSize(), &connector,
                          Params(layout.params, &fallback, false))) {
                Run(sim, layout.colliders, layout.colliderCount, connector);
                std::vector<SClothSkinnedVertex> vertices(layout.vertexCount);
                sim.SkinMesh(vertices.data());
            }
        } else if (collision) {
            DWORD count = 0;
            collision->GetDefinitions(&count);
        }
        // Data whose own parameters are quick also goes through the
        // manager's object, stepped and bound to the shared buffers.
        const CDataResource* block = static_cast<CDataResource*>(resource->QueryType(CDataResource::GetClassTypeID()));
        SClothLayout clothLayout;
        SPonytailLayout ponyLayout;
        const SClothSimParam* own = nullptr;
        if (cloth && ReadClothLayout(block->GetImage(), block->GetSize(), &clothLayout) &&
            clothLayout.vertexCount + clothLayout.extraCount <= kMostClothVertices)
            own = clothLayout.params;
        if (ponytail && ReadPonytailLayout(block->GetImage(), block->GetSize(), &ponyLayout) &&
            ponyLayout.segments.size() <= kMostSegments)
            own = ponyLayout.params;
        if (own && Params(own, &fallback, cloth != nullptr) == own) {
            CClothManager manager;
            if (CClothSimObject* object = manager.CreateObject(resource, &connector)) {
                object->Update(1.0f / 60);
                object->BindMesh();
                object->Update(0.0f);
                // Every pass of the mesh, its sub-sets drawn from the parts.
                manager.DrawAll(Device());
                manager.DrawSecondPassAll(Device());
                manager.DrawGeometryAll(Device());
                manager.DrawSecondPassTexturedAll(Device());
            }
        }
        creator.Destroy(resource);
    }
    ReleaseSharedArray(&buffer);
    return 0;
}
