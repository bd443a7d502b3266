#include "engine3d/core/typeid.h"

namespace {
// Constant-initialised, so it is zero before any dynamic initialiser runs.
DWORD g_typeCounter = 0;
}  // namespace

DWORD NewTypeNumber() { return g_typeCounter++; }
DWORD GetTypeNumberCount() { return g_typeCounter; }
