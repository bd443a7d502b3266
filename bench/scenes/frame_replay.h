// A recorded frame of the Direct3D 9 device drawn again straight through
// OpenGL, as a hand-written renderer would draw the same draws: the frame's
// vertex and index bytes in two static buffers, one program (transformed or
// pre-transformed positions, diffuse colour, one texture), the blending,
// depth and culling states and the transforms of each draw set only where
// they change, the clears and the render targets of the frame. Textures are
// stand-ins of 64 x 64 texels (the record names them, it does not hold their
// texels); draws with a vertex declaration read their position from the
// first three floats of a vertex.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "d3d9/d3d9_sim.h"

namespace benchreplay {

class FrameReplay {
public:
    // Made in the GL context current on the calling thread, which must be
    // current whenever the replay draws or goes.
    explicit FrameReplay(const d3d9sim::Frame& frame);
    ~FrameReplay();
    FrameReplay(const FrameReplay&) = delete;
    FrameReplay& operator=(const FrameReplay&) = delete;

    // Draws the frame; the caller finishes it (glFinish) where it measures.
    void Draw() const;

    std::size_t Draws() const { return draws_; }
    // Draws whose positions were read as plain floats (vertex declarations).
    std::size_t ApproximatedDraws() const { return approximated_; }

private:
    struct Layout {
        GLint positionSize = 3;
        GLint colorOffset = -1;
        GLint uvOffset = -1;
        bool operator<(const Layout& o) const
        {
            if (positionSize != o.positionSize) return positionSize < o.positionSize;
            if (colorOffset != o.colorOffset) return colorOffset < o.colorOffset;
            return uvOffset < o.uvOffset;
        }
    };
    struct Step {
        bool clear = false;
        GLuint framebuffer = 0;
        GLsizei width = 0, height = 0;
        // Clear
        GLbitfield clearMask = 0;
        float clearColor[4] = {};
        float clearDepth = 1;
        // Draw
        GLuint vao = 0;
        GLenum mode = GL_TRIANGLES;
        GLsizei count = 0;
        bool indexed = false;
        GLenum indexType = GL_UNSIGNED_SHORT;
        std::uintptr_t indexOffset = 0;
        GLint baseVertex = 0;
        GLintptr vertexOffset = 0;
        GLsizei stride = 0;
        bool pretransformed = false;
        float matrix[16] = {};
        GLuint texture = 0;
        bool blend = false;
        GLenum sourceBlend = GL_ONE, destBlend = GL_ZERO;
        bool depthTest = true, depthWrite = true;
        GLenum cull = 0;  // 0: none
        GLint viewport[4] = {};
    };
    struct Target {
        GLuint framebuffer = 0, color = 0, depth = 0;
        GLsizei width = 1, height = 1;
    };

    GLuint VertexArray(const Layout& layout);

    GLuint program_ = 0;
    GLint matrixLocation_ = -1, pretransformedLocation_ = -1, viewportLocation_ = -1;
    GLuint vertices_ = 0, indices_ = 0, white_ = 0;
    std::map<Layout, GLuint> arrays_;
    std::map<std::uint32_t, GLuint> textures_;
    std::map<std::uint32_t, Target> targets_;
    std::vector<Step> steps_;
    std::size_t draws_ = 0, approximated_ = 0;
};

}  // namespace benchreplay
