// The name plates (accessory 1): every frame the characters that get a
// plate are chosen (the own one first, then the nearest in depth), each
// plate's text, icons, company frame, brackets, colours and layout are
// worked out, and the plates are written into six vertex layers (one per
// texture) that the second lit pass draws depth-tested over the scene. The
// drawn plates' rectangles answer the picking and give the balloons their
// height.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "hud/overlays/accessory.h"
#include "hud/overlays/overlaylayer.h"
#include "mfc/string.h"

class CRyCharacter;

// One plate of a frame.
struct CNameParam {
    enum { RELATION_PLAYER = 0, RELATION_PARTY = 1, RELATION_NPC = 2 };
    int id = 0;
    float depth = 0.0f;
    float alpha = 0.0f;
    int relation = 0;
    int colourIndex = 0;
    int special = 0;
    // The whole plate: mark and rank icons and the name.
    RECT rect{0, 0, 0, 0};
    RECT markRect{0, 0, 0, 0};
    int markGraphic = -1;
    RECT rankRect{0, 0, 0, 0};
    int rankGraphic = -1;
    RECT bracketRect{0, 0, 0, 0};
    RECT nameRect{0, 0, 0, 0};
    CString name;
    RECT companyRect{0, 0, 0, 0};
    RECT companyFrame{0, 0, 0, 0};
    int companyGraphics[3] = {-1, -1, -1};
    CString company;
};

class CPlateName : public CAccessory {
public:
    enum { LAYER_NAME, LAYER_RANK, LAYER_MARK, LAYER_BRACKET, LAYER_FRAME, LAYER_COMPANY, LAYER_COUNT };
    static constexpr UINT kCapacities[LAYER_COUNT] = {80352, 372, 372, 288, 1116, 5952};
    static constexpr float kHighlightSeconds = 2.0f;

    struct SMouseHit {
        float depth;
        RECT rect;
    };

    CPlateName();
    ~CPlateName() override;

    int OnCommand(int command, void* parameter) override;
    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float elapsed) override;
    void Prepare(C3DDevice* device) override;
    void DrawSolid(C3DDevice*) override {}
    void DrawBlended(C3DDevice* device) override;
    void DrawOverEffects(C3DDevice*) override {}
    void DrawScreen(C3DDevice*) override {}
    void OnLostDevice(C3DDevice* device) override;
    bool OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    // The character has a drawn plate and the point lies in its rectangle.
    BOOL IsPointOnNamePlate(int characterId, POINT point) const;
    // The height of the character's drawn plate; -1 without one.
    int GetNamePlateHeight(int characterId) const;
    // 255 at the highlight command, falling to 0 after 2 seconds.
    int GetHighlightLevel(int characterId) const;

    std::span<const CNameParam> GetPlates() const { return {m_plates.data(), m_nPlates}; }
    // The outline and name colours of a plate, alpha included.
    static D3DCOLOR GetOutlineColour(const CNameParam& plate);
    static D3DCOLOR GetNameColour(const CNameParam& plate);
    const COverlayLayer& GetLayer(int layer) const { return m_layers[layer]; }

private:
    bool CreateLayers(C3DDevice* device);
    void ReleaseLayers();
    void ReleaseGlyphs();
    // The candidate test: false for characters that never get a plate; the
    // squared distance to the own character otherwise.
    bool IsCandidate(const CRyCharacter& character, float rangeSquared, float* distanceSquared) const;
    bool Build(CNameParam& plate, const CRyCharacter& character, POINT& anchor, float distanceSquared);
    void ChooseMark(CNameParam& plate, const CRyCharacter& character, BOOL atSea, BOOL seaBattle) const;
    void ChooseColours(CNameParam& plate, const CRyCharacter& character, BOOL atSea) const;
    // The glyph quads of a text over a rectangle.
    struct SNameWrite {
        float x0, y0, x1, y1;
        float uv[4];
    };
    // Into m_glyphs.
    void LayoutGlyphs(const CString& text, const RECT& rect);
    // The next plate of the frame, its texts empty with their room kept.
    CNameParam& NextPlate();
    void WriteName(const CNameParam& plate);
    void WriteBrackets(const CNameParam& plate);
    void WriteCompany(const CNameParam& plate);

    int m_nHighlightId = 0;
    float m_fHighlightTime = 0.0f;
    IAccessoryScene* m_pScene = nullptr;
    COverlayLayer m_layers[LAYER_COUNT];
    // The frame's plates are the first m_nPlates; the rest keep the room of
    // their texts for the next frames.
    std::vector<CNameParam> m_plates;
    size_t m_nPlates = 0;
    std::vector<int> m_heldGlyphs;
    // Screen anchors of the plates by character id, of the last frame and
    // of this one.
    std::vector<std::pair<int, POINT>> m_lastAnchors;
    std::vector<std::pair<int, POINT>> m_newAnchors;
    std::vector<std::pair<int, SMouseHit>> m_mouse;
    // Each frame's working lists, their room kept.
    struct SRecord {
        const CRyCharacter* character;
        float distanceSquared;
        float depth;
    };
    std::vector<const CRyCharacter*> m_others;
    std::vector<int> m_battleIds;
    std::vector<SRecord> m_records;
    std::vector<const CNameParam*> m_drawn;
    std::vector<SNameWrite> m_glyphs;
    // The area looked up for each plate at sea, the name's room kept.
    mutable SHudArea m_area;
    C3DDevice* m_pDevice = nullptr;
};
