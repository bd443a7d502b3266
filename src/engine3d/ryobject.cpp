/*
 * Gives CRyObject the MFC runtime class that archives need to create it.
 */
#include "engine3d/ryobject.h"

#include "mfc/archive.h"

IMPLEMENT_SERIAL(CRyObject, CGameObject, 1)
