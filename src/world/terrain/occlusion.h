// The occluders of a ground: upright rectangles given by three corners
// under a box tree. Every frame the set picks those in view, nearest first,
// builds for each the volume it hides as seen from the camera, and skips
// the ones a nearer occluder already hides. The ground skips the object
// subtrees they hide; the land renderer finds them among its objects by
// their type and skips the characters they hide.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/core/enginefile.h"
#include "engine3d/models/modelobject.h"

class I3DObjectRenderer;

#pragma pack(push, 1)
struct SOcclusionNode {
    float min[3];
    float max[3];
    std::uint16_t first;
    std::uint16_t second;
};
#pragma pack(pop)
static_assert(sizeof(SOcclusionNode) == 28);

class COcclusion : public C3DObject {
    DECLARE_TYPEID()
public:
    // Q0, Q1, Q2 from nine floats; Q3 = (Q2.x, Q1.y, Q2.z).
    void SetCorners(const float corners[9]);
    // True when the point is behind the occluder and inside its three side
    // planes.
    bool IsPointHidden(const D3DXVECTOR4& point) const;
    // Whether the four top corners of a box (placed by world when given)
    // are all hidden.
    bool HidesBoxTop(const D3DXVECTOR4& minimum, const D3DXVECTOR4& maximum, const D3DXMATRIX* world = nullptr) const;
    // The planes as seen from the camera at eye looking along direction;
    // false when the line of sight does not meet the occluder's plane ahead.
    bool BuildVolume(const D3DXVECTOR4& eye, const D3DXVECTOR4& direction);
    // The view depth of the nearest point of the box's sphere.
    void UpdateKey(const D3DXVECTOR4& eye, const D3DXMATRIX& view);

    void Update(float) override {}
    int IsVisible(C3DDevice*, float* depth) override
    {
        if (depth) *depth = m_fKey;
        return 1;
    }
    void DrawOpaque(C3DDevice*) override {}
    void DrawTranslucent(C3DDevice*) override {}
    void GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum) override;
    D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int) override;
    D3DXMATRIX* GetRigidMatrix(D3DXMATRIX* out, int) override;

    const D3DXVECTOR4& Corner(int i) const { return m_q[i]; }
    float GetKey() const { return m_fKey; }

private:
    D3DXVECTOR4 m_q[4]{};
    D3DXVECTOR3 m_min{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_max{0.0f, 0.0f, 0.0f};
    D3DXPLANE m_plane{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXPLANE m_sides[3]{};
    float m_fKey = 0.0f;
};

class COcclusionSet {
public:
    // The occluder records and their nodes from the ground data file
    // (header offsets 68, 72 and 76); false, with an empty set, when they
    // reach past the file or the tree is not sound.
    bool Load(const BYTE* header, IFile& file);
    // The occluders in the device's view frustum and useful this frame,
    // nearest first; each also goes to the renderer.
    void GetOccludersInView(C3DDevice* device, I3DObjectRenderer* renderer, std::vector<COcclusion*>& out);
    std::size_t GetCount() const { return m_occluders.size(); }
    void Clear();

private:
    void Collect(std::uint16_t node, bool test, const D3DXVECTOR4& eye, const D3DXMATRIX& view,
                 std::vector<COcclusion*>& out);

    std::vector<COcclusion> m_occluders;
    std::vector<SOcclusionNode> m_nodes;
    C3DDevice* m_pContext = nullptr;
    // Each frame's choice, its room kept.
    struct SOrder {
        float key;
        std::size_t position;
    };
    std::vector<COcclusion*> m_candidates;
    std::vector<SOrder> m_order;
};

// The effect number of a placed effect's kind (0 to 20; 56 for others).
DWORD GetGroundEffectNumber(DWORD kind);
