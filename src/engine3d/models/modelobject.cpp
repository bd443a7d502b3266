/*
 * Poses a model as a hierarchy of frames, places it in the world and passes its drawing to the
 * model data. AttachModelData has the data build the frames and a texture clock, LinkToParent
 * hangs frames on those of another object, and the update passes turn each frame's components into
 * a local and then a world matrix. The frames' WORLD flags and the object's dirty flag tell how
 * current that work is: a placement change recomputes clean frames at once but only invalidates
 * dirty ones. The visibility tests and GetMatrix read the stored matrices without recomputing
 * them.
 */
#include "engine3d/models/modelobject.h"

#include <new>

#include "engine3d/device/device.h"
#include "engine3d/core/math3d.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/resources/textureset.h"

IMPLEMENT_TYPEID(C3DObject)
IMPLEMENT_TYPEID_BASE(CChildModelObject, C3DObject)
IMPLEMENT_TYPEID_BASE(CModelObject, CChildModelObject)

namespace {

D3DXVECTOR4 Row(const D3DXMATRIX& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]}; }

void SetRow(D3DXMATRIX& m, int r, const D3DXVECTOR4& v)
{
    m.m[r][0] = v.x;
    m.m[r][1] = v.y;
    m.m[r][2] = v.z;
    m.m[r][3] = v.w;
}

// Copies components without converting any rotation: a built frame keeps matrix row 1 in its
// quaternion member.
D3DXVECTOR4 ToVector(const D3DXQUATERNION& q) { return {q.x, q.y, q.z, q.w}; }

}  // namespace

// ---------------------------------------------------------------------------
// Frames

void SModelFrame::BuildLocalMatrix()
{
    // A built frame already holds matrix rows in scale, rotation and angles; a second pass would
    // read those rows as components.
    if (flags & LOCAL) return;
    D3DXMATRIX rows;
    SetMatrixIdentity(&rows);
    // A quaternion wins over angles when both flags are set; with neither, the rotation stays
    // identity.
    if (flags & QUATERNION)
        QuaternionToMatrix(&rows, rotation);
    else if (flags & ANGLES)
        MatrixRotationXYZ(&rows, angles.x, angles.y, angles.z);
    if (flags & SCALE) ScaleMatrixRows(&rows, rows, scale);
    // Plain assignment drops the component, BLENDED and WORLD flags together, so the rows stored
    // next are not taken for a scale or a rotation again.
    flags = LOCAL;
    scale = Row(rows, 0);
    const D3DXVECTOR4 r1 = Row(rows, 1);
    rotation = D3DXQUATERNION(r1.x, r1.y, r1.z, r1.w);
    angles = Row(rows, 2);
}

D3DXMATRIX SModelFrame::GetLocalMatrix() const
{
    // Makes sense only after BuildLocalMatrix: a fresh frame would give its scale (1, 1, 1, 1) as
    // row 0.
    D3DXMATRIX m;
    SetRow(m, 0, scale);
    SetRow(m, 1, ToVector(rotation));
    SetRow(m, 2, angles);
    SetRow(m, 3, translation);
    return m;
}

void SModelFrame::UpdateWorld(const D3DXMATRIX* root)
{
    BuildLocalMatrix();
    const D3DXMATRIX local = GetLocalMatrix();
    // The parent's world matrix is taken as it stands, so the parent must have been updated first.
    // A frame with a parent ignores root.
    if (parent)
        D3DXMatrixMultiply(&world, &local, &parent->world);
    else if (root)
        D3DXMatrixMultiply(&world, &local, root);
    else
        world = local;
    flags |= WORLD;
}

// ---------------------------------------------------------------------------
// CChildModelObject

CChildModelObject::CChildModelObject() = default;

CChildModelObject::~CChildModelObject()
{
    // The clock and the frames were made by the model data, so they go while its reference is
    // still held.
    CModelData::DestroyTextureClock(m_pTextureClock);
    m_pTextureClock = nullptr;
    FreeFrames();
    if (m_pModelData) static_cast<C3DResource*>(m_pModelData)->Release();
    m_pModelData = nullptr;
    m_dwTextureParameter = 0;
    if (m_pTextureData) m_pTextureData->Release();
    m_pTextureData = nullptr;
}

void CChildModelObject::FreeFrames()
{
    delete[] m_pFrames;
    m_pFrames = nullptr;
    m_nFrames = 0;
}

bool CChildModelObject::ResizeFrames(DWORD count)
{
    // An equal count keeps the array and the poses in it. Any other count frees it, which ends the
    // frame pointers taken from it, including those in linked children.
    if (count == m_nFrames) return true;
    FreeFrames();
    if (count == 0) return true;
    m_pFrames = new (std::nothrow) SModelFrame[count];
    // The old frames are already gone here, so a failure leaves the object with no frames and a
    // count of 0.
    if (!m_pFrames) return false;
    m_nFrames = count;
    return true;
}

CModelData* CChildModelObject::AttachModelData(CModelData* data)
{
    if (data == m_pModelData) return data;
    CModelData* previous = nullptr;
    if (m_pModelData) {
        CModelData::DestroyTextureClock(m_pTextureClock);
        m_pTextureClock = nullptr;
        FreeFrames();
        // The pointer returned carries no reference; it only tells the caller that others still
        // hold the old data.
        if (static_cast<C3DResource*>(m_pModelData)->Release() > 0) previous = m_pModelData;
    }
    m_pModelData = data;
    if (data) {
        static_cast<C3DResource*>(data)->AddRef();
        data->BuildFrames(*this);
        m_pTextureClock = data->CreateTextureClock();
        // The new frames know nothing of the earlier link, so the remembered parent and frame
        // index are applied again.
        if (m_pParent && m_pParent->m_pModelData) LinkToParent(m_pParent, m_nParentFrame);
    }
    return previous;
}

void CChildModelObject::LinkToParent(CChildModelObject* parent, int parentFrame)
{
    m_pParent = parent;
    // With no frames there is nothing to hang. The parent is remembered with frame 0, and
    // AttachModelData makes the link once there is data.
    if (m_nFrames == 0) {
        m_nParentFrame = 0;
        return;
    }
    const DWORD links = m_pModelData ? m_pModelData->GetLinkCount() : 0;
    // Unlinking turns the linked frames back into root frames; -1 also stops GetFrame from falling
    // back to the parent.
    if (!parent || !parent->m_pModelData) {
        for (DWORD j = 0; j < links; ++j) {
            DWORD own = 0;
            m_pModelData->GetLink(j, &own, nullptr);
            if (own < m_nFrames) m_pFrames[own].parent = nullptr;
        }
        m_nParentFrame = -1;
        return;
    }
    DWORD first = 0;
    // A link table in the model data takes precedence over the caller's parentFrame, here and for
    // each link below.
    const bool table = m_pModelData->GetLink(0, nullptr, &first) != 0;
    m_nParentFrame = table ? static_cast<int>(first) : parentFrame;
    for (DWORD j = 0; j < links; ++j) {
        DWORD own = 0, q = static_cast<DWORD>(parentFrame);
        if (!m_pModelData->GetLink(j, &own, &q)) q = static_cast<DWORD>(parentFrame);
        // A parentFrame of -1 has become 0xFFFFFFFF and fails this test, so the frame keeps the
        // parent it had.
        if (q < parent->m_nFrames && own < m_nFrames) m_pFrames[own].parent = &parent->m_pFrames[q];
    }
    // While the parent's frames are dirty their world matrices are out of date, so the child's are
    // left for a later update.
    if (!parent->m_bFramesDirty) UpdateLinkedFrameMatrices();
}

void CChildModelObject::UpdateFrameMatrices(const D3DXMATRIX& root)
{
    if (!m_pFrames) return;
    for (DWORD i = 0; i < m_nFrames; ++i) m_pFrames[i].UpdateWorld(&root);
    m_bFramesDirty = FALSE;
}

DWORD CChildModelObject::UpdateLinkedFrameMatrices()
{
    if (!m_pFrames) return 0;
    for (DWORD i = 0; i < m_nFrames; ++i) m_pFrames[i].UpdateWorld(nullptr);
    m_bFramesDirty = FALSE;
    return m_nFrames;
}

void CChildModelObject::SetFrameMatrix(DWORD index, const D3DXMATRIX& matrix)
{
    if (!m_pFrames || index >= m_nFrames) return;
    m_pFrames[index].flags &= ~SModelFrame::WORLD;
    // Clears WORLD down the hierarchy in one pass, as parents come first. With frame 1 hanging
    // from 0, 2 from 1 and 3 from 0, overriding 1 clears 2, while 3 keeps its matrix because 0
    // still has WORLD.
    for (DWORD j = index + 1; j < m_nFrames; ++j) {
        SModelFrame& f = m_pFrames[j];
        if ((f.flags & SModelFrame::WORLD) && f.parent && !(f.parent->flags & SModelFrame::WORLD))
            f.flags &= ~SModelFrame::WORLD;
    }
    m_pFrames[index].world = matrix;
    // Drops LOCAL and the component flags too. The override lasts until the next UpdateWorld of
    // this frame, which builds identity rows plus the stored translation.
    m_pFrames[index].flags = SModelFrame::WORLD;
    for (DWORD j = index + 1; j < m_nFrames; ++j)
        if (!(m_pFrames[j].flags & SModelFrame::WORLD)) m_pFrames[j].UpdateWorld(nullptr);
}

void CChildModelObject::InvalidateFrames()
{
    if (!m_pFrames) return;
    // LOCAL stays set, so built local matrices are reused when the world matrices are next
    // computed.
    for (DWORD i = 0; i < m_nFrames; ++i) m_pFrames[i].flags &= ~SModelFrame::WORLD;
    m_bFramesDirty = TRUE;
}

C3DResource* CChildModelObject::SetTextureData(C3DResource* textures, DWORD parameter)
{
    // Stored before the comparison, so the parameter can change while the textures stay the same.
    m_dwTextureParameter = parameter;
    if (textures == m_pTextureData) return textures;
    C3DResource* old = m_pTextureData;
    m_pTextureData = textures;
    if (textures) textures->AddRef();
    if (old && old->Release() > 0) return old;
    return nullptr;
}

CTextureSet* CChildModelObject::GetTextureSet() const
{
    return m_pTextureData ? static_cast<CTextureSet*>(m_pTextureData->QueryType(CTextureSet::GetClassTypeID()))
                          : nullptr;
}

SModelFrame* CChildModelObject::GetFrame(DWORD index) const
{
    if (index < m_nFrames) return &m_pFrames[index];
    // The requested index is dropped in favour of the link's: with one own frame and parent frame
    // 5, GetFrame(3) gives the parent's frame 5. The parent may pass the request on to its own
    // parent in the same way.
    if (m_pParent && m_nParentFrame >= 0) return m_pParent->GetFrame(static_cast<DWORD>(m_nParentFrame));
    return nullptr;
}

void CChildModelObject::AdvanceClock(float elapsed)
{
    if (m_pTextureClock) m_pTextureClock->Advance(this, elapsed);
}

void CChildModelObject::Update(float elapsed) { AdvanceClock(elapsed); }

// The point needs a w of 1 for the view's translation to count; the callers pass row 3 of a world
// matrix.
float CChildModelObject::ViewDepth(C3DDevice* device, const D3DXVECTOR4& point)
{
    D3DXVECTOR4 view;
    if (const CCamera* camera = device->GetCamera()) {
        D3DXVec4Transform(&view, &point, &camera->GetView());
        return view.z;
    }
    // Without a camera the cache's left-handed view: its z turned back.
    D3DXVec4Transform(&view, &point, &device->GetView());
    return -view.z;
}

int CChildModelObject::IsVisible(C3DDevice* device, float* depth)
{
    if (!m_pModelData || !device) return 0;
    // An object without frames of its own is tested at the parent frame it hangs from.
    const SModelFrame* frame = m_nFrames ? &m_pFrames[0] : GetFrame(0);
    if (!frame) return 0;
    D3DXVECTOR4 minimum, maximum;
    GetBoundingBox(&minimum, &maximum);
    if (!device->GetViewFrustum().IsBoxVisible(frame->world, minimum, maximum)) return 0;
    if (depth) *depth = ViewDepth(device, Row(frame->world, 3));
    return 1;
}

void CChildModelObject::GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum)
{
    *minimum = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
    *maximum = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
    if (m_pModelData) m_pModelData->GetBoundingBox(minimum, maximum);
}

void CChildModelObject::DrawOpaque(C3DDevice* device)
{
    if (m_pModelData && device) m_pModelData->DrawOpaque(device, this);
}

void CChildModelObject::DrawTranslucent(C3DDevice* device)
{
    if (m_pModelData && device) m_pModelData->DrawTranslucent(device, this);
}

int CChildModelObject::GetMaterialOverride(D3DMATERIAL9*) { return 0; }

D3DXMATRIX* CChildModelObject::GetMatrix(D3DXMATRIX* out, int index)
{
    const SModelFrame* frame = index >= 0 ? GetFrame(static_cast<DWORD>(index)) : nullptr;
    if (frame)
        *out = frame->world;
    else
        SetMatrixIdentity(out);
    return out;
}

D3DXMATRIX* CChildModelObject::GetRigidMatrix(D3DXMATRIX* out, int index)
{
    D3DXMATRIX m;
    // Goes through the virtual GetMatrix, so a CModelObject without such a frame yields its world
    // matrix here instead of identity.
    GetMatrix(&m, index);
    return RigidFromMatrix(out, m);
}

// ---------------------------------------------------------------------------
// CModelObject

CModelObject::CModelObject() { SetMatrixIdentity(&m_world); }

CModelObject::~CModelObject()
{
    if (m_pController) {
        IModelController* controller = m_pController;
        // Cleared before the call, so a Detach that calls SetController on this object does not
        // detach a second time.
        m_pController = nullptr;
        controller->Detach(this);
    }
}

CModelData* CModelObject::SetModelData(CModelData* data)
{
    if (data == GetModelData()) return data;
    CModelData* previous = AttachModelData(data);
    // Attaching leaves root frames without the placement; this pass multiplies them by m_world.
    if (data) UpdateFrameMatrices(m_world);
    return previous;
}

void CModelObject::RefreshFrames()
{
    // Dirty frames await a new pass after posing, so computing their matrices now would be wasted
    // work.
    if (AreFramesDirty())
        InvalidateFrames();
    else
        UpdateFrameMatrices(m_world);
}

void CModelObject::SetWorldMatrix(const D3DXMATRIX& world)
{
    m_world = world;
    RefreshFrames();
}

void CModelObject::SetPositionRotation(const D3DXVECTOR4& position, const D3DXVECTOR4& direction)
{
    // The old up row is read before the matrix is overwritten and guides the new orientation.
    const D3DXVECTOR4 up = Row(m_world, 1);
    MatrixFromDirection(&m_world, direction, up);
    SetRow(m_world, 3, position);
    RefreshFrames();
}

void CModelObject::Translate(const D3DXVECTOR4& offset)
{
    m_world._41 += offset.x;
    m_world._42 += offset.y;
    m_world._43 += offset.z;
    // The offset needs a w of 0: with 1, _44 would go from 1 to 2 and the matrix would no longer
    // be affine.
    m_world._44 += offset.w;
    RefreshFrames();
}

void CModelObject::SetController(IModelController* controller)
{
    // The controller is not owned, only told. Setting the same one again detaches and reattaches
    // it.
    if (m_pController) m_pController->Detach(this);
    m_pController = controller;
    if (controller) controller->Attach(this);
}

void CModelObject::Update(float elapsed)
{
    if (m_pController) m_pController->Update(this, elapsed);
    AdvanceClock(elapsed);
}

int CModelObject::IsVisible(C3DDevice* device, float* depth)
{
    if (!device) return 0;
    D3DXVECTOR4 minimum, maximum;
    GetBoundingBox(&minimum, &maximum);
    // Uses the placement and not frame 0, so an animated root frame does not move the tested box.
    // Without model data the box is a single point at the object's origin.
    if (!device->GetViewFrustum().IsBoxVisible(m_world, minimum, maximum)) return 0;
    if (depth) *depth = ViewDepth(device, Row(m_world, 3));
    return 1;
}

D3DXMATRIX* CModelObject::GetMatrix(D3DXMATRIX* out, int index)
{
    if (index >= 0 && GetFrame(static_cast<DWORD>(index))) return CChildModelObject::GetMatrix(out, index);
    *out = m_world;
    return out;
}
