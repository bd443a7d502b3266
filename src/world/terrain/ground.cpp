/*
 * Loads a ground from two files and answers for it afterwards. The resource file fills the drawn
 * objects and their box tree, which the submit calls walk to cull by view and occluders before
 * handing objects to the renderer. The data file fills the floor, walls, navigation mesh, action
 * areas, occluders and wind, and each of its sections can be absent or fail without stopping the
 * others. Floor queries start from the ground info and let the floor model override it. The two
 * halves meet in the sway state, which the data file sets, Update advances and the objects are
 * given when they load.
 */
#include "world/terrain/ground.h"

#include "world/terrain/boxtree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/datapath.h"
#include "engine3d/core/noise.h"
#include "engine3d/device/device.h"
#include "engine3d/models/objectrenderer.h"

namespace {

constexpr unsigned kGroundDataFile = 47;
constexpr int kGroundNumberBase = 0x20000;
// A section offset of -1 means the ground has no such section, which counts as success and leaves
// that part empty.
constexpr std::int32_t kAbsent = -1;
constexpr int kMaxDepth = 1000;
constexpr float kVerticalReach = 1000000.0f;
// The section of the header's offset 28 and where its wind lies.
constexpr DWORD kWindSectionSize = 112;
constexpr std::size_t kWindAt = 84;

// Copies the bytes instead of casting the pointer, so the header needs no alignment.
std::int32_t Word(const BYTE* header, std::size_t at)
{
    std::int32_t v = 0;
    std::memcpy(&v, header + at, 4);
    return v;
}

// Gives 0 when the position lies past the end, where the subtraction would wrap. The 64-bit result
// compares directly with 64-bit byte counts.
std::uint64_t Remaining(IFile& file)
{
    const DWORD size = file.GetSize(), at = file.GetPosition();
    return at <= size ? size - at : 0;
}

}  // namespace

// The format takes one integer: ground id 5 is printed as 0x20005, or 131077. A path that would
// not fit the buffer with its terminator is refused rather than cut, and the output string stays
// unchanged on failure.
bool GetGroundResourcePath(int groundId, std::string& path)
{
    std::string format;
    if (!GetDataFilePath(kGroundDataFile, format)) return false;
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof(buffer), format.c_str(), groundId + kGroundNumberBase);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof(buffer)) return false;
    path = buffer;
    return true;
}

CRyGround::CRyGround() : m_pSway(std::make_unique<SGroundSwayState>()) { engine::InitNoiseValues(); }

CRyGround::~CRyGround()
{
    // The objects got the sway state's pointer when they loaded. Members are destroyed in reverse
    // order of declaration, so without this the sway state would go before the objects.
    m_objects.clear();
    m_meshRegistration.reset();
    m_registration.reset();
}

// ---------------------------------------------------------------------------
// The resource file

bool CRyGround::LoadResourceFile(C3DDevice* device, int groundId, DWORD textureFlags, DWORD textureLevel,
                                 const std::string& path)
{
    CDiskFile file;
    return file.Open(path) && LoadResource(device, groundId, textureFlags, textureLevel, file, path);
}

bool CRyGround::LoadResource(C3DDevice* device, int groundId, DWORD textureFlags, DWORD textureLevel, IFile& file,
                             const std::string& path)
{
    SGroundResourceHeader header{};
    if (file.Read(&header, sizeof(header)) != sizeof(header) || header.version != 1 ||
        header.groundId != static_cast<std::uint32_t>(groundId))
        return false;
    // The order matters: the tree's leaves are checked against the number of objects, so the
    // objects must be loaded first.
    if (!LoadObjects(header, file) || !LoadObjectTree(header, file) ||
        !Create(device, header, textureFlags, textureLevel, file, path))
        return false;
    // The subsets name the buffers and textures just made.
    return std::all_of(m_objects.begin(), m_objects.end(), [](const auto& o) { return o->CheckSubsets(); });
}

bool CRyGround::LoadObjects(const SGroundResourceHeader& header, IFile& file)
{
    m_objects.clear();
    const std::uint64_t tableBytes = std::uint64_t(header.objectCount) * 8;
    // Object indices in the tree are 16 bits wide, hence the cap. The size is measured after the
    // seek and before the allocation, so a count larger than the file can hold reserves no memory.
    if (header.objectCount > 0xFFFF || !file.SeekTo(header.objectsAt) || tableBytes > Remaining(file)) return false;
    std::vector<std::uint32_t> table(std::size_t(header.objectCount) * 2);
    if (file.Read(table.data(), static_cast<DWORD>(tableBytes)) != tableBytes) return false;
    bool ok = true;
    for (std::uint32_t i = 0; i < header.objectCount; ++i) {
        const DWORD offset = table[std::size_t(2) * i], size = table[std::size_t(2) * i + 1];
        SGroundObjectRecord record{};
        // The sum is taken in 64 bits. Offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32
        // bits and pass.
        if (std::uint64_t(offset) + size > file.GetSize() || size < sizeof(record) || !file.SeekTo(offset) ||
            file.Read(&record, sizeof(record)) != sizeof(record))
            return false;
        std::unique_ptr<CRyGroundObject> object = CRyGroundObject::Make(record.kind);
        if (!object) return false;
        CPartialFile view(&file, offset, size);
        // Load stands left of the && so that it still runs after an earlier object failed. A
        // failed object is kept in the list too, so list positions match the table.
        ok = object->Load(this, m_pSway.get(), record, view) && ok;
        // Once an object has failed, the later ones get no controller.
        if (ok) object->SetController(CreateGroundController(record.sway, *object));
        m_objects.push_back(std::move(object));
    }
    return ok;
}

bool CRyGround::LoadObjectTree(const SGroundResourceHeader& header, IFile& file)
{
    m_tree.clear();
    const std::uint64_t bytes = std::uint64_t(header.treeCount) * sizeof(SGroundObjectNode);
    // A ground without a tree is valid, but nothing of it is drawn, as both walks start from the
    // tree's root.
    if (header.treeCount == 0) return true;
    if (header.treeCount > 0xFFFF || !file.SeekTo(header.treeAt) || bytes > Remaining(file)) return false;
    m_tree.resize(header.treeCount);
    if (file.Read(m_tree.data(), static_cast<DWORD>(bytes)) != bytes) return false;
    const std::size_t objects = m_objects.size();
    // Walk and WalkReceivers index nodes and objects without checks of their own, so a tree that
    // fails here must not stay in the member.
    if (!IsSoundBoxTree(m_tree, [objects](std::uint32_t first) { return first < objects; })) {
        m_tree.clear();
        return false;
    }
    return true;
}

void CRyGround::Update(float seconds)
{
    // Clock and wind move first, so every object updates against this frame's sway state.
    m_pSway->time += seconds;
    m_pSway->elapsed = seconds;
    UpdateWind(m_pSway->wind, m_pSway->time);
    for (const auto& object : m_objects) object->Update(seconds);
}

// ---------------------------------------------------------------------------
// Submission

void CRyGround::Walk(std::uint16_t index, bool test, const std::vector<COcclusion*>& occluders)
{
    const SGroundObjectNode& n = m_tree[index];
    const D3DXVECTOR4 mn(n.min[0], n.min[1], n.min[2], 1.0f), mx(n.max[0], n.max[1], n.max[2], 1.0f);
    if (test) {
        int partial = 1;
        // A box outside the view drops its whole subtree. When partial comes back 0, the nodes
        // below skip the view test, since their boxes lie within this one.
        if (!m_pPassDevice->GetViewFrustum().ClassifyWorldBox(mn, mx, &partial)) return;
        test = partial != 0;
    }
    // Occluders are tested at every level, even after the view test has been switched off.
    if (std::any_of(occluders.begin(), occluders.end(), [&](const COcclusion* o) { return o->HidesBoxTop(mn, mx); }))
        return;
    // A nonzero second marks an inner node with two children. Zero marks a leaf, whose first is an
    // object index.
    if (n.second != 0) {
        Walk(n.first, test, occluders);
        Walk(n.second, test, occluders);
        return;
    }
    CRyGroundObject* object = m_objects[n.first].get();
    // The same object serves all passes, so the flag is set anew at each submission.
    object->SetRefraction(m_bRefraction != 0);
    m_pRenderer->Add(object);
}

void CRyGround::Submit(C3DDevice* device, I3DObjectRenderer* renderer, bool refraction)
{
    m_pPassDevice = device;
    m_pRenderer = renderer;
    m_bRefraction = refraction ? 1 : 0;
    ++m_nSubmits;
    // The refraction pass hides nothing behind occluders.
    static const std::vector<COcclusion*> kNone;
    // A refraction pass leaves the list of the last occluders as the previous other pass filled
    // it.
    if (!refraction) m_occlusion.GetOccludersInView(device, renderer, m_lastOccluders);
    if (!m_tree.empty() && device && renderer) Walk(0, true, refraction ? kNone : m_lastOccluders);
}

void CRyGround::SubmitVisible(C3DDevice* device, I3DObjectRenderer* renderer) { Submit(device, renderer, false); }

void CRyGround::SubmitRefraction(C3DDevice* device, I3DObjectRenderer* renderer) { Submit(device, renderer, true); }

void CRyGround::WalkReceivers(std::uint16_t index, const float qmin[3], const float qmax[3])
{
    const SGroundObjectNode& n = m_tree[index];
    // Boxes overlap when their ranges meet on all three axes, and touching counts. For a point at
    // 800 the query spans 300 to 1300, so a node ending at exactly 300 is still visited.
    for (int k = 0; k < 3; ++k)
        if (!(std::max(n.min[k], qmin[k]) <= std::min(n.max[k], qmax[k]))) return;
    if (n.second != 0) {
        WalkReceivers(n.first, qmin, qmax);
        WalkReceivers(n.second, qmin, qmax);
        return;
    }
    m_objects[n.first]->DrawShadowReceiver(m_pPassDevice);
}

void CRyGround::DrawShadowReceivers(C3DDevice* device, const D3DXVECTOR4& point)
{
    m_pPassDevice = device;
    if (m_tree.empty() || !device) return;
    const float qmin[3] = {point.x - kReceiverReach, point.y - kReceiverReach, point.z - kReceiverReach};
    const float qmax[3] = {point.x + kReceiverReach, point.y + kReceiverReach, point.z + kReceiverReach};
    WalkReceivers(0, qmin, qmax);
}

// ---------------------------------------------------------------------------
// The data file

bool CRyGround::LoadActionAreas(IFile& file, std::int32_t offset, std::uint32_t count, std::uint32_t nodeCount)
{
    m_areas.clear();
    m_areaNodes.clear();
    if (offset == kAbsent) return true;
    // Unlike an absent section, a present one with no areas or no nodes is an error.
    if (!file.SeekTo(static_cast<DWORD>(offset)) || count == 0 || nodeCount == 0 || nodeCount > 0xFFFF ||
        std::uint64_t(count) * sizeof(SGroundActionArea) + std::uint64_t(nodeCount) * sizeof(SGroundActionAreaNode) >
            Remaining(file))
        return false;
    m_areas.resize(count);
    m_areaNodes.resize(nodeCount);
    // The casts lose nothing, because both sizes together were found to fit in the rest of the
    // file.
    const auto areaBytes = static_cast<DWORD>(count * sizeof(SGroundActionArea));
    const auto nodeBytes = static_cast<DWORD>(nodeCount * sizeof(SGroundActionAreaNode));
    bool ok =
        file.Read(m_areas.data(), areaBytes) == areaBytes && file.Read(m_areaNodes.data(), nodeBytes) == nodeBytes;
    ok = ok && IsSoundBoxTree(m_areaNodes, [count](std::uint32_t first) { return first < count; });
    if (!ok) {
        m_areas.clear();
        m_areaNodes.clear();
    }
    return ok;
}

bool CRyGround::LoadDataFile(const BYTE* header, IFile& file)
{
    // The registration points at the mesh that is about to be cleared and reloaded, so it is
    // withdrawn first and made again at the end if the mesh is not empty.
    m_meshRegistration.reset();
    bool ok = true;
    // Floor model collision.
    const std::int32_t floorAt = Word(header, 40);
    if (floorAt == kAbsent) {
        // Loading with zero counts empties the model, so nothing from an earlier load remains.
        m_floor.Load(file, 0, 0);
    } else if (!file.SeekTo(static_cast<DWORD>(floorAt)) ||
               !m_floor.Load(file, std::uint32_t(Word(header, 44)), std::uint32_t(Word(header, 48)))) {
        m_floor.Load(file, 0, 0);
        ok = false;
    }
    // Navigation mesh.
    const std::int32_t meshAt = Word(header, 52);
    m_mesh.Clear();
    if (meshAt != kAbsent && !(file.SeekTo(static_cast<DWORD>(meshAt)) && m_mesh.Load(file))) ok = false;
    // Walls.
    const std::int32_t wallsAt = Word(header, 56);
    if (wallsAt == kAbsent) {
        m_walls.Load(file, 0, 0);
    } else if (!file.SeekTo(static_cast<DWORD>(wallsAt)) ||
               !m_walls.Load(file, std::uint32_t(Word(header, 60)), std::uint32_t(Word(header, 64)))) {
        m_walls.Load(file, 0, 0);
        ok = false;
    }
    // Action areas.
    if (!LoadActionAreas(file, Word(header, 80), std::uint32_t(Word(header, 84)), std::uint32_t(Word(header, 88))))
        ok = false;
    // Ground info: a building's when the header's offset 24 is missing.
    if (Word(header, 24) == kAbsent)
        m_pGroundInfo = std::make_unique<CBuildingGroundInfo>();
    else
        m_pGroundInfo = std::make_unique<CLandGroundInfo>();
    if (!m_pGroundInfo->Load(header, file)) ok = false;
    // Occluders.
    if (!m_occlusion.Load(header, file)) ok = false;
    // The wind of the sway.
    m_pSway->wind.baseX = m_pSway->wind.baseZ = m_pSway->scale = 0.0f;
    const std::int32_t windAt = Word(header, 28), scaleAt = Word(header, 36);
    if (windAt != kAbsent && scaleAt != kAbsent) {
        BYTE section[kWindSectionSize];
        float scale = 0.0f;
        // Both reads must succeed before anything is stored, so the base wind and the scale change
        // together or not at all.
        if (file.SeekTo(static_cast<DWORD>(windAt)) && file.Read(section, kWindSectionSize) == kWindSectionSize &&
            file.SeekTo(static_cast<DWORD>(scaleAt)) && file.Read(&scale, 4) == 4) {
            std::memcpy(&m_pSway->wind.baseX, section + kWindAt, 4);
            std::memcpy(&m_pSway->wind.baseZ, section + kWindAt + 4, 4);
            m_pSway->scale = scale;
        } else {
            ok = false;
        }
    }
    if (!m_mesh.IsEmpty()) m_meshRegistration.emplace(&m_mesh);
    // Made on the first call, even when a section was damaged, and kept through later calls.
    if (!m_registration) m_registration.emplace(this);
    return ok;
}

// ---------------------------------------------------------------------------
// Queries

void CRyGround::GetFloorInfo(float x, float z, SGroundFloorInfo* out) const
{
    if (m_pGroundInfo) {
        m_pGroundInfo->FillFloorInfo(x, z, out);
    } else {
        out->height = 0.0f;
        out->normal = {0.0f, 1.0f, 0.0f, 0.0f};
        out->kind = 0;
        out->value = 0.0f;
        out->cellFlag = 0;
    }
    CFloorCollisionWithInfo::SFloorHit floor;
    // A triangle counts only when strictly above the base floor. With the base at 120, a deck at
    // 200 wins and a triangle at 90 is ignored.
    if (m_floor.GetFloorHit(x, z, &floor) && floor.height > out->height) {
        out->height = floor.height;
        const D3DXVECTOR4& n = floor.normal;
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // The model's normal is unnormalised: (0, 300, 400) has length 500 and becomes (0, 0.6,
        // 0.8). One of zero length leaves the base normal in place.
        if (length > 0.0f) out->normal = {n.x / length, n.y / length, n.z / length, 0.0f};
        // A kind or value of -1 means that the triangle gives none, so the base floor's stays.
        if (floor.kind != -1) out->kind = floor.kind;
        if (floor.value != -1.0f) out->value = floor.value;
    }
    out->z = z;
    out->x = x;
}

bool CRyGround::TraceSegment(const SGroundSegment& segment, SGroundHit* hit) const
{
    SGroundHit found;
    // Each hit shortens this copy, so the next part is searched only up to the nearest hit so far.
    // Distances are still compared from the original start, and on a tie the earlier part wins.
    SGroundSegment working = segment;
    if (m_pGroundInfo && m_pGroundInfo->TraceSegment(segment, &found)) working.end = found.point;
    SGroundHit model;
    if (m_floor.TraceSegment(working, &model)) ChooseNearerHit(segment.start, found, model);
    if (found.kind != -1) working.end = found.point;
    if (segment.mode == 2 || segment.mode == 3) {
        SGroundHit wall;
        if (m_walls.TraceSegment(working, &wall)) ChooseNearerHit(segment.start, found, wall);
    }
    if (found.kind == -1) return false;
    if (hit) *hit = found;
    // In mode 3 a wall in front of the floor gives false, yet the wall hit has already been
    // written to the caller's hit.
    return segment.mode != 3 || found.kind == 0;
}

float CRyGround::GetFloorHeight(float x, float z) const
{
    // Leaves the floor model out, so under a bridge deck this is still the height of the ground
    // below.
    return m_pGroundInfo ? m_pGroundInfo->GetHeight(x, z, nullptr) : 0.0f;
}

bool CRyGround::ModelHeightAt(float x, float z, float* height) const
{
    // Probes a vertical line from -1000000 to 1000000, so it finds the highest triangle whatever
    // height the caller is at.
    return m_floor.GetMaxHeight({x, -kVerticalReach, z, 1.0f}, {x, kVerticalReach, z, 1.0f}, height);
}

bool CRyGround::TouchesParallelogram(const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3) const
{
    return m_walls.TouchesParallelogram(p1, p2, p3) || m_floor.TouchesParallelogram(p1, p2, p3);
}

bool CRyGround::FindIn(std::uint16_t node, float x, float z, SGroundActionArea* out, int depth) const
{
    const SGroundActionAreaNode& n = m_areaNodes[node];
    if (depth > kMaxDepth || !(n.minX <= x && x <= n.maxX && n.minZ <= z && z <= n.maxZ)) return false;
    // The first subtree is searched first and ends the search on success, so where areas overlap
    // the one reached first is returned.
    if (n.second != 0) return FindIn(n.first, x, z, out, depth + 1) || FindIn(n.second, x, z, out, depth + 1);
    const SGroundActionArea& area = m_areas[n.first];
    bool inside = false;
    if (area.kind == 0) {
        const float dx = area.p1[0] - x, dz = area.p1[2] - z;
        // The radius is 80, as 80 * 80 = 6400, and the rim is outside: offsets of 48 and 64 give
        // exactly 6400 and miss. Height is ignored.
        inside = dx * dx + dz * dz < 6400.0f;
    } else if (area.kind == 1 || area.kind == 2) {
        const float dx = area.p2[0] - area.p1[0], dz = area.p2[2] - area.p1[2];
        const float length = std::sqrt(dx * dx + dz * dz);
        // With both points at the same x and z the band has no direction, and the divisions below
        // would be by zero.
        if (length > 0.0f) {
            // Along the band from P1 and across it toward n = (-d.z, d.x).
            const float px = x - area.p1[0], pz = z - area.p1[2];
            const float along = (px * dx + pz * dz) / length;
            const float across = (px * -dz + pz * dx) / length;
            // The band reaches 80 to the front and, behind, 80 for kind 1 but 25 for kind 2. With
            // P1 (0, 0) and P2 (200, 0), the point (50, -30) has along 50 and across -30, so it is
            // inside for kind 1 and outside for kind 2.
            const float behind = area.kind == 1 ? 80.0f : 25.0f;
            inside = along > 0.0f && along < length && across > -behind && across < 80.0f;
        }
    }
    if (inside) *out = area;
    return inside;
}

bool CRyGround::FindActionArea(float x, float z, SGroundActionArea* out) const
{
    // The root is node 0, so an empty tree has to be caught before the descent. The output is
    // written only when an area is found.
    return !m_areaNodes.empty() && FindIn(0, x, z, out, 0);
}
