/*
 * Registers CRyObject as a serializable class under CGameObject, schema number 1.
 */
#include "engine3d/core/ryobject.h"

#include "mfc/archive.h"

IMPLEMENT_SERIAL(CRyObject, CGameObject, 1)
