#include "engine3d/core/typeid.h"

#include <atomic>

namespace {
// Constant-initialised, so it is zero before any dynamic initialiser runs;
// atomic, as a type first asked for its number may be asked on any thread.
std::atomic<DWORD> g_typeCounter{0};
}  // namespace

DWORD NewTypeNumber() { return g_typeCounter++; }
DWORD GetTypeNumberCount() { return g_typeCounter.load(); }
