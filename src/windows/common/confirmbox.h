// The error and notice boxes the facility windows show over themselves.
#pragma once

#include "ui/messagebox.h"

// The box over the window dismissed: destroyed when it is up, and the
// window enabled and made active again.
inline void CloseBox(CDxWindow& window, CConfirmWindow& box)
{
    if (box.HasParentOrChild()) box.Destroy();
    window.EnableWindow(1);
    window.SetActiveWindow();
}
