// The command controller's HUD part: the rows of command buttons and the
// target panel drawn in one draw list of their own, the hovered command
// button's text tip (kind 30) through the detail-tip manager, under an owner
// key of the row that shows it, and the fleet panel's content shown or
// hidden through the HUD part manager. The application registers it on the
// controller.
//
// A button's face is the three images of the button image set (group 0 of
// still cache 5) from its first image: normal, pushed and mouse-over; the
// mail command and the reply button pulse while idle. Brushes live as long
// as their button is drawn each frame; the panel is built anew each frame.
#pragma once

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "game/commands/commandhost.h"

class CDrawPrimitive;
class CTextureCacheButtonBrush;
class CRyDrawLink;

class CCommandHud final : public ICommandHud {
public:
    CCommandHud();
    ~CCommandHud() override;
    CCommandHud(const CCommandHud&) = delete;
    CCommandHud& operator=(const CCommandHud&) = delete;

    // The size of the image in the button image set; 0 x 0 without it.
    SIZE GetButtonImageSize(int image) override;
    void DrawCommandButton(const CCommandButton& button) override;
    // Opens the tip at the button's rectangle under the row's key (taken
    // the first time the row shows a tip).
    void ShowButtonTip(const void* owner, const RECT& rect, const CString& text) override;
    // Closes the tip when it is the row's (or its owner is gone).
    void CloseButtonTip(const void* owner) override;
    void DrawPanelItem(const STargetPanelItem& item) override;
    // Builds the frame's primitives and draws them on the HUD's device.
    void FinishCommandDraw() override;
    // Drops the brushes (which hold images of the still caches) and the
    // panel while the caches are still there.
    void ReleaseCommandDraw() override;
    // The fleet panel's content shown (1) or hidden (0).
    void SetFleetPanelValue(int value) override;

    // The row's key, 0 before it showed a tip.
    DWORD GetOwnerKey(const void* owner) const;
    // The draw list of the last frame (null before the first).
    const CRyDrawLink* GetDrawLink() const { return m_pLink; }
    // The buttons and panel primitives of the last finished frame.
    int GetButtonCount() const { return int(m_buttons.size()); }
    int GetPanelCount() const { return int(m_panelPrimitives.size()); }

private:
    // A button's brush by what it shows: rectangle, first image, pulsing.
    using ButtonKey = std::tuple<LONG, LONG, LONG, LONG, int, BOOL>;
    struct SButton {
        CTextureCacheButtonBrush* brush = nullptr;
        BOOL drawn = FALSE;
    };
    void BuildPanel();

    // One key per row; map nodes keep their addresses, which the tip keeps.
    std::map<const void*, DWORD> m_keys;
    CRyDrawLink* m_pLink = nullptr;
    std::map<ButtonKey, SButton> m_buttons;
    // The panel given this frame, the one last built, and its primitives.
    std::vector<STargetPanelItem> m_panel;
    std::vector<STargetPanelItem> m_panelItems;
    std::vector<CDrawPrimitive*> m_panelPrimitives;
};
