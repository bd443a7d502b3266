// A positioned sound a model holds between frames. The slots belong to the
// sound system, which lies above the engine: the models' hosts hand them
// out and take them back.
#pragma once

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class IModelSoundSlot {
public:
    // Starts the sound at the position; ignored while the slot plays.
    virtual void RequestPlay3D(int sound, DWORD instance, const D3DXVECTOR4& position, int level) = 0;
    virtual void RequestStop() = 0;
    // Hundredths of a decibel.
    virtual void SetLevel(int level) = 0;
    virtual void SetPosition(const D3DXVECTOR4& position) = 0;

protected:
    ~IModelSoundSlot() = default;
};
