// The overlay and detail-tip managers, as the application starts, draws and
// releases them.
#pragma once

#include "engine3d/device.h"

class CAccessoryManager : public CDXDeviceMemory {
public:
    void Clear() {}
    void FrameUpdate(C3DDevice&) { ++m_nFrames; }
    void Release() {}
    unsigned GetFrameCount() const { return m_nFrames; }

private:
    unsigned m_nFrames = 0;
};
CAccessoryManager& GetAccessoryManager();

class CDetailInfoManager {
public:
    void Clear() {}
    void Draw(C3DDevice&) {}
    void Release() {}
};
CDetailInfoManager& GetDetailInfoManager();
