#include "world/ships/sailmodel.h"

#include "engine3d/models/modeldata.h"
#include "world/ships/shipmodelhost.h"

void UnpackShipColour(DWORD colour, float rgb[3])
{
    rgb[0] = float(colour & 0xFF) / 255.0f;
    rgb[1] = float((colour >> 8) & 0xFF) / 255.0f;
    rgb[2] = float((colour >> 16) & 0xFF) / 255.0f;
}

namespace {

BOOL ModelHasTranslucentParts(const CModelData* data)
{
    return data && data->GetImage().GetGroupCount(true) > 0 ? TRUE : FALSE;
}

}  // namespace

void CRySailModel::Setup(const CSailData* data, BOOL emblem, int state)
{
    m_pData = data;
    m_bEmblem = emblem;
    m_nState = state;
    CModelData* model = nullptr;
    IShipModelHost* host = GetShipModelHost();
    const WORD id = data ? data->GetModel(state, emblem != FALSE) : WORD(0xFFFF);
    C3DResource* resource =
        host && !IsShipResourceIdNone(id) ? host->FetchShipResource(1, SHIP_MODEL_KEY + id) : nullptr;
    if (resource) model = static_cast<CModelData*>(resource->QueryType(CModelData::GetClassTypeID()));
    AttachModelData(model);
    ReleaseResource(resource);
}

void CRySailModel::Clear()
{
    m_pData = nullptr;
    m_bEmblem = FALSE;
    m_nState = 0;
    m_nMast = -1;
    AttachModelData(nullptr);
    SetTextureData(nullptr, 0);
    LinkToParent(nullptr, -1);
}

void CRySailModel::SetClothColours(DWORD colour1, DWORD colour2)
{
    CModelData* data = GetModelData();
    if (!data) return;
    float a[3], b[3];
    UnpackShipColour(colour1, a);
    UnpackShipColour(colour2, b);
    for (DWORD i = 0; i < data->GetColourParamCount(); ++i) {
        SColourParam param = data->GetColourParam(i);
        if (!param.record) continue;
        param.SetColourA(a[0], a[1], a[2], 1.0f);
        param.SetColourB(b[0], b[1], b[2], 1.0f);
    }
}

BOOL CRySailModel::HasTranslucentParts() const { return ModelHasTranslucentParts(GetModelData()); }

void CRyShipFlagModel::Clear()
{
    m_pRecord = nullptr;
    AttachModelData(nullptr);
    SetTextureData(nullptr, 0);
    LinkToParent(nullptr, -1);
}

BOOL CRyShipFlagModel::HasTranslucentParts() const { return ModelHasTranslucentParts(GetModelData()); }
