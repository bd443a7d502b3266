/*
 * Runs simulated cloth and ponytails: a shared base forwards calls to a simulation and to
 * reference-counted mesh data, and does nothing or answers a neutral value when the one it needs
 * is absent. Update advances the simulation and clears the renderer's bound owner; BindMesh
 * refills the vertex parts only when that owner is not the object itself. Objects that share one
 * mesh data can therefore take turns with its buffers. The manager picks the object type from the
 * kind tag in the data, owns the objects and passes updates on to them.
 */
#include "engine3d/clothobject.h"

#include <algorithm>

#include "engine3d/camera.h"
#include "engine3d/clothcollider.h"
#include "engine3d/math3d.h"

// ---------------------------------------------------------------------------
// The shared object

CClothSimObject::~CClothSimObject() { ReleaseResource(m_pTextureSet); }

void CClothSimObject::Update(float dt)
{
    if (CClothSimBase* sim = GetSimulation()) sim->Update(dt);
    // The shape has moved on, so the buffers are stale even if this object filled them last.
    // Clearing the owner makes the next BindMesh refill them.
    if (CClothMeshData* data = GetData()) data->GetRenderer().SetBound(nullptr);
}

// Tests a sphere of the data's radius around the anchor's translation. The depth is written only
// on a visible result, so a caller must not read it after 0.
int CClothSimObject::IsVisible(C3DDevice* device, float* depth)
{
    CClothMeshData* data = GetData();
    CClothSimBase* sim = GetSimulation();
    if (!data || !sim || !device) return 0;
    const D3DXMATRIX& anchor = sim->GetAnchorMatrix();
    const D3DXVECTOR4 centre(anchor.m[3][0], anchor.m[3][1], anchor.m[3][2], 1.0f);
    const int visible = device->GetViewFrustum().IsSphereVisible(centre, data->GetRadius()) ? 1 : 0;
    // With this flag set the test has a side effect: leaving the frustum switches the simulation
    // off, and coming back switches it on.
    if (m_bVisibilityDrivesActivity) sim->SetActive(visible);
    if (visible && depth) {
        // Depth is the centre's z in view space, or its world z when the device has no camera.
        const CCamera* camera = device->GetCamera();
        *depth = camera ? TransformPoint(centre, camera->GetView()).z : centre.z;
    }
    return visible;
}

// The box is a cube around the origin, not around the anchor: a radius of 2 gives -2 to 2 on each
// axis. Without data it shrinks to a point.
void CClothSimObject::GetBoundingBox(D3DXVECTOR4* min, D3DXVECTOR4* max) const
{
    const float r = GetData() ? GetData()->GetRadius() : 0.0f;
    *min = D3DXVECTOR4(-r, -r, -r, 1.0f);
    *max = D3DXVECTOR4(r, r, r, 1.0f);
}

const D3DXMATRIX& CClothSimObject::GetWorldMatrix()
{
    if (CClothSimBase* sim = GetSimulation()) return sim->GetAnchorMatrix();
    // A reference is returned, so the fallback has to be a member and not a local.
    SetMatrixIdentity(&m_identity);
    return m_identity;
}

void CClothSimObject::RequestReset()
{
    if (CClothSimBase* sim = GetSimulation()) sim->RequestReset();
}

void CClothSimObject::UpdateAnchor()
{
    CClothSimBase* sim = GetSimulation();
    if (!sim || !m_pConnector) return;
    sim->RefreshAnchor();
}

void CClothSimObject::SetMotionScale(float scale)
{
    if (CClothSimBase* sim = GetSimulation()) sim->SetMotionScale(scale);
}

DWORD CClothSimObject::GetDataId() const { return GetData() ? GetData()->GetId() : 0xFFFFFFFFu; }

// The value is kept in the simulation's head, so setting it without a simulation has no effect.
// The manager's RemoveById matches against it.
void CClothSimObject::SetUserValue(WORD value)
{
    if (CClothSimBase* sim = GetSimulation()) sim->GetHead().userValue = value;
}

WORD CClothSimObject::GetUserValue() const
{
    // GetSimulation is not const; the cast serves only to read through it.
    auto* self = const_cast<CClothSimObject*>(this);
    CClothSimBase* sim = self->GetSimulation();
    return sim ? sim->GetHead().userValue : 0;
}

void CClothSimObject::SetActive(BOOL flag)
{
    if (CClothSimBase* sim = GetSimulation()) sim->SetActive(flag);
}

DWORD CClothSimObject::GetMeshSection() const { return GetData() ? GetData()->GetMeshAt() : 0; }

const std::vector<std::unique_ptr<CClothCollider>>* CClothSimObject::GetColliderList()
{
    CClothSimBase* sim = GetSimulation();
    return sim ? &sim->GetColliderList() : nullptr;
}

void CClothSimObject::AddColliders(const CBoneConnector* connector, int key)
{
    if (CClothSimBase* sim = GetSimulation()) sim->AddColliders(connector, key);
}

void CClothSimObject::RemoveColliders(int key)
{
    if (CClothSimBase* sim = GetSimulation()) sim->RemoveColliders(key);
}

CClothCollider* CClothSimObject::AddCollider(const SColliderDef* def, const CBoneConnector* connector)
{
    CClothSimBase* sim = GetSimulation();
    return sim ? sim->AddCollider(def, connector) : nullptr;
}

void CClothSimObject::AddCollidersFrom(const CClothCollisionData* collision, const CBoneConnector* connector, int key)
{
    if (CClothSimBase* sim = GetSimulation()) sim->AddCollidersFrom(collision, connector, key);
}

void CClothSimObject::RemoveCollider(const SColliderDef* def)
{
    if (CClothSimBase* sim = GetSimulation()) sim->RemoveCollider(def);
}

void CClothSimObject::ClearColliders()
{
    if (CClothSimBase* sim = GetSimulation()) sim->ClearColliders();
}

void CClothSimObject::EnableColliders(int key, BOOL flag)
{
    if (CClothSimBase* sim = GetSimulation()) sim->EnableColliders(key, flag);
}

void CClothSimObject::SetWind(const D3DXVECTOR4& wind)
{
    if (CClothSimBase* sim = GetSimulation()) sim->SetWind(wind);
}

void CClothSimObject::SetTextureSet(C3DResource* set)
{
    // The new reference is taken before the old one is dropped, so passing the set already held
    // cannot destroy it in between.
    if (set) set->AddRef();
    ReleaseResource(m_pTextureSet);
    m_pTextureSet = set;
}

// Drops this object's reference and hands the pointer back only if others still hold the data: a
// count of 2 falls to 1 and returns old, a count of 1 falls to 0 and returns null. The caller
// gains no reference of its own.
C3DResource* CClothSimObject::ReleaseOldData(C3DResource* old)
{
    if (!old) return nullptr;
    return old->Release() > 0 ? old : nullptr;
}

// ---------------------------------------------------------------------------
// Cloth and ponytail objects

namespace {

// Sets up sim over data with the connector and resets it at once; false
// (nothing set up) when the set-up refuses.
template <class Sim>
bool SetUpAndReset(Sim& sim, CClothMeshData* data, const CBoneConnector* connector, const SClothSimParam* params)
{
    if (!data || !connector || !sim.SetUp(data->GetImage(), data->GetSize(), connector, params)) return false;
    sim.Reset();
    // The buffers may still hold the shape of another object that uses the same data.
    data->GetRenderer().SetBound(nullptr);
    return true;
}

// Forgets this object as the owner of the buffers' shape.
void Unbind(CClothMeshData* data, const void* object)
{
    // Only this object's own claim is cleared; another object's filled buffers stay valid.
    if (data && data->GetRenderer().GetBound() == object) data->GetRenderer().SetBound(nullptr);
}

}  // namespace

CClothObject::~CClothObject()
{
    // A stale owner pointer could equal the address of a later object, whose BindMesh would then
    // skip its fill.
    Unbind(m_pData, this);
    m_sim.Destroy();
    ReleaseResource(m_pData);
}

// Tears down the old set-up first, then takes the new data. The old reference is dropped last, so
// the same data can be passed again: its count goes 1, 2, 1 and the pointer comes back. If the
// set-up refuses, the object ends with no data.
C3DResource* CClothObject::SetClothData(CClothData* data, const SClothSimParam* params)
{
    Unbind(m_pData, this);
    m_sim.Destroy();
    C3DResource* old = m_pData;
    m_pData = nullptr;
    if (data) {
        data->AddRef();
        if (SetUpAndReset(m_sim, data, m_pConnector, params))
            m_pData = data;
        else
            data->Release();
    }
    return ReleaseOldData(old);
}

C3DResource* CClothObject::SetClothData(const CBoneConnector* connector, CClothData* data, const SClothSimParam* params)
{
    // Stored first, because the other overload reads the connector during set-up and refuses a
    // null one.
    m_pConnector = connector;
    return SetClothData(data, params);
}

void CClothObject::BindMesh()
{
    if (!m_pData) return;
    CClothMeshRenderer& renderer = m_pData->GetRenderer();
    // The buffers already hold this object's current shape, as Update would have cleared the
    // owner.
    if (renderer.GetBound() == this) return;
    for (DWORD p = 0; p < renderer.GetPartCount(); ++p)
        renderer.GetPart(p)->FillFromCloth(m_sim.GetPositions(), m_sim.GetNormals());
    renderer.SetBound(this);
}

CPonytailObject::~CPonytailObject()
{
    Unbind(m_pData, this);
    m_sim.Destroy();
    ReleaseResource(m_pData);
}

C3DResource* CPonytailObject::SetPonytailData(CPonytailData* data, const SClothSimParam* params)
{
    Unbind(m_pData, this);
    m_sim.Destroy();
    C3DResource* old = m_pData;
    m_pData = nullptr;
    // Emptied here so that a refused set-up leaves no vertices of the previous ponytail.
    m_skinned.clear();
    if (data) {
        data->AddRef();
        if (SetUpAndReset(m_sim, data, m_pConnector, params)) {
            m_pData = data;
            m_skinned.resize(m_sim.GetLayout().vertexCount);
            // Skinned at once, so BindMesh has a valid shape to copy even before the first Update.
            m_sim.SkinMesh(m_skinned.data());
        } else {
            data->Release();
        }
    }
    return ReleaseOldData(old);
}

C3DResource* CPonytailObject::SetPonytailData(const CBoneConnector* connector, CPonytailData* data,
                                              const SClothSimParam* params)
{
    m_pConnector = connector;
    return SetPonytailData(data, params);
}

void CPonytailObject::Update(float dt)
{
    if (!m_pData) return;
    m_sim.Update(dt);
    // Skinning reads the simulated state, so it must follow the simulation step; BindMesh copies
    // only this result.
    if (!m_skinned.empty()) m_sim.SkinMesh(m_skinned.data());
    m_pData->GetRenderer().SetBound(nullptr);
}

void CPonytailObject::BindMesh()
{
    if (!m_pData) return;
    CClothMeshRenderer& renderer = m_pData->GetRenderer();
    if (renderer.GetBound() == this) return;
    for (DWORD p = 0; p < renderer.GetPartCount(); ++p) renderer.GetPart(p)->FillFromPonytail(m_skinned.data());
    renderer.SetBound(this);
}

// ---------------------------------------------------------------------------
// Manager

CClothSimObject* CClothManager::Adopt(std::unique_ptr<CClothSimObject> object)
{
    // A refused set-up shows up here as missing data, and the object is destroyed on return.
    if (!object || !object->GetData()) return nullptr;
    m_objects.push_back(std::move(object));
    // The pointer does not own the object. It survives growth of the list, since only the
    // unique_ptrs move, and ends when the object is removed.
    return m_objects.back().get();
}

CClothSimObject* CClothManager::CreateObject(C3DResource* data, const CBoneConnector* connector)
{
    // By the type tag of the data.
    const auto* block = data ? static_cast<CDataResource*>(data->QueryType(CDataResource::GetClassTypeID())) : nullptr;
    // The size check comes before the tag is read. A kind of -1 matches neither branch below, so
    // such data gives null.
    const int kind = block && block->GetSize() >= 4 ? GetClothBlockKind(block->GetImage()) : -1;
    auto* cloth = static_cast<CClothData*>(data && kind == 0 ? data->QueryType(CClothData::GetClassTypeID()) : nullptr);
    auto* ponytail =
        static_cast<CPonytailData*>(data && kind == 1 ? data->QueryType(CPonytailData::GetClassTypeID()) : nullptr);
    if (cloth) {
        auto object = std::make_unique<CClothObject>();
        object->SetClothData(connector, cloth);
        return Adopt(std::move(object));
    }
    if (ponytail) {
        auto object = std::make_unique<CPonytailObject>();
        object->SetPonytailData(connector, ponytail);
        return Adopt(std::move(object));
    }
    return nullptr;
}

void CClothManager::UpdateAll(float dt)
{
    for (auto& object : m_objects) object->Update(dt);
}

void CClothManager::UpdateAnchors()
{
    for (auto& object : m_objects) object->UpdateAnchor();
}

void CClothManager::ResetAll()
{
    for (auto& object : m_objects) object->RequestReset();
}

// Removes all objects with this value, not just the first. An object without a simulation answers
// 0 and so goes with id 0.
void CClothManager::RemoveById(WORD id)
{
    m_objects.erase(std::remove_if(m_objects.begin(), m_objects.end(),
                                   [id](const std::unique_ptr<CClothSimObject>& o) { return o->GetUserValue() == id; }),
                    m_objects.end());
}
