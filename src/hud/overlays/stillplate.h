// The still plates (kind 0): a still image of still cache 0, an item or an
// emotion picture, shown as a small card floating over a character's head
// for 6 seconds. The card rises and comes back down once, spins about the
// vertical (fastest halfway through its life) and carries a pulsing
// additive glow. A character has one card at most; at most 17 exist (a new
// one pushes out the oldest) and at most 6 are drawn in a frame.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "draw2d/drawprimitive.h"
#include "draw2d/stillcache.h"
#include "hud/overlays/accessory.h"

// One card.
struct CStillPlateParam {
    DWORD characterId = 0;
    // 1 once the still was asked of the cache (it is handed back then).
    int acquired = 0;
    float life = 6.0f;
    DWORD cache = 0, group = 0, number = 0;
    // The facing the card spins from: the character's when it was opened.
    float facing[4] = {0.0f, 0.0f, 1.0f, 0.0f};
};

// Command 0: a card of still (0, 0, number) over the character.
struct SStillPlateCommand {
    DWORD characterId = 0;
    WORD number = 0;
};

class CStillPlate : public CAccessory {
public:
    static constexpr int kMaxCards = 17, kMaxDrawn = 6;
    static constexpr float kLife = 6.0f;
    static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr UINT kStride = 24, kCardVertices = 12;
    static constexpr UINT kBufferBytes = kMaxDrawn * kCardVertices * kStride;

    // A card vertex.
    struct SVertex {
        float x, y, z;
        D3DCOLOR colour;
        float u, v;
    };

    ~CStillPlate() override;

    int OnCommand(int command, void* parameter) override;
    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float elapsed) override;
    void Prepare(C3DDevice* device) override;
    void DrawSolid(C3DDevice* device) override;
    void DrawBlended(C3DDevice*) override {}
    void DrawOverEffects(C3DDevice*) override {}
    void DrawScreen(C3DDevice*) override {}
    void OnLostDevice(C3DDevice* device) override;
    bool OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice*) override {}

    void Open(DWORD characterId, DWORD number);
    // The cards, oldest first, and those written this frame.
    const std::list<std::unique_ptr<CStillPlateParam>>& GetCards() const { return m_cards; }
    const std::vector<const CStillPlateParam*>& GetDrawList() const { return m_drawList; }
    // The card's 12 vertices as they are written; false when the card
    // cannot be drawn (no cache, character or cell).
    bool BuildCard(const CStillPlateParam& card, SVertex out[kCardVertices]) const;

private:
    static void HandBack(CStillPlateParam& card);
    bool CreateBuffer(C3DDevice* device);
    void DeleteAll();

    std::list<std::unique_ptr<CStillPlateParam>> m_cards;
    std::vector<const CStillPlateParam*> m_drawList;
    std::vector<IDirect3DBaseTexture9*> m_drawTextures;
    IAccessoryScene* m_pScene = nullptr;
    CVertexBufferSlot m_buffer;
    UINT m_nFirstVertex = 0;
};

// The entry point of the affairs: a card of the still over the character.
void ShowStillPlate(DWORD characterId, int stillNumber);
