// The module whose string table and resources the class library reads
// (CString::LoadString and Format with a string id). Null means the program
// module; the application makes its resource library the resource module at
// start-up.
#pragma once

#include "win32/windef.h"

HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
