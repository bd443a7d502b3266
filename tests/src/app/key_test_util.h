// Keys held down as the keyboard reports them: the key goes in as input
// and the queue is pumped, so the keyboard state the shortcuts read follows.
#pragma once

#include "app/ryonlineapp.h"
#include "user/backend.h"
#include "user/winuser.h"

namespace keytest {

inline void HoldKey(CRyOnlineApp* app, CWnd*, UINT vk, bool down)
{
    const UINT scan = vk == VK_SHIFT ? 0x2A : vk == VK_CONTROL ? 0x1D : 0;
    platform::InputKey(vk, scan, false, down, false);
    MSG waiting{};
    while (PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE)) app->PumpMessage();
}

}  // namespace keytest
