/*
 * Collects what the command rows and the target panel want shown during a frame, then draws it
 * together. DrawCommandButton and DrawPanelItem come first, and FinishCommandDraw ends the frame:
 * it drops the brushes of buttons not asked for again, rebuilds the panel only if its items
 * changed, then updates and draws the link. Button brushes and panel primitives share that one
 * link, made on first use. Tips take another path, to the detail-tip manager under one key per
 * owner.
 */
#include "hud/commandhud.h"

#include <algorithm>

#include "draw2d/buttonfaces.h"
#include "draw2d/gauges.h"
#include "draw2d/imagefont.h"
#include "draw2d/rydrawlink.h"
#include "draw2d/sprite.h"
#include "draw2d/stillcache.h"
#include "engine3d/device/device.h"
#include "game/commands/commandbuttons.h"
#include "hud/hudmanagers.h"
#include "hud/parts/operationparts.h"
#include "hud/tips/texttips.h"

namespace {

// The button image set.
constexpr int kButtonCache = 5;
constexpr DWORD kButtonGroup = 0;
// The layers of the list: the panel's frame, its contents, the buttons.
constexpr UINT kFrameLayer = 0;
constexpr UINT kPanelLayer = 1;
constexpr UINT kButtonLayer = 2;
constexpr int kFrameStyle = 5;
// A bar takes its position and width from the item's rectangle but always this height, whatever
// the bottom edge says.
constexpr LONG kBarHeight = 6;

// While the item count stays the same, BuildPanel runs only when this finds a difference. A field
// that BuildPanel starts to read must be compared here too, or a change in it alone would leave
// the old primitives on screen.
bool SameItem(const STargetPanelItem& a, const STargetPanelItem& b)
{
    return a.kind == b.kind && a.layer == b.layer && a.sprite == b.sprite && EqualRect(&a.rect, &b.rect) &&
           a.text == b.text && a.colour == b.colour && a.glyphColours == b.glyphColours && a.current == b.current &&
           a.maximum == b.maximum;
}

}  // namespace

CCommandHud::CCommandHud() = default;

CCommandHud::~CCommandHud()
{
    // The tip keeps the address of a key of this map: it cannot outlive it.
    CDetailInfoManager* tips = CDetailInfoManager::Find();
    for (auto& [owner, key] : m_keys) {
        if (tips) tips->CloseForOwner(&key);
        key = 0;
    }
    COperationParts::DeleteDrawLink(m_pLink);
}

// The leading :: reaches the free function; without it the member would call itself.
SIZE CCommandHud::GetButtonImageSize(int image) { return ::GetButtonImageSize(DWORD(image)); }

void CCommandHud::DrawCommandButton(const CCommandButton& button)
{
    if (!m_pLink) m_pLink = COperationParts::NewDrawLink(RECT{});
    const RECT& r = button.GetRect();
    // A button that moves, changes image or starts pulsing gets a new key and so a new brush. The
    // entry under the old key is no longer marked drawn, and the next FinishCommandDraw removes
    // it.
    const ButtonKey key{r.left, r.top, r.right, r.bottom, button.GetImage(), button.IsAnimated()};
    SButton& entry = m_buttons[key];
    if (!entry.brush) {
        CTextureCacheButtonBrush* brush =
            button.IsAnimated() ? new CTextureCacheAnimeButtonBrush : new CTextureCacheButtonBrush;
        brush->Setup(r, GetStillCache(kButtonCache),
                     SButtonFaceEx::ThreeStates(kButtonGroup, DWORD(button.GetImage())));
        brush->AddRef();
        m_pLink->Insert(brush, kButtonLayer);
        entry.brush = brush;
    }
    // The brush is marked dirty only when the look changes, so an unchanged button keeps its built
    // face.
    if (entry.brush->GetFaceState() != button.GetLook()) {
        entry.brush->SetFaceState(button.GetLook());
        entry.brush->SetDirty(TRUE);
    }
    entry.drawn = TRUE;
}

void CCommandHud::DrawPanelItem(const STargetPanelItem& item) { m_panel.push_back(item); }

void CCommandHud::BuildPanel()
{
    for (CDrawPrimitive* p : m_panelPrimitives) m_pLink->Remove(p, TRUE);
    m_panelPrimitives.clear();
    for (const STargetPanelItem& item : m_panel) {
        const RECT& r = item.rect;
        CDrawPrimitive* made = nullptr;
        switch (item.kind) {
        case STargetPanelItem::FRAME:
            made = m_pLink->AddWindowBrushInRect(kFrameStyle, r, kFrameLayer, 0xFFFFFFFF);
            break;
        case STargetPanelItem::SPRITE: {
            CSprite* sprite = m_pLink->AddSprite(DWORD(item.sprite), int(r.left), int(r.top), kPanelLayer, 0xFFFFFFFF);
            // A sprite given a size is stretched to it.
            if (sprite && r.right > r.left && r.bottom > r.top)
                sprite->SetGraphicInRect(DWORD(item.sprite), int(r.left), int(r.top), int(r.right - r.left),
                                         int(r.bottom - r.top), 0xFFFFFFFF);
            made = sprite;
            break;
        }
        case STargetPanelItem::TEXT: {
            CImageFont* text = m_pLink->AddText(item.text, int(r.left), int(r.top), kPanelLayer, item.colour, 0);
            // Each glyph's four corners, where the item gives them.
            if (text)
                for (int g = 0; g < text->GetGlyphCount(); ++g) {
                    // Glyph g takes colours 4g to 4g + 3. With 10 colours, glyphs 0 and 1 are
                    // coloured; glyph 2 would need index 11, so the loop stops and the rest keep
                    // the item's colour.
                    const size_t first = 4 * size_t(g);
                    if (first + 3 >= item.glyphColours.size()) break;
                    text->SetGlyphColours(g, &item.glyphColours[first]);
                }
            made = text;
            break;
        }
        case STargetPanelItem::BAR: {
            SRyBarParam bar;
            bar.x = r.left;
            bar.y = r.top;
            bar.width = r.right - r.left;
            bar.height = kBarHeight;
            // An item with maximum 0 gives a bar of 0 out of 1, so the bar's maximum is never
            // zero.
            bar.maximum = DWORD(std::max<LONG>(item.maximum, 1));
            bar.value = DWORD(std::clamp<LONG>(item.current, 0, item.maximum));
            bar.barColour = item.colour;
            made = m_pLink->AddBar(bar, kPanelLayer);
            break;
        }
        }
        if (made) m_panelPrimitives.push_back(made);
    }
}

void CCommandHud::FinishCommandDraw()
{
    // A frame may bring panel items without a button, so the link may not exist yet; the removals
    // and BuildPanel below need it.
    if (!m_pLink) m_pLink = COperationParts::NewDrawLink(RECT{});
    // Buttons not drawn this frame are gone from their rows.
    for (auto it = m_buttons.begin(); it != m_buttons.end();) {
        if (it->second.drawn) {
            it->second.drawn = FALSE;
            ++it;
            continue;
        }
        m_pLink->Remove(it->second.brush, TRUE);
        it = m_buttons.erase(it);
    }
    // The panel is built again only when it changed.
    const bool same = m_panel.size() == m_panelItems.size() &&
                      std::equal(m_panel.begin(), m_panel.end(), m_panelItems.begin(), SameItem);
    if (!same) {
        m_panelItems = m_panel;
        BuildPanel();
    }
    m_panel.clear();
    // The device of the scene the HUD is attached to.
    IOperationScene* scene = GetOperationManager().GetScene();
    C3DDevice* device = scene ? scene->GetHudDevice() : nullptr;
    // Without a device nothing is drawn, but the sweep and the panel comparison are already done,
    // so the next frame starts with clear marks and an empty item list.
    if (!device) return;
    const D3DPRESENT_PARAMETERS& pp = device->GetPresentParameters();
    const RECT screen{0, 0, LONG(pp.BackBufferWidth), LONG(pp.BackBufferHeight)};
    if (!EqualRect(&screen, &m_pLink->GetScreenRect())) m_pLink->SetScreenRect(screen);
    // What changed this frame is built before it is drawn.
    m_pLink->Update(device, FALSE);
    m_pLink->Draw(device);
}

void CCommandHud::ReleaseCommandDraw()
{
    if (!m_pLink) return;
    for (auto& [key, button] : m_buttons) m_pLink->Remove(button.brush, TRUE);
    m_buttons.clear();
    for (CDrawPrimitive* p : m_panelPrimitives) m_pLink->Remove(p, TRUE);
    m_panelPrimitives.clear();
    // Forgetting the last built items makes the next FinishCommandDraw rebuild even an identical
    // panel; otherwise it would compare equal and stay without primitives.
    m_panelItems.clear();
    m_panel.clear();
}

void CCommandHud::ShowButtonTip(const void* owner, const RECT& rect, const CString& text)
{
    DWORD& key = m_keys[owner];
    // A new map entry starts at 0, which means no key yet; later tips of the same owner reuse the
    // assigned one.
    if (key == 0) AssignTipOwnerKey(&key);
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_TIP, rect, STipTextData(text), &key);
}

void CCommandHud::CloseButtonTip(const void* owner)
{
    // Uses find, not the index operator, so closing a tip for an owner that never showed one adds
    // no entry.
    auto found = m_keys.find(owner);
    if (found != m_keys.end()) GetDetailInfoManager().CloseForOwner(&found->second);
}

void CCommandHud::SetFleetPanelValue(int value)
{
    if (COperationManager* hud = COperationManager::Find()) hud->SendPartCommand(PARTS_FLEET, 1, value);
}

DWORD CCommandHud::GetOwnerKey(const void* owner) const
{
    auto found = m_keys.find(owner);
    return found == m_keys.end() ? 0 : found->second;
}
