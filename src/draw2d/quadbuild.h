// Primitives that build several quads of coloured vertices at once (one per
// image they may show) and draw one or more of them: the common steps.
#pragma once

#include <functional>

#include "draw2d/sprite.h"

// The update: drop the buffer on force, skip when clean and built, stop
// when the rectangle is empty, make a buffer of two builds, write the quads
// over the screen rectangle, clear the mark. False when nothing was written.
bool BuildColouredQuads(CFlatTile& tile, CVertexBufferSlot& vertices, C3DDevice* device, BOOL force, UINT quads,
                        const std::function<void(SSpriteVertex* v, const RECT& screen)>& write);
// The draw's opening steps (clamp addressing, blend pair, filtering when
// scaled, format and stream); false when there is nothing to draw or the
// screen rectangle misses the clip rectangle.
bool BeginColouredQuads(const CFlatTile& tile, CVertexBufferSlot& vertices, C3DDevice* device, const RECT& clip);
// Draws quad n of the build with the texture.
void DrawColouredQuad(C3DDevice* device, const CVertexBufferSlot& vertices, UINT quad, IDirect3DBaseTexture9* texture);
