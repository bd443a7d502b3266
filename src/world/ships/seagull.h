// The seagulls of a field: one bird for each closed path of the current
// field, flying it at a steady speed along a smooth curve through its
// points. The main scene owns the flock: it builds it when the field is
// ready, updates it every frame, queues it for drawing and releases it when
// the field ends.
// In a harbour one invisible bird circles the camera instead and only cries.
// A visible bird is the seagull body of its part table with its textured
// part, glides and flaps, banks in turns and cries while the own character
// is near.
#pragma once

#include <memory>
#include <vector>

#include "engine3d/models/motioncontroller.h"
#include "engine3d/core/pathspline.h"
#include "engine3d/core/position3d.h"
#include "mfc/collections.h"

class I3DObjectRenderer;

// A closed seagull path: the first point is repeated at the end.
using CSeagullPathPoints = CArray<CPosition3D>;
using CSeagullPathPointsArray = CArray<CSeagullPathPoints>;

class alignas(16) CRyChildSeagull : public CMotionModelObject {
public:
    // World units a bird flies in a second.
    static constexpr float kSpeed = 350.0f;
    // The cries, one drawn at random each time.
    static constexpr int kCries[5] = {517, 517, 518, 518, 519};

    // The seagull's part table and textured part.
    static constexpr int kPartTable = 206;
    static constexpr int kPartVariant = 20600;
    // A visible bird cries only this near the own character (squared).
    static constexpr float kCryRangeSquared = 2.5e9f;

    // A sound-only bird is never drawn; it only cries.
    explicit CRyChildSeagull(BOOL soundOnly = FALSE);
    ~CRyChildSeagull() override;

    // The body model of the part table and the textured part of the
    // variant (nothing for a sound-only bird).
    void SetAppearance(int table, int variant);
    // 0 glide, 1 flap (-1 none).
    void SetMotion(int motion);

    // Builds the bird's curve through the n points of a closed path (first
    // point repeated last), timed by distance at kSpeed, with one point
    // before and after so the loop joins smoothly; false (no path: the bird
    // stays where it is) for fewer than two points or a path that does not
    // move.
    bool SetPath(const CPosition3D* points, int n);
    using CMotionModelObject::Update;
    // Places the bird on its loop by the game clock (every bird of the same
    // loop length is at the same phase), facing along it and banking in
    // turns; flaps when it climbs, dives or turns hard, else glides with a
    // flap now and then; cries when due (a visible bird only near the own
    // character); then the model's update.
    void Update(float elapsed) override;

    // A sound-only bird is never in view; the others are their part model.
    int IsVisible(C3DDevice* device, float* depth) override;
    void DrawOpaque(C3DDevice* device) override;
    void DrawTranslucent(C3DDevice* device) override;
    void GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum) override;
    unsigned GetOpaqueDrawCount() const { return m_nOpaqueDraws; }
    const CChildModelObject& GetPart() const { return m_part; }
    int GetMotion() const { return m_nMotion; }
    float GetMotionTimer() const { return m_fMotionTimer; }

    BOOL HasPath() const { return m_bPath; }
    BOOL IsSoundOnly() const { return m_bSoundOnly; }
    // Seconds to the next cry: 6 to 19.8.
    float GetCryTimer() const { return m_fCryTimer; }
    // Seconds for one loop.
    float GetLoopTime() const { return m_fLoopTime; }
    D3DXVECTOR4 GetPosition() const;
    // Where the curve is at a time of the loop (seconds), and its direction.
    D3DXVECTOR4 PositionAt(float t) const;
    D3DXVECTOR4 RateAt(float t) const;

private:
    void DrawCryWait();
    void ReleaseHeldMotions();
    void Bank(const D3DXVECTOR4& position, const D3DXVECTOR4& forward);

    BOOL m_bSoundOnly;
    int m_nTable = -1;
    int m_nVariant = -1;
    int m_nMotion = -1;
    float m_fMotionTimer = 0.0f;
    CChildModelObject m_part;
    float m_fCryTimer = 0.0f;
    CPathSpline m_curve;
    BOOL m_bPath = FALSE;
    float m_fLoopTime = 0.0f;
    unsigned m_nOpaqueDraws = 0;
    // The glide and flap motions of the table, held while it stays: the
    // bird switches between them every few seconds.
    C3DResource* m_heldMotions[2] = {};
};

class CRySeagull {
public:
    CRySeagull();
    ~CRySeagull();
    CRySeagull(const CRySeagull&) = delete;
    CRySeagull& operator=(const CRySeagull&) = delete;

    // The radius of the harbour bird's circle about the camera.
    static constexpr float kHarbourRadius = 1000.0f;
    // Only while the flock is empty: in a harbour field (kind 6 to 8) with a
    // camera, one sound-only bird on eight points 45 degrees apart on a
    // level circle about the camera's eye; in any other field one bird for
    // every path of the field (null: none).
    void Create(const CSeagullPathPointsArray* paths, int fieldKind, const D3DXVECTOR4* cameraEye);
    // Every bird's update.
    void Update(float elapsed);
    // Every bird to the renderer (it keeps those in view).
    void AddToRenderer(I3DObjectRenderer& renderer);
    // Deletes every bird.
    void Destroy();

    int GetCount() const { return static_cast<int>(m_birds.size()); }
    CRyChildSeagull* GetBird(int i) const
    {
        return i >= 0 && i < GetCount() ? m_birds[static_cast<size_t>(i)].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<CRyChildSeagull>> m_birds;
};
