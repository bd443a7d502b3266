// A frame the OpenGL backend drew, drawn again straight through OpenGL as a
// hand-written renderer would draw the same draws: each with the program
// the backend compiled for it (its text compiled here again), the uniform
// values and uniform blocks it had, textures and depth buffers of the sizes,
// formats and mip counts it read and drew into (their texels a fill), the
// same sampler and fixed states, and its vertex and index bytes in static
// buffers (the same bytes kept once). Everything is set only where it
// changes from the draw before; the uniforms a draw changes are worked out
// when the replay is made, so that drawing only sends them.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "d3d9/d3d9_sim.h"

namespace benchreplay {

class CaptureReplay {
public:
    // Made in the GL context current on the calling thread, which must be
    // current whenever the replay draws or goes.
    explicit CaptureReplay(const d3d9sim::GlCapture& frame);
    ~CaptureReplay();
    CaptureReplay(const CaptureReplay&) = delete;
    CaptureReplay& operator=(const CaptureReplay&) = delete;

    // Draws the frame; the caller finishes it (glFinish) where it measures.
    void Draw();

    std::size_t Draws() const { return draws_; }
    // The colour of the last draw's target as drawn, rows top down, RGBA.
    std::vector<std::uint8_t> LastTarget(int& width, int& height) const;
    // Programs that did not compile or link here (their draws are left out).
    std::size_t FailedPrograms() const { return failedPrograms_; }

private:
    // A uniform sent before a draw: `count` elements from `values_[at]`.
    struct Upload {
        GLint location = -1;
        GLenum type = 0;
        GLsizei count = 0;
        std::size_t at = 0;
    };
    struct Step {
        bool clear = false;
        GLuint framebuffer = 0;
        // Clear
        std::uint32_t clearFlags = 0;
        std::vector<GLint> rects;
        float clearColor[4] = {};
        float clearDepth = 1;
        GLint clearStencil = 0;
        // Draw
        GLuint program = 0;
        std::size_t firstUpload = 0, uploads = 0;
        int blocks[2] = {-1, -1};  // index into blockAt_, -1: not read
        GLuint textures[8] = {};
        GLuint samplers[8] = {};
        bool reads[8] = {};
        std::size_t state = 0;  // index into states_
        GLuint vao = 0;
        std::size_t vaoIndex = 0;
        struct Binding {
            GLuint binding = 0;
            GLintptr offset = 0;
            GLsizei stride = 0;
        };
        std::vector<Binding> bindings;
        GLenum mode = GL_TRIANGLES;
        GLsizei count = 0;
        GLenum indexType = 0;
        std::uintptr_t indexOffset = 0;
        GLint baseVertex = 0;
    };
    struct ProgramInfo {
        GLuint name = 0;
        std::map<std::string, GLint> locations;  // by element name ("x[3]" or "x")
    };

    void Apply(const d3d9sim::GlCapture::State& to, bool all);
    // Forgets what GL is set to: the next draw sets everything.
    void Forget();

    std::vector<ProgramInfo> programs_;
    std::vector<d3d9sim::GlCapture::Texture> shapes_;
    GLuint lastTarget_ = 0;
    GLint lastLevel_ = 0;
    std::vector<GLuint> textures_, depths_, samplerObjects_, framebuffers_, arrays_;
    GLuint vertices_ = 0, indices_ = 0, blockBuffer_ = 0;
    std::vector<GLintptr> blockAt_;
    std::vector<GLsizeiptr> blockLength_;
    std::vector<float> values_;
    std::vector<Upload> uploads_;
    std::vector<d3d9sim::GlCapture::State> states_;
    std::vector<Step> steps_;
    // What GL is set to.
    d3d9sim::GlCapture::State current_;
    bool stateKnown_ = false;
    GLuint framebuffer_ = 0, program_ = 0, vao_ = 0;
    std::size_t vaoIndex_ = 0;
    GLuint boundTextures_[8] = {}, boundSamplers_[8] = {};
    int boundBlocks_[2] = {};
    std::vector<std::array<Step::Binding, 16>> arrayBindings_;  // per vertex array
    std::size_t draws_ = 0, failedPrograms_ = 0;
};

}  // namespace benchreplay
