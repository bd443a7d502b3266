// Everything of this platform family at once, for code that would have
// included <windows.h>.
#pragma once

#include "win32/codepage.h"
#include "win32/crt_rand.h"
#include "win32/fileapi.h"
#include "win32/module.h"
#include "win32/msgbox.h"
#include "win32/profile.h"
#include "win32/sysinfo.h"
#include "win32/timeapi.h"
#include "win32/winbase.h"
#include "win32/windef.h"
