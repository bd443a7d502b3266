#include "world/terrain/occlusion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine3d/core/camera.h"
#include "engine3d/device/device.h"
#include "engine3d/models/objectrenderer.h"
#include "world/terrain/boxtree.h"

IMPLEMENT_TYPEID_BASE(COcclusion, C3DObject)

namespace {

constexpr std::int32_t kAbsent = -1;
constexpr float kParallel = 1e-6f;

std::int32_t Word(const BYTE* header, std::size_t at)
{
    std::int32_t v = 0;
    std::memcpy(&v, header + at, 4);
    return v;
}

float Apply(const D3DXPLANE& p, const D3DXVECTOR4& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d * v.w; }

D3DXVECTOR3 V3(const D3DXVECTOR4& v) { return {v.x, v.y, v.z}; }

D3DXPLANE Through(const D3DXVECTOR4& a, const D3DXVECTOR4& b, const D3DXVECTOR4& c)
{
    D3DXPLANE p;
    const D3DXVECTOR3 pa = V3(a), pb = V3(b), pc = V3(c);
    D3DXPlaneFromPoints(&p, &pa, &pb, &pc);
    return p;
}

constexpr DWORD kEffectNumbers[21] = {56, 56, 3, 4, 56, 6, 7, 23, 24, 25, 30, 31, 35, 36, 37, 38, 39, 40, 41, 42, 56};
constexpr DWORD kUnknownEffect = 56;

}  // namespace

DWORD GetGroundEffectNumber(DWORD kind) { return kind < 21 ? kEffectNumbers[kind] : kUnknownEffect; }

void COcclusion::SetCorners(const float c[9])
{
    for (std::size_t i = 0; i < 3; ++i) m_q[i] = {c[3 * i], c[3 * i + 1], c[3 * i + 2], 1.0f};
    m_q[3] = {m_q[2].x, m_q[1].y, m_q[2].z, 1.0f};
    m_min = {FLT_MAX, FLT_MAX, FLT_MAX};
    m_max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int i = 0; i < 3; ++i) {
        m_min = {std::min(m_min.x, m_q[i].x), std::min(m_min.y, m_q[i].y), std::min(m_min.z, m_q[i].z)};
        m_max = {std::max(m_max.x, m_q[i].x), std::max(m_max.y, m_q[i].y), std::max(m_max.z, m_q[i].z)};
    }
}

bool COcclusion::IsPointHidden(const D3DXVECTOR4& p) const
{
    if (Apply(m_plane, p) > 0.0f) return false;
    for (const D3DXPLANE& s : m_sides)
        if (Apply(s, p) > 0.0f) return false;
    return true;
}

bool COcclusion::HidesBoxTop(const D3DXVECTOR4& mn, const D3DXVECTOR4& mx, const D3DXMATRIX* world) const
{
    const D3DXVECTOR4 corners[4] = {
        {mn.x, mx.y, mn.z, 1.0f}, {mx.x, mx.y, mn.z, 1.0f}, {mn.x, mx.y, mx.z, 1.0f}, {mx.x, mx.y, mx.z, 1.0f}};
    for (D3DXVECTOR4 c : corners) {
        if (world) D3DXVec4Transform(&c, &c, world);
        if (!IsPointHidden(c)) return false;
    }
    return true;
}

bool COcclusion::BuildVolume(const D3DXVECTOR4& eye, const D3DXVECTOR4& direction)
{
    m_plane = Through(m_q[0], m_q[1], m_q[2]);
    const float k = m_plane.a * direction.x + m_plane.b * direction.y + m_plane.c * direction.z;
    if (!(std::fabs(k) >= kParallel)) return false;
    const float s = Apply(m_plane, eye);
    if (-s / k < 0.0f) return false;
    if (s <= 0.0f) {
        m_plane = {-m_plane.a, -m_plane.b, -m_plane.c, -m_plane.d};
        m_sides[0] = Through(eye, m_q[2], m_q[3]);
        m_sides[1] = Through(eye, m_q[0], m_q[2]);
        m_sides[2] = Through(eye, m_q[1], m_q[0]);
    } else {
        m_sides[0] = Through(eye, m_q[0], m_q[1]);
        m_sides[1] = Through(eye, m_q[2], m_q[0]);
        m_sides[2] = Through(eye, m_q[3], m_q[2]);
    }
    return true;
}

void COcclusion::UpdateKey(const D3DXVECTOR4& eye, const D3DXMATRIX& m)
{
    const D3DXVECTOR3 c = (m_min + m_max) * 0.5f, half = (m_max - m_min) * 0.5f;
    const float r = D3DXVec3Length(&half);
    const D3DXVECTOR3 u = V3(eye) - c;
    const float length = D3DXVec3Length(&u);
    // A camera at the centre takes the centre.
    const D3DXVECTOR3 p = length > 0.0f ? c + u * (r / length) : c;
    m_fKey = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
}

void COcclusion::GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum)
{
    *minimum = {m_min.x, m_min.y, m_min.z, 1.0f};
    *maximum = {m_max.x, m_max.y, m_max.z, 1.0f};
}

D3DXMATRIX* COcclusion::GetMatrix(D3DXMATRIX* out, int) { return D3DXMatrixIdentity(out); }
D3DXMATRIX* COcclusion::GetRigidMatrix(D3DXMATRIX* out, int) { return D3DXMatrixIdentity(out); }

// ---------------------------------------------------------------------------
// The set

void COcclusionSet::Clear()
{
    m_occluders.clear();
    m_nodes.clear();
}

bool COcclusionSet::Load(const BYTE* header, IFile& file)
{
    Clear();
    const std::int32_t at = Word(header, 68);
    const auto count = static_cast<std::uint32_t>(Word(header, 72));
    const auto nodeCount = static_cast<std::uint32_t>(Word(header, 76));
    if (at == kAbsent || count == 0) return true;
    const std::uint64_t bytes = std::uint64_t(count) * 36 + std::uint64_t(nodeCount) * sizeof(SOcclusionNode);
    if (nodeCount == 0 || nodeCount > 0xFFFF || !file.SeekTo(static_cast<DWORD>(at)) || bytes > file.GetRemaining())
        return false;
    std::vector<float> corners(std::size_t(count) * 9);
    m_nodes.resize(nodeCount);
    const auto cornerBytes = static_cast<DWORD>(corners.size() * 4);
    const auto nodeBytes = static_cast<DWORD>(nodeCount * sizeof(SOcclusionNode));
    bool ok =
        file.Read(corners.data(), cornerBytes) == cornerBytes && file.Read(m_nodes.data(), nodeBytes) == nodeBytes;
    ok = ok && IsSoundBoxTree(m_nodes, [count](std::uint32_t first) { return first < count; });
    if (!ok) {
        Clear();
        return false;
    }
    m_occluders.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) m_occluders[i].SetCorners(&corners[std::size_t(i) * 9]);
    return true;
}

void COcclusionSet::Collect(std::uint16_t index, bool test, const D3DXVECTOR4& eye, const D3DXMATRIX& view,
                            std::vector<COcclusion*>& out)
{
    const SOcclusionNode& n = m_nodes[index];
    if (test) {
        int partial = 1;
        if (!m_pContext->GetViewFrustum().ClassifyWorldBox({n.min[0], n.min[1], n.min[2], 1.0f},
                                                           {n.max[0], n.max[1], n.max[2], 1.0f}, &partial))
            return;
        test = n.second == 0 || partial != 0;
    }
    if (n.second == 0) {
        COcclusion& o = m_occluders[n.first];
        o.UpdateKey(eye, view);
        out.push_back(&o);
        return;
    }
    Collect(n.first, test, eye, view, out);
    Collect(n.second, test, eye, view, out);
}

void COcclusionSet::GetOccludersInView(C3DDevice* device, I3DObjectRenderer* renderer, std::vector<COcclusion*>& out)
{
    out.clear();
    const CCamera* camera = device ? device->GetCamera() : nullptr;
    // Occluders need their tree; a set without nodes chooses none.
    if (m_occluders.empty() || m_nodes.empty() || !camera) return;
    m_pContext = device;
    const D3DXVECTOR4 eye = camera->GetEye();
    const D3DXVECTOR4& t = camera->GetTarget();
    const D3DXVECTOR4 direction(t.x - eye.x, t.y - eye.y, t.z - eye.z, t.w - eye.w);
    std::vector<COcclusion*>& candidates = m_candidates;
    candidates.clear();
    Collect(0, true, eye, camera->GetView(), candidates);
    // Nearest key first, equal keys in the tree's order (a stable sort
    // without the temporary room of one).
    m_order.clear();
    for (size_t i = 0; i < candidates.size(); ++i) m_order.push_back({candidates[i]->GetKey(), i});
    std::sort(m_order.begin(), m_order.end(), [](const SOrder& a, const SOrder& b) {
        if (a.key > b.key) return true;
        if (b.key > a.key) return false;
        return a.position < b.position;
    });
    for (const SOrder& order : m_order) {
        COcclusion* c = candidates[order.position];
        const bool hidden = std::any_of(out.begin(), out.end(), [c](const COcclusion* o) {
            return o->IsPointHidden(c->Corner(0)) && o->IsPointHidden(c->Corner(2));
        });
        if (hidden || !c->BuildVolume(eye, direction)) continue;
        out.push_back(c);
        if (renderer) renderer->Add(c);
    }
}
