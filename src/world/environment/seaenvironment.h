// What the sea's clouds share: the cloud brightness of the cloud pieces and
// the cloud types.
#pragma once

#include <array>
#include <string>

#include "common/currentcontext.h"
#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

// ---- Clouds ----------------------------------------------------------------------

// The cloud brightness the cloud pieces share (0.1 until a cloud manager or
// a field's cloud record sets it), held by the application or a test.
class CCloudRendererShare : public CCurrentContext<CCloudRendererShare> {
public:
    float value = 0.0f;
};
float& CloudRendererShare();

// ---- Cloud types -------------------------------------------------------------------

// What the cloud piece data tells of one cloud type: the height parameter
// and base of its clouds, whether it brings precipitation and whether that
// falls as snow. Until the cloud piece data is read, fixed values: types 4
// and 5 bring precipitation, type 5 as snow.
struct SCloudTypeInfo {
    float heightParameter = 100000.0f;
    float base = 300000.0f;
    BYTE precipitation = 0;
    BYTE snow = 0;
};
SCloudTypeInfo GetCloudTypeInfo(int type);
