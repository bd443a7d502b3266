// Four coloured corners drawn as one strip, on the screen (x, y in pixels)
// or in the world: the plain sky and the flat water draw with it. Its
// buffer lives in managed memory and survives device resets.
#pragma once

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class C3DDevice;

class CColouredStrip {
public:
    CColouredStrip() = default;
    ~CColouredStrip() { Release(); }
    CColouredStrip(const CColouredStrip&) = delete;
    CColouredStrip& operator=(const CColouredStrip&) = delete;

    void DrawOnScreen(C3DDevice* device, const float corners[4][2], const D3DCOLOR colours[4]);
    void DrawInWorld(C3DDevice* device, const D3DXVECTOR4 corners[4], D3DCOLOR colour);
    void Release();

private:
    bool Fill(C3DDevice* device, const void* vertices, UINT bytes);
    void Draw(C3DDevice* device, DWORD fvf, UINT stride);

    IDirect3DVertexBuffer9* m_pBuffer = nullptr;
};
