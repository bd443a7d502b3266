// The fixed, clickable things of a field that are not characters: signs,
// doors, boards, gathering points. The server announces them by id; the
// game core's field object list keeps them, made by the factory the
// application registers (CreateFieldObject). A field object is first known
// only by its id and presence; its details (placement, pick shape, data
// record) are asked for a few at a time by the main scene's field tick and
// arrive as a field-object notice, or come from the object cache when that
// notice was received before. Once complete it can be picked with the
// mouse, shows its name and can be the target of commands.
#pragma once

#include "d3d9/d3dx9.h"
#include "data/fieldobjectlist.h"
#include "engine3d/core/picking.h"
#include "mfc/string.h"

class CCamera;

class CFieldObject : public CCoreFieldObject {
public:
    explicit CFieldObject(int id) : CCoreFieldObject(id) {}

    // Present in the field (flag 0x1) or not.
    void SetPresent(BOOL present);
    BOOL IsComplete() const
    {
        return (GetFlags() & (FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED)) ==
               (FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED);
    }
    // Present and neither requested nor complete: RequestDetails; any other
    // object costs 0.
    DWORD RequestDetailsIfNeeded();
    // The cached notice replayed through the application (cost 0), else the
    // detail request sent (cost 2, 0 when the socket refused it); the
    // object is then requested, and a replayed notice completes it at once.
    DWORD RequestDetails();

    // The pick shape from the details the notice brought.
    void RebuildPickShape() override;
    const SPickShape& GetPickShape() const { return m_shape; }
    // The shape kinds with bit 1 set (2 and 3) are never picked.
    BOOL IsPickable() const { return (m_shape.kind & 2) == 0; }
    // Nonzero when the segment meets the shape of a complete object.
    int HitTest(const SPickRay& segment) const;
    // The view-space z of a complete object under the device's current
    // camera; true when it lies in front of the camera and nearer than its
    // far plane (-far < z < 0).
    BOOL GetViewDepth(float* depth) const;
    BOOL GetViewDepth(float* depth, const CCamera* camera) const;
    // The pick shape's position.
    void GetPosition(D3DXVECTOR4* out) const { *out = m_shape.position; }
    // The name of the data record (empty for key 0 or an unknown key).
    CString GetName() const;

private:
    SPickShape m_shape;
};

// The name of a field-object data record (empty when there is none).
CString GetFieldObjectDataName(DWORD dataId);

// The game core's field object factory of the client.
CCoreFieldObject* CreateFieldObject(int id);
