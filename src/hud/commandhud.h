// The command controller's HUD part: the hovered command button's text tip
// (kind 30) through the detail-tip manager, under an owner key of the row
// that shows it. The button images, the button drawing, the target panel
// and the fleet panel value are not drawn yet: the images are 32 by 32 and
// nothing else is shown. The application registers it on the controller.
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
    void SetFleetPanelValue(int) override {}

    // The row's key, 0 before it showed a tip.
    DWORD GetOwnerKey(const void* owner) const;

private:
    // One key per row; map nodes keep their addresses, which the tip keeps.
    std::map<const void*, DWORD> m_keys;
};
