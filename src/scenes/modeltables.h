// The model tables of a main scene: the land models of its characters, the
// fixed models and the ship models, by object id.
#pragma once

#include "engine3d/models/fixmodel.h"
#include "engine3d/models/modeltable.h"
#include "world/characters/charactermodel.h"
#include "world/ships/seacreature.h"
#include "world/ships/shipmodel.h"

class CRyFixModelTable : public CModelObjectTable<CRyFixModel> {};
class CRyCharacterModelTable : public CModelObjectTable<CRyCharacterModel> {};
