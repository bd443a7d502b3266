// Where the effect camera shows a point of the plane z = 0 on a frame read
// back from the OpenGL backend.
#pragma once

#include <cstdint>

#include "../../../platform/d3d9/gl_fixture.h"
#include "engine3d/particles/effectcamera.h"

namespace enginetest {

// The RGB of the frame's pixel where the camera projects (x, y, 0).
inline std::uint32_t ColourSeenAt(const d3d9test::Pixels& frame, const CEffectCamera& camera, float x, float y)
{
    D3DXVECTOR4 p(x, y, 0, 1), clip;
    D3DXVec4Transform(&clip, &p, &camera.viewProjection);
    const float sx = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(frame.width);
    const float sy = (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(frame.height);
    return frame.at(static_cast<UINT>(sx), static_cast<UINT>(sy)) & 0x00FFFFFFu;
}

}  // namespace enginetest
