/*
 * Turns a recorded frame into a flat list of steps once, in the constructor, so that Draw has only
 * to walk that list. The constructor sizes and creates the render targets from the draws, then
 * goes through the commands in order, tracking target, transforms, render states and texture, and
 * copies the values in force into a step at each clear or draw. Vertex and index bytes are
 * gathered on the way and uploaded after the walk, so buffer offsets and the vertex arrays' index
 * buffer are filled in last. Draw compares the steps' states with what it set before and leaves
 * out the calls that would change nothing.
 */
#include "frame_replay.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace benchreplay {

namespace {

using d3d9sim::Command;
using d3d9sim::DrawRecord;
using d3d9sim::Op;

// Identity by default, stored row by row: m[i * 4 + j] is row i, column j, so with row vectors a
// translation sits in m[12] to m[14].
struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Row-vector products, as the recorded transforms are meant.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    // The product goes into a matrix of its own, so the caller may assign the result over either
    // operand. With row vectors, a is applied to a vertex first and b after it.
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

GLenum Mode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    // Triangle lists come here too, along with any value not listed above.
    default: return GL_TRIANGLES;
    }
}

GLenum BlendFactor(DWORD d3d)
{
    switch (d3d) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    // Covers D3DBLEND_ONE and also the factors without a case of their own.
    default: return GL_ONE;
    }
}

// Where a vertex of the flexible format keeps its position, colour and
// first texture coordinates.
struct FvfLayout {
    // Offsets are bytes from the start of a vertex; -1 means that the format lacks the element.
    GLint positionSize = 3;
    GLint colorOffset = -1;
    GLint uvOffset = -1;
    bool pretransformed = false;
};

// Walks the elements in the fixed order in which a flexible format stores them, so the order of
// the tests below must stay. Example: XYZ, normal, diffuse and one texture set give 12 bytes of
// position, 12 of normal, colour at 24 and texture coordinates at 28.
FvfLayout LayoutOf(DWORD fvf)
{
    FvfLayout l;
    GLint offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZRHW:
        l.positionSize = 4;
        l.pretransformed = true;
        offset = 16;
        break;
    // The fourth component is stepped over but not read, as positionSize stays 3.
    case D3DFVF_XYZW: offset = 16; break;
    // Each blend weight adds 4 bytes after the three position floats: one weight ends at 16, five
    // end at 32. The weights only move the later offsets.
    case D3DFVF_XYZB1: offset = 16; break;
    case D3DFVF_XYZB2: offset = 20; break;
    case D3DFVF_XYZB3: offset = 24; break;
    case D3DFVF_XYZB4: offset = 28; break;
    case D3DFVF_XYZB5: offset = 32; break;
    default: offset = 12; break;
    }
    if (fvf & D3DFVF_NORMAL) offset += 12;
    if (fvf & D3DFVF_PSIZE) offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        l.colorOffset = offset;
        offset += 4;
    }
    // Specular is not drawn, but its 4 bytes still push the texture coordinates back.
    if (fvf & D3DFVF_SPECULAR) offset += 4;
    if (((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 0) l.uvOffset = offset;
    return l;
}

// Pre-transformed positions are pixels with y pointing down, so they are scaled to the -1 to 1
// range and y is turned over: on a target 800 wide, x = 400 becomes 0, and y = 0 becomes 1, the
// top. Depth passes through unchanged. Other positions get w = 1 and go through the combined
// matrix.
const char kVertexShader[] = R"(#version 450 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTexCoord;
uniform mat4 uMatrix;
uniform int uPretransformed;
uniform vec2 uViewport;
out vec4 vColor;
out vec2 vTexCoord;
void main() {
    if (uPretransformed != 0)
        gl_Position = vec4(aPosition.x / uViewport.x * 2.0 - 1.0, 1.0 - aPosition.y / uViewport.y * 2.0, aPosition.z, 1.0);
    else
        gl_Position = uMatrix * vec4(aPosition.xyz, 1.0);
    vColor = aColor;
    vTexCoord = aTexCoord;
})";

const char kFragmentShader[] = R"(#version 450 core
in vec4 vColor;
in vec2 vTexCoord;
layout(binding = 0) uniform sampler2D uTexture;
out vec4 oColor;
void main() { oColor = texture(uTexture, vTexCoord) * vColor; })";

}  // namespace

// Makes one vertex array per distinct layout and shares it between the draws that have it. It
// holds only formats and offsets within a vertex; where a draw's vertices begin and their stride
// are set at binding point 0 by Draw.
GLuint FrameReplay::VertexArray(const Layout& layout)
{
    if (auto found = arrays_.find(layout); found != arrays_.end()) return found->second;
    GLuint vao = 0;
    glCreateVertexArrays(1, &vao);
    glVertexArrayAttribFormat(vao, 0, layout.positionSize, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(vao, 0, 0);
    glEnableVertexArrayAttrib(vao, 0);
    if (layout.colorOffset >= 0) {
        // A Direct3D colour is a 0xAARRGGBB word, which little-endian memory holds as B, G, R, A.
        // GL_BGRA puts the channels back in order, and OpenGL accepts it only with normalization
        // on.
        glVertexArrayAttribFormat(vao, 1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLuint>(layout.colorOffset));
        glVertexArrayAttribBinding(vao, 1, 0);
        glEnableVertexArrayAttrib(vao, 1);
    }
    if (layout.uvOffset >= 0) {
        glVertexArrayAttribFormat(vao, 2, 2, GL_FLOAT, GL_FALSE, static_cast<GLuint>(layout.uvOffset));
        glVertexArrayAttribBinding(vao, 2, 0);
        glEnableVertexArrayAttrib(vao, 2);
    }
    glVertexArrayElementBuffer(vao, indices_);
    arrays_[layout] = vao;
    return vao;
}

FrameReplay::FrameReplay(const d3d9sim::Frame& frame)
{
    program_ = glCreateProgram();
    for (auto [type, text] :
         {std::pair{GL_VERTEX_SHADER, kVertexShader}, std::pair{GL_FRAGMENT_SHADER, kFragmentShader}}) {
        const GLuint s = glCreateShader(type);
        const char* source = text;
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        glAttachShader(program_, s);
        // An attached shader is only marked for deletion here; it goes when the program does.
        glDeleteShader(s);
    }
    glLinkProgram(program_);
    matrixLocation_ = glGetUniformLocation(program_, "uMatrix");
    pretransformedLocation_ = glGetUniformLocation(program_, "uPretransformed");
    viewportLocation_ = glGetUniformLocation(program_, "uViewport");

    // The render target of every command: the last one set, and before any
    // is set the target of the frame's first draw.
    std::uint32_t target = 0;
    for (const Command& c : frame.commands)
        if (c.op == Op::Draw && c.draw < frame.draws.size()) {
            target = frame.draws[c.draw].renderTarget;
            // Whichever comes first decides: a draw gives the starting target, while a
            // SetRenderTarget ends the search, since the command walk will take the target from
            // it.
            break;
        } else if (c.op == Op::SetRenderTarget) {
            break;
        }
    // The size of a target is taken from the furthest right and bottom edges of the viewports
    // drawn to it. Viewports of 640 x 480 at (0, 0) and 200 x 200 at (600, 400) give 800 x 600.
    // Width and height start at 1, so the storage below is never asked for with size zero.
    for (const DrawRecord& d : frame.draws) {
        Target& t = targets_[d.renderTarget];
        t.width = std::max<GLsizei>(t.width, static_cast<GLsizei>(d.viewport.X + d.viewport.Width));
        t.height = std::max<GLsizei>(t.height, static_cast<GLsizei>(d.viewport.Y + d.viewport.Height));
    }
    for (auto& [id, t] : targets_) {
        glCreateTextures(GL_TEXTURE_2D, 1, &t.color);
        glTextureStorage2D(t.color, 1, GL_RGBA8, t.width, t.height);
        glCreateRenderbuffers(1, &t.depth);
        glNamedRenderbufferStorage(t.depth, GL_DEPTH24_STENCIL8, t.width, t.height);
        glCreateFramebuffers(1, &t.framebuffer);
        glNamedFramebufferTexture(t.framebuffer, GL_COLOR_ATTACHMENT0, t.color, 0);
        glNamedFramebufferRenderbuffer(t.framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }

    // Every draw's bytes, each block at an offset its stride divides.
    std::vector<std::uint8_t> vertexBytes, indexBytes;
    auto append = [](std::vector<std::uint8_t>& to, const std::uint8_t* bytes, std::size_t size, std::size_t align) {
        // Rounds the end of the bytes up to a multiple of align: with 50 bytes held and a stride
        // of 24, the block starts at (50 + 23) / 24 * 24 = 72. The gap is filled with zeros by
        // resize.
        const std::size_t at = (to.size() + align - 1) / align * align;
        to.resize(at + size);
        if (size) std::memcpy(to.data() + at, bytes, size);
        return at;
    };
    // Bound for draws without a texture: multiplying by white leaves the vertex colour as it is.
    const std::vector<std::uint8_t> whiteTexel = {0xFF, 0xFF, 0xFF, 0xFF};
    glCreateTextures(GL_TEXTURE_2D, 1, &white_);
    glTextureStorage2D(white_, 1, GL_RGBA8, 1, 1);
    glTextureSubImage2D(white_, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, whiteTexel.data());
    std::vector<std::uint32_t> texels(std::size_t{64} * 64);
    // Opaque texels of varied colour, the same on every run; texel 1, for instance, is 0xFF3779B1.
    // The product is cut to 32 bits before the alpha byte is forced to 0xFF.
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u);

    Matrix world, view, projection;
    // The states in force before the first command, as a Direct3D 9 device starts out. States not
    // set below start at 0, so blending is off until a command turns it on.
    DWORD rs[256] = {};
    rs[D3DRS_ZENABLE] = TRUE;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    std::uint32_t stageTexture = 0;
    // Remembers a step by its index, not by pointer, because steps_ grows during the walk and may
    // move its elements.
    struct Pending {
        std::size_t step;
        std::size_t vertexAt, indexAt;
    };
    std::vector<Pending> placed;
    for (const Command& c : frame.commands) {
        switch (c.op) {
        case Op::SetRenderTarget:
            // Only render target 0 is followed; further simultaneous targets are ignored.
            if (c.arg[0] == 0) target = c.arg[1];
            break;
        case Op::SetTransform:
        case Op::MultiplyTransform: {
            // The copy below reads 16 floats, so a shorter record is passed over.
            if (c.values.size() < 16) break;
            Matrix given;
            std::copy(c.values.begin(), c.values.begin() + 16, given.m);
            // Transforms other than view, projection and world give null and are dropped.
            Matrix* m = c.arg[0] == D3DTS_VIEW         ? &view
                        : c.arg[0] == D3DTS_PROJECTION ? &projection
                        : c.arg[0] == 256              ? &world
                                                       : nullptr;
            // A multiplied transform goes in front of the present one, so it acts on the vertex
            // first.
            if (m) *m = c.op == Op::SetTransform ? given : Multiply(given, *m);
            break;
        }
        case Op::SetRenderState:
            if (c.arg[0] < 256) rs[c.arg[0]] = c.arg[1];
            break;
        case Op::SetTexture:
            if (c.arg[0] == 0) stageTexture = c.arg[1];
            break;
        case Op::Clear: {
            auto found = targets_.find(target);
            // Targets exist only for ids that some draw uses, so a clear of any other target is
            // left out. find is used because operator[] would add an entry without OpenGL objects.
            if (found == targets_.end()) break;
            Step s;
            s.clear = true;
            s.framebuffer = found->second.framebuffer;
            s.width = found->second.width;
            s.height = found->second.height;
            if (c.arg[1] & D3DCLEAR_TARGET) s.clearMask |= GL_COLOR_BUFFER_BIT;
            if (c.arg[1] & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) s.clearMask |= GL_DEPTH_BUFFER_BIT;
            // The colour is packed as 0xAARRGGBB: 0xFF336699 gives red 0.2, green 0.4, blue 0.6
            // and alpha 1.
            s.clearColor[0] = static_cast<float>((c.arg[2] >> 16) & 0xFF) / 255.0f;
            s.clearColor[1] = static_cast<float>((c.arg[2] >> 8) & 0xFF) / 255.0f;
            s.clearColor[2] = static_cast<float>(c.arg[2] & 0xFF) / 255.0f;
            s.clearColor[3] = static_cast<float>(c.arg[2] >> 24) / 255.0f;
            s.clearDepth = c.values.empty() ? 1.0f : c.values[0];
            steps_.push_back(s);
            break;
        }
        case Op::Draw: {
            if (c.draw >= frame.draws.size()) break;
            const DrawRecord& d = frame.draws[c.draw];
            // Without vertex bytes there is nothing to upload; such a draw gets no step and is not
            // counted in draws_.
            if (d.streams.empty() || !d.streams[0].bytes()) break;
            // The entry is sure to exist, since the targets were made from these same draw
            // records.
            const Target& t = targets_[d.renderTarget];
            Step s;
            s.framebuffer = t.framebuffer;
            s.width = t.width;
            s.height = t.height;
            Layout layout;
            if (d.declaration != 0) {
                // The default layout is kept: three floats at offset 0, with no colour and no
                // texture coordinates.
                ++approximated_;
            } else {
                const FvfLayout f = LayoutOf(d.fvf);
                layout.positionSize = f.positionSize;
                layout.colorOffset = f.colorOffset;
                layout.uvOffset = f.uvOffset;
                s.pretransformed = f.pretransformed;
            }
            s.vao = VertexArray(layout);
            s.mode = Mode(d.type);
            s.stride = static_cast<GLsizei>(d.streams[0].stride);
            const bool indexed = d.kind == DrawRecord::kIndexed || d.kind == DrawRecord::kIndexedUP;
            // An indexed draw whose index bytes are absent becomes a plain draw over vertexCount
            // vertices.
            s.indexed = indexed && d.indices.bytes();
            s.count = static_cast<GLsizei>(s.indexed ? d.indexCount : d.vertexCount);
            s.indexType = d.indices.stride == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            // Indexed draws from a buffer: the range starts at the draw's
            // lowest index.
            s.baseVertex = d.kind == DrawRecord::kIndexed ? -static_cast<GLint>(d.minIndex) : 0;
            // Row-vector order: world first, then view, then projection. The product is stored in
            // the step, so later transform commands do not touch it.
            const Matrix wvp = Multiply(Multiply(world, view), projection);
            std::copy(wvp.m, wvp.m + 16, s.matrix);
            // Each texture id gets one texture, made at its first use and shared by later draws.
            // Id 0 is entered as white_ itself, which the destructor has to allow for.
            auto& texture = textures_[stageTexture];
            if (stageTexture == 0) {
                texture = white_;
            } else if (texture == 0) {
                glCreateTextures(GL_TEXTURE_2D, 1, &texture);
                glTextureStorage2D(texture, 1, GL_RGBA8, 64, 64);
                glTextureSubImage2D(texture, 0, 0, 0, 64, 64, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
                glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            }
            s.texture = texture;
            s.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
            s.sourceBlend = BlendFactor(rs[D3DRS_SRCBLEND]);
            s.destBlend = BlendFactor(rs[D3DRS_DESTBLEND]);
            s.depthTest = rs[D3DRS_ZENABLE] != 0;
            s.depthWrite = rs[D3DRS_ZWRITEENABLE] != 0;
            // Draw declares clockwise faces to be the front, so culling clockwise ones means
            // GL_FRONT and culling counter-clockwise ones GL_BACK.
            s.cull = rs[D3DRS_CULLMODE] == D3DCULL_NONE ? 0 : rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK;
            s.viewport[0] = static_cast<GLint>(d.viewport.X);
            // Direct3D measures Y from the top, OpenGL from the bottom: on a target 600 high, a
            // viewport 480 high at Y = 0 starts at 600 - 480 = 120.
            s.viewport[1] = static_cast<GLint>(t.height) - static_cast<GLint>(d.viewport.Y + d.viewport.Height);
            s.viewport[2] = static_cast<GLint>(d.viewport.Width);
            s.viewport[3] = static_cast<GLint>(d.viewport.Height);
            const auto& stream = d.streams[0];
            // steps_.size() is read before the push below, so it is the index this step will get.
            // Index blocks are aligned to 4 bytes, which suits both 16-bit and 32-bit indices.
            Pending p{steps_.size(), append(vertexBytes, stream.bytes(), stream.size, std::max<UINT>(stream.stride, 4)),
                      s.indexed ? append(indexBytes, d.indices.bytes(), d.indices.size, 4) : 0};
            placed.push_back(p);
            steps_.push_back(s);
            ++draws_;
            break;
        }
        default: break;
        }
    }
    glCreateBuffers(1, &vertices_);
    // OpenGL refuses a storage of size 0, so a frame without such bytes still gets 4 uninitialized
    // ones. Flags of 0 make the contents fixed from the client's side.
    glNamedBufferStorage(vertices_, static_cast<GLsizeiptr>(std::max<std::size_t>(vertexBytes.size(), 4)),
                         vertexBytes.empty() ? nullptr : vertexBytes.data(), 0);
    glCreateBuffers(1, &indices_);
    glNamedBufferStorage(indices_, static_cast<GLsizeiptr>(std::max<std::size_t>(indexBytes.size(), 4)),
                         indexBytes.empty() ? nullptr : indexBytes.data(), 0);
    // The vertex arrays were made during the walk, before the index buffer existed, so it is
    // attached to them now. Indexed draws depend on this.
    for (auto& [layout, vao] : arrays_) glVertexArrayElementBuffer(vao, indices_);
    for (const Pending& p : placed) {
        Step& s = steps_[p.step];
        s.vertexOffset = static_cast<GLintptr>(p.vertexAt);
        s.indexOffset = p.indexAt;
    }
}

FrameReplay::~FrameReplay()
{
    for (auto& [layout, vao] : arrays_) glDeleteVertexArrays(1, &vao);
    for (auto& [id, texture] : textures_)
        if (texture != white_) glDeleteTextures(1, &texture);
    for (auto& [id, t] : targets_) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
    }
    glDeleteTextures(1, &white_);
    glDeleteBuffers(1, &vertices_);
    glDeleteBuffers(1, &indices_);
    glDeleteProgram(program_);
}

void FrameReplay::Draw() const
{
    glUseProgram(program_);
    // A sampler object left on unit 0 would override the textures' own filter settings.
    glBindSampler(0, 0);
    // Scissor and colour mask limit clears as well as draws, so both are reset before the first
    // step.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFrontFace(GL_CW);
    // What the last draw left, so that a state is set only when it changes.
    GLuint framebuffer = ~0u, vao = ~0u, texture = ~0u;
    int blend = -1, depthTest = -1, depthWrite = -1, pretransformed = -1;
    GLenum cull = ~0u, source = ~0u, dest = ~0u;
    GLint viewport[4] = {-1, -1, -1, -1};
    for (const Step& s : steps_) {
        if (s.framebuffer != framebuffer) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.framebuffer);
            framebuffer = s.framebuffer;
        }
        if (s.clear) {
            // OpenGL clears obey the depth mask, so it must be on or a depth clear would do
            // nothing after a draw with depth writing off. Noting it in depthWrite lets the next
            // draw switch it off again if it needs to.
            glDepthMask(GL_TRUE);
            depthWrite = 1;
            if (s.clearMask & GL_COLOR_BUFFER_BIT) glClearBufferfv(GL_COLOR, 0, s.clearColor);
            // Writes depth and stencil together; stencil is set to 0.
            if (s.clearMask & GL_DEPTH_BUFFER_BIT) glClearBufferfi(GL_DEPTH_STENCIL, 0, s.clearDepth, 0);
            continue;
        }
        if (!std::equal(viewport, viewport + 4, s.viewport)) {
            glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
            std::copy(s.viewport, s.viewport + 4, viewport);
            glUniform2f(viewportLocation_, static_cast<float>(s.width), static_cast<float>(s.height));
        }
        if (int(s.blend) != blend) {
            if (s.blend)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            blend = s.blend;
        }
        // The factors are compared only for blending draws, as they have no effect otherwise.
        // source and dest keep what was last really sent, so they stay true across draws without
        // blending.
        if (s.blend && (s.sourceBlend != source || s.destBlend != dest)) {
            glBlendFunc(s.sourceBlend, s.destBlend);
            source = s.sourceBlend;
            dest = s.destBlend;
        }
        if (int(s.depthTest) != depthTest) {
            if (s.depthTest)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            depthTest = s.depthTest;
        }
        if (int(s.depthWrite) != depthWrite) {
            glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
            depthWrite = s.depthWrite;
        }
        if (s.cull != cull) {
            if (s.cull == 0) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(s.cull);
            }
            cull = s.cull;
        }
        if (int(s.pretransformed) != pretransformed) {
            glUniform1i(pretransformedLocation_, s.pretransformed ? 1 : 0);
            pretransformed = s.pretransformed;
        }
        // Sent for each transformed draw without a comparison. The rows are handed over
        // untransposed and OpenGL reads them as columns, so uMatrix * v in the shader equals the
        // row-vector product v * matrix.
        if (!s.pretransformed) glUniformMatrix4fv(matrixLocation_, 1, GL_FALSE, s.matrix);
        if (s.texture != texture) {
            glBindTextureUnit(0, s.texture);
            texture = s.texture;
        }
        if (s.vao != vao) {
            glBindVertexArray(s.vao);
            vao = s.vao;
        }
        // Set for each draw, as its block has its own offset in the shared buffer. The offset
        // belongs to the vertex array, so another draw with the same layout replaces it.
        glVertexArrayVertexBuffer(s.vao, 0, vertices_, s.vertexOffset, s.stride);
        if (s.indexed) {
            // With an index buffer attached, the pointer argument is a byte offset into that
            // buffer.
            glDrawElementsBaseVertex(s.mode, s.count, s.indexType, reinterpret_cast<const void*>(s.indexOffset),
                                     s.baseVertex);
        } else {
            glDrawArrays(s.mode, 0, s.count);
        }
    }
    // Hands the commands over without waiting for them to complete.
    glFlush();
}

}  // namespace benchreplay
