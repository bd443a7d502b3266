// The side of our Direct3D 9 device that Direct3D itself does not have:
// the device profile that answers capability questions, the frame
// description that the device records (what a drawing backend would consume),
// per-frame statistics, scripted device loss and the live-object check.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d3d9/d3d9.h"

namespace d3d9sim {

// What the simulated adapter and its driver can do.
struct DeviceProfile {
    std::string description = "Recording Direct3D 9 device";
    DWORD vendorId = 0x10DE;
    DWORD deviceId = 0x0322;
    D3DDISPLAYMODE desktop = {1280, 1024, 60, D3DFMT_X8R8G8B8};
    // Display modes offered for each of the formats the adapter shows.
    std::vector<D3DDISPLAYMODE> modes;
    D3DCAPS9 caps{};
    bool autoGenMipmaps = true;  // false: CheckDeviceFormat answers D3DOK_NOAUTOGEN
    bool dxtTextures = true;
    bool paletteTextures = false;
    // Offscreen plain surfaces in the packed video formats YUY2 and UYVY,
    // and their conversion to a back buffer format by StretchRect.
    bool fourccSurfaces = true;
    bool floatRenderTargets = true;
    // False: no format serves as a render target besides the back buffer.
    bool renderTargetTextures = true;
    // Depth-stencil formats CheckDeviceFormat refuses although it would
    // otherwise take them.
    std::vector<D3DFORMAT> refusedDepthFormats;
    // Texture formats this adapter refuses although it would otherwise take them.
    std::vector<D3DFORMAT> refusedTextureFormats;
    DWORD maxMultiSampleQuality = 4;  // quality levels reported for each supported type
    DWORD maxMultiSampleType = 4;
    UINT videoMemoryBytes = 128u << 20;  // budget of default-pool resources
    // DirectDraw's video memory query (d3d9/ddraw.h): false: no DirectDraw
    // object can be made; the second: the object is made but its memory
    // query fails.
    bool directDraw = true;
    bool videoMemoryQuery = true;
    bool refDevice = false;  // also offer the reference rasteriser
    // The reference rasteriser reports a null reference device
    // (D3DPMISCCAPS_NULLREFERENCE in its primitive caps).
    bool refNullReference = false;
    // Further adapters, ordinals 1, 2, ...: each answers from its own
    // description, identifiers, desktop, modes, caps and device types.
    std::vector<DeviceProfile> moreAdapters;
    // How devices draw: "gl" (OpenGL, in the window's own context where the
    // window was made for OpenGL, else headless through EGL with the frames
    // copied into the window), "gl-surfaceless" (OpenGL always headless
    // through EGL, frames copied into the window), "null" (record only, no
    // pixels) or empty: the RYO_D3D9_BACKEND environment setting if given,
    // else OpenGL whenever a context can be had.
    std::string backend;
    // Whether devices keep the commands and draws of their frames for
    // `Recorder` (statistics are always kept). The running client keeps none:
    // a kept draw holds its buffers' bytes, so that the next lock of such a
    // buffer copies them, and each kept command is an allocation.
    bool recordCommands = true;

    // A common Direct3D 9 card: hardware transform and lighting, pure device,
    // vertex shaders 1.1 and 2.0, pixel shader 2.0, 8 texture stages, 8 lights.
    static DeviceProfile Default();
    // No hardware transform and lighting, no vertex shaders in hardware.
    static DeviceProfile NoHardwareTnL();
    // Like Default but without automatic mip map generation.
    static DeviceProfile NoAutoMipmaps();
    // An old card: 2 texture stages, 256 x 256 power-of-two textures, no
    // shaders, no DXT, 16 MB, no full-screen gamma.
    static DeviceProfile SmallCaps();
    // The branches of the ocean's capability tests, each on Default: vertex
    // shader 1.1 with pixel shader 1.4; no colour-write masks; no
    // render-target format; no LERP texture operation and two blend stages;
    // pixel shader 2.0 with arbitrary swizzle (ps_2_a). Default's adapter is
    // of vendor 0x10DE.
    static DeviceProfile Shader14();
    static DeviceProfile NoColorWriteMask();
    static DeviceProfile NoRenderTargets();
    static DeviceProfile NoLerp();
    static DeviceProfile ArbitrarySwizzle();
};

// The profile that Direct3DCreate9 uses from now on.
void SetDeviceProfile(const DeviceProfile& profile);
const DeviceProfile& GetDeviceProfile();

// Whether devices made with the profile draw through OpenGL in their window's
// own context: a window a device will draw into is then made for OpenGL.
bool DrawsInWindowContext(const DeviceProfile& profile);

// One recorded call. Arguments are given as the call has them; floats go to
// `values` (matrices row by row, constants, viewports, materials as floats).
enum class Op : std::uint16_t {
    SetRenderState,
    SetTextureStageState,
    SetSamplerState,
    SetTransform,
    MultiplyTransform,
    SetTexture,
    SetMaterial,
    SetLight,
    LightEnable,
    SetClipPlane,
    SetViewport,
    SetScissorRect,
    SetFVF,
    SetVertexDeclaration,
    SetVertexShader,
    SetPixelShader,
    SetVertexShaderConstantF,
    SetPixelShaderConstantF,
    SetStreamSource,
    SetStreamSourceFreq,
    SetIndices,
    SetRenderTarget,
    SetDepthStencilSurface,
    SetPaletteEntries,
    SetCurrentTexturePalette,
    SetSoftwareVertexProcessing,
    SetGammaRamp,
    SetCursorProperties,
    SetCursorPosition,
    ShowCursor,
    BeginScene,
    EndScene,
    Clear,
    ColorFill,
    StretchRect,
    Draw,
    Present,
    Reset,
    EvictManagedResources,
    ApplyStateBlock,
    CaptureStateBlock,
};
const char* OpName(Op op);

struct Command {
    Command() = default;
    explicit Command(Op o, DWORD a0 = 0, DWORD a1 = 0, DWORD a2 = 0, DWORD a3 = 0) : op(o), arg{a0, a1, a2, a3} {}
    Op op = Op::Present;
    DWORD arg[4] = {0, 0, 0, 0};
    std::vector<float> values;
    std::uint32_t draw = 0xFFFFFFFFu;  // index into Frame::draws for Op::Draw
};

// Bytes that a draw read from one buffer. `data` keeps the buffer contents
// that the draw saw alive; the device never hands out this memory again for a
// discarding lock.
struct ByteRange {
    std::uint32_t buffer = 0;  // object id of the buffer, 0 for user-pointer data
    std::shared_ptr<const std::vector<std::uint8_t>> data;
    std::size_t offset = 0;
    std::size_t size = 0;
    UINT stride = 0;
    const std::uint8_t* bytes() const { return data ? data->data() + offset : nullptr; }
};

struct DrawRecord {
    enum Kind : std::uint8_t { kPrimitive, kIndexed, kPrimitiveUP, kIndexedUP } kind = kPrimitive;
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    UINT primitiveCount = 0;
    UINT vertexCount = 0;  // vertices the draw may read
    UINT indexCount = 0;
    INT baseVertex = 0;
    UINT minIndex = 0;
    UINT start = 0;  // start vertex or start index
    DWORD fvf = 0;
    std::uint32_t declaration = 0;
    std::uint32_t vertexShader = 0;
    std::uint32_t pixelShader = 0;
    D3DFORMAT indexFormat = D3DFMT_UNKNOWN;
    std::vector<ByteRange> streams;  // one per stream the draw reads, by stream number order
    std::vector<UINT> streamNumbers;
    ByteRange indices;
    std::uint32_t textures[8] = {};
    std::uint32_t renderTarget = 0;  // object id of render target 0
    std::uint32_t depthStencil = 0;
    D3DVIEWPORT9 viewport{};
    bool softwareVertexProcessing = false;
};

struct FrameStats {
    std::uint32_t drawCalls = 0;
    std::uint32_t primitives = 0;
    std::uint32_t vertices = 0;
    std::uint64_t vertexBytes = 0;
    std::uint64_t indexBytes = 0;
    std::uint32_t stateCalls = 0;           // every Set* call
    std::uint32_t redundantStateCalls = 0;  // Set* calls that did not change the value
    std::uint32_t renderStateChanges = 0;
    std::uint32_t textureChanges = 0;
    std::uint32_t transformChanges = 0;
    std::uint32_t shaderChanges = 0;
    std::uint32_t clears = 0;
    std::uint32_t scenes = 0;
    std::uint32_t locks = 0;
    std::uint32_t discardLocks = 0;
    std::uint32_t stateBlockApplies = 0;
};

// Everything recorded between two presents (a present that fails because the
// device is lost ends the frame too).
struct Frame {
    std::uint64_t number = 0;
    std::vector<Command> commands;
    std::vector<DrawRecord> draws;
    FrameStats stats;
};

// The device's recorder. Completed frames are kept up to a limit (default
// 2); the frame being recorded is `Current()`.
class Recorder {
public:
    virtual ~Recorder() = default;
    virtual const Frame& Current() const = 0;
    virtual const std::vector<Frame>& Completed() const = 0;
    virtual void SetKeptFrames(std::size_t count) = 0;
    // Commands are recorded only while enabled (statistics always are).
    virtual void SetCommandsEnabled(bool enabled) = 0;
    // Drops everything recorded so far, including the current frame.
    virtual void Clear() = 0;
};

// The recorder of a device from Direct3DCreate9 (null for anything else).
Recorder* GetRecorder(IDirect3DDevice9* device);

// Scripted loss: the next `lostChecks` TestCooperativeLevel calls answer
// D3DERR_DEVICELOST (at least one), later ones D3DERR_DEVICENOTRESET until a
// Reset succeeds.
void LoseDevice(IDirect3DDevice9* device, unsigned lostChecks = 1);

// Objects of the device still alive (textures, buffers, shaders, ...), as
// "kind #id" lines; empty when everything was released.
std::vector<std::string> LiveObjects(IDirect3DDevice9* device);
// Every object of this library alive in the process: Direct3D objects,
// devices, resources and D3DX buffers.
long LiveObjectCount();

// The id the device gave an object (as used in DrawRecord), 0 for null.
std::uint32_t ObjectId(IUnknown* object);

// The source text a shader was made from (assembled or compiled by our
// D3DX), empty when the code carried none.
std::string ShaderSource(IUnknown* shader);

// What our D3DX recorded in a shader's code.
struct ShaderDescription {
    DWORD version = 0;  // the version token
    std::string source;
    std::string macros;      // "NAME=VALUE\n" per macro, in the order given
    std::string entryPoint;  // compiled shaders
    std::string profile;     // compiled shaders
    std::string flags;       // the D3DXSHADER_* flags as decimal text
};
// Empty description (version 0) for anything but a shader of our devices.
ShaderDescription DescribeShader(IUnknown* shader);

// What the drawing backend of a device did so far.
struct BackendStats {
    std::uint64_t draws = 0;
    std::uint64_t skippedDraws = 0;   // draws it cannot draw yet (shader code)
    std::uint64_t programsBuilt = 0;  // fixed-function programs generated
    std::uint64_t programHits = 0;    // draws that found their program cached
    std::uint64_t uploads = 0;        // textures and buffers sent to the GPU
    std::uint64_t readBacks = 0;
    std::uint64_t presents = 0;
};
// "null" or what the device draws with ("OpenGL 4.5 ... on llvmpipe ...").
std::string BackendDescription(IDirect3DDevice9* device);
BackendStats GetBackendStats(IDirect3DDevice9* device);
// Makes the OpenGL context the device draws with current on the calling
// thread, for code that draws next to the device in the same context (the
// benchmark's hand-written reference). False for a device without one.
bool MakeBackendContextCurrent(IDirect3DDevice9* device);

// What the OpenGL backend sent for the clears and draws of the frames drawn
// while a capture was on, in GL's own terms: each draw's program text, the
// values of its uniforms and blocks, its textures' and samplers' shapes, its
// fixed state and its vertex and index bytes. A hand-written renderer draws
// the same frame from it (the benchmarks' reference). GL enums are kept as
// their numbers.
struct GlCapture {
    struct Program {
        std::string vertex, pixel;  // GLSL text as compiled
    };
    struct Uniform {
        std::string name;           // as GL names it ("uWorldView[0]" for an array)
        std::uint32_t type = 0;     // GL_FLOAT_VEC4, GL_FLOAT_MAT4, GL_INT, GL_SAMPLER_2D, ...
        std::int32_t size = 1;      // array elements
        std::vector<float> values;  // whole elements, ints as their values
    };
    struct Texture {
        std::uint32_t internalFormat = 0;
        std::uint32_t width = 0, height = 0, levels = 1;
    };
    struct Sampler {
        std::int32_t minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0, wrapR = 0;
        float border[4] = {}, lodBias = 0, minLod = 0, maxAnisotropy = 1;
        bool operator==(const Sampler&) const = default;
    };
    struct Attribute {
        std::uint32_t location = 0, binding = 0;
        std::int32_t size = 4;
        std::uint32_t type = 0;
        bool normalized = false;
        std::uint32_t offset = 0;
        bool operator==(const Attribute&) const = default;
        auto operator<=>(const Attribute&) const = default;
    };
    struct Stream {
        std::uint32_t binding = 0, stride = 0;
        std::vector<std::uint8_t> bytes;  // from the draw's vertex 0
    };
    // The fixed state of a draw.
    struct State {
        bool blend = false;
        std::uint32_t blendSrc = 0, blendDst = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
        std::uint32_t blendEquation = 0, blendEquationAlpha = 0;
        float blendColor[4] = {};
        bool depthTest = false, depthMask = true;
        std::uint32_t depthFunc = 0;
        bool stencilTest = false;
        // Front, back: function, reference, mask, fail, depth fail, pass, write mask.
        std::int32_t stencil[2][7] = {};
        bool cull = false;
        std::uint32_t cullFace = 0;
        std::uint32_t polygonMode = 0;
        bool colorMask[4] = {true, true, true, true};
        bool polygonOffset[3] = {};  // fill, line, point
        float offsetFactor = 0, offsetUnits = 0;
        std::uint32_t clipDistances = 0;  // bit mask
        std::int32_t viewport[4] = {};
        float depthRange[2] = {0, 1};
        bool scissorTest = false;
        std::int32_t scissor[4] = {};
        bool operator==(const State&) const = default;
    };
    struct Step {
        bool clear = false;
        std::int32_t color = -1;  // texture of colour attachment 0
        std::int32_t colorLevel = 0;
        std::int32_t depth = -1;  // depth-stencil buffer, -1: none
        // Clear
        std::uint32_t clearFlags = 0;     // D3DCLEAR_*
        std::vector<std::int32_t> rects;  // scissor rectangles x, y, w, h
        float clearColor[4] = {};
        float clearDepth = 1;
        std::int32_t clearStencil = 0;
        // Draw
        std::int32_t program = -1;
        std::vector<Uniform> uniforms;        // the program's plain uniforms as they were
        std::vector<std::uint8_t> blocks[2];  // uniform buffer bindings 0 and 1, empty: none bound
        std::int32_t textures[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // by unit, -1: none read
        Sampler samplers[8];
        State state;
        std::vector<Attribute> attributes;
        std::vector<Stream> streams;
        std::uint32_t mode = 0;
        std::int32_t count = 0;       // indices, or vertices from 0
        std::uint32_t indexType = 0;  // 0: not indexed
        std::vector<std::uint8_t> indices;
        std::int32_t baseVertex = 0;
    };
    struct DepthBuffer {
        std::uint32_t internalFormat = 0, width = 0, height = 0;
    };
    std::vector<Program> programs;
    std::vector<Texture> textures;
    std::vector<DepthBuffer> depthBuffers;
    std::vector<Step> steps;
};
// Starts the capture of the device's OpenGL backend into `into` (its steps
// appended), or stops it (null). False for a device that draws no OpenGL.
bool CaptureBackend(IDirect3DDevice9* device, GlCapture* into);

// The hardware cursor as the device holds it.
struct CursorState {
    bool visible = false;
    int x = 0, y = 0;
    UINT hotSpotX = 0, hotSpotY = 0;
    UINT width = 0, height = 0;
    std::vector<DWORD> pixels;  // A8R8G8B8
};
CursorState GetCursorState(IDirect3DDevice9* device);

}  // namespace d3d9sim
