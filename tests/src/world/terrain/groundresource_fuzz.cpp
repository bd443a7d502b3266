// Feeds arbitrary bytes to the drawn ground's readers on the recording
// device. The first byte chooses: bit 3 a texture section alone, bit 2 the
// shadow's blob file, else a ground resource file (bit 0 mipmaps, bit 1
// texture level 2) under the ground id its header names. What loads is
// updated, submitted from a few cameras, drawn and asked for its
// receivers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "../../engine3d/device/fuzz_device.h"
#include "data/datafile.h"
#include "engine3d/core/camera.h"
#include "world/environment/shadow.h"
#include "recording_renderer.h"
#include "world/terrain/ground.h"
#include "data/datacontext.h"
#include "engine3d/core/noise.h"
#include "engine3d/resources/rytexturecreator.h"
#include "settings/options.h"
#include "engine3d/core/random.h"
#include "engine3d/core/light.h"
#include "owned_contexts.h"

// Treats the first byte as a set of switches and the rest as one file held in memory, then takes
// one of three paths, tested in the order texture section, blob shadow, whole ground. The device
// comes from outside and is not released here, so the paths that draw clear its recorder before
// returning.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext, engine::CEngineRandom, engine::CNoiseTables, CDefaultLights,
                               CTextureFormatSnapshot, CGameOptions>
        contexts;  // fresh for every input
    // An empty input has no choice byte to read. The upper bound of 4194304 bytes also keeps the
    // cast to DWORD below from losing bits.
    if (size < 1 || size > (1u << 22)) return 0;
    C3DDevice* device = enginetest::FuzzDevice();
    const std::uint8_t mode = data[0];
    CMemoryBlockFile file(data + 1, static_cast<DWORD>(size - 1));
    // Bit 0 brings the DXT3 flag along with mipmaps, so neither is tried alone. A choice byte of 3
    // gives both flags and level 2.
    const DWORD flags = (mode & 1) ? TEXTURE_SECTION_MIPMAPS | TEXTURE_SECTION_DXT3 : 0;
    const DWORD level = (mode & 2) ? 2 : 0;
    // Tested before bit 2, so a choice byte of 12 loads a texture section and not a blob.
    if (mode & 8) {
        CTextureList list;
        LoadTextureSection(device, file, list, flags, level);
        return 0;
    }
    if (mode & 4) {
        CShadow shadow(nullptr, nullptr, nullptr, TRUE);
        if (shadow.LoadBlob(device, file)) {
            SShadowCaster caster;
            D3DXMatrixIdentity(&caster.world);
            device->GetDevice()->BeginScene();
            shadow.BeginBlobShadows(device);
            for (int kind : {0, 110, 200, 205}) {
                caster.kind = kind;
                shadow.DrawBlobShadow(device, caster, 1.0f);
            }
            shadow.EndBlobShadows(device);
            device->GetDevice()->EndScene();
            d3d9sim::GetRecorder(device->GetDevice())->Clear();
        }
        return 0;
    }
    std::uint32_t id = 0;
    // The id sits at byte 8 of the file, which is data + 9 after the choice byte, so reading it
    // takes 9 + 4 = 13 bytes. A shorter input keeps id 0. Passing the file's own id keeps the
    // ground check from refusing it.
    if (size >= 13) std::memcpy(&id, data + 9, 4);
    CRyGround ground;
    // A load can fail after some objects were created, so this return also destroys a partly
    // filled ground.
    if (!ground.LoadResource(device, static_cast<int>(id), flags, level, file, "fuzz")) return 0;
    CCamera camera;
    camera.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 100000.0f);
    const D3DXVECTOR4 eyes[][2] = {{{2500, 800, -2000, 1}, {2500, 100, 2500, 1}},
                                   {{3500, 500, 4000, 1}, {3500, 100, 8000, 1}},
                                   {{2000, 100, 3200, 1}, {2000, 100, 2000, 1}}};
    device->GetDevice()->BeginScene();
    for (const auto& e : eyes) {
        camera.SetEyeAndTarget(e[0], e[1]);
        device->SetCamera(&camera);
        device->UpdateCamera();
        ground.Update(0.05f);
        // A new renderer for each view, so objects gathered from the previous camera are not drawn
        // again.
        groundtest::RecordingRenderer renderer;
        renderer.SetDevice(device);
        ground.SubmitVisible(device, &renderer);
        ground.SubmitRefraction(device, &renderer);
        // The list holds what both submits added, so an object accepted by both is drawn twice.
        for (C3DObject* o : renderer.added) {
            o->DrawOpaque(device);
            o->DrawTranslucent(device);
        }
        ground.DrawShadowReceivers(device, e[1]);
    }
    device->GetDevice()->EndScene();
    // The camera is a local, so the device must drop its pointer before this function returns.
    device->SetCamera(nullptr);
    d3d9sim::GetRecorder(device->GetDevice())->Clear();
    return 0;
}
