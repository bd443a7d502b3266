// The ground of a land or harbour field, as the field scenes use it: its
// creation from the ground file, its words of the environment file, its
// per-frame update and drawing, and the height, ray and attribute queries
// of the characters and cameras.
// Placeholder: until the terrain is built the ground keeps what it is
// handed and answers a flat ground at height 0 with no ground models, no
// occluders and no seats; it draws nothing.
#pragma once

#include <array>
#include <string>

#include "d3d9/d3dx9.h"
#include "engine3d/core/enginefile.h"
#include "win32/windef.h"

class C3DDevice;
class C3DObjectRenderer;

// A segment tested against the ground: start, end and the test mode (2 and
// 3 also test the second collision set; 3 answers no hit when the winning
// hit is not of kind 0).
struct SGroundSegment {
    D3DXVECTOR4 start{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 end{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t mode = 0;
};

// What a ground test hit: kind 0 a triangle of the terrain or of a ground
// model, -1 before a hit.
struct SGroundHit {
    std::int32_t kind = -1;
    DWORD value = 0;
    const void* reference = nullptr;
    D3DXVECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
};

// An occluder of the ground objects: four planes a x + b y + c z + d.
struct COcclusion {
    D3DXPLANE planes[4];
};

// The ground's grid: cells across and down and a cell's width and depth.
struct SGroundGrid {
    int cellsAcross = 0;
    int cellsDown = 0;
    float cellWidth = 0.0f;
    float cellDepth = 0.0f;
};

// The ground file of a ground set: data file 47 numbered ground set +
// 0x20000.
bool GroundFilePath(int groundSet, std::string& path);

class CFloorCollisionWithInfo {
public:
    // Ground option flags.
    enum : DWORD { OPTION_MIPMAP = 1, OPTION_NO_DXT = 2, OPTION_SMALL_TEXTURES = 4 };
    static constexpr int kGroundWordsSize = 68;

    CFloorCollisionWithInfo() = default;
    ~CFloorCollisionWithInfo() { Destroy(); }
    CFloorCollisionWithInfo(const CFloorCollisionWithInfo&) = delete;
    CFloorCollisionWithInfo& operator=(const CFloorCollisionWithInfo&) = delete;

    bool Create(C3DDevice* device, int groundSet, DWORD options, int textureSize, const std::string& groundPath);
    // The ground's own words of the environment file's header (bytes 36 to
    // 103) and its file.
    bool ReadSections(const BYTE* header, IFile* file);
    void Update(float seconds);
    void QueueParts(C3DObjectRenderer* renderer);
    void DrawReceivers(C3DDevice* device);
    // The ground attribute at (x, z); 0 when there is none.
    int QueryAttribute(float x, float z, DWORD* out) const;
    bool RayTest(const SGroundSegment& segment, SGroundHit* hit) const;
    float GetFloorHeight(float x, float z) const;
    // Whether the ground models' collision tree holds any node, and its
    // vertical test at (x, z).
    bool HasModelCollision() const { return false; }
    bool ModelHeightAt(float x, float z, float* height) const;
    // Whether the ground models reach into the triangle of three points.
    bool ModelTouchesTriangle(const D3DXVECTOR4& a, const D3DXVECTOR4& b, const D3DXVECTOR4& c) const;
    SGroundGrid GetGrid() const;
    // The effect number of a placed effect's id (the ground's effect table).
    DWORD GetEffectNumber(DWORD effectId) const { return effectId; }
    void Destroy();

    // What it was handed.
    bool IsCreated() const { return m_bCreated; }
    int GetGroundSet() const { return m_nGroundSet; }
    DWORD GetOptions() const { return m_dwOptions; }
    int GetTextureSize() const { return m_nTextureSize; }
    const std::string& GetPath() const { return m_path; }
    const std::array<BYTE, kGroundWordsSize>& GetGroundWords() const { return m_groundWords; }
    DWORD GetUpdateCount() const { return m_nUpdates; }
    DWORD GetQueueCount() const { return m_nQueues; }

private:
    bool m_bCreated = false;
    int m_nGroundSet = 0;
    DWORD m_dwOptions = 0;
    int m_nTextureSize = 0;
    std::string m_path;
    std::array<BYTE, kGroundWordsSize> m_groundWords{};
    DWORD m_nUpdates = 0;
    DWORD m_nQueues = 0;
};
