// The speech balloons (accessory 2): a framed box with a tail over a
// character, holding its wrapped line for 10 seconds; one per character and
// at most 8 at once. Chat lines and affairs open them through ShowBalloon;
// they are drawn as depth-tested screen quads in the second lit pass.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "hud/overlays/accessory.h"
#include "hud/overlays/overlaylayer.h"
#include "mfc/string.h"

struct SBalloonCommand {
    DWORD characterId;
    int colourKind;
    const WCHAR* text;
};

struct CBalloonParam {
    struct CWord {
        int glyph;  // page << 16 | cell
        float x0, y0, x1, y1;
    };
    int visible = 0;
    DWORD characterId = 0;
    int colourKind = 0;
    float life = 10.0f;
    float depth = 0.0f;
    RECT body{0, 0, 0, 0};
    RECT tail{0, 0, 0, 0};
    CString text;
    std::vector<CWord> words[2];
};

class CPlateBalloon : public CAccessory {
public:
    enum { LAYER_FRAME, LAYER_PAGE0, LAYER_PAGE1, LAYER_COUNT };
    static constexpr UINT kCapacities[LAYER_COUNT] = {864, 12288, 12288};
    static constexpr int kMaxBalloons = 8;
    static constexpr float kLife = 10.0f;

    CPlateBalloon();
    ~CPlateBalloon() override;

    int OnCommand(int command, void* parameter) override;
    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float elapsed) override;
    void Prepare(C3DDevice* device) override;
    void DrawSolid(C3DDevice*) override {}
    void DrawBlended(C3DDevice* device) override;
    void DrawOverEffects(C3DDevice*) override {}
    void DrawScreen(C3DDevice*) override {}
    void OnLostDevice(C3DDevice*) override { ReleaseLayers(); }
    bool OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice*) override { ReleaseLayers(); }

    void ShowBalloon(DWORD characterId, int colourKind, const WCHAR* text);
    BOOL HasBalloon(DWORD characterId) const;
    const CBalloonParam* GetBalloon(DWORD characterId) const;
    int GetBalloonCount() const { return int(m_balloons.size()); }
    const COverlayLayer& GetLayer(int layer) const { return m_layers[layer]; }

private:
    bool CreateLayers(C3DDevice* device);
    void ReleaseLayers();
    void ReleaseGlyphs();
    bool Layout(CBalloonParam& balloon);
    void LayoutGlyphs(CBalloonParam& balloon);
    void WriteFrame(const CBalloonParam& balloon);

    IAccessoryScene* m_pScene = nullptr;
    COverlayLayer m_layers[LAYER_COUNT];
    std::vector<int> m_heldGlyphs;
    std::map<DWORD, std::unique_ptr<CBalloonParam>> m_balloons;
};
