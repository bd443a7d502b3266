// The lParam of the SC_CLOSE system command that a desktop's window manager
// asks for (its close button, the task bar). A desktop cannot grey its close
// button the way a window's system menu greys its close item, so a program
// tells the desktop's request from the system menu's and Alt+F4's (whose
// lParam is 0, or the cursor for a mouse choice).
#pragma once

#include "win32/windef.h"

constexpr LPARAM kCloseFromDesktop = -1;
