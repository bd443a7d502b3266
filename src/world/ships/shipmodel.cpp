#include "world/ships/shipmodel.h"

#include <algorithm>
#include <cmath>

#include "engine3d/core/camera.h"
#include "engine3d/core/picking.h"
#include "world/characters/rycharacter.h"

namespace {

BOOL& ShipTexturesLoaded()
{
    static BOOL loaded = FALSE;
    return loaded;
}

}  // namespace

void ShipTextureResources(int load) { ShipTexturesLoaded() = load ? TRUE : FALSE; }

BOOL AreShipTexturesLoaded() { return ShipTexturesLoaded(); }

CRyShipModel::CRyShipModel(int characterId) : m_nCharacterId(characterId) {}

CRyShipModel::~CRyShipModel()
{
    // The character must not keep pointing at a ship that is gone.
    if (m_pCharacter && m_pCharacter->GetShipModel() == this) m_pCharacter->DetachShipModel();
}

void CRyShipModel::Update(float)
{
    m_bHidden = FALSE;
    if (!m_pCharacter) return;
    const float* p = m_pCharacter->m_vPosition;
    const float* h = m_pCharacter->m_vHeading;
    const float length = std::sqrt(h[0] * h[0] + h[2] * h[2]);
    const D3DXVECTOR4 heading =
        length > 0.0f ? D3DXVECTOR4(h[0] / length, 0.0f, h[2] / length, 0.0f) : D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    SetWorldMatrix(world);
    SetPositionRotation(D3DXVECTOR4(p[0], p[1], p[2], 1.0f), heading);
}

void CRyShipModel::ApplyShipAppearance(BYTE b4, BYTE b5, LONG value, BYTE b6, BYTE identityByte, DWORD colour)
{
    m_byLook[0] = b4;
    m_byLook[1] = b5;
    m_byLook[2] = b6;
    m_nLookValue = value;
    m_byIdentity = identityByte;
    m_dwColour = colour;
}

int CRyShipModel::StartEffect(int effect)
{
    m_nLastEffect = effect;
    return 1;
}

void CRyShipModel::GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum)
{
    if (minimum) *minimum = D3DXVECTOR4(-kHalfBeam, 0.0f, -kHalfLength, 1.0f);
    if (maximum) *maximum = D3DXVECTOR4(kHalfBeam, kHeight, kHalfLength, 1.0f);
}

BOOL CRyShipModel::ProjectToScreen(const CCamera& camera, UINT width, UINT height, float screen[4])
{
    D3DXVECTOR4 low, high;
    GetBoundingBox(&low, &high);
    return ProjectBoxMiddle(camera, width, height, low, high, GetWorldMatrix(), screen);
}

int CRyShipModel::IsVisible(C3DDevice* device, float* depth)
{
    return m_bHidden ? 0 : CModelObject::IsVisible(device, depth);
}

BOOL CRyShipModel::HitTest(const SPickRay& segment)
{
    // The segment in the ship's own space, then the slabs of the box.
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &GetWorldMatrix())) return FALSE;
    D3DXVECTOR4 origin, direction;
    D3DXVec4Transform(&origin, &segment.origin, &inverse);
    const D3DXVECTOR4 along(segment.direction.x, segment.direction.y, segment.direction.z, 0.0f);
    D3DXVec4Transform(&direction, &along, &inverse);
    D3DXVECTOR4 low, high;
    GetBoundingBox(&low, &high);
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {low.x, low.y, low.z};
    const float hi[3] = {high.x, high.y, high.z};
    float enter = 0.0f, leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < 1e-9f) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) return FALSE;
            continue;
        }
        float t0 = (lo[axis] - o[axis]) / d[axis];
        float t1 = (hi[axis] - o[axis]) / d[axis];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return FALSE;
    }
    return TRUE;
}

void CRyOctopusList::Add(int characterId, int model, int behaviour, int row)
{
    m_creatures.push_back(std::make_unique<CRyOctopus>(characterId, model, behaviour, row));
}

int CRyOctopusList::CountFor(int characterId) const
{
    return static_cast<int>(std::count_if(m_creatures.begin(), m_creatures.end(),
                                          [&](const auto& c) { return c->GetCharacterId() == characterId; }));
}

void CRyOctopusList::RemoveFor(int characterId)
{
    std::erase_if(m_creatures, [&](const auto& c) { return c->GetCharacterId() == characterId; });
}

void CRyOctopusList::Update(float dt)
{
    for (auto& creature : m_creatures) creature->Update(dt);
}
