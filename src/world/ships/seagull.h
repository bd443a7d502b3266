// The seagulls of a field: one bird for each closed path of the current
// field, flying it at a steady speed along a smooth curve through its
// points. The main scene owns the flock: it builds it when the field is
// ready, updates it every frame, queues it for drawing and releases it when
// the field ends.
// In a harbour one invisible bird circles the camera instead and only cries.
// Placeholder: the birds have no model or motions yet (they fly and are
// queued, but draw nothing), and the visible birds do not cry; those come
// with the ships' subsystem.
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

    // A sound-only bird is never drawn; it only cries.
    explicit CRyChildSeagull(BOOL soundOnly = FALSE);

    // Builds the bird's curve through the n points of a closed path (first
    // point repeated last), timed by distance at kSpeed, with one point
    // before and after so the loop joins smoothly; false (no path: the bird
    // stays where it is) for fewer than two points or a path that does not
    // move.
    bool SetPath(const CPosition3D* points, int n);
    using CMotionModelObject::Update;
    // Places the bird on its loop by the game clock (every bird of the same
    // loop length is at the same phase), facing along it; then the model's
    // update. A sound-only bird then counts down to its next cry (elapsed
    // taken as at most 1 s) and, when it is due, cries where it is and
    // draws the next wait.
    void Update(float elapsed) override;

    // A sound-only bird is never in view.
    int IsVisible(C3DDevice* device, float* depth) override
    {
        return m_bSoundOnly ? 0 : CMotionModelObject::IsVisible(device, depth);
    }
    // The model's opaque pass; until the birds have their model the passes
    // are only counted.
    void DrawOpaque(C3DDevice* device) override
    {
        if (m_bSoundOnly) return;
        ++m_nOpaqueDraws;
        CMotionModelObject::DrawOpaque(device);
    }
    void DrawTranslucent(C3DDevice* device) override
    {
        if (!m_bSoundOnly) CMotionModelObject::DrawTranslucent(device);
    }
    unsigned GetOpaqueDrawCount() const { return m_nOpaqueDraws; }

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

    BOOL m_bSoundOnly;
    float m_fCryTimer = 0.0f;
    CPathSpline m_curve;
    BOOL m_bPath = FALSE;
    float m_fLoopTime = 0.0f;
    unsigned m_nOpaqueDraws = 0;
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
