// The survey display (HUD part 8, sea scene): while the own ship has skill
// 5 set and the command controller aims at no character or object, a 144 x
// 144 view at the right edge of the screen of the sea around the ship from
// straight above (the compass-map texture over a masked pattern), with a
// corner icon, the ship's map position in digit sprites and a ship marker
// turned with the ship's facing. Discovered landmarks under the cursor name
// themselves in a tooltip.
#pragma once

#include <memory>

#include "draw2d/drawprimitive.h"
#include "engine3d/core/camera.h"
#include "engine3d/device/device.h"
#include "hud/parts/hudgeometry.h"
#include "hud/parts/operationparts.h"

class CSurvey final : public COperationParts, public CDXDeviceMemory {
public:
    static constexpr UINT kQuadBytes = 12288;
    static constexpr UINT kOverlayBytes = 59904;
    static constexpr UINT kQuadWrite = 8 * sizeof(SMapQuadVertex);     // 256: the two 3D quads
    static constexpr UINT kOverlayWrite = 78 * sizeof(SScreenVertex);  // 1872
    static constexpr int kMaxCharacters = 10;
    static constexpr WORD kSurveySkill = 5;
    static constexpr float kWindowHalf = 0.234375f;
    enum : DWORD {
        GRAPHIC_BACKING = 386,
        GRAPHIC_DIGITS = 526,
        GRAPHIC_COMMA = 536,
        GRAPHIC_CHARACTER_BASE = 478,
        GRAPHIC_MASK = 131286,
        GRAPHIC_PATTERN = 131287,
        GRAPHIC_ICON = 131288,
        GRAPHIC_SHIP = 131289,
    };

    explicit CSurvey(IOperationScene* scene);
    ~CSurvey() override;

    void OnOpen() override;
    void OnClose() override;
    void Draw() override;
    void Update(float elapsed) override;
    void OnActivateApp(BOOL) override {}
    void OnScreenSizeChange() override {}
    BOOL IsMouseEnabled() override { return FALSE; }
    int OnCommand(unsigned, LONG_PTR) override { return 1; }

    void OnLostDevice(C3DDevice*) override { DropBuffers(); }
    int OnResetDevice(C3DDevice*) override;
    void OnDestroyDevice(C3DDevice*) override {}

    // (W - 152, H - 286, W - 8, H - 142); empty without a scene.
    RECT GetRect() const;
    BOOL IsAvailable() const;
    BOOL CreateBuffers();
    void DropBuffers();

    // The position text's graphic of a character.
    static DWORD CharacterGraphic(WCHAR c);
    int GetDigitCount() const { return m_nDigits; }
    // The characters written last, their screen quads (left, top, right,
    // bottom) and the backing quad.
    const WCHAR* GetText() const { return m_text; }
    RECT GetCharacterQuad(int i) const { return m_characters[i]; }
    RECT GetBackingQuad() const { return m_backing; }
    const CCamera& GetCamera() const { return m_camera; }

private:
    void WriteGeometry();
    void UpdateTooltips();
    void DrawMapQuads(C3DDevice& device);
    void DrawOverlay(C3DDevice& device);

    int m_nDigits = 0;
    WCHAR m_text[kMaxCharacters + 1] = {};
    RECT m_characters[kMaxCharacters] = {};
    RECT m_backing{};
    CVertexBufferSlot m_quads;
    CVertexBufferSlot m_overlay;
    UINT m_nQuadStart = 0, m_nOverlayStart = 0;
    CCamera m_camera;
};
