/*
 * Loads the objects standing on a ground from their resource blocks, decides per camera whether
 * and how they show, and draws them through the fixed-function pipeline. Load checks the tables
 * that later code indexes directly, so it must succeed before anything else is called. IsVisible
 * then updates the near and swaying bits, and for ignore objects the fade, which the following
 * draw calls read. Drawing walks ranges of one subset table, split by the record's ends: three for
 * the normal picture, three for refraction and a last one for shadow receivers. Ignore and wall
 * objects reuse this path and change the visibility test or the texture stages.
 */
#include "world/terrain/groundobject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/rulehelpers.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/math3d.h"
#include "settings/options.h"
#include "win32/timeapi.h"

IMPLEMENT_TYPEID_BASE(CRyGroundObject, C3DObject)

namespace {

// The gap between the two distances keeps an object near the limit from switching its near state
// back and forth.
constexpr float kNearDistance = 9000.0f;
constexpr float kFarDistance = 10000.0f;
constexpr float kDepthFirst = 10000.0f;
constexpr DWORD kRangeCheckSetting = 4;
constexpr DWORD kWallHeaderSize = 108;
constexpr float kWallReach = 50.0f;

bool SwayOn() { return GetGameOptions().GetSway() != 0; }

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Subtracting instead of adding cannot wrap: at 90 with size 20 in a total of 100, 20 is compared
// with the 10 bytes left.
bool Within(std::uint64_t at, std::uint64_t size, std::uint64_t total) { return at <= total && size <= total - at; }

// Copies rather than casts, so a table may start at an unaligned offset. T must be plain bytes on
// disk. Even an empty table needs an offset no larger than the block.
template <class T>
bool CopyTable(const std::vector<BYTE>& block, std::uint32_t at, std::size_t count, std::vector<T>& out)
{
    if (!Within(at, std::uint64_t(count) * sizeof(T), block.size())) return false;
    out.resize(count);
    if (count != 0) std::memcpy(out.data(), block.data() + at, count * sizeof(T));
    return true;
}

float Alpha8(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

CRyGroundObject::~CRyGroundObject() = default;

std::unique_ptr<CRyGroundObject> CRyGroundObject::Make(std::uint8_t kind)
{
    switch (kind) {
    case KIND_PLAIN: return std::make_unique<CRyGroundObject>();
    case KIND_IGNORE: return std::make_unique<CGroundIgnoreObject>();
    case KIND_WALL: return std::make_unique<CGroundWallObject>();
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Loading

bool CRyGroundObject::Load(CGroundDeviceResource* ground, SGroundSwayState* sway, const SGroundObjectRecord& record,
                           IFile& stream)
{
    // Both pointers are kept without ownership, so the ground and the sway state must outlive the
    // object.
    m_pGround = ground;
    m_pSway = sway;
    m_record = record;
    const DWORD length = stream.GetSize();
    // The block ends where the collision data begins, or at the end of the stream when there is
    // none. Reading it whole from the start makes the record's offsets plain indexes into m_block
    // and leaves the stream at the collision data.
    const DWORD size = record.collisionAt != 0 ? record.collisionAt : length;
    if (size < sizeof(SGroundObjectRecord) || size > length || !stream.Rewind()) return false;
    m_block.resize(size);
    if (stream.Read(m_block.data(), size) != size) return false;
    // The frames, the subsets, the matrices the frames name and the
    // animations the subsets name lie inside the block.
    const bool framed = record.sway != kNoFrames;
    // A sway byte of 255 means no frames, whatever frameCount says; the object is then drawn with
    // an identity world matrix.
    const std::size_t frameCount = framed ? record.frameCount : 0;
    if (!CopyTable(m_block, record.framesAt, frameCount, m_frameTable) ||
        !CopyTable(m_block, record.subsetsAt, record.subsetCount, m_subsets))
        return false;
    int matrices = 0, animations = 0;
    for (std::size_t i = 0; i < m_frameTable.size(); ++i) {
        // A parent must come before its child, because UpdateFrames computes the world matrices in
        // one forward pass. Frame 0 has no parent, so its entry is not checked.
        if (i > 0 && m_frameTable[i][0] >= i) return false;
        // The file stores no matrix count, so it is taken from the highest index used: indexes 0,
        // 2 and 1 need 3 matrices.
        matrices = std::max(matrices, m_frameTable[i][1] + 1);
    }
    for (const SGroundSubset& s : m_subsets) {
        if (s.animation != 255) animations = std::max(animations, s.animation + 1);
        // BindGeometry uses these as indexes without checking them. A second world matrix is taken
        // from blendFrame, so world1 may be set only together with it. Without frames the indexes
        // are not used.
        if (framed && (s.frame >= frameCount || (s.blendFrame != 255 && s.blendFrame >= frameCount) ||
                       (s.world1 != 255 && s.blendFrame == 255)))
            return false;
    }
    std::vector<D3DXMATRIX> matrixTable;
    if (!CopyTable(m_block, record.matricesAt, std::size_t(matrices), matrixTable) ||
        !CopyTable(m_block, record.animationsAt, std::size_t(animations), m_animations))
        return false;
    // AnimateTexture divides by columns and rows, so zero must be refused here.
    for (const SGroundTextureAnimation& a : m_animations)
        if (a.columns == 0 || a.rows == 0 || !std::isfinite(a.framesPerSecond)) return false;
    // The ends must not decrease or pass the subset count, which keeps the ranges passed to
    // DrawSubsets inside m_subsets. Equal ends make an empty range.
    int previous = 0;
    for (int r = 0; r < 6; ++r) {
        if (End(r) < previous || End(r) > record.subsetCount) return false;
        previous = End(r);
    }
    // The stream already stands at collisionAt after the block was read. Two counts come first,
    // then the data they describe; a model without nodes fails the load.
    if (record.collisionAt != 0) {
        std::uint32_t counts[2] = {};
        m_pCollision = std::make_unique<CGroundModelCollision>();
        if (stream.Read(counts, sizeof(counts)) != sizeof(counts) ||
            !m_pCollision->Load(stream, counts[0], counts[1]) || !m_pCollision->HasNodes())
            return false;
    }
    m_frames.resize(frameCount);
    for (std::size_t i = 0; i < frameCount; ++i) {
        m_frames[i].local = matrixTable[m_frameTable[i][1]];
        m_frames[i].world = Identity();
    }
    m_placement = matrices > 0 ? matrixTable[0] : Identity();
    UpdateFrames(0);
    return true;
}

// Kept apart from Load because it needs the ground's buffers and textures. The draw methods index
// those tables unchecked, so this has to pass before drawing. Sums are 64-bit: base 100, minimum
// 10 and count 50 need 160 vertices, and start 30 with 20 triangles needs 90 indices. A zero
// stride counts as no vertices.
bool CRyGroundObject::CheckSubsets() const
{
    if (!m_pGround) return false;
    const auto& vbs = m_pGround->GetVertexBuffers();
    const auto& ibs = m_pGround->GetIndexCounts();
    for (const SGroundSubset& s : m_subsets) {
        if (s.vertexBuffer >= vbs.size() || s.indexBuffer >= ibs.size() || s.texture >= m_pGround->GetTextures().Size())
            return false;
        const auto& vb = vbs[s.vertexBuffer];
        const std::uint64_t vertices = vb.stride ? vb.size / vb.stride : 0;
        if (std::uint64_t(s.baseVertex) + s.minIndex + s.vertexCount > vertices ||
            std::uint64_t(s.startIndex) + 3ull * s.triangleCount > ibs[s.indexBuffer])
            return false;
    }
    return true;
}

// Multiplies local by parent world, in table order. After changing a local matrix, pass the lowest
// changed frame: its children have higher indexes and are recomputed in the same pass.
void CRyGroundObject::UpdateFrames(int first)
{
    if (m_frames.empty()) return;
    if (first == 0) {
        D3DXMatrixMultiply(&m_frames[0].world, &m_frames[0].local, &m_placement);
        first = 1;
    }
    for (std::size_t i = std::size_t(first); i < m_frames.size(); ++i)
        D3DXMatrixMultiply(&m_frames[i].world, &m_frames[i].local, &m_frames[m_frameTable[i][0]].world);
}

// ---------------------------------------------------------------------------
// The engine's questions

void CRyGroundObject::Update(float elapsed)
{
    if (m_pController && SwayOn()) m_pController->Update(this, elapsed);
}

void CRyGroundObject::GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum)
{
    const float* b = m_record.bounds;
    *minimum = {b[0], b[1], b[2], 1.0f};
    *maximum = {b[3], b[4], b[5], 1.0f};
}

// An index outside the frames gives the identity matrix, so objects without frames can be asked
// too.
D3DXMATRIX* CRyGroundObject::GetMatrix(D3DXMATRIX* out, int index)
{
    *out = index >= 0 && index < GetFrameCount() ? m_frames[std::size_t(index)].world : Identity();
    return out;
}

D3DXMATRIX* CRyGroundObject::GetRigidMatrix(D3DXMATRIX* out, int index)
{
    D3DXMATRIX m;
    GetMatrix(&m, index);
    // Looking along the frame's forward row with its up row.
    MatrixLookTo(out, D3DXVECTOR3(m._31, m._32, m._33), D3DXVECTOR3(m._21, m._22, m._23));
    // MatrixLookTo was given directions alone, so the frame's position is copied in separately.
    out->_41 = m._41, out->_42 = m._42, out->_43 = m._43;
    return out;
}

D3DXVECTOR3 CRyGroundObject::VisibilityCentre() const
{
    const float* v = m_record.visibility;
    return {(v[0] + v[3]) * 0.5f, (v[1] + v[4]) * 0.5f, (v[2] + v[5]) * 0.5f};
}

// "Plain" describes the device's current stages here, not KIND_PLAIN. While it holds, the near
// mask and the fade stages are left out.
bool CRyGroundObject::IsPlain(C3DDevice* device) { return device->GetActiveStageCount() != 0; }

// Returns 1 whenever there is a camera; no view-volume test happens here. Its other work is the
// depth key and the near and swaying bits, so the draw calls depend on it having run for the
// current camera.
int CRyGroundObject::TestVisible(C3DDevice* device, float* depth)
{
    const CCamera* camera = device ? device->GetCamera() : nullptr;
    if (!camera) return 0;
    const D3DXVECTOR3 c = VisibilityCentre();
    const D3DXVECTOR4& e = camera->GetEye();
    const D3DXVECTOR3 v(e.x - c.x, e.y - c.y, e.z - c.z);
    const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float* b = m_record.visibility;
    // Half the horizontal diagonal of the visibility box. The depth is measured at a point moved
    // that far from the centre towards the eye: a 600 by 800 box gives 500, so from 2000 units
    // away the point lies a quarter of the way to the eye. At distance zero the centre is used,
    // avoiding the division.
    const float h = 0.5f * std::sqrt((b[3] - b[0]) * (b[3] - b[0]) + (b[5] - b[2]) * (b[5] - b[2]));
    const D3DXVECTOR3 p = d > 0.0f ? c + v * (h / d) : c;
    const D3DXMATRIX& m = camera->GetView();
    float key = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
    // Lowers the key by 10000, so the object sorts as if it were that much nearer along the view
    // axis.
    if (m_record.flags & FLAG_DEPTH_FIRST) key -= kDepthFirst;
    if (depth) *depth = key;
    // Between 9000 and 10000 the state is kept.
    const bool never = m_pGround->GetTextureLevel() == 2 || device->GetCaps().MaxSimultaneousTextures < 2;
    if (!never && (d < kNearDistance || (m_record.flags & FLAG_ALWAYS_NEAR)))
        m_dwState |= STATE_NEAR;
    else if (never || d > kFarDistance)
        m_dwState &= ~STATE_NEAR;
    if (m_pController && SwayOn()) {
        // The bit is set before the controller runs, so that Animate sees the current state.
        // BindGeometry later uses it to turn on vertex blending.
        m_dwState = d < kSwayDistance ? (m_dwState | STATE_SWAYING) : (m_dwState & ~STATE_SWAYING);
        m_pController->Animate(this, d);
    } else {
        m_dwState &= ~STATE_SWAYING;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Drawing

void CRyGroundObject::DrawOpaque(C3DDevice* device) { PlainDrawOpaque(device); }
void CRyGroundObject::DrawTranslucent(C3DDevice* device) { PlainDrawTranslucent(device); }

// The first two ranges are the normal picture, and ranges 3 and 4 replace them for refraction.
// Blending is switched here because DrawSubsets leaves it to its caller.
void CRyGroundObject::PlainDrawOpaque(C3DDevice* device)
{
    if (!(m_dwState & STATE_REFRACTION)) {
        DrawSubsets(device, 0, End(0));
        device->SetAlphaBlendEnable(TRUE);
        DrawSubsets(device, End(0), End(1));
        device->SetAlphaBlendEnable(FALSE);
    } else {
        DrawSubsets(device, End(2), End(3));
        device->SetAlphaBlendEnable(TRUE);
        DrawSubsets(device, End(3), End(4));
        // SetSubsetStates turns alpha writes off for subsets without depth writes. Setting both
        // states again keeps the last subset's choice from leaking into later drawing.
        device->SetColorWriteAlpha(TRUE);
        device->SetAlphaStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
        device->SetAlphaBlendEnable(FALSE);
    }
}

void CRyGroundObject::PlainDrawTranslucent(C3DDevice* device)
{
    if (!(m_dwState & STATE_REFRACTION))
        DrawSubsets(device, End(1), End(2));
    else
        DrawSubsets(device, End(4), End(5));
}

// Compares with the previous subset to skip repeated device calls. A null previous forces a full
// bind, so pass null whenever other code may have changed the device.
void CRyGroundObject::BindGeometry(C3DDevice* device, const SGroundSubset& s, const SGroundSubset* previous)
{
    const auto& vb = m_pGround->GetVertexBuffers()[s.vertexBuffer];
    if (!previous || previous->vertexBuffer != s.vertexBuffer) {
        device->SetFVF(vb.fvf);
        device->SetStreamSource(0, vb.buffer, vb.stride);
    }
    if (!previous || previous->indexBuffer != s.indexBuffer)
        device->GetDevice()->SetIndices(m_pGround->GetIndexBuffers()[s.indexBuffer]);
    if (m_frames.empty()) return;
    if (!previous || previous->frame != s.frame) device->SetWorldMatrix(m_frames[s.frame].world, 0);
    // A blendFrame of 255 draws with one matrix. World matrix 1 is loaded from blendFrame; Load
    // has made sure that index is valid when world1 is set.
    if (IsSwaying()) {
        device->SetVertexBlendCount(s.blendFrame != 255 ? D3DVBF_1WEIGHTS : D3DVBF_DISABLE);
        if (s.world1 != 255) device->SetWorldMatrix(m_frames[s.blendFrame].world, 1);
    }
}

// Picks a tile of the texture by time, going along the columns and then down the rows, and starts
// over after columns times rows. With 4 columns and 2 rows, frame 6 is column 2, row 1, an offset
// of 0.5 and -0.5.
void CRyGroundObject::AnimateTexture(C3DDevice* device, int animation)
{
    const SGroundTextureAnimation& a = m_animations[std::size_t(animation)];
    const float t = m_pSway ? m_pSway->time * a.framesPerSecond : 0.0f;
    // The range test keeps the cast to 32 bits defined; NaN, negative or huge times show frame 0.
    const auto n = t > 0.0f && t < 4.0e9f ? static_cast<std::uint32_t>(t) : 0u;
    const std::uint32_t column = n % a.columns, row = (n / a.columns) % a.rows;
    D3DXMATRIX m = Identity();
    // Direct3D extends two-component texture coordinates with a 1 in third place, so the shift
    // belongs in the third row, not the fourth.
    m._31 = float(column) / float(a.columns);
    m._32 = -float(row) / float(a.rows);
    m._33 = 1.0f;
    m._34 = 0.0f;
    device->SetTextureTransform(0, D3DTTFF_COUNT3, m);
}

// Draws subsets first up to but not including last, and returns before touching the device when
// the range is empty. Alpha blending must be set by the caller.
void CRyGroundObject::DrawSubsets(C3DDevice* device, int first, int last)
{
    if (first >= last) return;
    device->SetVertexShader(nullptr);
    device->SetLighting(FALSE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    if (m_frames.empty()) device->SetWorldMatrix(Identity(), 0);
    // Starts empty on every call, so the first subset sets its buffers, texture, addressing and
    // animation without relying on an earlier draw.
    const SGroundSubset* previous = nullptr;
    for (int i = first; i < last; ++i) {
        const SGroundSubset& s = m_subsets[std::size_t(i)];
        BindGeometry(device, s, previous);
        SetSubsetStates(device, s);
        if (!previous || previous->texture != s.texture)
            device->SetDeviceTexture(0, m_pGround->GetTextures().Get(s.texture));
        // The low four bits hold the U mode and the high four the V mode: 0x31 is U mode 1 and V
        // mode 3.
        if (!previous || previous->address != s.address) device->SetTextureAddress(0, s.address & 15, s.address >> 4);
        device->SetZWriteEnable((s.flags & SUBSET_NO_DEPTH_WRITE) ? FALSE : TRUE);
        device->SetCullMode((s.flags & SUBSET_CULL) ? D3DCULL_CW : D3DCULL_NONE);
        device->SetDepthBias((s.flags & SUBSET_DEPTH_BIAS) ? 2 : 0);
        if (!previous || previous->animation != s.animation) {
            if (s.animation == 255)
                device->DisableTextureTransform(0);
            else
                AnimateTexture(device, s.animation);
        }
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, IsPlain(device) ? D3DTEXF_POINT : D3DTEXF_LINEAR);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(s.baseVertex), s.minIndex, s.vertexCount,
                                     s.startIndex, s.triangleCount);
        previous = &s;
    }
    if (GetGameOptions().GetLandRange() != int(kRangeCheckSetting)) {
        DWORD passes = 0;
        device->GetDevice()->ValidateDevice(&passes);
    }
    // Puts back the states other drawing expects, since the last subset may have left depth writes
    // off, a bias, a texture transform or vertex blending on.
    device->SetLighting(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetFirstStage(1);
    device->SetDefaultStage(0);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetTextureAddress(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
    device->SetVertexBlendCount(D3DVBF_DISABLE);
    device->DisableTextureTransform(0);
    device->SetDepthBias(0);
    device->SetCullMode(D3DCULL_NONE);
}

// Samples the subset's texture again in stage 1, with point filtering, to multiply its alpha in
// while the colour passes through from stage 0. When fading, stage 0 first scales the vertex
// alpha: factor 0.3 and texture alpha 0.5 give 0.15 for a vertex alpha of 1.
void CRyGroundObject::SetNearMaskStages(C3DDevice* device, const SGroundSubset& s, bool fading)
{
    device->SetFirstStage(2);
    device->SetTexCoordIndex(1, 0);
    device->SetDeviceTexture(1, m_pGround->GetTextures().Get(s.texture));
    if (fading)
        device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_CURRENT);
    else
        device->SetAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
    device->SetTextureFilter(1, D3DTEXF_POINT, D3DTEXF_POINT);
    device->SetColorStage(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
    device->SetAlphaStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    device->SetTextureAddress(1, s.address & 15, s.address >> 4);
}

void CRyGroundObject::SetSubsetStates(C3DDevice* device, const SGroundSubset& s)
{
    const bool plain = IsPlain(device);
    if (m_dwState & STATE_REFRACTION) {
        // For refraction, a subset that leaves depth alone also leaves the target's alpha alone.
        if (s.flags & SUBSET_NO_DEPTH_WRITE) {
            device->SetColorWriteAlpha(FALSE);
            device->SetAlphaStage(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
        } else {
            device->SetColorWriteAlpha(TRUE);
            device->SetAlphaStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
        }
    }
    SetAlphaTest(device, s, plain, 0.8f);
    if ((s.flags & SUBSET_NEAR_MASK) && !plain && (m_dwState & STATE_NEAR)) {
        SetNearMaskStages(device, s, false);
        return;
    }
    SetOneStage(device, s);
}

// The high reference wins when both test flags are set. With neither flag, the plain state still
// turns the test on, at reference 0.
void CRyGroundObject::SetAlphaTest(C3DDevice* device, const SGroundSubset& s, bool plain, float high)
{
    if (s.flags & SUBSET_ALPHA_TEST_HIGH) {
        device->SetAlphaTestEnable(TRUE);
        device->SetAlphaFunc(D3DCMP_GREATER, high);
    } else if ((s.flags & SUBSET_ALPHA_TEST) || plain) {
        device->SetAlphaTestEnable(TRUE);
        device->SetAlphaFunc(D3DCMP_GREATER, 0.0f);
    } else {
        device->SetAlphaTestEnable(FALSE);
    }
}

void CRyGroundObject::SetOneStage(C3DDevice* device, const SGroundSubset& s)
{
    device->SetFirstStage(1);
    if (s.flags & SUBSET_TEXTURE_ALPHA)
        device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    else
        device->SetAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
}

// Draws the subsets after the sixth end. Textures, blending and shader stay as the caller set
// them, so one setup serves the whole range.
void CRyGroundObject::DrawShadowReceiver(C3DDevice* device)
{
    const int first = End(5), last = m_record.subsetCount;
    if (first >= last) return;
    if (m_frames.empty()) device->SetWorldMatrix(Identity(), 0);
    const SGroundSubset* previous = nullptr;
    for (int i = first; i < last; ++i) {
        const SGroundSubset& s = m_subsets[std::size_t(i)];
        BindGeometry(device, s, previous);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(s.baseVertex), s.minIndex, s.vertexCount,
                                     s.startIndex, s.triangleCount);
        previous = &s;
    }
    device->SetVertexBlendCount(D3DVBF_DISABLE);
}

// ---------------------------------------------------------------------------
// Objects that fade out of the way

CGroundIgnoreObject::CGroundIgnoreObject() : m_dwFadeTime(GetTickCount()) {}

// With collision triangles, the line from eye to target is traced against them. Otherwise the
// target must lie farther from the eye than the box centre, compared by squared length, and the
// line must touch the visibility box.
bool CGroundIgnoreObject::Hides(const D3DXVECTOR4& eye, const D3DXVECTOR4& target) const
{
    const D3DXVECTOR3 e(eye.x, eye.y, eye.z), t(target.x, target.y, target.z);
    if (m_pCollision) {
        SGroundSegment segment;
        segment.start = eye;
        segment.end = target;
        SGroundHit hit;
        return m_pCollision->TraceSegment(segment, &hit);
    }
    const D3DXVECTOR3 c = VisibilityCentre();
    const D3DXVECTOR3 et = t - e, ec = c - e;
    if (!(D3DXVec3Dot(&et, &et) > D3DXVec3Dot(&ec, &ec))) return false;
    const float* b = m_record.visibility;
    return geometry::SegmentTouchesBox(e, t, {b[0], b[1], b[2]}, {b[3], b[4], b[5]}) != 0;
}

// Runs the fade as states: 0 shown, 1 waiting to fade, 2 fading out, 3 faded, 4 waiting to return,
// and 5 fading in. Spans are milliseconds since m_dwFadeTime. The waits of 300 ms keep a brief
// change of view from starting a fade.
void CGroundIgnoreObject::AdvanceFade(bool hiding, DWORD now)
{
    constexpr DWORD kWait = 300, kFade = 500, kReturn = 800;
    constexpr float kRate = 0.0014f;
    const DWORD span = GetTickSpan(m_dwFadeTime, now);
    switch (m_dwFadeState) {
    case 0:
        if (hiding) m_dwFadeTime = now, m_dwFadeState = 1;
        break;
    case 1:
        if (!hiding)
            m_dwFadeState = 0;
        else if (span > kWait)
            m_dwFadeTime = now, m_dwFadeState = 2;
        break;
    case 2:
        // At 500 ms the alpha is 1 - 0.0014 * 500 = 0.3, which meets kFadedAlpha without a jump.
        // If the object stops hiding midway, the fade runs on, holds, and returns to 1 after 800
        // ms.
        if (span <= kFade) m_fAlpha = 1.0f - kRate * float(span);
        if (hiding && span > kFade) {
            m_fAlpha = kFadedAlpha;
            m_dwFadeTime = now;
            m_dwFadeState = 3;
        } else if (!hiding && span > kReturn) {
            m_fAlpha = 1.0f;
            m_dwFadeState = 0;
        }
        break;
    case 3:
        m_fAlpha = kFadedAlpha;
        if (!hiding) {
            if (span > kReturn) {
                m_fAlpha = 1.0f;
                m_dwFadeState = 0;
            } else {
                m_dwFadeState = 4;
            }
        }
        // Refreshed on each call in this state, so the span above is the time since the previous
        // call. A gap of more than 800 ms restores full alpha at once; otherwise this starts the
        // wait of state 4.
        m_dwFadeTime = now;
        break;
    case 4:
        if (hiding) {
            m_dwFadeTime = now;
            // Hiding again during the wait goes straight back to faded, with no visible change.
            // The 800 ms test below must precede the 300 ms one, or a late call would start a fade
            // instead of ending it.
            m_dwFadeState = 3;
        } else if (span > kReturn) {
            m_fAlpha = 1.0f;
            m_dwFadeState = 0;
        } else if (span > kWait) {
            m_dwFadeTime = now;
            m_dwFadeState = 5;
        }
        break;
    default:
        // The mirror of the fade out: 250 ms gives 0.3 + 0.35 = 0.65.
        if (span <= kFade) m_fAlpha = kFadedAlpha + kRate * float(span);
        if (!hiding && span > kFade) {
            m_fAlpha = 1.0f;
            m_dwFadeState = 0;
        }
        break;
    }
}

int CGroundIgnoreObject::IsVisible(C3DDevice* device, float* depth)
{
    // The fade advances here, before drawing, so the opaque and translucent passes of a frame
    // agree on the alpha. Without a camera it stands still.
    if (const CCamera* camera = device ? device->GetCamera() : nullptr)
        AdvanceFade(Hides(camera->GetEye(), camera->GetTarget()), GetTickCount());
    return TestVisible(device, depth);
}

void CGroundIgnoreObject::SetSubsetStates(C3DDevice* device, const SGroundSubset& s)
{
    const bool plain = IsPlain(device), fading = IsFading();
    // The reference shrinks with the fade. At alpha 0.3 it is 0.24, so a solid texel at 0.3 still
    // passes; a fixed 0.8 would cut the whole subset away.
    SetAlphaTest(device, s, plain, plain ? 0.8f : 0.8f * m_fAlpha);
    if ((s.flags & SUBSET_NEAR_MASK) && !plain && (m_dwState & STATE_NEAR)) {
        SetNearMaskStages(device, s, fading);
        return;
    }
    if (fading && !plain) {
        // Texture, vertex and fade alpha make two multiplications, which takes two stages. Without
        // texture alpha, one stage is enough.
        if (s.flags & SUBSET_TEXTURE_ALPHA) {
            device->SetFirstStage(2);
            device->SetTexCoordIndex(1, 1);
            device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
            device->SetColorStage(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
            device->SetAlphaStage(1, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_CURRENT);
        } else {
            device->SetFirstStage(1);
            device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_CURRENT);
        }
        return;
    }
    SetOneStage(device, s);
}

void CGroundIgnoreObject::DrawOpaque(C3DDevice* device)
{
    // A fading object must blend with what is behind it, so its opaque subsets wait for
    // DrawTranslucent. In the plain state they are drawn here at full strength.
    if (IsFading() && !IsPlain(device)) return;
    PlainDrawOpaque(device);
}

void CGroundIgnoreObject::DrawTranslucent(C3DDevice* device)
{
    if (IsFading() && !IsPlain(device)) {
        // Set before drawing, because the stages chosen in SetSubsetStates read the fade alpha
        // from the texture factor.
        device->SetTextureFactorColour(1.0f, 1.0f, 1.0f, Alpha8(m_fAlpha));
        DrawSubsets(device, 0, End(1));
    }
    PlainDrawTranslucent(device);
}

// ---------------------------------------------------------------------------
// Walls

bool CGroundWallObject::Load(CGroundDeviceResource* ground, SGroundSwayState* sway, const SGroundObjectRecord& record,
                             IFile& stream)
{
    // The wall's plane follows the 92-byte record, so the block needs at least 92 + 16 = 108
    // bytes.
    if (!CRyGroundObject::Load(ground, sway, record, stream) || m_block.size() < kWallHeaderSize) return false;
    std::memcpy(&m_plane, m_block.data() + sizeof(SGroundObjectRecord), sizeof(m_plane));
    D3DXVECTOR3 n(m_plane.a, m_plane.b, m_plane.c);
    const float length = D3DXVec3Length(&n);
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    // Scales the normal to 50 units for the box alone. m_plane stays as read, since IsVisible
    // needs just signs and a ratio of distances, which its length does not affect.
    n = n * (kWallReach / length);
    const float* v = record.visibility;
    for (int k = 0; k < 3; ++k) {
        const float shift = k == 0 ? n.x : (k == 1 ? n.y : n.z);
        // Stretches the visibility box 50 units along the normal, whichever way it points. For z
        // from 100 to 110, a normal along +z gives 100 to 160 and one along -z gives 50 to 110.
        m_box[k] = std::min({v[k], v[k] + shift, v[k + 3] + shift});
        m_box[k + 3] = std::max({v[k + 3], v[k] + shift, v[k + 3] + shift});
    }
    return true;
}

int CGroundWallObject::IsVisible(C3DDevice* device, float* depth)
{
    const CCamera* camera = device ? device->GetCamera() : nullptr;
    if (!camera) return 0;
    const D3DXVECTOR4& e = camera->GetEye();
    const D3DXVECTOR4& t = camera->GetTarget();
    const float se = m_plane.a * e.x + m_plane.b * e.y + m_plane.c * e.z + m_plane.d;
    // An eye behind or exactly on the plane hides the wall. Returning early leaves depth and the
    // state bits unchanged.
    if (se <= 0.0f) return 0;
    const float st = m_plane.a * t.x + m_plane.b * t.y + m_plane.c * t.z + m_plane.d;
    // The eye is in front here, so se - st is above zero and the division is sound. Distances 300
    // and -100 give u = 0.75. A crossing outside the box means the line passes beside the wall,
    // which is then still drawn.
    if (st <= 0.0f) {
        // Where the line to the target crosses the wall's plane.
        const float u = se / (se - st);
        const float p[3] = {e.x + (t.x - e.x) * u, e.y + (t.y - e.y) * u, e.z + (t.z - e.z) * u};
        bool inside = true;
        for (int k = 0; k < 3; ++k) inside = inside && p[k] >= m_box[k] && p[k] <= m_box[k + 3];
        if (inside) return 0;
    }
    return TestVisible(device, depth);
}
