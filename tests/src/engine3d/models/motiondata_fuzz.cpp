// Fuzz target: arbitrary bytes as a motion file. What binds is evaluated at
// a spread of times: every curve of a curve motion, the pose and blend
// operations on a model object of four frames, and the camera operations of
// either format on a camera.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine3d/core/camera.h"
#include "engine3d/models/modelobject.h"
#include "engine3d/models/motiondata.h"
#include "engine3d/core/sharedarray.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    void* buffer = nullptr;
    if (!AllocateSharedArray(&buffer, size ? size : 1)) return 0;
    if (size) std::memcpy(buffer, data, size);
    CMotionDataCreator creator;
    C3DResource* resource = creator.CreateFromMemory(buffer, static_cast<DWORD>(size));
    ReleaseSharedArray(&buffer);
    if (!resource) return 0;
    auto* motion = static_cast<CMotionData*>(resource->QueryType(CMotionData::GetClassTypeID()));
    const float times[] = {-1.0f, 0.0f, 0.01f, 0.5f, 1.0f, 1e6f, -1e30f};
    CCamera camera;
    CChildModelObject object;
    object.ResizeFrames(4);
    for (float t : times) {
        motion->ApplyPose(object, t);
        motion->BlendPose(object, t, 0.5f);
        motion->ApplyCamera(camera, t);
        motion->BlendCamera(camera, t, 0.5f);
        if (auto* curves = dynamic_cast<CCurveMotionData*>(motion)) {
            const float f = curves->GetFramePosition(t);
            float value;
            for (DWORD entry = 0; entry < curves->GetGroupCount() && entry < 64; ++entry)
                for (DWORD slot = 0; slot < 10; ++slot) curves->EvaluateSlot(entry, slot, f, &value);
        }
    }
    resource->Release();
    return 0;
}
