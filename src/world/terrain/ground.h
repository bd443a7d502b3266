// The ground of a land, building or harbour field: what the scene's
// characters walk and stand on, read from the ground data file (the floor
// grid and ground info, the floor model and wall collision, the navigation
// mesh, the occluders, the action areas where characters sit or lean, and
// the wind of the sway), and the drawn ground of the resource file (the
// objects under their box tree, the textures and the buffers).
// The scene owns one CRyGround from its world's creation to its end; while
// it lives a loaded navigation mesh is the one the characters walk on.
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
#include "world/terrain/groundobject.h"
#include "world/terrain/groundresource.h"
#include "world/terrain/groundsway.h"
#include "world/terrain/navmesh.h"
#include "world/terrain/occlusion.h"

class C3DDevice;
class I3DObjectRenderer;

// The resource file of a ground: data file 47 numbered ground id + 0x20000.
bool GetGroundResourcePath(int groundId, std::string& path);

#pragma pack(push, 1)
struct SGroundObjectNode {
    float min[3];
    float max[3];
    std::uint16_t first;
    std::uint16_t second;
};
#pragma pack(pop)
static_assert(sizeof(SGroundObjectNode) == 28);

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

class CRyGround : public CGroundDeviceResource {
public:
    // Shadow receivers within this reach of the character on every axis.
    static constexpr float kReceiverReach = 500.0f;

    CRyGround();
    ~CRyGround() override;
    CRyGround(const CRyGround&) = delete;
    CRyGround& operator=(const CRyGround&) = delete;

    // The drawn half: the objects (each with the controller of its sway
    // type), the object tree, the textures and the buffers. False when the
    // file is missing, of another version or ground, or any part of it is
    // not sound.
    bool LoadResourceFile(C3DDevice* device, int groundId, DWORD textureFlags, DWORD textureLevel,
                          const std::string& path);
    // The same from an open file; the path is kept for a device restore.
    bool LoadResource(C3DDevice* device, int groundId, DWORD textureFlags, DWORD textureLevel, IFile& file,
                      const std::string& path);
    // The clock and the wind advance, then every object.
    void Update(float seconds);
    // The objects in view and not hidden by an occluder to the renderer
    // (the occluders too); the refraction pass without occluders.
    void SubmitVisible(C3DDevice* device, I3DObjectRenderer* renderer);
    void SubmitRefraction(C3DDevice* device, I3DObjectRenderer* renderer);
    // The shadow-receiver subsets of the objects near the point.
    void DrawShadowReceivers(C3DDevice* device, const D3DXVECTOR4& point);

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
    const SGroundSwayState& GetSwayState() const { return *m_pSway; }
    const std::vector<std::unique_ptr<CRyGroundObject>>& GetObjects() const { return m_objects; }
    const std::vector<SGroundObjectNode>& GetObjectTree() const { return m_tree; }
    const COcclusionSet& GetOcclusionSet() const { return m_occlusion; }
    // The occluders chosen by the last main or reflection pass.
    const std::vector<COcclusion*>& GetLastOccluders() const { return m_lastOccluders; }
    // Passes submitted so far (main, reflection and refraction).
    DWORD GetSubmitCount() const { return m_nSubmits; }

private:
    bool LoadObjects(const SGroundResourceHeader& header, IFile& file);
    bool LoadObjectTree(const SGroundResourceHeader& header, IFile& file);
    void Submit(C3DDevice* device, I3DObjectRenderer* renderer, bool refraction);
    void Walk(std::uint16_t node, bool test, const std::vector<COcclusion*>& occluders);
    void WalkReceivers(std::uint16_t node, const float qmin[3], const float qmax[3]);
    bool LoadActionAreas(IFile& file, std::int32_t offset, std::uint32_t count, std::uint32_t nodeCount);
    bool FindIn(std::uint16_t node, float x, float z, SGroundActionArea* out, int depth) const;

    std::vector<std::unique_ptr<CRyGroundObject>> m_objects;
    std::vector<SGroundObjectNode> m_tree;
    COcclusionSet m_occlusion;
    std::vector<COcclusion*> m_lastOccluders;
    C3DDevice* m_pPassDevice = nullptr;
    I3DObjectRenderer* m_pRenderer = nullptr;
    BYTE m_bRefraction = 0;
    DWORD m_nSubmits = 0;

    std::unique_ptr<CRyGroundInfo> m_pGroundInfo;
    CFloorCollisionWithInfo m_floor;
    CGroundWallCollision m_walls;
    CNavigationMesh m_mesh;
    std::vector<SGroundActionArea> m_areas;
    std::vector<SGroundActionAreaNode> m_areaNodes;
    std::unique_ptr<SGroundSwayState> m_pSway;
    std::optional<CNavigationMeshRegistration> m_meshRegistration;
    std::optional<CGroundRegistration> m_registration;
};
