// The command controller's HUD part while the HUD does not draw the button
// rows, their tips and the target panel yet: the button images are 32 by 32
// and nothing is drawn or shown. The application registers it on the
// controller; the HUD's own part replaces it there, in the one line that
// registers it.
#pragma once

#include "game/commands/commandhost.h"

class CNullCommandHud final : public ICommandHud {
public:
    SIZE GetButtonImageSize(int) override { return {32, 32}; }
    void DrawCommandButton(const CCommandButton&) override {}
    void ShowButtonTip(const void*, const RECT&, const CString&) override {}
    void CloseButtonTip(const void*) override {}
    void DrawPanelItem(const STargetPanelItem&) override {}
    void SetFleetPanelValue(int) override {}
};
