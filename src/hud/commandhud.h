// The command controller's HUD part: the hovered command button's text tip
// (kind 30) through the detail-tip manager, under an owner key of the row
// that shows it, and the fleet panel's content shown or hidden through the
// HUD part manager. The button images, the button drawing and the target
// panel are not drawn yet: the images are 32 by 32 and nothing else is
// shown. The application registers it on the controller.
#pragma once

#include <map>

#include "game/commands/commandhost.h"

class CCommandHud final : public ICommandHud {
public:
    ~CCommandHud() override;
    SIZE GetButtonImageSize(int) override { return {32, 32}; }
    void DrawCommandButton(const CCommandButton&) override {}
    // Opens the tip at the button's rectangle under the row's key (taken
    // the first time the row shows a tip).
    void ShowButtonTip(const void* owner, const RECT& rect, const CString& text) override;
    // Closes the tip when it is the row's (or its owner is gone).
    void CloseButtonTip(const void* owner) override;
    void DrawPanelItem(const STargetPanelItem&) override {}
    // The fleet panel's content shown (1) or hidden (0).
    void SetFleetPanelValue(int value) override;

    // The row's key, 0 before it showed a tip.
    DWORD GetOwnerKey(const void* owner) const;

private:
    // One key per row; map nodes keep their addresses, which the tip keeps.
    std::map<const void*, DWORD> m_keys;
};
