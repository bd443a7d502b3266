// The model tables of a main scene: the land models of its characters, the
// fixed models and the ship models, by object id.
#pragma once

#include "engine3d/fixmodel.h"
#include "engine3d/modeltable.h"

class CRyFixModelTable : public CModelObjectTable<CRyFixModel> {};
// Character and ship models are model objects until their classes exist.
class CRyCharacterModelTable : public CModelObjectTable<CModelObject> {};
class CRyShipModelTable : public CModelObjectTable<CModelObject> {};
