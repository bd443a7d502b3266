/*
 * Turns one captured frame into GL objects and a flat list of steps that can be drawn again and
 * again with little work on the CPU. The constructor does the expensive part: it links programs,
 * creates textures and framebuffers, merges equal samplers, states and byte ranges, and works out
 * which uniform values each draw has to send. Draw then walks the steps in order, comparing each
 * one with a record of what is bound and sending only the differences. That record holds as long
 * as nothing else changes the GL context; Forget discards it, so that the next Draw sends
 * everything it needs afresh. A GL context must be current for construction, drawing and
 * destruction.
 */
#include "capture_replay.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

namespace benchreplay {

namespace {

using d3d9sim::GlCapture;

// Marks a binding whose real value is not known. Zero would not do, because it is a real binding:
// the default framebuffer, or no texture at all.
constexpr GLuint kUnknown = ~GLuint{0};

// Returns 0 when the text does not compile, after deleting the shader; otherwise the caller owns
// the shader.
GLuint Compile(GLenum type, const std::string& text)
{
    const GLuint s = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns 0 if either shader fails to compile or the pair fails to link. The constructor counts
// those and leaves out the draws that use them.
GLuint Link(const GlCapture::Program& p)
{
    const GLuint vs = Compile(GL_VERTEX_SHADER, p.vertex);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, p.pixel);
    GLuint program = 0;
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // Deleting a shader that is still attached only marks it, so a linked program keeps working
    // and takes its shaders with it when it is deleted.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return program;
}

// Bytes of a level of an S3TC texture, 0 for any other format.
std::size_t CompressedSize(GLenum format, std::uint32_t width, std::uint32_t height)
{
    std::size_t block = 0;
    switch (format) {
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: block = 8; break;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: block = 16; break;
    default: return 0;
    }
    // S3TC stores 4x4 blocks, so both sides round up: a 10x6 level has 3 * 2 blocks, 48 bytes at 8
    // per block or 96 at 16.
    return std::size_t{(width + 3) / 4} * ((height + 3) / 4) * block;
}

// Components of a uniform element.
int Components(GLenum type)
{
    switch (type) {
    case GL_FLOAT_VEC2: return 2;
    case GL_FLOAT_VEC3: return 3;
    case GL_FLOAT_VEC4: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    // Ints and samplers fall here along with single floats. They look alike by count, so the
    // constructor tells them apart by type when it sets them.
    default: return 1;
    }
}

// Places `bytes` in `pool` once: the same bytes again answer the same offset.
std::size_t Place(std::vector<std::uint8_t>& pool, std::map<std::vector<std::uint8_t>, std::size_t>& known,
                  const std::vector<std::uint8_t>& bytes, std::size_t align)
{
    // The alignment is not part of the key, so a pool has to be used with one alignment
    // throughout, as the three pools here are.
    if (auto found = known.find(bytes); found != known.end()) return found->second;
    // Rounds the end of the pool up to the next multiple: with 20 bytes used and an alignment of
    // 16, the new bytes start at 32.
    const std::size_t at = (pool.size() + align - 1) / align * align;
    pool.resize(at + bytes.size());
    if (!bytes.empty()) std::memcpy(pool.data() + at, bytes.data(), bytes.size());
    known.emplace(bytes, at);
    return at;
}

}  // namespace

CaptureReplay::CaptureReplay(const GlCapture& frame)
{
    // The fixed conventions the backend's programs are written for.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Direct3D takes flat-shaded values from a primitive's first vertex, while GL's default is the
    // last.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glDisable(GL_DITHER);
    glFrontFace(GL_CCW);

    // A program that failed is still stored, with name 0, because steps refer to programs by their
    // position in this list.
    for (const GlCapture::Program& p : frame.programs) {
        ProgramInfo info;
        info.name = Link(p);
        if (!info.name) ++failedPrograms_;
        programs_.push_back(std::move(info));
    }
    shapes_ = frame.textures;
    for (const GlCapture::Texture& t : frame.textures) {
        GLuint name = 0;
        glCreateTextures(GL_TEXTURE_2D, 1, &name);
        // A level count of 0 is taken as 1, since immutable storage needs at least one level.
        const GLsizei levels = static_cast<GLsizei>(std::max<std::uint32_t>(1, t.levels));
        glTextureStorage2D(name, levels, t.internalFormat, static_cast<GLsizei>(t.width),
                           static_cast<GLsizei>(t.height));
        glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, levels - 1);
        for (GLsizei level = 0; level < levels; ++level) {
            // Sides halve per level but never drop below 1: a 256x64 texture at level 7 is 2x1,
            // although 64 >> 7 is 0.
            const std::uint32_t w = std::max<std::uint32_t>(1, t.width >> level);
            const std::uint32_t h = std::max<std::uint32_t>(1, t.height >> level);
            if (const std::size_t size = CompressedSize(t.internalFormat, w, h)) {
                // Blocks of one colour each: both end colours 0x7BEF, no alpha taken away.
                std::vector<std::uint8_t> blocks(size, 0);
                // Gets the block size back from the total, 8 or 16. In a 16-byte block the first 8
                // bytes are alpha and the colour part follows, hence the offset below.
                const std::size_t block = size / (std::size_t{(w + 3) / 4} * ((h + 3) / 4));
                for (std::size_t at = 0; at < size; at += block) {
                    std::uint8_t* b = blocks.data() + at + (block == 16 ? 8 : 0);
                    if (block == 16) std::memset(blocks.data() + at, 0xFF, 8);
                    // The end colours are 16-bit values stored low byte first. The four index
                    // bytes after them stay 0, so every texel takes the first colour; with equal
                    // end colours in DXT1, index 3 would mean black instead.
                    b[0] = 0xEF;
                    b[1] = 0x7B;
                    b[2] = 0xEF;
                    b[3] = 0x7B;
                }
                glCompressedTextureSubImage2D(name, level, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                                              t.internalFormat, static_cast<GLsizei>(size), blocks.data());
            } else {
                const float fill[4] = {0.6f, 0.5f, 0.4f, 0.9f};
                // glClearTexImage does not accept compressed formats, which is why those get their
                // blocks uploaded above.
                glClearTexImage(name, level, GL_RGBA, GL_FLOAT, fill);
            }
        }
        textures_.push_back(name);
    }
    for (const GlCapture::DepthBuffer& d : frame.depthBuffers) {
        GLuint name = 0;
        glCreateRenderbuffers(1, &name);
        glNamedRenderbufferStorage(name, d.internalFormat, static_cast<GLsizei>(d.width),
                                   static_cast<GLsizei>(d.height));
        depths_.push_back(name);
    }

    // A uniform buffer range must start at a multiple of this value, so Place uses it for the
    // block pool.
    GLint align = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
    // Keyed by colour texture, its level and the depth buffer, so steps that draw to the same
    // combination share one framebuffer and Draw can skip the rebind between them.
    std::map<std::tuple<int, int, int>, GLuint> framebuffers;
    std::vector<GlCapture::Sampler> samplerStates;
    std::map<std::vector<GlCapture::Attribute>, std::size_t> arrays;
    std::vector<std::uint8_t> vertexBytes, indexBytes, blockBytes;
    std::map<std::vector<std::uint8_t>, std::size_t> knownVertices, knownIndices, knownBlocks;
    std::map<std::size_t, int> blockIndex;  // offset in blockBytes -> index
    std::vector<GLsizeiptr> blockLength;

    // Uniform values as each program has them, element by element, for the
    // sends each draw needs; the frame is gone through twice, the first
    // time to start from the state the frame ends in (set once here).
    std::vector<std::map<std::string, std::vector<float>>> sent(programs_.size());
    // Asks GL once per name and program. A name the program lacks is remembered as -1 too, so it
    // is not looked up again.
    auto locationOf = [&](ProgramInfo& p, const std::string& element) {
        auto [it, added] = p.locations.emplace(element, -1);
        if (added) it->second = glGetUniformLocation(p.name, element.c_str());
        return it->second;
    };
    // Compares a step's uniforms with what its program was last given and updates that memory.
    // With `record` set it also appends the sends to uploads_ and their floats to values_, so a
    // step's uploads sit next to each other.
    auto uploadsOf = [&](const GlCapture::Step& s, bool record) {
        std::size_t count = 0;
        ProgramInfo& p = programs_[static_cast<std::size_t>(s.program)];
        auto& last = sent[static_cast<std::size_t>(s.program)];
        for (const GlCapture::Uniform& u : s.uniforms) {
            const int n = Components(u.type);
            std::string base = u.name;
            // GL reports an array under the name of its first element. Cutting "[0]" from "c[0]"
            // leaves "c", from which the names "c[1]", "c[2]" and so on are built.
            const bool array = base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0;
            if (array) base.resize(base.size() - 3);
            // Runs of changed elements at consecutive locations, one send each.
            GLint runLocation = -1;
            GLsizei run = 0;
            std::size_t runAt = 0;
            auto flush = [&] {
                if (run && record) uploads_.push_back({runLocation, u.type, run, runAt});
                if (run) ++count;
                run = 0;
            };
            // Suppose five elements sit at locations 10 to 14 and only the third is unchanged. The
            // run from 10 closes with 2 elements, and a new one starts at 13 with 2 more, making
            // two sends.
            for (GLint e = 0; e < u.size; ++e) {
                const std::string element = array ? base + "[" + std::to_string(e) + "]" : u.name;
                const GLint at = locationOf(p, element);
                const float* v = u.values.data() + static_cast<std::size_t>(e) * static_cast<std::size_t>(n);
                // A first lookup creates an empty entry, whose size cannot match n, so a value
                // never sent before counts as changed. For a missing location the entry simply
                // stays empty.
                std::vector<float>& had = last[element];
                // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): compared as sent, bytewise
                if (at < 0 || (had.size() == static_cast<std::size_t>(n) &&
                               std::memcmp(had.data(), v, sizeof(float) * static_cast<std::size_t>(n)) == 0)) {
                    flush();
                    continue;
                }
                had.assign(v, v + n);
                if (run && at == runLocation + run) {
                    ++run;
                } else {
                    flush();
                    runLocation = at;
                    run = 1;
                    // Points at the run's first float. Later elements are appended straight after
                    // it, so one call can send the whole run from this position.
                    runAt = values_.size();
                }
                if (record) values_.insert(values_.end(), v, v + n);
            }
            flush();
        }
        return count;
    };
    // Nothing is recorded in this pass; it only leaves `sent` holding the last values per program.
    // The recording pass below starts from there.
    for (const GlCapture::Step& s : frame.steps)
        if (!s.clear && s.program >= 0 && programs_[static_cast<std::size_t>(s.program)].name) uploadsOf(s, false);
    for (std::size_t i = 0; i < programs_.size(); ++i) {
        // The map keeps no types, so the number of floats picks the call. Single values are left
        // to the next loop, because an int and a float both have one, and empty entries of missing
        // uniforms fall through as well.
        for (const auto& [element, values] : sent[i]) {
            const GLint at = programs_[i].locations[element];
            const GLuint program = programs_[i].name;
            switch (values.size()) {
            case 16: glProgramUniformMatrix4fv(program, at, 1, GL_FALSE, values.data()); break;
            case 9: glProgramUniformMatrix3fv(program, at, 1, GL_FALSE, values.data()); break;
            case 4: glProgramUniform4fv(program, at, 1, values.data()); break;
            case 3: glProgramUniform3fv(program, at, 1, values.data()); break;
            case 2: glProgramUniform2fv(program, at, 1, values.data()); break;
            default: break;
            }
        }
    }
    // Ints and samplers were set with the floats above only when they are
    // floats: set them as ints.
    for (const GlCapture::Step& s : frame.steps) {
        if (s.clear || s.program < 0 || !programs_[static_cast<std::size_t>(s.program)].name) continue;
        ProgramInfo& p = programs_[static_cast<std::size_t>(s.program)];
        // Goes through the steps in frame order, so a uniform set several times ends with its last
        // value. A sampler can only be set through the int call.
        for (const GlCapture::Uniform& u : s.uniforms)
            if (u.type != GL_FLOAT && Components(u.type) == 1 && u.size == 1 && !u.values.empty())
                glProgramUniform1i(p.name, locationOf(p, u.name), static_cast<GLint>(u.values[0]));
            else if (u.type == GL_FLOAT && u.size == 1 && !u.values.empty())
                glProgramUniform1f(p.name, locationOf(p, u.name), u.values[0]);
    }

    for (const GlCapture::Step& s : frame.steps) {
        Step step;
        step.clear = s.clear;
        if (s.color >= 0) {
            // The lookup adds a 0 for a new combination, and 0 tells the next line that the
            // framebuffer still has to be made.
            auto& fbo = framebuffers[{s.color, s.colorLevel, s.depth}];
            if (!fbo) {
                glCreateFramebuffers(1, &fbo);
                glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, textures_[static_cast<std::size_t>(s.color)],
                                          s.colorLevel);
                if (s.depth >= 0)
                    glNamedFramebufferRenderbuffer(fbo, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                   depths_[static_cast<std::size_t>(s.depth)]);
                framebuffers_.push_back(fbo);
            }
            step.framebuffer = fbo;
        }
        if (s.clear) {
            step.clearFlags = s.clearFlags;
            step.rects.assign(s.rects.begin(), s.rects.end());
            std::copy(s.clearColor, s.clearColor + 4, step.clearColor);
            step.clearDepth = s.clearDepth;
            step.clearStencil = s.clearStencil;
            steps_.push_back(std::move(step));
            continue;
        }
        // Draws whose program did not link, or that have no colour target, are dropped here; they
        // get no step and are not counted in draws_.
        if (s.program < 0 || !programs_[static_cast<std::size_t>(s.program)].name || s.color < 0) continue;
        step.program = programs_[static_cast<std::size_t>(s.program)].name;
        step.firstUpload = uploads_.size();
        uploadsOf(s, true);
        step.uploads = uploads_.size() - step.firstUpload;
        for (int b = 0; b < 2; ++b) {
            // Empty blocks must not reach Place: they take up no room, so the next block could get
            // the same offset and blockIndex would mix the two up. Draw leaves the slot alone when
            // the index is below 0.
            if (s.blocks[b].empty()) continue;
            const std::size_t at = Place(blockBytes, knownBlocks, s.blocks[b], static_cast<std::size_t>(align));
            // The same offset means the same bytes, so equal blocks share one index. blockAt_ and
            // blockLength grow together and are read with that index.
            auto [it, added] = blockIndex.emplace(at, static_cast<int>(blockAt_.size()));
            if (added) {
                blockAt_.push_back(static_cast<GLintptr>(at));
                blockLength.push_back(static_cast<GLsizeiptr>(s.blocks[b].size()));
            }
            step.blocks[b] = it->second;
        }
        for (int u = 0; u < 8; ++u) {
            if (s.textures[u] < 0) continue;
            step.reads[u] = true;
            step.textures[u] = textures_[static_cast<std::size_t>(s.textures[u])];
            // samplerStates and samplerObjects_ run in parallel: the position of an equal state is
            // also the position of its GL object.
            auto known = std::find(samplerStates.begin(), samplerStates.end(), s.samplers[u]);
            if (known == samplerStates.end()) {
                const GlCapture::Sampler& smp = s.samplers[u];
                GLuint so = 0;
                glCreateSamplers(1, &so);
                glSamplerParameteri(so, GL_TEXTURE_MIN_FILTER, smp.minFilter);
                glSamplerParameteri(so, GL_TEXTURE_MAG_FILTER, smp.magFilter);
                glSamplerParameteri(so, GL_TEXTURE_WRAP_S, smp.wrapS);
                glSamplerParameteri(so, GL_TEXTURE_WRAP_T, smp.wrapT);
                glSamplerParameteri(so, GL_TEXTURE_WRAP_R, smp.wrapR);
                glSamplerParameterfv(so, GL_TEXTURE_BORDER_COLOR, smp.border);
                glSamplerParameterf(so, GL_TEXTURE_LOD_BIAS, smp.lodBias);
                glSamplerParameterf(so, GL_TEXTURE_MIN_LOD, smp.minLod);
                if (smp.maxAnisotropy > 1.0f) glSamplerParameterf(so, GL_TEXTURE_MAX_ANISOTROPY_EXT, smp.maxAnisotropy);
                samplerStates.push_back(smp);
                samplerObjects_.push_back(so);
                // push_back may have moved the vector, so the iterator has to be taken again
                // before its position is used.
                known = samplerStates.end() - 1;
            }
            step.samplers[u] = samplerObjects_[static_cast<std::size_t>(known - samplerStates.begin())];
        }
        // Equal render states are stored once and steps keep an index rather than a pointer,
        // because states_ may move while it grows.
        auto state = std::find(states_.begin(), states_.end(), s.state);
        if (state == states_.end()) {
            states_.push_back(s.state);
            state = states_.end() - 1;
        }
        step.state = static_cast<std::size_t>(state - states_.begin());
        // A new attribute layout gets the next index and a 0 to hold its place in arrays_. The
        // vertex array itself is made after the loop, when the index buffer it refers to exists.
        auto [array, addedArray] = arrays.emplace(s.attributes, arrays_.size());
        if (addedArray) arrays_.push_back(0);
        step.vaoIndex = array->second;
        for (const GlCapture::Stream& stream : s.streams) {
            const std::size_t at = Place(vertexBytes, knownVertices, stream.bytes, 16);
            step.bindings.push_back({stream.binding, static_cast<GLintptr>(at), static_cast<GLsizei>(stream.stride)});
        }
        step.mode = s.mode;
        step.count = s.count;
        step.indexType = s.indexType;
        if (s.indexType) {
            // The offset of an index must be a multiple of the index size; 4 covers 16-bit and
            // 32-bit indices.
            step.indexOffset = Place(indexBytes, knownIndices, s.indices, 4);
            step.baseVertex = s.baseVertex;
        }
        ++draws_;
        // Clears do not come this far, so LastTarget reads the target of the last draw, even if a
        // clear of another target follows it.
        lastTarget_ = static_cast<GLuint>(s.color);
        lastLevel_ = s.colorLevel;
        steps_.push_back(std::move(step));
    }

    // The three pools become buffers that are not changed afterwards. GL refuses storage of size
    // 0, so an empty pool still gets 16 bytes and no initial data.
    glCreateBuffers(1, &vertices_);
    glNamedBufferStorage(vertices_, static_cast<GLsizeiptr>(std::max<std::size_t>(16, vertexBytes.size())),
                         vertexBytes.empty() ? nullptr : vertexBytes.data(), 0);
    glCreateBuffers(1, &indices_);
    glNamedBufferStorage(indices_, static_cast<GLsizeiptr>(std::max<std::size_t>(16, indexBytes.size())),
                         indexBytes.empty() ? nullptr : indexBytes.data(), 0);
    glCreateBuffers(1, &blockBuffer_);
    glNamedBufferStorage(blockBuffer_, static_cast<GLsizeiptr>(std::max<std::size_t>(16, blockBytes.size())),
                         blockBytes.empty() ? nullptr : blockBytes.data(), 0);
    blockLength_ = std::move(blockLength);
    // A vertex array here holds only formats and binding numbers; Draw attaches the vertex data.
    // The index buffer belongs to the vertex array's state, so attaching it once here is enough.
    for (const auto& [attributes, index] : arrays) {
        GLuint vao = 0;
        glCreateVertexArrays(1, &vao);
        for (const GlCapture::Attribute& a : attributes) {
            glVertexArrayAttribFormat(vao, a.location, a.size, a.type, a.normalized ? GL_TRUE : GL_FALSE, a.offset);
            glVertexArrayAttribBinding(vao, a.location, a.binding);
            glEnableVertexArrayAttrib(vao, a.location);
        }
        glVertexArrayElementBuffer(vao, indices_);
        arrays_[index] = vao;
    }
    // Vertex buffer bindings belong to each vertex array, so what is attached is remembered per
    // array and survives a switch to another one.
    arrayBindings_.assign(arrays_.size(), {});
    for (Step& s : steps_)
        if (!s.clear) s.vao = arrays_[s.vaoIndex];
    Forget();
}

// Returns the pixels as 4 bytes each, so 800x600 gives 1,920,000 bytes, or an empty vector with
// both sizes 0 when lastTarget_ names no texture.
std::vector<std::uint8_t> CaptureReplay::LastTarget(int& width, int& height) const
{
    width = height = 0;
    if (lastTarget_ >= textures_.size()) return {};
    const GlCapture::Texture& t = shapes_[lastTarget_];
    width = static_cast<int>(std::max<std::uint32_t>(1, t.width >> lastLevel_));
    height = static_cast<int>(std::max<std::uint32_t>(1, t.height >> lastLevel_));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads the texture by name without binding anything, so Draw's record of the bindings stays
    // true.
    glGetTextureImage(textures_[lastTarget_], lastLevel_, GL_RGBA, GL_UNSIGNED_BYTE,
                      static_cast<GLsizei>(pixels.size()), pixels.data());
    return pixels;
}

CaptureReplay::~CaptureReplay()
{
    for (const ProgramInfo& p : programs_)
        if (p.name) glDeleteProgram(p.name);
    if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    if (!depths_.empty()) glDeleteRenderbuffers(static_cast<GLsizei>(depths_.size()), depths_.data());
    if (!samplerObjects_.empty())
        glDeleteSamplers(static_cast<GLsizei>(samplerObjects_.size()), samplerObjects_.data());
    if (!framebuffers_.empty()) glDeleteFramebuffers(static_cast<GLsizei>(framebuffers_.size()), framebuffers_.data());
    if (!arrays_.empty()) glDeleteVertexArrays(static_cast<GLsizei>(arrays_.size()), arrays_.data());
    const GLuint buffers[] = {vertices_, indices_, blockBuffer_};
    glDeleteBuffers(3, buffers);
    // A sampler object bound to a unit overrides the texture's own parameters, so the units are
    // left without one for whatever draws next.
    for (GLuint u = 0; u < 8; ++u) glBindSampler(u, 0);
}

// Needed after other code has changed the GL state, since Draw would otherwise skip calls it
// believes are already in effect. Every field gets a value no step can match: -2 is no block's
// index, and no stream has offset and stride -1.
void CaptureReplay::Forget()
{
    stateKnown_ = false;
    framebuffer_ = program_ = vao_ = kUnknown;
    for (GLuint& t : boundTextures_) t = kUnknown;
    for (GLuint& s : boundSamplers_) s = kUnknown;
    boundBlocks_[0] = boundBlocks_[1] = -2;
    for (auto& a : arrayBindings_)
        for (auto& b : a) b = {kUnknown, -1, -1};
    vaoIndex_ = 0;
}

// Sends the parts of `to` that differ from current_, or all of them with `all` set. Without `all`,
// current_ has to match what GL really holds. Values that GL takes in one call are compared and
// sent as a group.
void CaptureReplay::Apply(const GlCapture::State& to, bool all)
{
    GlCapture::State& c = current_;
    auto enable = [](GLenum cap, bool on) {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    };
    if (all || to.blend != c.blend) enable(GL_BLEND, to.blend);
    if (all || to.blendSrc != c.blendSrc || to.blendDst != c.blendDst || to.blendSrcAlpha != c.blendSrcAlpha ||
        to.blendDstAlpha != c.blendDstAlpha)
        glBlendFuncSeparate(to.blendSrc, to.blendDst, to.blendSrcAlpha, to.blendDstAlpha);
    if (all || to.blendEquation != c.blendEquation || to.blendEquationAlpha != c.blendEquationAlpha)
        glBlendEquationSeparate(to.blendEquation, to.blendEquationAlpha);
    if (all || !std::equal(to.blendColor, to.blendColor + 4, c.blendColor))
        glBlendColor(to.blendColor[0], to.blendColor[1], to.blendColor[2], to.blendColor[3]);
    if (all || to.depthTest != c.depthTest) enable(GL_DEPTH_TEST, to.depthTest);
    if (all || to.depthMask != c.depthMask) glDepthMask(to.depthMask ? GL_TRUE : GL_FALSE);
    if (all || to.depthFunc != c.depthFunc) glDepthFunc(to.depthFunc);
    if (all || to.stencilTest != c.stencilTest) enable(GL_STENCIL_TEST, to.stencilTest);
    for (int f = 0; f < 2; ++f) {
        const GLenum face = f == 0 ? GL_FRONT : GL_BACK;
        // Each face has seven numbers: 0 to 2 are the compare function, reference and read mask, 3
        // to 5 the three operations, and 6 the write mask.
        const std::int32_t* s = to.stencil[f];
        const std::int32_t* was = c.stencil[f];
        if (all || s[0] != was[0] || s[1] != was[1] || s[2] != was[2])
            glStencilFuncSeparate(face, static_cast<GLenum>(s[0]), s[1], static_cast<GLuint>(s[2]));
        if (all || s[3] != was[3] || s[4] != was[4] || s[5] != was[5])
            glStencilOpSeparate(face, static_cast<GLenum>(s[3]), static_cast<GLenum>(s[4]), static_cast<GLenum>(s[5]));
        if (all || s[6] != was[6]) glStencilMaskSeparate(face, static_cast<GLuint>(s[6]));
    }
    if (all || to.cull != c.cull) enable(GL_CULL_FACE, to.cull);
    if (all || to.cullFace != c.cullFace) glCullFace(to.cullFace);
    if (all || to.polygonMode != c.polygonMode) glPolygonMode(GL_FRONT_AND_BACK, to.polygonMode);
    if (all || !std::equal(to.colorMask, to.colorMask + 4, c.colorMask))
        glColorMask(to.colorMask[0], to.colorMask[1], to.colorMask[2], to.colorMask[3]);
    const GLenum offsets[3] = {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT};
    for (int i = 0; i < 3; ++i)
        if (all || to.polygonOffset[i] != c.polygonOffset[i]) enable(offsets[i], to.polygonOffset[i]);
    if (all || to.offsetFactor != c.offsetFactor || to.offsetUnits != c.offsetUnits)
        glPolygonOffset(to.offsetFactor, to.offsetUnits);
    for (int i = 0; i < 8; ++i)
        if (all || ((to.clipDistances ^ c.clipDistances) & (1u << i)))
            enable(GL_CLIP_DISTANCE0 + static_cast<GLenum>(i), (to.clipDistances >> i) & 1u);
    if (all || !std::equal(to.viewport, to.viewport + 4, c.viewport))
        glViewport(to.viewport[0], to.viewport[1], to.viewport[2], to.viewport[3]);
    if (all || to.depthRange[0] != c.depthRange[0] || to.depthRange[1] != c.depthRange[1])
        glDepthRangef(to.depthRange[0], to.depthRange[1]);
    if (all || to.scissorTest != c.scissorTest) enable(GL_SCISSOR_TEST, to.scissorTest);
    // A box that differs while the test is off has no effect, so it is not sent until a state
    // turns the test on.
    if (all || (to.scissorTest && !std::equal(to.scissor, to.scissor + 4, c.scissor)))
        glScissor(to.scissor[0], to.scissor[1], to.scissor[2], to.scissor[3]);
    // Copied before the assignment overwrites it. Recording a box that was never sent would make a
    // later step with that box skip glScissor.
    const std::int32_t scissor[4] = {c.scissor[0], c.scissor[1], c.scissor[2], c.scissor[3]};
    c = to;
    // The scissor box stays what was last sent while the test is off.
    if (!to.scissorTest && !all) std::copy(scissor, scissor + 4, c.scissor);
    stateKnown_ = true;
}

// Can be called repeatedly; what one call leaves bound is the starting point of the next. Within a
// step the program goes first, because the glUniform calls act on the program in use.
void CaptureReplay::Draw()
{
    for (const Step& s : steps_) {
        if (s.framebuffer != framebuffer_) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.framebuffer);
            framebuffer_ = s.framebuffer;
        }
        if (s.clear) {
            // Everything the clear writes, written whole within its rectangles.
            GlCapture::State st = current_;
            // Clears obey the write masks and the scissor box, so the masks left by an earlier
            // draw would otherwise hold back part of the clear.
            if (s.clearFlags & D3DCLEAR_TARGET) std::fill(st.colorMask, st.colorMask + 4, true);
            if (s.clearFlags & D3DCLEAR_ZBUFFER) st.depthMask = true;
            if (s.clearFlags & D3DCLEAR_STENCIL) st.stencil[0][6] = st.stencil[1][6] = 0xFF;
            st.scissorTest = true;
            Apply(st, !stateKnown_);
            // Rectangles are four numbers each: eight numbers give passes at r = 0 and 4, and an
            // incomplete group at the end is ignored.
            for (std::size_t r = 0; r + 3 < s.rects.size(); r += 4) {
                glScissor(s.rects[r], s.rects[r + 1], s.rects[r + 2], s.rects[r + 3]);
                // glScissor was called without Apply, so current_ must be brought up to date by
                // hand or the next draw would compare against the wrong box.
                std::copy(s.rects.begin() + static_cast<std::ptrdiff_t>(r),
                          s.rects.begin() + static_cast<std::ptrdiff_t>(r + 4), current_.scissor);
                if (s.clearFlags & D3DCLEAR_TARGET) glClearBufferfv(GL_COLOR, 0, s.clearColor);
                const bool z = s.clearFlags & D3DCLEAR_ZBUFFER, stencil = s.clearFlags & D3DCLEAR_STENCIL;
                // Depth and stencil go in one call when both are wanted.
                if (z && stencil) {
                    glClearBufferfi(GL_DEPTH_STENCIL, 0, s.clearDepth, s.clearStencil);
                } else if (z) {
                    glClearBufferfv(GL_DEPTH, 0, &s.clearDepth);
                } else if (stencil) {
                    glClearBufferiv(GL_STENCIL, 0, &s.clearStencil);
                }
            }
            continue;
        }
        if (s.program != program_) {
            glUseProgram(s.program);
            program_ = s.program;
        }
        // The uploads carry only what changed since the program's previous draw, so they depend on
        // the steps running in order and without gaps.
        for (std::size_t i = s.firstUpload; i < s.firstUpload + s.uploads; ++i) {
            const Upload& u = uploads_[i];
            const float* v = values_.data() + u.at;
            switch (u.type) {
            case GL_FLOAT_MAT4: glUniformMatrix4fv(u.location, u.count, GL_FALSE, v); break;
            case GL_FLOAT_MAT3: glUniformMatrix3fv(u.location, u.count, GL_FALSE, v); break;
            case GL_FLOAT_VEC4: glUniform4fv(u.location, u.count, v); break;
            case GL_FLOAT_VEC3: glUniform3fv(u.location, u.count, v); break;
            case GL_FLOAT_VEC2: glUniform2fv(u.location, u.count, v); break;
            case GL_FLOAT: glUniform1fv(u.location, u.count, v); break;
            default: glUniform1i(u.location, static_cast<GLint>(v[0])); break;
            }
        }
        for (int b = 0; b < 2; ++b) {
            if (s.blocks[b] < 0 || s.blocks[b] == boundBlocks_[b]) continue;
            const auto i = static_cast<std::size_t>(s.blocks[b]);
            glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(b), blockBuffer_, blockAt_[i], blockLength_[i]);
            boundBlocks_[b] = s.blocks[b];
        }
        for (GLuint u = 0; u < 8; ++u) {
            // A unit the draw does not read keeps whatever an earlier step bound there, which
            // saves calls and does not affect this draw.
            if (!s.reads[u]) continue;
            if (s.textures[u] != boundTextures_[u]) {
                glBindTextureUnit(u, s.textures[u]);
                boundTextures_[u] = s.textures[u];
            }
            if (s.samplers[u] != boundSamplers_[u]) {
                glBindSampler(u, s.samplers[u]);
                boundSamplers_[u] = s.samplers[u];
            }
        }
        Apply(states_[s.state], !stateKnown_);
        if (s.vao != vao_) {
            glBindVertexArray(s.vao);
            vao_ = s.vao;
            vaoIndex_ = s.vaoIndex;
        }
        // vaoIndex_ was set along with the bound vertex array, so this is the table that belongs
        // to it.
        auto& bound = arrayBindings_[vaoIndex_];
        for (const Step::Binding& b : s.bindings) {
            // The mask keeps the slot below 16. Binding 17 would share slot 1 with binding 1, and
            // comparing the stored binding number keeps one from being taken for the other.
            Step::Binding& was = bound[b.binding & 15];
            if (was.binding == b.binding && was.offset == b.offset && was.stride == b.stride) continue;
            glVertexArrayVertexBuffer(s.vao, b.binding, vertices_, b.offset, b.stride);
            was = b;
        }
        if (s.indexType) {
            // With an index buffer attached, the pointer argument is a byte offset into it, here
            // the place in the shared pool.
            glDrawElementsBaseVertex(s.mode, s.count, s.indexType, reinterpret_cast<const void*>(s.indexOffset),
                                     s.baseVertex);
        } else {
            // Starts at vertex 0 because the binding offset already points at this draw's own data
            // in the shared buffer.
            glDrawArrays(s.mode, 0, s.count);
        }
    }
    // Hands the commands to the driver without waiting for them to finish; a caller that wants the
    // GPU's time has to wait itself.
    glFlush();
}

}  // namespace benchreplay
