// Class-wide type numbers of the engine's ITypeID classes. A process-wide
// counter hands them out in the order the program's initialisers run; they
// are valid only within one run and compared only for equality.
#pragma once

#include "engine3d/core/typeid.h"
#include "win32/windef.h"

// The numbers, taken in initialiser order (staticglobals.cpp).
namespace typeids {
extern const DWORD CRyFixModel;
extern const DWORD CRyCharacterModel;
extern const DWORD CRyCharacterClothObject;
extern const DWORD CRyCharacterPonytailObject;
extern const DWORD CRyGroundAttachment;
extern const DWORD CRyShipModel;
// The 3D object, resource, camera, renderer, occlusion, ground object, part
// model, flag model, cloth, shoal and seagull classes, in their order.
enum { ENGINE_CLASS_COUNT = 23 };
extern const DWORD EngineClasses[ENGINE_CLASS_COUNT];
}  // namespace typeids
