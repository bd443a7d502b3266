// The seam between the recording device and a drawing backend. The device
// validates every call and keeps all state; a backend executes what the
// device hands it: clears, draws with the state of the moment, presents, and
// copies of rendered pixels back into surface memory.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "d3d9/d3d9_sim.h"
#include "d3d9/device_state.h"

namespace d3d9sim::internal {

class DrawBackend;

// The bytes of an image, zeroed at creation. A large image is mapped from
// the system on its own (calloc may hand out heap memory freed before and
// fill it): it then costs untouched pages until it is written, instead of a
// fill of every byte at creation (render targets and back buffers of several
// megabytes are made at every scene change, and most are only drawn into by
// the backend). Under the address sanitizer every image comes from its heap,
// so that its checks cover them.
class ImageBytes {
public:
    ImageBytes() = default;
    explicit ImageBytes(std::size_t size) { Allocate(size); }
    ImageBytes(const ImageBytes& other) { *this = other; }
    ImageBytes& operator=(const ImageBytes& other)
    {
        if (this == &other) return *this;
        Allocate(other.size_);
        if (size_) std::memcpy(data_, other.data_, size_);
        return *this;
    }
    ImageBytes(ImageBytes&& other) noexcept { Swap(other); }
    ImageBytes& operator=(ImageBytes&& other) noexcept
    {
        if (this != &other) {
            ImageBytes gone;
            Swap(other);
            other.Swap(gone);
        }
        return *this;
    }
    ~ImageBytes() { Release(); }

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return data_[i]; }
    std::uint8_t* begin() { return data(); }
    std::uint8_t* end() { return data() + size_; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size_; }

private:
    void Allocate(std::size_t size);
    void Release() noexcept;
    void Swap(ImageBytes& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(mapped_, other.mapped_);
    }

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

// The version of an image's memory as made (all bytes zero): any write moves
// it on.
constexpr std::uint64_t kFirstImageVersion = 1;

// The memory of a surface or texture level. `version` changes whenever the
// memory changes; `gpuNewer` says the backend rendered into the image since
// the memory was last brought up to date (ReadBack fixes that).
struct Image {
    Image(D3DFORMAT f, UINT w, UINT h);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    D3DFORMAT format;
    UINT width, height, pitch, rows;
    ImageBytes bits;
    bool locked = false;

    std::uint64_t key;  // unique in the process, for backend caches
    std::uint64_t version = kFirstImageVersion;
    bool gpuNewer = false;
    DrawBackend* backend = nullptr;  // told when the image goes away
    std::uint64_t ownerKey = 0;      // the texture for a texture level, else `key`
    UINT level = 0;
    UINT ownerLevels = 1;
    DWORD usage = 0;

    void Touched() { ++version; }
};

// Buffer contents as a backend sees them: the bytes, and the part written
// since the backend last took them (`dirtyEnd` 0: nothing).
struct BufferSync {
    std::uint64_t key = 0;
    std::uint64_t version = 1;
    std::size_t dirtyBegin = 0, dirtyEnd = 0;
    void Dirty(std::size_t begin, std::size_t end)
    {
        if (dirtyEnd == 0) {
            dirtyBegin = begin;
            dirtyEnd = end;
        } else {
            dirtyBegin = std::min(dirtyBegin, begin);
            dirtyEnd = std::max(dirtyEnd, end);
        }
        ++version;
    }
};

struct TextureView {
    std::uint64_t key = 0;  // 0: no texture on the stage
    D3DFORMAT format = D3DFMT_UNKNOWN;
    const std::vector<std::unique_ptr<Image>>* levels = nullptr;
};

struct StreamView {
    BufferSync* sync = nullptr;           // null for user-pointer data
    const std::uint8_t* bytes = nullptr;  // the whole buffer (or the user data)
    std::size_t length = 0;
    std::size_t offset = 0;  // where vertex 0 of the draw starts
    std::size_t used = 0;    // the bytes the draw reads from there
    UINT stride = 0;
    UINT stream = 0;
};

// The byte code of a shader; `key` is unique in the process.
struct ShaderView {
    std::uint64_t key = 0;  // 0: no shader
    const DWORD* code = nullptr;
    std::size_t tokens = 0;  // end token included
};

// Everything a draw needs, pointing into the device's state.
struct DrawInputs {
    const DrawRecord* draw = nullptr;
    const DWORD* rs = nullptr;                                // kRenderStates
    const std::array<DWORD, kStageStates>* tss = nullptr;     // kStages
    const std::array<DWORD, kSamplerStates>* samp = nullptr;  // kSamplers
    const D3DMATRIX* transforms = nullptr;                    // kTransforms
    const D3DLIGHT9* lights[8] = {};
    int lightCount = 0;
    const D3DMATERIAL9* material = nullptr;
    D3DVIEWPORT9 viewport{};
    RECT scissor{};
    const std::array<float, 4>* clipPlanes = nullptr;  // kClipPlanes
    DWORD fvf = 0;
    const std::vector<D3DVERTEXELEMENT9>* declaration = nullptr;
    bool shaders = false;  // a vertex or pixel shader is set
    ShaderView vertexShader, pixelShader;
    const float* vertexConstants = nullptr;  // 4 floats per register
    std::size_t vertexConstantCount = 0;     // registers
    const float* pixelConstants = nullptr;
    std::size_t pixelConstantCount = 0;
    TextureView textures[kStages];
    std::vector<StreamView> streams;
    BufferSync* indexSync = nullptr;
    const std::uint8_t* indexBytes = nullptr;  // the whole index buffer or the user indices
    std::size_t indexLength = 0;
    std::size_t indexOffset = 0;
    std::size_t indexUsed = 0;  // the index bytes the draw reads from there
    INT indexBias = 0;          // added to every index
    Image* target = nullptr;
    Image* depth = nullptr;
};

struct ClearInputs {
    Image* target = nullptr;
    Image* depth = nullptr;
    D3DVIEWPORT9 viewport{};
    DWORD count = 0;
    const D3DRECT* rects = nullptr;
    DWORD flags = 0;
    D3DCOLOR color = 0;
    float z = 1.0f;
    DWORD stencil = 0;
};

class DrawBackend {
public:
    virtual ~DrawBackend() = default;
    // "OpenGL 4.5 (renderer)" or "null", for the log line.
    virtual std::string Describe() const = 0;
    virtual BackendStats Stats() const = 0;
    virtual void MakeCurrent() = 0;
    // A device used from several threads: a calling thread waits (a while)
    // until no other thread holds the drawing context, and the context is
    // given up when the outermost call ends on a thread that did not make
    // the device, or while another thread waits for it.
    virtual void SetMultithreaded(bool) {}
    virtual void AwaitContext() {}
    virtual void Leave() {}
    virtual void Clear(const ClearInputs& in) = 0;
    virtual void Draw(const DrawInputs& in) = 0;
    // Brings the image's memory up to what was rendered into it.
    virtual void ReadBack(Image& image) = 0;
    // The back buffer goes to the window; `interval` is the presentation
    // interval (0: immediately).
    virtual void Present(Image& backBuffer, HWND window, UINT interval) = 0;
    virtual void ForgetImage(const Image& image) = 0;
    virtual void ForgetTexture(std::uint64_t key) = 0;
    virtual void ForgetBuffer(std::uint64_t key) = 0;
    virtual void ForgetShader(std::uint64_t key) = 0;
    // What the backend sends to its API from now on goes into `into` as
    // well (null: no more); false for a backend that cannot tell.
    virtual bool Capture(GlCapture*) { return false; }
};

// The OpenGL backend, or null with the reason when no context can be had.
// `surfaceless` asks for the headless context even where the window was
// made for OpenGL.
std::unique_ptr<DrawBackend> CreateGlBackend(HWND window, bool surfaceless, std::string* why);

// A fresh key for the caches of a backend.
std::uint64_t NextBackendKey();

}  // namespace d3d9sim::internal
