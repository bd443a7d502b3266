// The resource manager of the running program, as the code above the engine
// finds it: the application registers its own while it lives, a test its
// own. Null with none.
#pragma once

#include "common/currentcontext.h"
#include "win32/windef.h"

class C3DResource;
class CResourceManager;

using CResourceManagerRegistration = CCurrentRegistration<CResourceManager>;
inline CResourceManager* FindResourceManager() { return CResourceManagerRegistration::Find(); }
// A resource of that manager, cached or loaded now: one reference for the
// caller, or null (also without a manager).
C3DResource* LoadResourceNow(DWORD type, DWORD id);
