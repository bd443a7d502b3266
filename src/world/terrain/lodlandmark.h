// The landmarks of the sea world's terrain: the models that stand on the
// tiles, seen from the sea. A tile keeps its landmarks as a landmark set
// read from the chunk after its terrain; the terrain gathers the sets of its
// loaded tiles into one draw list that sinks far landmarks below the
// horizon, culls them by the view frustum and draws them.
//
// Landmark chunk (little-endian): 8 unread bytes, count n, then n records of
// 32 bytes: model number, texture number (global numbers of the landmark
// model and texture sets), x, y, z (file units), rotations about x, y and z
// (radians).
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "data/datafile.h"
#include "engine3d/models/modelobject.h"
#include "world/terrain/lodgeometry.h"
#include "world/terrain/resourcepackset.h"

class C3DDevice;

// A segment hit of the terrain (kind 1) or of a landmark (kind 2).
struct SLODHit {
    enum : DWORD { KIND_TERRAIN = 1, KIND_LANDMARK = 2 };
    D3DXVECTOR3 point{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 normal{0.0f, 0.0f, 0.0f};
    DWORD kind = 0;
};

// One placed landmark.
struct alignas(16) SLODLandmarkObject : public CModelObject {
    DWORD modelValue = 0;
    DWORD visible = 0;
    float sink = 0.0f;
    DWORD modelNumber = 0, textureNumber = 0;
};

// The fade of far landmarks (and of far terrain without levels of detail).
struct SLODLandmarkFade {
    float nearDistance = 0.6f * 1200000.0f;
    float farDistance = 1200000.0f;
    float depth = 100000.0f;
    // The sink at distance d: -f^4 x depth, f = (d - near) / (far - near)
    // clamped to 0 .. 1.
    float SinkAt(float d) const;
};

// The landmark chunk's records that fit: a count beyond the bytes left
// fails the chunk.
inline constexpr DWORD LOD_LANDMARK_RECORD_SIZE = 32;

class CLODLandmarkSet {
public:
    CLODLandmarkSet(CResourcePackSet* textures, CModelPackSet* models) : m_pTextures(textures), m_pModels(models) {}
    CLODLandmarkSet(const CLODLandmarkSet&) = delete;
    CLODLandmarkSet& operator=(const CLODLandmarkSet&) = delete;
    ~CLODLandmarkSet() { Clear(); }

    // Reads the chunk at the stream's position and places the objects at
    // the tile's origin; false without the packs, or when the chunk is cut
    // short or its count does not fit.
    bool Load(IFile& stream, float originX, float originZ);
    void Clear();
    void Translate(float dx, float dz);
    // The nearest box hit of the segment (kind 2).
    bool HitTest(const SLODLine& segment, SLODHit& hit) const;
    // The top of the highest landmark box under (x, z).
    bool GetHeight(float x, float z, float& height) const;

    DWORD GetCount() const { return static_cast<DWORD>(m_objects.size()); }
    SLODLandmarkObject& GetObject(DWORD k) { return *m_objects[k]; }
    const SLODLandmarkObject& GetObject(DWORD k) const { return *m_objects[k]; }
    // Places an object (the loader's step for one record).
    SLODLandmarkObject& AddObject(DWORD modelNumber, DWORD textureNumber, const D3DXMATRIX& world);

private:
    std::vector<std::unique_ptr<SLODLandmarkObject>> m_objects;
    CResourcePackSet* m_pTextures;
    CModelPackSet* m_pModels;
};

class CLODLandmarkRenderer {
public:
    virtual ~CLODLandmarkRenderer() = default;
    // The fade and the frustum test of every listed object.
    virtual void Update(C3DDevice* device);
    virtual void Draw(C3DDevice* device);
    virtual void DrawOpaque(C3DDevice* device);
    virtual void DrawBlended(C3DDevice* device);

    // Objects of one model end up adjacent, and so do objects of one
    // texture set.
    void AddLandmark(SLODLandmarkObject* object);
    void AddLandmarks(CLODLandmarkSet& set);
    void ClearLandmarks() { m_list.clear(); }
    // The fade and visibility of every object for a camera position and an
    // optional frustum (null: every object visible).
    void UpdateObjects(const D3DXVECTOR3& camera, const CViewFrustum* frustum);
    // Releases what the packs hold and no listed object uses.
    void ReleaseUnusedLandmarkResources(CResourcePackSet& textures, CModelPackSet& models) const;

    void SetFade(const SLODLandmarkFade& fade) { m_fade = fade; }
    const SLODLandmarkFade& GetFade() const { return m_fade; }
    const std::list<SLODLandmarkObject*>& GetList() const { return m_list; }

protected:
    std::list<SLODLandmarkObject*> m_list;
    SLODLandmarkFade m_fade;
};
