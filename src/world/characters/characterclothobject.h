// The character's cloth pieces and ponytails: the engine's objects that
// draw with the fade of the character model they hang from, and the
// character's manager that makes them.
#pragma once

#include "d3d9/d3d9.h"
#include "engine3d/cloth/clothobject.h"
#include "win32/windef.h"

// While the character model that the object's model connector reaches fades
// (opacity below 1): diffuse and ambient (1, 1, 1, opacity), the rest 0, and
// 1; otherwise 0.
int GetCharacterFadeMaterial(const CClothSimObject& object, D3DMATERIAL9* out);

class CRyCharacterClothObject : public CClothObject {
    DECLARE_TYPEID()
public:
    int GetMaterialOverride(D3DMATERIAL9* out) override { return GetCharacterFadeMaterial(*this, out); }
};

class CRyCharacterPonytailObject : public CPonytailObject {
    DECLARE_TYPEID()
public:
    int GetMaterialOverride(D3DMATERIAL9* out) override { return GetCharacterFadeMaterial(*this, out); }
};

// Makes the character's classes of cloth and ponytail objects.
class CRyCharacterClothManager : public CClothManager {
public:
    CClothSimObject* CreateObject(C3DResource* data, const CBoneConnector* connector) override;
};
