// Feeds arbitrary bytes to the model data reader: the memory image and the
// data sections through a file, then the model on the recording device.
#include <cstdint>
#include <vector>

#include "engine3d/modeldata.h"
#include "engine3d/sharedarray.h"
#include "fuzz_device.h"

namespace {

C3DDevice* Device() { return enginetest::FuzzDevice(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An input over 1 MiB (1 << 20 is 1,048,576 bytes) ends the run at once, which bounds the work
    // per input and keeps the size well inside the DWORD that the file takes.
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
        // The lengths of both data sections are read from the loaded image itself, so the view can
        // only be built after the load succeeded.
        const CModelImage view(static_cast<const BYTE*>(image), imageSize);
        C3DResource* model = CreateModelData(creator, image, imageSize, vertices, view.Word(XKMD_VERTEX_SIZE), indices,
                                             view.Word(XKMD_INDEX_SIZE));
        if (auto* m = static_cast<CModelData*>(model)) {
            D3DXMATRIX rest;
            for (DWORD f = 0; f < m->GetFrameCount(); ++f) m->GetRestMatrix(f, &rest);
            for (DWORD l = 0; l < m->GetLinkCount(); ++l) m->GetLink(l, nullptr, nullptr);
            model->Release();
        }
        ReleaseSharedArray(&vertices);
        ReleaseSharedArray(&indices);
    }
    // Reached whether or not the sections could be read: a successful load leaves the image for
    // this function to release.
    ReleaseSharedArray(&image);
    return 0;
}
