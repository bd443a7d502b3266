// Feeds arbitrary bytes to the model data reader: the memory image and the
// data sections through a file, then the model on the recording device.
#include <cstdint>
#include <vector>

#include "engine3d/models/modeldata.h"
#include "engine3d/models/modelobject.h"
#include "engine3d/resources/textureset.h"
#include "engine3d/device/vsemulator.h"
#include "engine3d/core/sharedarray.h"
#include "../device/fuzz_device.h"

namespace {

C3DDevice* Device() { return enginetest::FuzzDevice(); }

// Four one-texel textures for the layers to bind.
CTextureSet* Textures()
{
    static CTextureSet* set = [] {
        auto* s = new CTextureSet(4);
        for (DWORD i = 0; i < 4; ++i) {
            IDirect3DTexture9* t = nullptr;
            if (SUCCEEDED(
                    Device()->GetDevice()->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr)))
                s->PutEntry(i, WrapTextureEntry(t));
        }
        return s;
    }();
    return set;
}

// The model on an object and a part hanging from it, posed, animated and
// drawn in every way.
void DrawModel(CModelData* model)
{
    C3DDevice* device = Device();
    CModelObject object;
    object.SetModelData(model);
    object.SetTextureData(Textures(), 0);
    CChildModelObject part;
    part.AttachModelData(model);
    part.LinkToParent(&object, 1);
    object.Update(0.3f);
    part.Update(0.3f);
    object.SetFrameMatrix(0, object.GetWorldMatrix());
    device->GetDevice()->BeginScene();
    for (CChildModelObject* o : {static_cast<CChildModelObject*>(&object), &part}) {
        o->DrawOpaque(device);
        o->DrawTranslucent(device);
        model->DrawOpaqueSimple(device, o);
        model->DrawTranslucentSimple(device, o);
    }
    device->GetDevice()->EndScene();
    // Nothing of one input stays for the next: the recorded frame and the
    // shaders of vertex formats no other input may use.
    d3d9sim::GetRecorder(device->GetDevice())->Clear();
    CDXVertexShaderEmulator* emulator = device->GetDeviceEmulator();
    if (emulator->GetCachedShaderCount() > 64) {
        emulator->OnDestroyDevice(device);
        emulator->Attach(device);
    }
    part.AttachModelData(nullptr);
    object.SetTextureData(nullptr, 0);
    object.SetModelData(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    const std::vector<std::uint8_t> bytes(data, data + size);
    CMemoryBlockFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
    void* image = nullptr;
    DWORD imageSize = 0;
    if (!LoadModelImage(file, &image, &imageSize)) return 0;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (ReadModelSections(file, image, &vertices, &indices)) {
        CModelDataCreator creator;
        creator.SetDevice(Device());
        const CModelImage view(static_cast<const BYTE*>(image), imageSize);
        C3DResource* model = CreateModelData(creator, image, imageSize, vertices, view.Word(XKMD_VERTEX_SIZE), indices,
                                             view.Word(XKMD_INDEX_SIZE));
        if (auto* m = static_cast<CModelData*>(model)) {
            D3DXMATRIX rest;
            for (DWORD f = 0; f < m->GetFrameCount(); ++f) m->GetRestMatrix(f, &rest);
            for (DWORD l = 0; l < m->GetLinkCount(); ++l) m->GetLink(l, nullptr, nullptr);
            DrawModel(m);
            model->Release();
        }
        ReleaseSharedArray(&vertices);
        ReleaseSharedArray(&indices);
    }
    ReleaseSharedArray(&image);
    return 0;
}
