// The pops (accessory 4): short-lived numbers, images and combos at a
// character whose glyphs pop in one after another with a springy scale and
// a fading white flash, drawn over everything after the scene's effects;
// and the hover label (accessory 3): a one-line translucent box naming the
// special character or field object under the cursor, shown only in the
// frames it is asked for.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "draw2d/rydrawlink.h"
#include "hud/overlays/accessory.h"
#include "hud/overlays/overlaylayer.h"
#include "mfc/string.h"

struct SPopCommand {
    DWORD characterId;
    int value;  // the number, the graphic id or the count
    D3DCOLOR colour;
    float life;
};

// One pop.
class CPopParam {
public:
    enum { KIND_NUMBER = 0, KIND_IMAGE = 1, KIND_COMBO = 2 };
    virtual ~CPopParam() = default;
    virtual UINT GetTriangles() const = 0;
    virtual UINT GetFlashTriangles() const = 0;
    virtual int GetKind() const = 0;
    virtual SIZE GetSize() const = 0;

    int visible = 0;
    DWORD characterId = 0;
    int slot = 0;
    float life = 5.0f;
    float totalLife = 5.0f;
    float depth = 0.0f;
    RECT rect{0, 0, 0, 0};
    D3DCOLOR colour = 0xFFFFFFFFu;
};

class CPopParamDec : public CPopParam {
public:
    UINT GetTriangles() const override { return visible ? 4 * UINT(text.GetLength()) : 0; }
    UINT GetFlashTriangles() const override { return GetTriangles(); }
    int GetKind() const override { return KIND_NUMBER; }
    SIZE GetSize() const override;
    int value = 0;
    CString text;
};

class CPopParamImage : public CPopParam {
public:
    UINT GetTriangles() const override { return visible ? 2 : 0; }
    UINT GetFlashTriangles() const override { return GetTriangles(); }
    int GetKind() const override { return KIND_IMAGE; }
    SIZE GetSize() const override;
    int graphic = -1;
};

class CPopParamCombo : public CPopParam {
public:
    UINT GetTriangles() const override { return visible ? 4 * UINT(text.GetLength()) + 2 : 0; }
    UINT GetFlashTriangles() const override { return GetTriangles(); }
    int GetKind() const override { return KIND_COMBO; }
    SIZE GetSize() const override;
    CString text;
};

// The text of a number pop: its sign and digits ("0" for 0).
CString FormatPopNumber(int value);
// The pop-in scale and the flash over t in 0..1.
float PopScale(float t);
float PopFlash(float t);

class CPlatePop : public CAccessory {
public:
    static constexpr UINT kCapacities[3] = {1440, 144, 1440};
    static constexpr int kPerCharacter = 5;
    static constexpr int kMaxPops = 12;
    static constexpr DWORD kTextureGraphic = 131173;
    static constexpr DWORD kDigitFront = 131243;
    static constexpr DWORD kDigitBack = 131255;
    static constexpr DWORD kComboLabel = 131205;

    CPlatePop();
    ~CPlatePop() override;

    int OnCommand(int command, void* parameter) override;
    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float elapsed) override;
    void Prepare(C3DDevice* device) override;
    void DrawSolid(C3DDevice*) override {}
    void DrawBlended(C3DDevice*) override {}
    void DrawOverEffects(C3DDevice* device) override;
    void DrawScreen(C3DDevice*) override {}
    void OnLostDevice(C3DDevice*) override { ReleaseLayers(); }
    bool OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice*) override { ReleaseLayers(); }

    const std::list<std::unique_ptr<CPopParam>>& GetPops() const { return m_pops; }
    const COverlayLayer& GetLayer(int kind, bool flash) const { return m_layers[kind][flash ? 1 : 0]; }

    // One glyph of a number or combo.
    struct SDecParam {
        DWORD front, back;
        float delay, duration;
        D3DCOLOR frontColour, backColour;
        float x0, y0, x1, y1;
    };
    // The glyphs of a number or combo pop at its age.
    static std::vector<SDecParam> BuildGlyphs(const CPopParam& pop);

private:
    bool CreateLayers(C3DDevice* device);
    void ReleaseLayers();
    void Add(int command, const SPopCommand& command_);
    bool Layout(CPopParam& pop);
    void WriteGlyphs(const CPopParam& pop, COverlayLayer& normal, COverlayLayer& flash);
    void WriteImage(const CPopParamImage& pop, COverlayLayer& normal, COverlayLayer& flash);

    COverlayLayer m_layers[3][2];
    IAccessoryScene* m_pScene = nullptr;
    std::list<std::unique_ptr<CPopParam>> m_pops;
};

class CPlatePopBalloon : public CAccessory {
public:
    enum { TARGET_CHARACTER = 0, TARGET_OBJECT = 1, TARGET_NONE = 2 };

    CPlatePopBalloon() = default;
    // A label deleted without its Detach (the application's exit) still
    // leaves the restore manager.
    ~CPlatePopBalloon() override { ReleaseLink(); }

    int OnCommand(int command, void* parameter) override;
    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float elapsed) override;
    void Prepare(C3DDevice* device) override;
    void DrawSolid(C3DDevice*) override {}
    void DrawBlended(C3DDevice*) override {}
    void DrawOverEffects(C3DDevice*) override {}
    void DrawScreen(C3DDevice* device) override;
    void OnLostDevice(C3DDevice*) override {}
    bool OnResetDevice(C3DDevice*) override { return true; }
    void OnDestroyDevice(C3DDevice*) override {}

    CRyDrawLink* GetLink() const { return m_pLink.get(); }
    int GetTargetKind() const { return m_nKind; }
    DWORD GetTargetId() const { return m_dwId; }

private:
    void ReleaseLink();

    int m_nKind = TARGET_NONE;
    DWORD m_dwId = 0;
    IAccessoryScene* m_pScene = nullptr;
    std::unique_ptr<CRyDrawLink> m_pLink;
};
