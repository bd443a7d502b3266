/*
 * Places landmark objects in the terrain's world, hit-tests them by bounding box and draws them.
 * The set owns the objects and fills itself from a stream of fixed-size records, while the
 * renderer keeps a list of plain pointers to such objects, so the set must outlive any list made
 * from it. Each frame an update has to come before drawing, because it sinks distant objects and
 * sets the visibility flags the draw passes read. The list order groups equal models and textures,
 * which also shortens the lists built when unused resources are released.
 */
#include "world/terrain/lodlandmark.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine3d/core/frustum.h"
#include "engine3d/core/math3d.h"
#include "engine3d/device/device.h"
#include "engine3d/models/modeldata.h"

namespace {

// Assembled byte by byte, so the result is little-endian on any host and p needs no alignment.
DWORD U32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

float F32(const BYTE* p)
{
    const DWORD bits = U32(p);
    float f = 0.0f;
    std::memcpy(&f, &bits, 4);
    return f;
}

CModelData* AsModel(C3DResource* resource)
{
    return resource ? static_cast<CModelData*>(resource->QueryType(CModelData::GetClassTypeID())) : nullptr;
}

// Row-vector product: w = 1 transforms a point, w = 0 a direction, which leaves out the
// translation in the fourth row.
D3DXVECTOR3 Transform(const D3DXVECTOR3& p, const D3DXMATRIX& m, float w)
{
    return {p.x * m._11 + p.y * m._21 + p.z * m._31 + w * m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + w * m._42,
            p.x * m._13 + p.y * m._23 + p.z * m._33 + w * m._43};
}

D3DXVECTOR3 Position(const SLODLandmarkObject& o)
{
    const D3DXMATRIX& m = o.GetWorldMatrix();
    return {m._41, m._42, m._43};
}

}  // namespace

// The offset is zero or negative and follows the fourth power of the distance fraction, so it
// stays slight until near the far end. With near 100, far 300 and depth 1600, d = 200 gives f =
// 0.5 and -0.0625 * 1600 = -100. An empty or inverted range becomes a step at farDistance instead
// of a division by zero.
float SLODLandmarkFade::SinkAt(float d) const
{
    const float span = farDistance - nearDistance;
    float f = span > 0.0f ? (d - nearDistance) / span : (d >= farDistance ? 1.0f : 0.0f);
    f = std::clamp(f, 0.0f, 1.0f);
    return -(f * f) * (f * f) * depth;
}

// ---- CLODLandmarkSet -------------------------------------------------------------

SLODLandmarkObject& CLODLandmarkSet::AddObject(DWORD modelNumber, DWORD textureNumber, const D3DXMATRIX& world)
{
    // Held by pointer, so the returned reference and any renderer's pointer stay valid as the
    // array grows.
    auto object = std::make_unique<SLODLandmarkObject>();
    object->modelNumber = modelNumber;
    object->textureNumber = textureNumber;
    // Numbers the packs cannot build leave the object without model or
    // texture; it is still placed and listed.
    if (m_pModels) {
        object->SetModelData(AsModel(m_pModels->GetModel(modelNumber)));
        object->modelValue = m_pModels->GetValue(modelNumber);
    }
    if (m_pTextures) object->SetTextureData(m_pTextures->GetTexture(textureNumber), 0);
    object->SetWorldMatrix(world);
    m_objects.push_back(std::move(object));
    return *m_objects.back();
}

bool CLODLandmarkSet::Load(IFile& stream, float originX, float originZ)
{
    // Without both packs the objects already loaded are kept; any later failure leaves the set
    // empty, as Clear has run by then.
    if (!m_pTextures || !m_pModels) return false;
    Clear();
    BYTE header[12];
    if (stream.Read(header, sizeof header) != sizeof header) return false;
    const DWORD count = U32(header + 8);
    // Dividing the remaining bytes, rather than multiplying the count, cannot overflow, and it
    // bounds the allocation below by what the stream holds.
    if (count > stream.GetRemaining() / LOD_LANDMARK_RECORD_SIZE) return false;
    std::vector<BYTE> records(std::size_t{count} * LOD_LANDMARK_RECORD_SIZE);
    if (count > 0 && stream.Read(records.data(), static_cast<DWORD>(records.size())) != records.size()) return false;
    for (DWORD k = 0; k < count; ++k) {
        const BYTE* r = records.data() + std::size_t{k} * LOD_LANDMARK_RECORD_SIZE;
        D3DXMATRIX world;
        std::memset(&world, 0, sizeof world);
        MatrixRotationXYZ(&world, F32(r + 20), F32(r + 24), F32(r + 28));
        // File positions are scaled by 100, and the origin shifts x and z only: x = 12.5 with
        // originX = 1000 lands at 2250.
        world._41 = originX + 100.0f * F32(r + 8);
        world._42 = 100.0f * F32(r + 12);
        world._43 = originZ + 100.0f * F32(r + 16);
        world._44 = 1.0f;
        AddObject(U32(r), U32(r + 4), world);
    }
    return true;
}

void CLODLandmarkSet::Clear() { m_objects.clear(); }

void CLODLandmarkSet::Translate(float dx, float dz)
{
    for (auto& o : m_objects) o->Translate(D3DXVECTOR4(dx, 0.0f, dz, 0.0f));
}

bool CLODLandmarkSet::HitTest(const SLODLine& segment, SLODHit& hit) const
{
    float best = GetDistance(segment.start, segment.end);
    bool found = false;
    hit.kind = SLODHit::KIND_LANDMARK;
    for (const auto& o : m_objects) {
        const D3DXMATRIX& m = o->GetWorldMatrix();
        D3DXMATRIX inverse;
        // This inverse holds only for a rotation plus translation, so world matrices must carry no
        // scale.
        InvertOrthonormalMatrix(&inverse, m);
        const SLODLine local{Transform(segment.start, inverse, 1.0f), Transform(segment.end, inverse, 1.0f)};
        D3DXVECTOR4 minimum, maximum;
        o->GetBoundingBox(&minimum, &maximum);
        const SLODBox box{minimum.x, maximum.x, minimum.y, maximum.y, minimum.z, maximum.z};
        SLODPointHit local_hit;
        if (!SegmentBoxHit(box, local, local_hit)) continue;
        const D3DXVECTOR3 point = Transform(local_hit.point, m, 1.0f);
        const float d = GetDistance(segment.start, point);
        // Strict, so the first of equally near objects is kept and a hit exactly at the segment's
        // end does not count.
        if (!(d < best)) continue;
        best = d;
        found = true;
        hit.point = point;
        hit.normal = Transform(local_hit.normal, m, 0.0f);
    }
    return found;
}

bool CLODLandmarkSet::GetHeight(float x, float z, float& height) const
{
    SLODHit hit;
    // The segment runs downwards, so the nearest hit is the highest box face over (x, z).
    if (!HitTest(SLODLine{{x, 1e7f, z}, {x, -1e7f, z}}, hit)) return false;
    height = hit.point.y;
    return true;
}

// ---- CLODLandmarkRenderer --------------------------------------------------------

void CLODLandmarkRenderer::AddLandmark(SLODLandmarkObject* object)
{
    const CModelData* model = object->GetModelData();
    const C3DResource* texture = object->GetTextureData();
    // An object goes in front of the first one with the same model, null models matching each
    // other too. Otherwise it goes before the first with a lower texture address, or at the end:
    // with textures at 9, 9, 4, a new model with texture 7 lands before the 4.
    auto it = std::find_if(m_list.begin(), m_list.end(),
                           [model](const SLODLandmarkObject* o) { return o->GetModelData() == model; });
    if (it == m_list.end())
        it = std::find_if(m_list.begin(), m_list.end(), [texture](const SLODLandmarkObject* o) {
            // std::less gives a total order even for pointers to unrelated objects, which the
            // plain operator does not promise.
            return std::less<const C3DResource*>()(o->GetTextureData(), texture);
        });
    m_list.insert(it, object);
}

void CLODLandmarkRenderer::AddLandmarks(CLODLandmarkSet& set)
{
    for (DWORD k = 0; k < set.GetCount(); ++k) AddLandmark(&set.GetObject(k));
}

void CLODLandmarkRenderer::UpdateObjects(const D3DXVECTOR3& camera, const CViewFrustum* frustum)
{
    for (SLODLandmarkObject* o : m_list) {
        const float s = m_fade.SinkAt(GetDistance(camera, Position(*o)));
        if (s != o->sink) {
            // The sink already applied is stored in the object, so only the difference is moved:
            // from -20 to -50 moves it by -30. The box test below then sees the new place.
            o->Translate(D3DXVECTOR4(0.0f, s - o->sink, 0.0f, 0.0f));
            o->sink = s;
        }
        if (!frustum) {
            o->visible = 1;
            continue;
        }
        D3DXVECTOR4 minimum, maximum;
        o->GetBoundingBox(&minimum, &maximum);
        o->visible = frustum->IsBoxVisible(o->GetWorldMatrix(), minimum, maximum) ? 1 : 0;
    }
}

void CLODLandmarkRenderer::Update(C3DDevice* device)
{
    CCamera* camera = device ? device->GetCamera() : nullptr;
    if (!camera) return;
    const D3DXVECTOR4& eye = camera->GetEye();
    UpdateObjects(D3DXVECTOR3(eye.x, eye.y, eye.z), &device->GetViewFrustum());
}

void CLODLandmarkRenderer::Draw(C3DDevice* device)
{
    if (!device) return;
    device->SetCullMode(D3DCULL_NONE);
    device->SetAlphaBlendEnable(FALSE);
    // Opaque parts of all objects go first, so that the translucent parts blend over them.
    // Blending is left enabled on return.
    DrawOpaque(device);
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    DrawBlended(device);
}

void CLODLandmarkRenderer::DrawOpaque(C3DDevice* device)
{
    for (SLODLandmarkObject* o : m_list)
        if (o->visible == 1) o->DrawOpaque(device);
}

void CLODLandmarkRenderer::DrawBlended(C3DDevice* device)
{
    for (SLODLandmarkObject* o : m_list)
        if (o->visible == 1) o->DrawTranslucent(device);
}

void CLODLandmarkRenderer::ReleaseUnusedLandmarkResources(CResourcePackSet& textures, CModelPackSet& models) const
{
    std::vector<const C3DResource*> usedTextures, usedModels;
    const C3DResource* lastTexture = nullptr;
    const C3DResource* lastModel = nullptr;
    // Only neighbours in the list are compared, so a resource may appear twice: textures A, A, B,
    // A give A, B, A. Objects never added to this list do not count as users.
    for (const SLODLandmarkObject* o : m_list) {
        const C3DResource* t = o->GetTextureData();
        const C3DResource* m = o->GetModelData();
        if (t && t != lastTexture) usedTextures.push_back(t);
        if (m && m != lastModel) usedModels.push_back(m);
        lastTexture = t;
        lastModel = m;
    }
    textures.ReleaseUnused(usedTextures);
    models.ReleaseUnused(usedModels);
}
