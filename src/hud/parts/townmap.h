// The town map (HUD part 6, land scene in a town with a town map): a
// 180 x 140 picture of the town at the bottom right of the screen from the
// town-map image file, with a marker placed and turned by the own
// character's position and facing, and the name of the facility under the
// cursor in a tooltip. The picture lives in a 256 x 256 texture, DXT3 when
// the device and the settings allow.
#pragma once

#include <vector>

#include "draw2d/drawprimitive.h"
#include "engine3d/device/device.h"
#include "hud/parts/hudgeometry.h"
#include "hud/parts/operationparts.h"

class CTownMap final : public COperationParts, public CDXDeviceMemory {
public:
    static constexpr UINT kPictureBytes = 4 * sizeof(SScreenColourVertex);  // 112
    static constexpr UINT kMarkerBytes = 1792;
    static constexpr int kTextureSide = 256;
    static constexpr DWORD kMarkerGraphic = 131289;

    explicit CTownMap(IOperationScene* scene);
    ~CTownMap() override;

    void OnOpen() override;
    void OnClose() override;
    void Draw() override;
    void Update(float elapsed) override;
    void OnActivateApp(BOOL) override {}
    void OnScreenSizeChange() override { DropBuffers(); }
    BOOL IsMouseEnabled() override { return FALSE; }
    int OnCommand(unsigned, LONG_PTR) override { return 1; }

    void OnLostDevice(C3DDevice*) override { DropBuffers(); }
    int OnResetDevice(C3DDevice*) override;
    void OnDestroyDevice(C3DDevice*) override {}

    BOOL HasScene() const { return m_pScene != nullptr; }
    // (W - 184, H - 142, W - 4, H - 2) of the screen; empty without a scene.
    RECT GetRect() const;
    BOOL CreateBuffers();
    void DropBuffers();
    // The current area's picture into the texture; false leaves none.
    BOOL LoadMapTexture();
    void ReleaseTexture();

    // The marker's top-left placement for a position and facing on the
    // record's map (before the rectangle's corner is added), and the four
    // corners in screen order.
    static void PlaceMarker(const SHudTownMap& map, const float position[4], const float facing[4], POINT origin,
                            float corners[4][2]);

    IDirect3DTexture9* GetTexture() const { return m_pTexture; }
    D3DFORMAT GetTextureFormat() const;
    BOOL IsMarkerWritten() const { return m_bMarkerWritten; }
    const CVertexBufferSlot& GetMarkerBuffer() const { return m_marker; }
    // The last marker written (screen points).
    const float (*GetMarkerCorners() const)[2] { return m_corners; }

private:
    BOOL CreateCompressedTexture(const std::vector<BYTE>& pixels);
    void UpdateTooltip();

    BOOL m_bMarkerWritten = FALSE;
    CVertexBufferSlot m_picture;
    CVertexBufferSlot m_marker;
    UINT m_nPictureStart = 0, m_nMarkerStart = 0;
    IDirect3DTexture9* m_pTexture = nullptr;
    float m_corners[4][2] = {};
};
