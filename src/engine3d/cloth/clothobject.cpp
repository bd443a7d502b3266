/*
 * Runs the cloth pieces and ponytails that hang from a skeleton and draws them from vertex buffers
 * that belong to the data resource, so objects over the same data share them. The renderer's bound
 * mark names the object whose shape the buffers hold: a step or a new set-up clears it, and
 * drawing refills the buffers when it names another object. A connector has to be in place before
 * data is set, since the set-up reads it. Until a set-up succeeds there is no simulation, and the
 * forwarding calls do nothing or return a neutral value.
 */
#include "engine3d/cloth/clothobject.h"

#include <algorithm>
#include <cstring>

#include "engine3d/core/camera.h"
#include "engine3d/cloth/clothcollider.h"
#include "engine3d/core/math3d.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/resources/textureset.h"

IMPLEMENT_TYPEID_BASE(CClothSimObject, C3DObject)
IMPLEMENT_TYPEID_BASE(CClothObject, CClothSimObject)
IMPLEMENT_TYPEID_BASE(CPonytailObject, CClothSimObject)

// ---------------------------------------------------------------------------
// The model connector

void CModelBoneConnector::GetBoneMatrix(DWORD index, D3DXMATRIX* out) const
{
    // Only the low 16 bits choose the frame, so index 0x00030005 reads frame 5. No model or no
    // such frame gives the identity, so the output is written on every path.
    const SModelFrame* frame = m_pModel ? m_pModel->GetFrame(index & 0xFFFF) : nullptr;
    if (frame)
        *out = frame->world;
    else
        SetMatrixIdentity(out);
}

void CModelBoneConnector::GetRestMatrix(DWORD index, D3DXMATRIX* out) const
{
    const CModelData* data = m_pModel ? m_pModel->GetModelData() : nullptr;
    if (!data || !data->GetRestMatrix(index & 0xFFFF, out)) {
        SetMatrixIdentity(out);
        return;
    }
    // A model hanging from a parent: times the parent's rest matrix of the
    // frame it hangs on.
    const CChildModelObject* parent = m_pModel->GetParent();
    // The model pointer needs no check from here on: data was read through it, and a null model
    // has already returned above.
    const CModelData* parentData = parent ? parent->GetModelData() : nullptr;
    D3DXMATRIX hang;
    // The frame is tested for a negative value before the cast, because -1 would turn into the
    // huge index 0xFFFFFFFF. The product applies the model's own rest matrix first and the parent
    // frame's second; D3DX allows the output to be one of the inputs. If the parent has no rest
    // matrix for the frame, the model's own stays as it is.
    if (parentData && m_pModel->GetParentFrame() >= 0 &&
        parentData->GetRestMatrix(static_cast<DWORD>(m_pModel->GetParentFrame()), &hang))
        D3DXMatrixMultiply(out, out, &hang);
}

DWORD CModelBoneConnector::GetFrameCount() const { return m_pModel ? m_pModel->GetFrameCount() : 0; }

// ---------------------------------------------------------------------------
// The shared object

CClothSimObject::~CClothSimObject() { ReleaseResource(m_pTextureSet); }

void CClothSimObject::Update(float dt)
{
    if (CClothSimBase* sim = GetSimulation()) sim->Update(dt);
    // The mark is cleared whichever object it names. That may cost another object over the same
    // data one extra fill, but the buffers are not taken for current after the shape has moved.
    if (CClothMeshData* data = GetData()) data->GetRenderer().SetBound(nullptr);
}

int CClothSimObject::IsVisible(C3DDevice* device, float* depth)
{
    CClothMeshData* data = GetData();
    CClothSimBase* sim = GetSimulation();
    if (!data || !sim || !device) return 0;
    const D3DXMATRIX& anchor = sim->GetAnchorMatrix();
    // Row 3 of a Direct3D matrix holds the translation, so this is the anchor's position in the
    // world.
    const D3DXVECTOR4 centre(anchor.m[3][0], anchor.m[3][1], anchor.m[3][2], 1.0f);
    const int visible = device->GetViewFrustum().IsSphereVisible(centre, data->GetRadius()) ? 1 : 0;
    // Set on every query with the fresh answer, so an object that leaves the view is deactivated
    // and one that returns is activated again by the next call.
    if (m_bVisibilityDrivesActivity) sim->SetActive(visible);
    if (visible && depth) {
        // The depth is written only for a visible object; otherwise the caller's value stays
        // untouched. Without a camera the world z stands in for the view depth.
        const CCamera* camera = device->GetCamera();
        *depth = camera ? TransformPoint(centre, camera->GetView()).z : centre.z;
    }
    return visible;
}

void CClothSimObject::GetBoundingBox(D3DXVECTOR4* min, D3DXVECTOR4* max)
{
    // Without data the radius is 0 and the box shrinks to the origin.
    const float r = GetData() ? GetData()->GetRadius() : 0.0f;
    *min = D3DXVECTOR4(-r, -r, -r, 1.0f);
    *max = D3DXVECTOR4(r, r, r, 1.0f);
}

const D3DXMATRIX& CClothSimObject::GetWorldMatrix()
{
    if (CClothSimBase* sim = GetSimulation()) return sim->GetAnchorMatrix();
    // The identity sits in a member because the method returns a reference, which must outlive the
    // call. It is filled here since the member starts as all zeros.
    SetMatrixIdentity(&m_identity);
    return m_identity;
}

D3DXMATRIX* CClothSimObject::GetMatrix(D3DXMATRIX* out, int)
{
    *out = GetWorldMatrix();
    return out;
}

D3DXMATRIX* CClothSimObject::GetRigidMatrix(D3DXMATRIX* out, int index) { return GetMatrix(out, index); }

CModelObject* CClothSimObject::GetModel() const { return m_pConnector ? m_pConnector->GetModel() : nullptr; }

IAttachment* CClothSimObject::GetAttachment() const { return GetModel(); }

// ---------------------------------------------------------------------------
// Drawing

void CClothSimObject::DrawOpaque(C3DDevice* device) { DrawSubsets(device, false, EDraw::FULL); }
void CClothSimObject::DrawTranslucent(C3DDevice* device) { DrawSubsets(device, true, EDraw::FULL); }
// This form sets neither textures nor materials, so whatever the device holds for them stays in
// effect.
void CClothSimObject::DrawOpaqueEx(C3DDevice* device) { DrawSubsets(device, false, EDraw::GEOMETRY); }
void CClothSimObject::DrawTranslucentEx(C3DDevice* device) { DrawSubsets(device, true, EDraw::TEXTURED); }

int CClothSimObject::GetMaterialOverride(D3DMATERIAL9*) { return 0; }

// Both passes and all three draw forms go through here. The sub-sets of the chosen pass are walked
// in order, and part, texture and lighting are sent to the device only when they differ from the
// previous sub-set's, so the order of the records decides how many state changes a draw costs.
void CClothSimObject::DrawSubsets(C3DDevice* device, bool secondPass, EDraw draw)
{
    CClothMeshData* data = GetData();
    if (!data || !device || !device->GetDevice()) return;
    CClothMeshRenderer& renderer = data->GetRenderer();
    // 1. The shared buffers take this object's shape.
    BindMesh();
    // 2. The anchor is the world matrix.
    device->SetWorldMatrix(GetWorldMatrix(), 0);
    // 3. The material override: every material source from the material.
    D3DMATERIAL9 override{};
    // The override is asked for only in the full form, the one form that sets materials at all.
    const bool hasOverride = draw == EDraw::FULL && GetMaterialOverride(&override) != 0;
    if (hasOverride) {
        device->SetAmbientMaterialSource(D3DMCS_MATERIAL);
        device->SetDiffuseMaterialSource(D3DMCS_MATERIAL);
        device->SetSpecularMaterialSource(D3DMCS_MATERIAL);
        device->SetEmissiveMaterialSource(D3DMCS_MATERIAL);
    }
    const CClothImage view = data->GetView();
    // The same bytes seen as a model image, so that the lighting helpers can read the cloth's own
    // table and a model's table alike.
    const CModelImage own(view.GetBytes(), view.GetSize());
    const DWORD mesh = data->GetMeshAt();
    const DWORD firstCount = view.Half(mesh + MESH_FIRST_PASS_COUNT);
    // Both passes share one array, with the second pass's records right after the first's. With
    // counts of 3 and 2 the first pass draws sub-sets 0 to 2 and the second 3 and 4.
    const DWORD begin = secondPass ? firstCount : 0;
    const DWORD end = begin + (secondPass ? view.Half(mesh + MESH_SECOND_PASS_COUNT) : firstCount);
    const DWORD subsets = view.Block(MESH_SUBSETS, mesh);
    const DWORD textureRecords = view.Block(MESH_TEXTURES, mesh);
    const DWORD lightingTable = view.Block(MESH_LIGHTING, mesh);
    const CModelData* modelData = GetModel() ? GetModel()->GetModelData() : nullptr;
    auto* textures =
        m_pTextureSet ? static_cast<CTextureSet*>(m_pTextureSet->QueryType(CTextureSet::GetClassTypeID())) : nullptr;
    // Without a texture set the loop leaves stage 0 alone, so a texture from an earlier draw has
    // to be taken off here, once.
    if (!textures && draw != EDraw::GEOMETRY) device->SetDeviceTexture(0, nullptr);

    constexpr DWORD kNone = 0xFFFFFFFFu;
    // All three start at a value meaning nothing is set yet, so the first sub-set drawn sends its
    // state whatever the device held before.
    DWORD part = kNone, texture = kNone, lightingKey = kNone;
    for (DWORD i = begin; i < end; ++i) {
        SClothSubset set;
        std::memcpy(&set, view.GetBytes() + subsets + sizeof(SClothSubset) * i, sizeof set);
        // The part's buffers, once for consecutive sub-sets of one part.
        if (set.part != part && set.part < renderer.GetPartCount()) {
            part = set.part;
            renderer.GetPart(part)->BindForDraw(device);
        }
        // A part number beyond the renderer's parts did not become the current part above, so its
        // sub-set is skipped instead of being drawn from another part's buffers.
        if (set.part != part) continue;
        // The texture of stage 0.
        if (draw != EDraw::GEOMETRY && textures) {
            if (set.flags & CLOTH_SUBSET_NO_TEXTURE) {
                device->SetDeviceTexture(0, nullptr);
                // Forgetting the record matters when textures alternate: with records 4, none, 4
                // the third sub-set must set its texture again, although 4 was the last record
                // used.
                texture = kNone;
            } else if (set.textureRecord != texture) {
                texture = set.textureRecord;
                // The sub-set names a texture record, and the 16-bit value at offset 4 of that
                // record is the index into the texture set.
                const DWORD index = view.Half(textureRecords + kTextureRecordSize * texture + 4);
                SetTextureStageFromSet(textures, device, index, static_cast<int>(m_dwTextureParameter), 0);
            }
        }
        // The lighting material: the mesh's own table or the model's.
        if (draw == EDraw::FULL) {
            const DWORD source = set.flags & CLOTH_SUBSET_LIGHTING_MASK;
            // Source and entry number are packed together, so entry 5 of one table is not mistaken
            // for entry 5 of the other. Without a source the key is 0 whatever the entry number
            // says, so consecutive unlit sub-sets count as the same state.
            const DWORD key = source ? (source << 16) | set.lighting : 0;
            if (key != lightingKey) {
                lightingKey = key;
                const CModelImage* table = nullptr;
                DWORD record = 0;
                if (source == CLOTH_SUBSET_LIGHTING_OWN) {
                    table = &own;
                    // The table begins with 32-bit offsets counted from its own start: entry 2
                    // reads the word 8 bytes in and adds it to the table's position.
                    record = lightingTable + view.Word(lightingTable + 4 * set.lighting);
                } else if (source == CLOTH_SUBSET_LIGHTING_MODEL && modelData) {
                    const CModelImage& image = modelData->GetImage();
                    // A model without a lighting section, or with too few entries, leaves the
                    // table null, and the sub-set is then treated as one without lighting.
                    if (image.Word(XKMD_LIGHTING) && set.lighting < image.GetLightingCount()) {
                        table = &image;
                        record = image.TableItem(XKMD_LIGHTING, set.lighting);
                    }
                }
                if (hasOverride) {
                    if (table) {
                        // The mesh's material is built in a fresh copy and modulated there, so the
                        // override itself stays unchanged for the sub-sets that follow.
                        D3DMATERIAL9 m = FillLighting(*table, record);
                        ModulateMaterial(&m, reinterpret_cast<const float*>(&override));
                        device->SetMaterial(m);
                    } else {
                        device->SetMaterial(override);
                    }
                } else if (table) {
                    ApplyLighting(*table, record, *device);
                } else {
                    // Without this the sub-set would be drawn with the material of the one before
                    // it.
                    device->ResetMaterial();
                }
            }
        }
        device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(set.primitiveType), 0, set.minIndex, set.vertexCount,
                                     set.startIndex, set.primitiveCount);
    }
    // Keeps the last sub-set's material from carrying over into whatever is drawn next.
    if (draw == EDraw::FULL) device->ResetMaterial();
    // The two-stream form leaves its declaration on the device behind the
    // cache's back: give the device the format the cache holds, or a later
    // draw of that format would read through the declaration.
    if (part != kNone && !renderer.GetPart(part)->IsSingleStream() && device->GetCache().fvf != CDXRenderState::kUnset)
        device->GetDevice()->SetFVF(device->GetCache().fvf);
}

void CClothSimObject::RequestReset()
{
    if (CClothSimBase* sim = GetSimulation()) sim->RequestReset();
}

void CClothSimObject::UpdateAnchor()
{
    CClothSimBase* sim = GetSimulation();
    // The object's connector only decides whether the call is made. The simulation was handed its
    // own at set-up, so changing the connector through SetConnector alone does not pass the new
    // one on.
    if (!sim || !m_pConnector) return;
    sim->RefreshAnchor();
}

void CClothSimObject::SetMotionScale(float scale)
{
    if (CClothSimBase* sim = GetSimulation()) sim->SetMotionScale(scale);
}

DWORD CClothSimObject::GetDataId() const { return GetData() ? GetData()->GetId() : 0xFFFFFFFFu; }

void CClothSimObject::SetUserValue(WORD value)
{
    // The value lives in the simulation's head, not in the object, so a value set before any data
    // is in place is dropped.
    if (CClothSimBase* sim = GetSimulation()) sim->GetHead().userValue = value;
}

WORD CClothSimObject::GetUserValue() const
{
    // GetSimulation is not const, hence the cast; the value is only read.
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
    // The new set gains its reference before the old one loses its own, so passing the set already
    // in use cannot destroy it in between.
    if (set) set->AddRef();
    ReleaseResource(m_pTextureSet);
    m_pTextureSet = set;
}

C3DResource* CClothSimObject::ReleaseOldData(C3DResource* old)
{
    if (!old) return nullptr;
    // Release returns the references left. With two holders it gives 1 and the pointer goes back
    // to the caller; with this object as the last holder it gives 0 and the result is null. The
    // object's reference is gone either way, so the caller gets a pointer without a reference of
    // its own.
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
    // The reset follows the set-up directly, so the object has a shape to draw before its first
    // step.
    sim.Reset();
    data->GetRenderer().SetBound(nullptr);
    return true;
}

// Forgets this object as the owner of the buffers' shape.
void Unbind(CClothMeshData* data, const void* object)
{
    // A mark left behind would be a stale address: a later object created at the same place would
    // match it and be drawn with the old shape. A mark naming another object is left alone.
    if (data && data->GetRenderer().GetBound() == object) data->GetRenderer().SetBound(nullptr);
}

}  // namespace

CClothObject::~CClothObject()
{
    Unbind(m_pData, this);
    // The simulation was set up over the data's image, so it is torn down before the reference
    // that keeps the image alive is given up.
    m_sim.Destroy();
    ReleaseResource(m_pData);
}

C3DResource* CClothObject::SetClothData(CClothData* data, const SClothSimParam* params)
{
    Unbind(m_pData, this);
    m_sim.Destroy();
    C3DResource* old = m_pData;
    // While this is null, GetSimulation and GetData report nothing, and it is filled again only
    // after a successful set-up. Passing null data therefore just empties the object.
    m_pData = nullptr;
    if (data) {
        // Taken before the old data is released at the end, which makes it possible to set the
        // same data again: a count of 1 rises to 2, drops back to 1, and the resource survives.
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
    // Must come first, because the other overload passes the stored connector to the set-up. The
    // connector stays stored even if the data is refused.
    m_pConnector = connector;
    return SetClothData(data, params);
}

void CClothObject::BindMesh()
{
    if (!m_pData) return;
    CClothMeshRenderer& renderer = m_pData->GetRenderer();
    // Drawing the first and then the second pass of one object fills the buffers once. Two objects
    // over the same data that draw in turn refill them at each change.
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
    // The vertices fit the old data's layout, so they go along with it; a refused set-up leaves
    // the list empty.
    m_skinned.clear();
    if (data) {
        data->AddRef();
        if (SetUpAndReset(m_sim, data, m_pConnector, params)) {
            m_pData = data;
            m_skinned.resize(m_sim.GetLayout().vertexCount);
            // Skinned right after the reset, so the object can be drawn before its first Update.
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
    // The mesh is skinned from the state the step has just reached, so this has to follow the
    // simulation's update. Drawing reads only these vertices; leaving the call out would freeze
    // the visible shape while the simulation moves on.
    if (!m_skinned.empty()) m_sim.SkinMesh(m_skinned.data());
    m_pData->GetRenderer().SetBound(nullptr);
}

void CPonytailObject::BindMesh()
{
    if (!m_pData) return;
    CClothMeshRenderer& renderer = m_pData->GetRenderer();
    if (renderer.GetBound() == this) return;
    // Each part is filled from the already skinned vertices, so binding costs no new skinning.
    for (DWORD p = 0; p < renderer.GetPartCount(); ++p) renderer.GetPart(p)->FillFromPonytail(m_skinned.data());
    renderer.SetBound(this);
}

// ---------------------------------------------------------------------------
// Manager

CClothSimObject* CClothManager::Adopt(std::unique_ptr<CClothSimObject> object)
{
    // This is where a refused set-up shows: the object has no data, and it is destroyed on return
    // because it was not moved into the list.
    if (!object || !object->GetData()) return nullptr;
    m_objects.push_back(std::move(object));
    // The list holds pointers, so the address handed out stays valid when the list grows; it ends
    // with the object's removal.
    return m_objects.back().get();
}

namespace {

// The kind of a data resource by its type tag: 0 cloth, 1 ponytail, -1.
int DataKind(C3DResource* data)
{
    const auto* block = data ? static_cast<CDataResource*>(data->QueryType(CDataResource::GetClassTypeID())) : nullptr;
    // At least four bytes must be present before the tag is read from the image. Null, another
    // resource type or a shorter block counts as neither kind.
    return block && block->GetSize() >= 4 ? GetClothBlockKind(block->GetImage()) : -1;
}

}  // namespace

CClothData* CClothManager::AsClothData(C3DResource* data)
{
    // The tag is tested first and the class second. Null data has kind -1, so it is not
    // dereferenced here.
    return static_cast<CClothData*>(DataKind(data) == 0 ? data->QueryType(CClothData::GetClassTypeID()) : nullptr);
}

CPonytailData* CClothManager::AsPonytailData(C3DResource* data)
{
    return static_cast<CPonytailData*>(DataKind(data) == 1 ? data->QueryType(CPonytailData::GetClassTypeID())
                                                           : nullptr);
}

CClothSimObject* CClothManager::CreateObject(C3DResource* data, const CBoneConnector* connector)
{
    // A derived manager can override this method and name its own cloth and ponytail classes in
    // the same template.
    return CreateObjectOf<CClothObject, CPonytailObject>(data, connector);
}

void CClothManager::UpdateAll(float dt)
{
    for (auto& object : m_objects) object->Update(dt);
}

void CClothManager::DrawAll(C3DDevice* device)
{
    for (auto& object : m_objects) object->DrawOpaque(device);
}

void CClothManager::DrawSecondPassAll(C3DDevice* device)
{
    for (auto& object : m_objects) object->DrawTranslucent(device);
}

void CClothManager::DrawGeometryAll(C3DDevice* device)
{
    for (auto& object : m_objects) object->DrawOpaqueEx(device);
}

void CClothManager::DrawSecondPassTexturedAll(C3DDevice* device)
{
    for (auto& object : m_objects) object->DrawTranslucentEx(device);
}

void CClothManager::UpdateAnchors()
{
    for (auto& object : m_objects) object->UpdateAnchor();
}

void CClothManager::ResetAll()
{
    // Only files a request with each simulation; the list and the objects' data are left as they
    // are.
    for (auto& object : m_objects) object->RequestReset();
}

void CClothManager::RemoveById(WORD id)
{
    // The objects kept move to the front in their old order and the rest are destroyed: with user
    // values 5, 7, 5, removing 5 leaves only the 7. Pointers to the removed objects, and the
    // indices of those behind them, are no longer valid afterwards.
    m_objects.erase(std::remove_if(m_objects.begin(), m_objects.end(),
                                   [id](const std::unique_ptr<CClothSimObject>& o) { return o->GetUserValue() == id; }),
                    m_objects.end());
}
