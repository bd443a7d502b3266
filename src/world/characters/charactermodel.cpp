#include "world/characters/charactermodel.h"

IMPLEMENT_TYPEID_BASE(CRyCharacterModel, CModelObject)
