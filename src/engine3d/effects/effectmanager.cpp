/*
 * Keeps the running effects of one manager, advances them each frame and draws them through depth
 * buckets. Creating an effect lays an object and its parts out in one block, enters the parts in a
 * flat table and links the object into a list; updates and draw submission walk the table, while
 * destruction and release walk the list. A frame runs in two steps: preparation refills the
 * buckets with raw item pointers, then drawing walks them from the far end. After-images replay a
 * part under stored matrices, and their wrapped items land in the same buckets. Textures, cached
 * effects and the shared particle buffer are counted or cleared as effects come and go.
 */
#include "engine3d/effects/effectmanager.h"

#include <cmath>
#include <cstring>
#include <new>

#include "common/hostregistration.h"
#include "engine3d/core/alignedmemory.h"
#include "engine3d/core/camera.h"
#include "engine3d/device/device.h"
#include "engine3d/particles/effectdata.h"
#include "engine3d/particles/particlememory.h"
#include "engine3d/resources/textureset.h"

IMPLEMENT_TYPEID(CEffectCameraView)

namespace {

// Codes to every element (255), the emitter list (0x91) and every emitter
// (0xFF): emit with placement (5) and set a parameter (6).
constexpr DWORD kEmitToAllEmitters = kEffectEmitMessage;
constexpr DWORD kParameterToAllEmitters = kEffectParameterMessage;

// The object head is rounded up to a multiple of 16 so that the part array behind it keeps the
// block's 16-byte alignment; a head of 100 bytes would take 112.
constexpr size_t kObjectHeadBytes = (sizeof(CEffectObject) + 15) & ~size_t{15};
// Bounds the stack array in CCopyEffectList::Submit; once 256 frames have passed the cull, later
// frames and records are not looked at.
constexpr int kMaxVisibleFrames = 256;

// Casts by type ID instead of by C++ type. A null resource gives null, so callers can pass a
// failed lookup straight through.
template <class T>
T* QueryResource(C3DResource* resource)
{
    return resource ? static_cast<T*>(resource->QueryType(T::GetClassTypeID())) : nullptr;
}

}  // namespace

// Init falls back on this lookup when the constructor was given no host.
IEffectHost* GetEffectHost() { return FindRegisteredHost<IEffectHost>(); }

// The inverse of the view matrix is the camera's own placement in the world, which lets the camera
// serve as a matrix source. The index is ignored because there is just one matrix.
D3DXMATRIX* CEffectCameraView::GetMatrix(D3DXMATRIX* out, int) { return InvertMatrixGaussJordan(out, camera.view); }

D3DXMATRIX* CEffectCameraView::GetRigidMatrix(D3DXMATRIX* out, int index) { return GetMatrix(out, index); }

// Effect objects

void CEffectObject::SetEnabled(BOOL enabled)
{
    for (int i = 0; i < m_nParts; ++i) m_pParts[i].SetEnabled(enabled);
}

// The flags go to each part alike; StartCopyEffect relies on this to mark an effect for
// CCopyEffectList::Submit.
void CEffectObject::SetDrawFlags(DWORD flags)
{
    for (int i = 0; i < m_nParts; ++i) m_pParts[i].SetDrawFlags(flags);
}

void CEffectObject::Reset()
{
    for (int i = 0; i < m_nParts; ++i) m_pParts[i].Reset();
}

// Each part receives the same parameter pointer, one after the other, so a change made by one part
// would be seen by the next.
void CEffectObject::PostMessage(DWORD code, void* parameter)
{
    for (int i = 0; i < m_nParts; ++i) m_pParts[i].PostMessage(code, parameter);
}

void CEffectObject::StartFade()
{
    for (int i = 0; i < m_nParts; ++i) m_pParts[i].StartFade();
}

void CEffectObject::Update(float dt)
{
    for (int i = 0; i < m_nParts; ++i) m_pParts[i].Update(dt);
}

// One unfinished part keeps the whole object alive. An object without parts counts as finished.
BOOL CEffectObject::IsAlive()
{
    for (int i = 0; i < m_nParts; ++i)
        if (!m_pParts[i].IsFinished()) return TRUE;
    return FALSE;
}

// Overwrites the whole translation row, w included, and leaves rotation and scale alone. The
// caller must therefore supply the w the matrix needs, normally 1.
void CEffectObject::SetPosition(const D3DXVECTOR4& position)
{
    for (int i = 0; i < m_nParts; ++i) std::memcpy(&m_pParts[i].GetMatrix().m[3][0], &position, 16);
}

void CEffectObject::SetMatrix(const D3DXMATRIX& matrix)
{
    for (int i = 0; i < m_nParts; ++i) m_pParts[i].GetMatrix() = matrix;
}

// After-images

int CCopyEffectList::Allocate(DWORD bytes)
{
    Free();
    // Rounds down to whole 16-byte units: 1000 bytes become 992, and a request below 16 becomes 0
    // and is refused.
    bytes &= ~DWORD{15};
    if (bytes == 0) return 0;
    m_pBuffer = static_cast<BYTE*>(AlignedAllocZeroed16(bytes));
    if (!m_pBuffer) return 0;
    m_dwSize = bytes;
    Reset();
    return 1;
}

void CCopyEffectList::Free()
{
    AlignedFree(m_pBuffer);
    m_pBuffer = nullptr;
    m_dwSize = 0;
    Reset();
}

// Forgets the contents but keeps the buffer. The record cursor starts at the buffer's end because
// records are placed downwards from there.
void CCopyEffectList::Reset()
{
    m_nRecords = 0;
    m_dwFrameCursor = 0;
    m_dwRecordCursor = m_dwSize;
    m_dwCommandCursor = 0;
    m_pFrame = nullptr;
    m_nVisible = 0;
}

// Record 0 is the last one in the buffer and higher indices lie at lower addresses, so the newest
// record sits exactly at m_dwRecordCursor.
CCopyEffectList::SRecord* CCopyEffectList::RecordAt(int index) const
{
    return reinterpret_cast<SRecord*>(m_pBuffer + m_dwSize - (index + 1) * sizeof(SRecord));
}

// Reserves space for all maxFrames matrices at once, so AddFrame never has to move anything. The
// gap it takes from is also used by the draw commands, so records must not be added between
// Prepare and Draw.
CCopyEffectList::SRecord* CCopyEffectList::AddRecord(CEffectPart* key, int maxFrames, float radius)
{
    // The upper limit comes from the WORD fields that hold the frame counts.
    if (!m_pBuffer || !key || maxFrames <= 0 || maxFrames > 0xFFFF) return nullptr;
    const DWORD frames = static_cast<DWORD>(maxFrames) * sizeof(D3DXMATRIX);
    // The first test must come before the second: the cursors are unsigned, and without it the
    // subtraction could wrap to a huge free size. Sixteen frames, for instance, need 1024 bytes
    // besides the record.
    if (m_dwRecordCursor < m_dwFrameCursor + sizeof(SRecord) ||
        frames > m_dwRecordCursor - m_dwFrameCursor - sizeof(SRecord))
        return nullptr;
    m_dwRecordCursor -= sizeof(SRecord);
    SRecord* record = RecordAt(m_nRecords++);
    *record = {key, radius, static_cast<WORD>(maxFrames), 0, m_dwFrameCursor};
    m_dwFrameCursor += frames;
    return record;
}

CCopyEffectList::SRecord* CCopyEffectList::FindRecord(const CEffectPart* key)
{
    for (int i = 0; i < m_nRecords; ++i)
        if (RecordAt(i)->key == key) return RecordAt(i);
    return nullptr;
}

// Removes each record of this part and closes both gaps, which keeps frames and records packed and
// in the same order. Record and frame pointers obtained earlier are no longer valid afterwards.
void CCopyEffectList::RemoveRecord(const CEffectPart* key)
{
    for (int i = 0; i < m_nRecords; ++i) {
        SRecord* record = RecordAt(i);
        if (record->key != key) continue;
        // The later records' frames move down over its frames, the later
        // records up over it.
        const DWORD start = record->frames;
        const DWORD bytes = static_cast<DWORD>(record->maxFrames) * sizeof(D3DXMATRIX);
        // With start 640, ten frames (640 bytes) and the frame cursor at 2560, the 1280 bytes from
        // 1280 on move down to 640 and the cursor ends at 1920. The ranges may overlap, hence
        // memmove.
        std::memmove(m_pBuffer + start, m_pBuffer + start + bytes, m_dwFrameCursor - start - bytes);
        for (int j = i; j + 1 < m_nRecords; ++j) {
            *RecordAt(j) = *RecordAt(j + 1);
            // Frames are laid out in record order, so each later record's frames lay above the
            // removed block and have just moved down by its size.
            RecordAt(j)->frames -= bytes;
        }
        --m_nRecords;
        m_dwRecordCursor += sizeof(SRecord);
        m_dwFrameCursor -= bytes;
        // The next record has slid into index i, so the same index is looked at again.
        --i;
    }
}

// Returns the index of the stored frame, or -1 for a null record or a full one; old frames are not
// overwritten. Accepting null lets AddCopyFrame pass the result of FindRecord unchecked.
int CCopyEffectList::AddFrame(SRecord* record, const D3DXMATRIX& frame)
{
    if (!record || record->frameCount >= record->maxFrames) return -1;
    std::memcpy(FrameBytes(record->frames + record->frameCount * sizeof(D3DXMATRIX)), &frame, sizeof(D3DXMATRIX));
    return record->frameCount++;
}

const D3DXMATRIX* CCopyEffectList::GetFrame(const SRecord* record, int index) const
{
    if (!record || index < 0 || index >= record->frameCount) return nullptr;
    return reinterpret_cast<const D3DXMATRIX*>(FrameBytes(record->frames + index * sizeof(D3DXMATRIX)));
}

// Collects the frames that may be visible, sorts them by clip w, and has each part submit its
// elements with this list as the receiver. The items come back through AddDrawItem, which wraps
// them with the frame's matrix and passes them to the owner.
void CCopyEffectList::Submit(const CEffectCamera& camera)
{
    m_nVisible = 0;
    if (!m_pBuffer) return;
    // Commands restart right after the last reserved frame, which discards those of the previous
    // frame.
    m_dwCommandCursor = m_dwFrameCursor;
    struct SVisible {
        float w;
        const D3DXMATRIX* frame;
        CEffectPart* key;
    };
    SVisible visible[kMaxVisibleFrames];
    int count = 0;
    const D3DXMATRIX& p = camera.projection;
    for (int i = 0; i < m_nRecords && count < kMaxVisibleFrames; ++i) {
        SRecord* record = RecordAt(i);
        if (!(record->key->GetDrawFlags() & EFFECT_DRAW_COPIES)) continue;
        D3DXMATRIX placement;
        record->key->GetConnectorMatrix(&placement, 0);
        // The part's own position is moved by the stored frame, so a frame is a further transform
        // on top of the part's placement and not a replacement for it.
        const D3DXVECTOR4 position(placement._41, placement._42, placement._43, 1.0f);
        // The projection's diagonal turns the radius into clip-space margins. A radius of 2 with
        // _11 at 1.5 widens the side planes by 3, so at w 10 an x of up to 13 still passes.
        const float rx = record->radius * std::fabs(p._11), ry = record->radius * std::fabs(p._22),
                    rz = record->radius * std::fabs(p._33);
        for (int f = 0; f < record->frameCount && count < kMaxVisibleFrames; ++f) {
            const D3DXMATRIX* frame = GetFrame(record, f);
            D3DXVECTOR4 world, clip;
            D3DXVec4Transform(&world, &position, frame);
            D3DXVec4Transform(&clip, &world, &camera.viewProjection);
            if (clip.x < -clip.w - rx || clip.x > clip.w + rx || clip.y < -clip.w - ry || clip.y > clip.w + ry ||
                clip.z < -rz || clip.z > clip.w + rz)
                continue;
            // Kept in ascending clip w.
            int at = count;
            // Insertion from the back: with 3 and 8 stored, a w of 5 shifts the 8 up and lands
            // between them. Equal values keep their order of arrival.
            while (at > 0 && visible[at - 1].w > clip.w) {
                visible[at] = visible[at - 1];
                --at;
            }
            visible[at] = {clip.w, frame, record->key};
            ++count;
        }
    }
    m_nVisible = count;
    for (int i = 0; i < count; ++i) {
        // Smaller clip w comes first, so when the command space runs out it is the frames with the
        // largest w that go without.
        if (m_dwRecordCursor - m_dwCommandCursor < sizeof(SEffectNestedItem)) break;
        CEffectCamera copy = camera;
        // Putting the frame in front of the view makes the part's unchanged world geometry appear
        // displaced by that frame.
        D3DXMatrixMultiply(&copy.view, visible[i].frame, &camera.view);
        D3DXMatrixMultiply(&copy.viewProjection, visible[i].frame, &camera.viewProjection);
        // AddDrawItem has no parameter for the frame and reads it from here, so it must be set
        // before the elements are submitted.
        m_pFrame = visible[i].frame;
        visible[i].key->SubmitElements(this, &copy);
    }
    m_pFrame = nullptr;
}

// Wraps an item in a nested one built inside the command area, because the same item can be
// submitted once per frame with different matrices. Without room the item is dropped.
void CCopyEffectList::AddDrawItem(SEffectRenderItem* item, float depth, DWORD flags)
{
    // The order test guards the unsigned subtraction after it. The cursor advances by a size
    // rounded up to 16, so it can end up slightly beyond the record cursor.
    if (!m_pBuffer || m_dwRecordCursor < m_dwCommandCursor ||
        m_dwRecordCursor - m_dwCommandCursor < sizeof(SEffectNestedItem))
        return;
    auto* nested = ::new (m_pBuffer + m_dwCommandCursor) SEffectNestedItem;
    nested->kind = EFFECT_ITEM_NESTED;
    // Blend mode and texture are copied up so that the manager can sort the wrapper like a plain
    // item.
    nested->blendMode = item->blendMode;
    nested->textureId = item->textureId;
    nested->item = item;
    nested->matrix = m_pFrame;
    m_dwCommandCursor += (sizeof(SEffectNestedItem) + 15) & ~DWORD{15};
    if (m_pOwner) m_pOwner->AddDrawItem(nested, depth, flags);
}

// The manager

CEffectManager::CEffectManager(IEffectHost* host) : m_pHost(host) { CLinkedListItem::InitList(m_head, m_tail); }

// Copy effects go first, while their slots and records still exist. The cached pointers are merely
// dropped: those objects are still in the list, and Uninit destroys them.
CEffectManager::~CEffectManager()
{
    DestroyAllCopyEffects();
    for (CEffectObject*& cached : m_cached) cached = nullptr;
    Uninit();
}

// Counts the users of the shared particle buffer, one for each manager whose Init succeeded and
// that has not been shut down.
int CEffectManager::GetInitialisedCount() { return CParticleBufferShare::Current().GetUsers(); }

// Returns 1 once the renderer and the shared particle buffer are ready. A second call, or a bucket
// count of 0 or less, returns 0 and changes nothing.
int CEffectManager::Init(C3DDevice* device, int buckets, int partReserve, int textureReserve)
{
    if (buckets <= 0 || m_bInitialised) return 0;
    if (!m_pHost) m_pHost = GetEffectHost();
    m_parts.reserve(static_cast<size_t>(partReserve > 0 ? partReserve : 0));
    m_textures.reserve(static_cast<size_t>(textureReserve > 0 ? textureReserve : 0));
    m_textureUses.reserve(m_textures.capacity());
    m_buckets.assign(static_cast<size_t>(buckets), nullptr);
    if (!m_renderer.Init(device, m_textures.data(), m_textures.data() + m_textures.size(), 12288)) {
        // m_bInitialised is still FALSE here, so Uninit cleans up without giving back a particle
        // user that was never added.
        Uninit();
        return 0;
    }
    CParticleBufferShare& particles = CParticleBufferShare::Current();
    // Only the first user creates the buffer; later managers just add themselves to the count.
    if (particles.GetUsers() == 0 && !particles.Create(&m_dwEffectContext, kParticleBufferSize)) {
        Uninit();
        return 0;
    }
    particles.AddUser();
    m_pParticles = &particles;
    m_bInitialised = TRUE;
    return 1;
}

void CEffectManager::Uninit()
{
    // Effects must go first: destroying them still uses the copy records, the texture slots and
    // the part table.
    DestroyAllEffects();
    if (m_bHeldTexture) ReleaseTexture(m_nHeldTextureSlot);
    m_bHeldTexture = FALSE;
    m_copies.Free();
    // The last user destroys the shared buffer. Clearing the flag below keeps a repeated call,
    // such as the destructor's, from lowering the count twice.
    if (m_bInitialised && m_pParticles && m_pParticles->RemoveUser() == 0) m_pParticles->Destroy();
    m_pParticles = nullptr;
    m_bInitialised = FALSE;
    m_buckets.clear();
    m_renderer.Shutdown();
}

// Reuses the slot that already holds this set, then the first empty slot, then a new one. Slots
// are never moved or compacted, because the texture numbers of the parts are derived from them.
int CEffectManager::RegisterTexture(CTextureSet* set)
{
    int slot = -1;
    for (size_t i = 0; i < m_textures.size() && slot < 0; ++i)
        if (m_textures[i] == set) slot = static_cast<int>(i);
    for (size_t i = 0; i < m_textures.size() && slot < 0; ++i)
        if (!m_textures[i]) slot = static_cast<int>(i);
    if (slot < 0) {
        slot = static_cast<int>(m_textures.size());
        m_textures.push_back(nullptr);
        m_textureUses.push_back(0);
        // The vector may have moved and its end has changed, so the renderer needs the new range.
        m_renderer.SetTextureSets(m_textures.data(), m_textures.data() + m_textures.size());
    }
    m_textures[slot] = set;
    ++m_textureUses[slot];
    // One reference is taken per registration, even for a shared slot, and ReleaseTexture gives
    // back one per call.
    set->AddRef();
    return slot;
}

CTextureSet* CEffectManager::ReleaseTexture(int slot)
{
    // Effects without a texture carry slot -1 and end here, so callers need no test of their own.
    if (slot < 0 || static_cast<size_t>(slot) >= m_textures.size() || !m_textures[slot]) return nullptr;
    CTextureSet* set = m_textures[slot];
    if (--m_textureUses[slot] <= 0) {
        m_textureUses[slot] = 0;
        m_textures[slot] = nullptr;
    }
    set->Release();
    return set;
}

// Builds the object and its parts in a single aligned block, without entering it in the list or
// the part table; AddEffect does that.
CEffectObject* CEffectManager::CreateEffectObject(CEffectData* data, int textureIndex, const void* releaseMarker)
{
    if (!data) return nullptr;
    const DWORD parts = data->GetPartCount();
    void* block = AlignedAlloc16(kObjectHeadBytes + static_cast<size_t>(parts) * sizeof(CEffectPart));
    if (!block) return nullptr;
    auto* object = ::new (block) CEffectObject;
    object->m_pOwner = this;
    object->m_pReleaseMarker = releaseMarker;
    object->m_pParts = reinterpret_cast<CEffectPart*>(static_cast<BYTE*>(block) + kObjectHeadBytes);
    for (DWORD i = 0; i < parts; ++i) {
        ::new (&object->m_pParts[i]) CEffectPart;
        // Counted as each part is constructed, because FreeObject runs exactly this many
        // destructors. All parts are constructed before the first Init, so a failure halfway can
        // free them all.
        ++object->m_nParts;
    }
    for (DWORD i = 0; i < parts; ++i) {
        // Each texture slot owns a range of 1024 numbers, so slot 3 starts at 3072. An index of -1
        // leaves the part's base as it is.
        if (textureIndex != -1) object->m_pParts[i].SetTextureBase(textureIndex * 1024);
        if (!object->m_pParts[i].Init(*data, i, &m_dwEffectContext, nullptr)) {
            FreeObject(object);
            return nullptr;
        }
    }
    return object;
}

// Undoes the placement new calls by hand, since the parts live in the object's block and go with
// its single free. The object must already be out of the list and the tables.
void CEffectManager::FreeObject(CEffectObject* object)
{
    for (int i = 0; i < object->m_nParts; ++i) object->m_pParts[i].~CEffectPart();
    object->~CEffectObject();
    AlignedFree(object);
}

// A single part may fill a hole left in the table, but several parts need consecutive slots and
// are appended: three parts on a table of 10 take 10 to 12.
void CEffectManager::AddEffect(CEffectObject* object)
{
    int first = -1;
    if (object->m_nParts == 1)
        for (size_t i = 0; i < m_parts.size() && first < 0; ++i)
            if (!m_parts[i]) first = static_cast<int>(i);
    if (first < 0) {
        first = static_cast<int>(m_parts.size());
        m_parts.resize(m_parts.size() + static_cast<size_t>(object->m_nParts), nullptr);
    }
    object->m_nFirstSlot = first;
    for (int i = 0; i < object->m_nParts; ++i) {
        m_parts[static_cast<size_t>(first) + static_cast<size_t>(i)] = &object->m_pParts[i];
        object->m_pParts[i].SetContextSlot(1, &m_cameraView);
    }
    m_tail.InsertBefore(object);
}

CEffectObject* CEffectManager::CreateEffect(CEffectData* data, CTextureSet* textureSet, const void* releaseMarker)
{
    if (!data) return nullptr;
    const int texture = textureSet ? RegisterTexture(textureSet) : -1;
    CEffectObject* object = CreateEffectObject(data, texture, releaseMarker);
    if (!object) {
        ReleaseTexture(texture);
        return nullptr;
    }
    object->m_nTextureIndex = texture;
    AddEffect(object);
    return object;
}

// Removes each pointer the manager holds to the object before freeing it. Null and objects of
// another manager are ignored.
void CEffectManager::DestroyEffect(CEffectObject* object)
{
    if (!object || object->m_pOwner != this) return;
    // Records are keyed by part address and Submit dereferences the key, so they must go before
    // the parts do.
    for (int i = 0; i < object->m_nParts; ++i) m_copies.RemoveRecord(&object->m_pParts[i]);
    // Whoever keeps the object here lets go of it.
    for (CEffectObject*& cached : m_cached)
        if (cached == object) cached = nullptr;
    for (SCopyEffect& copy : m_copyArray)
        if (copy.object == object) copy.object = nullptr;
    ReleaseTexture(object->m_nTextureIndex);
    if (object->m_nFirstSlot >= 0)
        for (int i = 0; i < object->m_nParts; ++i) {
            const size_t slot = static_cast<size_t>(object->m_nFirstSlot) + static_cast<size_t>(i);
            // The slot is cleared only if it still holds this part. The table keeps its length,
            // leaving a hole for a later single-part effect.
            if (slot < m_parts.size() && m_parts[slot] == &object->m_pParts[i]) m_parts[slot] = nullptr;
        }
    object->Unlink();
    FreeObject(object);
}

void CEffectManager::DestroyAllEffects()
{
    // DestroyEffect unlinks the object, so the first entry is taken again until only the end
    // marker is left.
    while (m_head.GetNext() && m_head.GetNext() != &m_tail)
        DestroyEffect(static_cast<CEffectObject*>(m_head.GetNext()));
    m_copies.Reset();
    m_parts.clear();
    m_parts.shrink_to_fit();
}

int CEffectManager::GetEffectCount() const
{
    int n = 0;
    for (const CLinkedListItem* item = m_head.GetNext(); item && item != &m_tail; item = item->GetNext()) ++n;
    return n;
}

// Cuts each part loose from the connector, then fades the affected objects in mode 1, destroys
// them in mode 2 and leaves them running in any other mode.
void CEffectManager::DetachConnector(vsg::IConnector* connector, int mode)
{
    CLinkedListItem* item = m_head.GetNext();
    while (item && item != &m_tail) {
        auto* object = static_cast<CEffectObject*>(item);
        // The successor is read first because the object may be destroyed below; Update does the
        // same.
        item = item->GetNext();
        BOOL followed = FALSE;
        for (int i = 0; i < object->m_nParts; ++i)
            if (object->m_pParts[i].GetConnector() == connector) {
                object->m_pParts[i].SetConnector(nullptr, 0);
                followed = TRUE;
            }
        if (!followed) continue;
        if (mode == 1)
            object->StartFade();
        else if (mode == 2)
            DestroyEffect(object);
    }
}

// Without a device or a camera the previous camera stays in force.
void CEffectManager::RefreshCamera()
{
    C3DDevice* device = m_renderer.GetDevice();
    if (!device || !device->GetCamera()) return;
    const CCamera* source = device->GetCamera();
    CEffectCamera& camera = m_cameraView.camera;
    camera.eye = source->GetEye();
    camera.target = source->GetTarget();
    // The projection scale acts as the full view height at distance 1: a scale of 2 gives 2 *
    // atan(1), or 90 degrees.
    camera.fieldOfView = 2.0f * std::atan(0.5f * source->GetProjectionScale());
    camera.nearDistance = source->GetNear();
    camera.farDistance = source->GetFar();
    const D3DVIEWPORT9& viewport = device->GetViewport();
    // A viewport with a zero side would break the division, so the last size and aspect are kept.
    // A 1280 by 720 viewport with a source aspect of 1 gives about 1.78.
    if (viewport.Width && viewport.Height) {
        camera.viewportWidth = static_cast<int>(viewport.Width);
        camera.viewportHeight = static_cast<int>(viewport.Height);
        camera.aspect = static_cast<float>(viewport.Width) * source->GetAspect() / static_cast<float>(viewport.Height);
    }
    UpdateCameraProjection(camera);
    UpdateCameraView(camera, source->GetUp());
}

void CEffectManager::Update(float dt)
{
    RefreshCamera();
    for (CEffectPart* part : m_parts)
        if (part) part->Update(dt);
    CLinkedListItem* item = m_head.GetNext();
    while (item && item != &m_tail) {
        auto* object = static_cast<CEffectObject*>(item);
        item = item->GetNext();
        // Only objects with a release marker are destroyed when finished. Cached and copy effects
        // are created without one, so they can fall idle and be used again.
        if (object->m_pReleaseMarker && !object->IsAlive()) DestroyEffect(object);
    }
}

// Files an item by depth, with 0 in the first bucket and values near 1 in the last; with 100
// buckets a depth of 0.5 goes to bucket 50. Items are linked through their own next field, so they
// must stay valid until Draw.
void CEffectManager::AddDrawItem(SEffectRenderItem* item, float depth, DWORD)
{
    // Written as a negated comparison so that a NaN depth is refused too.
    if (!item || !(depth >= 0.0f) || depth >= 1.0f || m_buckets.empty()) return;
    size_t b = static_cast<size_t>(depth * static_cast<float>(m_buckets.size()));
    // Rounding in the float product can reach the bucket count for depths just below 1.
    if (b >= m_buckets.size()) b = m_buckets.size() - 1;
    ++m_nSubmitted;
    item->next = nullptr;
    SEffectRenderItem* node = m_buckets[b];
    if (!node) {
        m_buckets[b] = item;
        return;
    }
    // After the first node the item does not sort before, or the last one.
    while (!(item->textureId >= node->textureId &&
             static_cast<SHORT>(item->blendMode) >= static_cast<SHORT>(node->blendMode)) &&
           node->next)
        node = node->next;
    item->next = node->next;
    node->next = item;
}

// Starts a new frame: the buckets and the count are emptied before the parts and after-images
// submit. Returns 0, leaving the old contents, when there are no buckets or no device.
int CEffectManager::Prepare()
{
    if (m_buckets.empty() || !m_renderer.GetDevice()) return 0;
    m_nSubmitted = 0;
    for (SEffectRenderItem*& bucket : m_buckets) bucket = nullptr;
    RefreshCamera();
    for (CEffectPart* part : m_parts)
        if (part) part->SubmitDraw(this, &m_cameraView.camera);
    m_copies.Submit(m_cameraView.camera);
    return 1;
}

// Walks from the last bucket to the first, so far items are drawn before near ones. EndFrame is
// reached only if BeginFrame succeeded.
void CEffectManager::Draw()
{
    if (m_buckets.empty() || !m_renderer.BeginFrame(m_cameraView.camera)) return;
    int start = static_cast<int>(m_buckets.size()) - 1;
    SEffectRenderItem* first = m_buckets[static_cast<size_t>(start)];
    if (m_nSubmitted > m_nDrawLimit) {
        // The farthest items beyond the limit are dropped.
        long long drop = static_cast<long long>(m_nSubmitted) - (m_nDrawLimit > 0 ? m_nDrawLimit : 0);
        first = nullptr;
        for (; start >= 0; --start) {
            SEffectRenderItem* item = m_buckets[static_cast<size_t>(start)];
            while (item && drop > 0) {
                item = item->next;
                --drop;
            }
            if (drop == 0) {
                // The drop can end inside a bucket, so drawing resumes from this item and not from
                // the bucket's head. It is null when the drop used up the bucket exactly.
                first = item;
                break;
            }
        }
    }
    for (int b = start; b >= 0; --b) {
        SEffectRenderItem* item = b == start ? first : m_buckets[static_cast<size_t>(b)];
        for (; item; item = item->next) m_renderer.Draw(item);
    }
    m_renderer.EndFrame();
}

void CEffectManager::Render()
{
    if (Prepare()) Draw();
}

SEnvironmentLight MakeEnvironmentLight(const CParallelLight& light)
{
    const auto four = [](const D3DCOLORVALUE& c) { return D3DXVECTOR4(c.r, c.g, c.b, c.a); };
    return SEnvironmentLight{light.GetType(), four(light.colour), four(light.ambient), light.direction};
}

// Null selects a neutral state: a black light pointing down with full ambient, so no directional
// colour is added.
void CEffectManager::SetLight(const SEnvironmentLight* light)
{
    SEffectColourModifiers& modifiers = m_renderer.GetColourModifiers();
    if (light) {
        modifiers.lightDirection = light->direction;
        modifiers.lightColour = light->diffuse;
        modifiers.ambient[0] = light->ambient.x;
        modifiers.ambient[1] = light->ambient.y;
        modifiers.ambient[2] = light->ambient.z;
        modifiers.ambient[3] = light->ambient.w;
    } else {
        modifiers.lightDirection = D3DXVECTOR4(0, -1, 0, 0);
        modifiers.lightColour = D3DXVECTOR4(0, 0, 0, 0);
        for (float& a : modifiers.ambient) a = 1.0f;
    }
}

CEffectObject* CEffectManager::GetCachedEffect(EEffectID index) const
{
    return index >= 0 && index < kEffectTableRows ? m_cached[index] : nullptr;
}

// A cached object is returned as it is, and the marker then has no effect. A new object is not put
// in the cache here; CachedForPost does that.
CEffectObject* CEffectManager::GetOrCreateEffect(EEffectID index, const void* releaseMarker)
{
    if (CEffectObject* cached = GetCachedEffect(index)) return cached;
    return CreateRowEffect(index, releaseMarker);
}

// Resolves a table row to a data resource and a texture set and builds an effect from them. Both
// lookups must succeed, and the references obtained here are given back on each path.
CEffectObject* CEffectManager::CreateRowEffect(EEffectID index, const void* releaseMarker)
{
    SHORT row[kEffectTableColumns] = {};
    if (index < 0 || !m_pHost || !m_pHost->GetEffectTableRow(static_cast<DWORD>(index), row)) return nullptr;
    // The casts to WORD prevent sign extension from spilling into the other half. A row of 5 and 2
    // packs to 0x00020005: data 5, texture set 2.
    const DWORD a = static_cast<WORD>(row[0]) | static_cast<DWORD>(static_cast<WORD>(row[1])) << 16;
    // A column of -1 becomes 0xFFFF, and in either half it means that the row has no effect.
    if ((a & 0xFFFF) == 0xFFFF || a >= 0xFFFF0000) return nullptr;
    C3DResource* texture = m_pHost->GetTextureResource(kEffectTextureSetIdBase | (a >> 16));
    if (!texture) return nullptr;
    C3DResource* data = m_pHost->GetEffectDataResource(EffectDataId(a & 0xFFFF));
    if (!data) {
        texture->Release();
        return nullptr;
    }
    CEffectObject* object =
        CreateEffect(QueryResource<CEffectData>(data), QueryResource<CTextureSet>(texture), releaseMarker);
    data->Release();
    // The effect holds its own texture reference through RegisterTexture, so the lookup's
    // reference can go.
    texture->Release();
    return object;
}

// Gives the one shared object that all posts to this index use, creating and silencing it on first
// use. A failure is not remembered, so the next post tries again.
CEffectObject* CEffectManager::CachedForPost(EEffectID index)
{
    if (index < 0 || index >= kEffectTableRows) return nullptr;
    if (m_cached[index]) return m_cached[index];
    CEffectObject* object = GetOrCreateEffect(index, nullptr);
    if (!object) return nullptr;
    m_cached[index] = object;
    // No continuous emission: the emitters only emit what they are sent.
    SEffectParam rate = SEffectParam::Float(2, 0.0f);
    object->PostMessage(kParameterToAllEmitters, &rate);
    SEffectParam second = SEffectParam::Float(20, 0.0f);
    object->PostMessage(kParameterToAllEmitters, &second);
    object->Update(0.0f);
    return object;
}

// Common path of the posting calls: the flags tell how the placement and target pointers are to be
// read, so they must match what is passed. Nothing happens if the effect cannot be created.
void CEffectManager::Emit(EEffectID index, DWORD count, DWORD flags, const void* placement, const void* target)
{
    CEffectObject* object = CachedForPost(index);
    if (!object) return;
    SEffectParam emit = SEffectParam::Emit(count, flags, placement, target);
    object->PostMessage(kEmitToAllEmitters, &emit);
}

void CEffectManager::PostToEffect(EEffectID index, const D3DXMATRIX* matrix, DWORD count)
{
    Emit(index, count, EMIT_WITH_MATRIX, matrix, nullptr);
}

void CEffectManager::EmitToward(EEffectID index, const D3DXMATRIX* matrix, const D3DXVECTOR4* target, DWORD count)
{
    Emit(index, count, EMIT_WITH_MATRIX | EMIT_TO_TARGET_POSITION, matrix, target);
}

void CEffectManager::EmitAtPosition(EEffectID index, const D3DXVECTOR4* position, const D3DXVECTOR4* target,
                                    DWORD count)
{
    Emit(index, count, EMIT_AT_POSITION | EMIT_TO_TARGET_POSITION, position, target);
}

void CEffectManager::SetEffectParameter(EEffectID index, DWORD id, float value)
{
    CEffectObject* object = CachedForPost(index);
    if (!object) return;
    SEffectParam param = SEffectParam::Float(id, value);
    object->PostMessage(kParameterToAllEmitters, &param);
}

CEffectManager::SCopyEffect* CEffectManager::CopySlot(int slot)
{
    return slot >= 0 && static_cast<size_t>(slot) < m_copyArray.size() ? &m_copyArray[static_cast<size_t>(slot)]
                                                                       : nullptr;
}

CEffectObject* CEffectManager::GetCopyEffect(int slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < m_copyArray.size() ? m_copyArray[static_cast<size_t>(slot)].object
                                                                       : nullptr;
}

// Existing copy effects are destroyed first because the slots and the buffer are both replaced.
// With 0 slots or fewer the feature is switched off and the memory freed.
int CEffectManager::SetCopyCapacity(int slots, DWORD bytes)
{
    DestroyAllCopyEffects();
    if (slots <= 0) {
        m_copyArray.clear();
        m_copies.Free();
        return 1;
    }
    m_copyArray.assign(static_cast<size_t>(slots), SCopyEffect{});
    // Room for one record, 16 frames and 256 draw commands per slot.
    if (bytes == 0)
        bytes =
            static_cast<DWORD>(slots) * static_cast<DWORD>(sizeof(CCopyEffectList::SRecord) + 16 * sizeof(D3DXMATRIX) +
                                                           256 * ((sizeof(SEffectNestedItem) + 15) & ~size_t{15}));
    m_copies.Allocate(bytes);
    return 1;
}

// Replaces whatever the slot holds. Only part 0 gets a record, so only that part leaves
// after-images, and the slot is filled last, after each step has succeeded.
int CEffectManager::StartCopyEffect(int slot, EEffectID index, int maxFrames, float radius)
{
    if (!CopySlot(slot)) return 0;
    if (m_copyArray[static_cast<size_t>(slot)].object) DestroyCopyEffect(slot);
    CEffectObject* object = GetOrCreateEffect(index, nullptr);
    if (!object) return 0;
    if (!m_copies.AddRecord(object->GetPart(0), maxFrames, radius)) {
        DestroyEffect(object);
        return 0;
    }
    object->SetDrawFlags(EFFECT_DRAW_COPIES);
    m_copyArray[static_cast<size_t>(slot)].object = object;
    return 1;
}

int CEffectManager::AddCopyFrame(int slot, const D3DXMATRIX& matrix)
{
    SCopyEffect* copy = CopySlot(slot);
    if (!copy || !copy->object) return -1;
    const int frame = m_copies.AddFrame(m_copies.FindRecord(copy->object->GetPart(0)), matrix);
    // The effect is enabled once it has a frame to show; ClearCopyFrames disables it again.
    if (frame >= 0) copy->object->SetEnabled(TRUE);
    return frame;
}

int CEffectManager::ClearCopyFrames(int slot)
{
    SCopyEffect* copy = CopySlot(slot);
    if (!copy) return 0;
    if (copy->object) {
        // Only the count is reset; the record keeps its reserved space for new frames.
        if (CCopyEffectList::SRecord* record = m_copies.FindRecord(copy->object->GetPart(0))) record->frameCount = 0;
        copy->object->SetEnabled(FALSE);
    }
    return 1;
}

int CEffectManager::DestroyCopyEffect(int slot)
{
    SCopyEffect* copy = CopySlot(slot);
    if (!copy) return 0;
    if (CEffectObject* object = copy->object) {
        // The slot is emptied before the object goes. An empty slot also returns 1; only a slot
        // number out of range gives 0.
        copy->object = nullptr;
        DestroyEffect(object);
    }
    return 1;
}

void CEffectManager::ClearAllCopyFrames()
{
    for (size_t i = 0; i < m_copyArray.size(); ++i) ClearCopyFrames(static_cast<int>(i));
}

void CEffectManager::DestroyAllCopyEffects()
{
    for (size_t i = 0; i < m_copyArray.size(); ++i) DestroyCopyEffect(static_cast<int>(i));
}

// Frees the effects whose frames were cleared or never added. The slots remain and can be started
// again.
void CEffectManager::ReleaseEmptyCopyEffects()
{
    for (size_t i = 0; i < m_copyArray.size(); ++i) {
        CEffectObject* object = m_copyArray[i].object;
        if (!object) continue;
        const CCopyEffectList::SRecord* record = m_copies.FindRecord(object->GetPart(0));
        if (!record || record->frameCount == 0) DestroyCopyEffect(static_cast<int>(i));
    }
}
