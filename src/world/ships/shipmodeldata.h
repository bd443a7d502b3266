// The ship model data (data file 52) and the sea-battle object list, as the
// application loads, draws and releases them.
// Placeholder: the sea-battle object list holds the least behaviour the frame
// step needs until ships and sea battles are built.
#pragma once

#include <vector>

#include "engine3d/device.h"
#include "win32/windef.h"

class CShipModelData {
public:
    // Reads data file 52 as a plain file; 0 when it cannot be read.
    int Load();
    void Release() { m_bytes.clear(); }
    size_t GetSize() const { return m_bytes.size(); }

private:
    std::vector<BYTE> m_bytes;
};

class CBattleObjectList {
public:
    void FrameUpdate(C3DDevice&) { ++m_nFrames; }
    void Draw(C3DDevice&) {}
    unsigned GetFrameCount() const { return m_nFrames; }

private:
    unsigned m_nFrames = 0;
};
CBattleObjectList& GetBattleObjectList();
