/*
 * Lets cloth and ponytail pieces fade with the character model they hang from, asking the
 * attachment for that model at each call instead of keeping a pointer to it.
 */
#include "world/characters/characterclothobject.h"

#include "world/characters/charactermodel.h"

IMPLEMENT_TYPEID_BASE(CRyCharacterClothObject, CClothObject)
IMPLEMENT_TYPEID_BASE(CRyCharacterPonytailObject, CPonytailObject)

int GetCharacterFadeMaterial(const CClothSimObject& object, D3DMATERIAL9* out)
{
    IAttachment* attachment = object.GetAttachment();
    const auto* model =
        attachment ? static_cast<const CRyCharacterModel*>(attachment->QueryType(CRyCharacterModel::GetClassTypeID()))
                   : nullptr;
    // An opacity of exactly 1 already counts as not fading; the caller's material then stays
    // untouched.
    if (!model || !(model->GetOpacity() < 1.0f)) return 0;
    const float alpha = model->GetOpacity();
    *out = D3DMATERIAL9{};
    out->Diffuse = {1.0f, 1.0f, 1.0f, alpha};
    out->Ambient = {1.0f, 1.0f, 1.0f, alpha};
    return 1;
}

CClothSimObject* CRyCharacterClothManager::CreateObject(C3DResource* data, const CBoneConnector* connector)
{
    return CreateObjectOf<CRyCharacterClothObject, CRyCharacterPonytailObject>(data, connector);
}
