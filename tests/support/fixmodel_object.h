// A game object for fixed models: it stands at its pick shape (facing +z),
// can be hidden, and counts the times its model let go of it.
#pragma once

#include "engine3d/models/fixmodel.h"
#include "engine3d/core/picking.h"

struct PlacedObject : IFixModelObject {
    PlacedObject(float x, float y, float z)
    {
        shape.position = D3DXVECTOR4(x, y, z, 1.0f);
        shape.direction = D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f);
    }
    const SPickShape& GetPickShape() const override { return shape; }
    void ClearFixModel() override { ++cleared; }
    BOOL IsVisible() const override { return visible; }

    SPickShape shape;
    int cleared = 0;
    BOOL visible = TRUE;
};
