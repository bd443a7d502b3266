// The skies of the land fields (far clouds) and of the harbours, made from
// the sky blocks of a field's environment file.
// Placeholder: until the sky is built both keep the blocks they are handed,
// count their calls, draw nothing and answer a visible sun straight above
// (light direction (0, -1, 0)) and a white sky colour.
#pragma once

#include <array>

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class C3DDevice;

class CSkyBlocks {
public:
    // Keeps the blocks (68, 112 and 16 bytes) and the far distance; false
    // without a device or a block.
    bool Create(C3DDevice* device, const BYTE* blockA, float farDistance, const BYTE* blockB, const BYTE* extra);
    void Update(C3DDevice*, float) { ++m_nUpdates; }
    void PrePass(C3DDevice*) { ++m_nPrePasses; }
    void Draw(C3DDevice*) { ++m_nDraws; }
    void Release(C3DDevice*) { m_bCreated = FALSE; }

    BOOL HasSun() const { return m_bCreated; }
    D3DXVECTOR4 GetSunDirection() const { return {0.0f, -1.0f, 0.0f, 0.0f}; }
    D3DCOLORVALUE GetColourAtCamera() const { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    BOOL IsCreated() const { return m_bCreated; }
    float GetFarDistance() const { return m_fFarDistance; }
    const std::array<BYTE, 68>& GetBlockA() const { return m_blockA; }
    const std::array<BYTE, 112>& GetBlockB() const { return m_blockB; }
    const std::array<BYTE, 16>& GetExtra() const { return m_extra; }
    DWORD GetUpdateCount() const { return m_nUpdates; }
    DWORD GetPrePassCount() const { return m_nPrePasses; }
    DWORD GetDrawCount() const { return m_nDraws; }

private:
    BOOL m_bCreated = FALSE;
    float m_fFarDistance = 0.0f;
    std::array<BYTE, 68> m_blockA{};
    std::array<BYTE, 112> m_blockB{};
    std::array<BYTE, 16> m_extra{};
    DWORD m_nUpdates = 0;
    DWORD m_nPrePasses = 0;
    DWORD m_nDraws = 0;
};

// The sky of a land field.
class CFarClouds : public CSkyBlocks {};
// The sky of a harbour.
class CHarbourSky : public CSkyBlocks {};
