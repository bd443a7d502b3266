#include "world/terrain/floorcollision.h"

#include <cstdio>
#include <cstring>

#include "data/datapath.h"

namespace {

constexpr unsigned kGroundDataFile = 47;
constexpr int kGroundNumberBase = 0x20000;
// The flat ground's extent: 64 x 64 cells of 1000 units.
constexpr SGroundGrid kFlatGrid{64, 64, 1000.0f, 1000.0f};

}  // namespace

bool GroundFilePath(int groundSet, std::string& path)
{
    std::string format;
    if (!GetDataFilePath(kGroundDataFile, format)) return false;
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof(buffer), format.c_str(), groundSet + kGroundNumberBase);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof(buffer)) return false;
    path = buffer;
    return true;
}

bool CFloorCollisionWithInfo::Create(C3DDevice*, int groundSet, DWORD options, int textureSize,
                                     const std::string& groundPath)
{
    m_nGroundSet = groundSet;
    m_dwOptions = options;
    m_nTextureSize = textureSize;
    m_path = groundPath;
    m_bCreated = true;
    return true;
}

bool CFloorCollisionWithInfo::ReadSections(const BYTE* header, IFile*)
{
    if (!header) return false;
    std::memcpy(m_groundWords.data(), header + 36, kGroundWordsSize);
    return true;
}

void CFloorCollisionWithInfo::Update(float) { ++m_nUpdates; }

void CFloorCollisionWithInfo::QueueParts(C3DObjectRenderer*) { ++m_nQueues; }

void CFloorCollisionWithInfo::DrawReceivers(C3DDevice*) {}

int CFloorCollisionWithInfo::QueryAttribute(float, float, DWORD* out) const
{
    if (out) *out = 0;
    return 0;
}

bool CFloorCollisionWithInfo::RayTest(const SGroundSegment& segment, SGroundHit* hit) const
{
    // The flat ground: the plane y = 0 where the segment crosses it.
    const float y0 = segment.start.y;
    const float y1 = segment.end.y;
    if ((y0 > 0.0f && y1 > 0.0f) || (y0 < 0.0f && y1 < 0.0f) || y0 == y1) return false;
    const float t = y0 / (y0 - y1);
    if (hit) {
        hit->kind = 0;
        hit->value = 0;
        hit->reference = this;
        hit->point = {segment.start.x + (segment.end.x - segment.start.x) * t, 0.0f,
                      segment.start.z + (segment.end.z - segment.start.z) * t, 1.0f};
    }
    return true;
}

float CFloorCollisionWithInfo::GetFloorHeight(float, float) const { return 0.0f; }

bool CFloorCollisionWithInfo::ModelHeightAt(float, float, float*) const { return false; }

bool CFloorCollisionWithInfo::ModelTouchesTriangle(const D3DXVECTOR4&, const D3DXVECTOR4&, const D3DXVECTOR4&) const
{
    return false;
}

SGroundGrid CFloorCollisionWithInfo::GetGrid() const { return kFlatGrid; }

void CFloorCollisionWithInfo::Destroy() { m_bCreated = false; }
