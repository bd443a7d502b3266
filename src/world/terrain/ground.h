// The ground of a land, building or harbour field: what the scene's
// characters walk and stand on, read from the ground data file (the floor
// grid and ground info, the floor model and wall collision, the navigation
// mesh, the action areas where characters sit or lean, and the wind of the
// sway), and the drawn ground of the resource file.
// The scene owns one CRyGround from its world's creation to its end; while
// it lives a loaded navigation mesh is the one the characters walk on.
// The drawn half (objects, textures, occluders) is still a placeholder: it
// keeps what it is handed, draws nothing and has no effect table.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/core/enginefile.h"
#include "win32/windef.h"
#include "common/currentcontext.h"
#include "world/terrain/actionarea.h"
#include "world/terrain/floorcollision.h"
#include "world/terrain/groundinfo.h"
#include "world/terrain/navmesh.h"

class C3DDevice;
class C3DObjectRenderer;

// An occluder of the ground objects: four planes a x + b y + c z + d.
struct COcclusion {
    D3DXPLANE planes[4];
};

// The sway of the ground's plants and flags: the clock and the wind.
struct SGroundSwayState {
    float time = 0.0f;
    float elapsed = 0.0f;
    float windBaseX = 0.0f;
    float windBaseZ = 0.0f;
    float scale = 0.0f;
};

// The resource file of a ground set: data file 47 numbered ground set +
// 0x20000.
bool GroundFilePath(int groundSet, std::string& path);

class CRyGround;

// The ground of the field alive: the newest loaded one.
class CGroundRegistration : public CCurrentContext<CGroundRegistration> {
public:
    CGroundRegistration() = default;
    explicit CGroundRegistration(const CRyGround* ground) : m_pGround(ground) {}
    const CRyGround* GetGround() const { return m_pGround; }

private:
    const CRyGround* m_pGround = nullptr;
};

class CRyGround {
public:
    // Texture option flags of the resource file.
    enum : DWORD { OPTION_MIPMAP = 1, OPTION_NO_DXT = 2, OPTION_SMALL_TEXTURES = 4 };

    CRyGround() = default;
    ~CRyGround() { Destroy(); }
    CRyGround(const CRyGround&) = delete;
    CRyGround& operator=(const CRyGround&) = delete;

    // The drawn half.
    bool Create(C3DDevice* device, int groundSet, DWORD options, int textureSize, const std::string& groundPath);
    void Update(float seconds);
    void QueueParts(C3DObjectRenderer* renderer);
    void DrawReceivers(C3DDevice* device);
    DWORD GetEffectNumber(DWORD effectId) const { return effectId; }
    void Destroy();

    // Reads the ground's sections of the data file whose header is given
    // (120 bytes); false when any section is damaged (the failed part is
    // left empty).
    bool LoadDataFile(const BYTE* header, IFile& file);

    // The floor at (x, z): the grid's, or a floor model triangle above it.
    void GetFloorInfo(float x, float z, SGroundFloorInfo* out) const;
    // The nearest of the grid, the floor model and (modes 2 and 3) the
    // walls; mode 3 answers false when the nearest is a wall.
    bool TraceSegment(const SGroundSegment& segment, SGroundHit* hit) const;
    // The grid's height at (x, z), and the floor model's highest triangle.
    float GetFloorHeight(float x, float z) const;
    bool HasModelCollision() const { return m_floor.HasNodes(); }
    bool ModelHeightAt(float x, float z, float* height) const;
    // Whether the walls, then the floor model, reach into the parallelogram
    // p1, p2, p3 (fourth corner p2 + p3 - p1).
    bool TouchesParallelogram(const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3) const;
    // The action area holding (x, z).
    bool FindActionArea(float x, float z, SGroundActionArea* out) const;

    const CRyGroundInfo* GetGroundInfo() const { return m_pGroundInfo.get(); }
    CNavigationMesh& GetNavigationMesh() { return m_mesh; }
    const SGroundSwayState& GetSwayState() const { return m_sway; }

    // What it was handed.
    bool IsCreated() const { return m_bCreated; }
    int GetGroundSet() const { return m_nGroundSet; }
    DWORD GetOptions() const { return m_dwOptions; }
    int GetTextureSize() const { return m_nTextureSize; }
    const std::string& GetPath() const { return m_path; }
    DWORD GetUpdateCount() const { return m_nUpdates; }
    DWORD GetQueueCount() const { return m_nQueues; }

private:
    bool LoadActionAreas(IFile& file, std::int32_t offset, std::uint32_t count, std::uint32_t nodeCount);
    bool FindIn(std::uint16_t node, float x, float z, SGroundActionArea* out, int depth) const;

    bool m_bCreated = false;
    int m_nGroundSet = 0;
    DWORD m_dwOptions = 0;
    int m_nTextureSize = 0;
    std::string m_path;
    DWORD m_nUpdates = 0;
    DWORD m_nQueues = 0;

    std::unique_ptr<CRyGroundInfo> m_pGroundInfo;
    CFloorCollisionWithInfo m_floor;
    CGroundWallCollision m_walls;
    CNavigationMesh m_mesh;
    std::vector<SGroundActionArea> m_areas;
    std::vector<SGroundActionAreaNode> m_areaNodes;
    SGroundSwayState m_sway;
    std::optional<CNavigationMeshRegistration> m_meshRegistration;
    std::optional<CGroundRegistration> m_registration;
};
