// The recording Direct3D 9 device and its resources.
//
// Reference counting follows Direct3D: every resource holds a reference on
// its device while the application holds one on the resource; bindings (a
// texture set on a stage, a buffer set as a stream, objects held by state
// blocks) keep an object alive without counting in its reference count, so a
// device whose last reference goes away also frees everything still bound.
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "d3d9/backend.h"
#include "d3d9/d3d9_sim.h"
#include "d3d9/device_impl.h"
#include "d3d9/device_state.h"
#include "d3d9/pixel_format.h"
#include "d3d9/shader_code.h"
#include "d3d9/sim_internal.h"
#include "gdi/wingdi.h"
#include "user/backend.h"
#include "user/winuser.h"
#include "win32/runlog.h"

namespace d3d9sim {
namespace {

using namespace internal;

// Implements the device, its resources and its state blocks on top of an optional drawing backend,
// and records what the application does. Setter calls write either into the device's current state
// or into the state block being recorded, and are counted and logged only in the first case. A
// draw call checks the state, gathers the byte ranges it reads in a DrawRecord, passes them with
// the state to the backend and then to the recorder, which groups records into frames at Present.
// Image memory lives on the CPU side and is refreshed from the backend before it is read.
// Resources carry two counts, references and bindings, and are deleted when both reach zero; most
// device calls run under a CallGuard.
class DeviceImpl;
class TextureImpl;

// Starts at 1 because the records use id 0 for "no object". The counter is shared by the devices
// of the process, so ids stay distinct between them.
std::atomic<std::uint32_t> g_nextObjectId{1};

// Clearing the lowest set bit leaves nothing of a power of two: 8 & 7 is 0, while 6 & 5 is 4. Zero
// is excluded first.
bool IsPow2(UINT v) { return v && !(v & (v - 1)); }

// The floats of a number of shader constant registers (four each).
constexpr std::size_t Floats(std::size_t registers) { return registers * 4; }

// Vertices or indices consumed by a number of primitives: 5 triangles need 15 as a list and 7 as a
// strip or fan. Unknown types give 0; the draw calls have refused those in PrepareDraw before they
// come here.
UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

// ---------------------------------------------------------------- objects

// What every object a device makes shares: its id, its device, its
// reference count and its bindings.
class Child {
public:
    // An implicit object starts with no reference and takes none on the device, as the back
    // buffers do; other objects start with the creator's reference.
    Child(DeviceImpl* device, const char* kind, D3DPOOL pool, bool implicit);
    // An object whose counting is its container's (a texture level).
    explicit Child(Child* container)
        : device_(container->device_), kind_(container->kind_), pool_(container->pool_), forward_(container),
          id_(g_nextObjectId++)
    {}
    // Virtual because Child deletes itself through its own type once its counts are used up, and
    // the derived parts must go with it.
    virtual ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    ULONG ChildAddRef();
    ULONG ChildRelease();
    // Bindings are counted apart from references, so the application never sees them in the values
    // AddRef and Release return. A texture level passes the binding to its texture, which keeps
    // the whole texture alive.
    void Bind()
    {
        if (forward_) {
            forward_->Bind();
            return;
        }
        ++binds_;
    }
    void Unbind()
    {
        if (forward_) {
            forward_->Unbind();
            return;
        }
        // The last binding deletes the object only if the application holds no reference either.
        // The device reference was already given back when the reference count reached zero, so
        // nothing is released here.
        if (--binds_ == 0 && refs_ == 0) delete this;
    }
    HRESULT ChildGetDevice(IDirect3DDevice9** device);

    DeviceImpl* device() const { return device_; }
    std::uint32_t id() const { return id_; }
    const char* kind() const { return kind_; }
    D3DPOOL pool() const { return pool_; }
    // For a texture level this is the texture's count, as the level has none of its own in use.
    ULONG refs() const { return forward_ ? forward_->refs() : refs_; }
    // The bytes this object is charged with in the device's video memory. Unregister gives them
    // back, so it must be zero for whatever was not charged.
    UINT videoBytes = 0;

protected:
    // A plain pointer: the reference that keeps the device alive is taken and dropped by the
    // counting methods as the reference count leaves or reaches zero.
    DeviceImpl* device_;
    const char* kind_;
    D3DPOOL pool_;
    // Set for texture levels, whose counting and binding go to this container; null for objects
    // that count for themselves.
    Child* forward_ = nullptr;
    std::uint32_t id_;
    ULONG refs_ = 1;
    ULONG binds_ = 0;
};

// Holds a binding on an object.
template <class T>
class Ref {
public:
    Ref() = default;
    // Taking an object into a Ref adds a binding but no reference, so the application's count is
    // unchanged.
    explicit Ref(T* p) : p_(p)
    {
        if (p_) p_->Bind();
    }
    // A copy adds a binding of its own, which lets whole StateSets be copied member by member.
    Ref(const Ref& o) : Ref(o.p_) {}
    // reset binds the new object before it unbinds the old one, so a
    // self-assignment keeps the object alive.
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
    Ref& operator=(const Ref& o)
    {
        reset(o.p_);
        return *this;
    }
    ~Ref() { reset(nullptr); }
    void reset(T* p)
    {
        if (p) p->Bind();
        // The field already holds the new object when the old one is unbound, because that call
        // may delete the old object and run its destructor.
        T* old = p_;
        p_ = p;
        if (old) old->Unbind();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Two Refs are equal when they hold the same object; contents are not compared.
    bool operator==(const Ref& o) const { return p_ == o.p_; }

private:
    T* p_ = nullptr;
};

// Child does not derive from the COM interfaces, so its methods cannot override theirs. Each class
// that joins an interface with Child uses this to route the three interface methods to the shared
// counting.
#define RYO_CHILD_COUNTING                              \
    ULONG AddRef() override { return ChildAddRef(); }   \
    ULONG Release() override { return ChildRelease(); } \
    HRESULT GetDevice(IDirect3DDevice9** d) override { return ChildGetDevice(d); }

// Declared ahead because DeviceImpl is still incomplete at this point, while the resource classes
// below already need its backend.
DrawBackend* BackendOf(DeviceImpl* device);

// Memory that a caller is about to read: first what the backend rendered.
void SyncImage(Image& image)
{
    // Copies from the backend only when its version is newer. The flag is cleared afterwards, so a
    // second read in a row costs nothing.
    if (image.gpuNewer && image.backend) image.backend->ReadBack(image);
    image.gpuNewer = false;
}

// A surface is either free-standing and owns its image, or it is a level of a texture and looks at
// an image the texture owns. The two constructors correspond to the two cases.
class SurfaceImpl final : public IDirect3DSurface9, public Child {
public:
    SurfaceImpl(DeviceImpl* d, const char* kind, std::unique_ptr<Image> image, DWORD usage, D3DPOOL pool,
                D3DMULTISAMPLE_TYPE ms, DWORD quality, bool lockable, bool implicit)
        : Child(d, kind, pool, implicit), owned_(std::move(image)), image_(owned_.get()), usage_(usage), ms_(ms),
          quality_(quality), lockable_(lockable)
    {
        // The image needs the backend itself, for reading back rendered pixels and for telling the
        // backend when it goes away.
        image_->backend = BackendOf(d);
        image_->usage = usage;
    }
    SurfaceImpl(Child* container, IUnknown* containerObject, Image* level, DWORD usage, bool lockable)
        : Child(container), image_(level), usage_(usage), lockable_(lockable), container_(containerObject)
    {}
    ~SurfaceImpl() override
    {
        // A device context that was handed out and not given back ends with the surface.
        if (dc_) DeleteDC(dc_);
    }

    HRESULT QueryInterface(REFIID riid, void** o) override
    {
        return QueryAs(static_cast<IDirect3DSurface9*>(this), riid, o,
                       {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DSurface9});
    }
    RYO_CHILD_COUNTING
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetContainer(REFIID riid, void** container) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override
    {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = {image_->format, D3DRTYPE_SURFACE, usage_, pool_, ms_, quality_, image_->width, image_->height};
        return D3D_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override
    {
        // Unlocking needs a lock in place. The image is marked as touched again because the caller
        // could write up to this moment.
        if (!image_->locked) return D3DERR_INVALIDCALL;
        image_->locked = false;
        image_->Touched();
        return D3D_OK;
    }

    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;

    Image* image() const { return image_; }
    DWORD usage() const { return usage_; }
    D3DMULTISAMPLE_TYPE multiSample() const { return ms_; }
    // A container pointer is given only by the constructor for texture levels, so it tells the two
    // kinds of surface apart.
    bool isTextureLevel() const { return container_ != nullptr; }

private:
    // Empty for a texture level. Code should go through image_, which is valid in both cases.
    std::unique_ptr<Image> owned_;
    Image* image_;
    DWORD usage_;
    D3DMULTISAMPLE_TYPE ms_ = D3DMULTISAMPLE_NONE;
    DWORD quality_ = 0;
    bool lockable_;
    // Not counted: the texture owns this surface and therefore outlives it.
    IUnknown* container_ = nullptr;
    HDC dc_ = nullptr;  // handed out by GetDC
};

// Locks an image for CPU access and reports where the pixels are. The output is cleared before the
// checks, so a refused lock leaves a null pointer. One lock at a time is allowed, and what the
// backend rendered is fetched before the caller gets the address.
HRESULT LockImage(Image& image, bool lockable, D3DLOCKED_RECT* locked, const RECT* rect)
{
    if (!locked) return D3DERR_INVALIDCALL;
    locked->pBits = nullptr;
    locked->Pitch = 0;
    if (!lockable || image.locked) return D3DERR_INVALIDCALL;
    SyncImage(image);
    std::size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > image.width || static_cast<UINT>(rect->bottom) > image.height)
            return D3DERR_INVALIDCALL;
        const FormatInfo* info = GetFormatInfo(image.format);
        // In a block format the rectangle must start on a block. With 8-byte blocks, left 8 and
        // top 4 give one pitch plus 16 bytes; in a 32-bit format, left 10 and top 2 give two
        // pitches plus 40 bytes.
        if (info->blockBytes) {
            if ((rect->left % 4) || (rect->top % 4)) return D3DERR_INVALIDCALL;
            offset = static_cast<std::size_t>(rect->top / 4) * image.pitch +
                     static_cast<std::size_t>(rect->left / 4) * info->blockBytes;
        } else {
            offset = static_cast<std::size_t>(rect->top) * image.pitch +
                     static_cast<std::size_t>(rect->left) * (info->bitsPerPixel / 8);
        }
    }
    image.locked = true;
    // Marked here, before the address leaves, and once more at the unlock, since writes can come
    // at any time in between.
    image.Touched();
    locked->pBits = image.bits.data() + offset;
    locked->Pitch = static_cast<INT>(image.pitch);
    return D3D_OK;
}

// A texture holds two parallel lists: the images of its levels and a surface object for each of
// them. The surfaces forward their counting here, so a reference on one level keeps the entire
// texture.
class TextureImpl final : public IDirect3DTexture9, public Child {
public:
    TextureImpl(DeviceImpl* d, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : Child(d, "texture", pool, false), usage_(usage), format_(format)
    {
        // Textures in the default pool can be locked only when they are dynamic. Render targets
        // and depth textures are excluded on top of that, whatever their pool.
        const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
        const bool rt = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL);
        key_ = NextBackendKey();
        for (UINT i = 0; i < levels; ++i) {
            // Each level halves both sides but stops at 1: an 8 x 2 texture has the levels 8 x 2,
            // 4 x 1, 2 x 1 and 1 x 1.
            levels_.push_back(std::make_unique<Image>(format, std::max(1u, w >> i), std::max(1u, h >> i)));
            Image& level = *levels_.back();
            level.backend = BackendOf(d);
            // The levels share the texture's key and know their place in the chain, so the backend
            // can relate a single image to the whole texture.
            level.ownerKey = key_;
            level.level = i;
            level.ownerLevels = levels;
            level.usage = usage;
            surfaces_.push_back(std::make_unique<SurfaceImpl>(this, static_cast<IDirect3DTexture9*>(this),
                                                              levels_.back().get(), usage, lockable && !rt));
            // The charge is the sum over the levels. ChargeVideoMemory sets it back to zero for
            // textures outside the default pool.
            videoBytes += static_cast<UINT>(levels_.back()->bits.size());
        }
        lockable_ = lockable && !rt;
    }
    ~TextureImpl() override
    {
        // The backend forgets the texture by its key while the levels still exist; the members are
        // destroyed after this body.
        if (DrawBackend* b = BackendOf(device_)) b->ForgetTexture(key_);
    }

    HRESULT QueryInterface(REFIID riid, void** o) override
    {
        return QueryAs(static_cast<IDirect3DTexture9*>(this), riid, o,
                       {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9, &IID_IDirect3DTexture9});
    }
    RYO_CHILD_COUNTING
    DWORD SetPriority(DWORD p) override
    {
        // Priorities have meaning for managed textures only. The swap stores the new value and
        // leaves the old one to return.
        if (pool_ != D3DPOOL_MANAGED) return 0;
        std::swap(p, priority_);
        return p;
    }
    DWORD GetPriority() override { return pool_ == D3DPOOL_MANAGED ? priority_ : 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD lod) override
    {
        if (pool_ != D3DPOOL_MANAGED) return 0;
        // The level of detail is held to the last level: asking for 9 on a four-level texture
        // stores 3. The previous value is returned.
        lod = std::min<DWORD>(lod, static_cast<DWORD>(levels_.size()) - 1);
        std::swap(lod, lod_);
        return lod;
    }
    DWORD GetLOD() override { return pool_ == D3DPOOL_MANAGED ? lod_ : 0; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE f) override
    {
        if (f != D3DTEXF_POINT && f != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
        filter_ = f;
        return D3D_OK;
    }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return filter_; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        if (level >= levels_.size()) return D3DERR_INVALIDCALL;
        return surfaces_[level]->GetDesc(desc);
    }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override
    {
        // The reference taken on the surface is counted on the texture, and the caller gives it
        // back through the surface.
        if (!surface) return D3DERR_INVALIDCALL;
        *surface = nullptr;
        if (level >= levels_.size()) return D3DERR_INVALIDCALL;
        *surface = surfaces_[level].get();
        (*surface)->AddRef();
        return D3D_OK;
    }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        if (level >= levels_.size()) return D3DERR_INVALIDCALL;
        return surfaces_[level]->LockRect(locked, rect, flags);
    }
    HRESULT UnlockRect(UINT level) override
    {
        if (level >= levels_.size()) return D3DERR_INVALIDCALL;
        return surfaces_[level]->UnlockRect();
    }
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

    D3DFORMAT format() const { return format_; }
    DWORD usage() const { return usage_; }
    Image* level(UINT i) const { return levels_[i].get(); }
    // The view points at levels_ rather than copying it, so it is good only while the texture
    // lives.
    TextureView View() const { return {key_, format_, &levels_}; }

private:
    DWORD usage_;
    D3DFORMAT format_;
    DWORD priority_ = 0, lod_ = 0;
    std::uint64_t key_ = 0;
    bool lockable_ = false;
    D3DTEXTUREFILTERTYPE filter_ = D3DTEXF_LINEAR;
    // Declared before surfaces_ and so destroyed after it, because the surfaces hold plain
    // pointers to these images.
    std::vector<std::unique_ptr<Image>> levels_;
    std::vector<std::unique_ptr<SurfaceImpl>> surfaces_;
};

using Bytes = std::vector<std::uint8_t>;

// Vertex and index buffers. The contents live in a shared block; a draw in
// the frame description keeps the block it read, and a lock never writes
// into a block that a recorded draw still holds unless the caller promised
// not to touch what was drawn (D3DLOCK_NOOVERWRITE).
class BufferCore : public Child {
public:
    // The contents start as zeros, so a draw from a buffer that was not filled reads defined
    // bytes.
    BufferCore(DeviceImpl* d, const char* kind, UINT length, DWORD usage, D3DPOOL pool)
        : Child(d, kind, pool, false), storage_(std::make_shared<Bytes>(length, 0)), length_(length), usage_(usage)
    {
        // Only buffers in the default pool count against the video memory.
        videoBytes = pool == D3DPOOL_DEFAULT ? length : 0;
        sync_.key = NextBackendKey();
    }
    ~BufferCore() override
    {
        if (DrawBackend* b = BackendOf(device_)) b->ForgetBuffer(sync_.key);
    }
    HRESULT LockBytes(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT UnlockBytes()
    {
        // Locks are counted rather than flagged, so a buffer may be locked several times over and
        // is free again after as many unlocks.
        if (lockCount_ == 0) return D3DERR_INVALIDCALL;
        --lockCount_;
        return D3D_OK;
    }
    const std::shared_ptr<Bytes>& storage() const { return storage_; }
    // Counts the locks that may have written: what was read of the
    // contents still holds while the count is unchanged.
    std::uint64_t writes() const { return writes_; }
    UINT length() const { return length_; }
    DWORD usage() const { return usage_; }
    bool locked() const { return lockCount_ > 0; }
    BufferSync& sync() { return sync_; }

private:
    // The key and the changed range of the contents, shared with the backend. LockBytes reports
    // the bytes a writing lock may change to it.
    BufferSync sync_;
    std::shared_ptr<Bytes> storage_;
    // The memory of earlier discards, reused once no recorded frame holds
    // it: a dynamic buffer discarded every frame maps no new memory.
    static constexpr std::size_t kSpares = 4;
    // Holds at most kSpares blocks. A block in here may still be in use by a recorded draw, so its
    // use count must be 1 before it is taken again.
    std::vector<std::shared_ptr<Bytes>> spares_;
    UINT length_;
    DWORD usage_;
    int lockCount_ = 0;
    std::uint64_t writes_ = 0;
};

// A buffer as the interface it answers to: the same counting, priority and
// locking for vertex and index buffers.
template <class Iface, const IID& kIid, D3DRESOURCETYPE kType>
class BufferOf : public Iface, public BufferCore {
public:
    using BufferCore::BufferCore;
    // The interface id comes from the template argument, so one body answers for both kinds of
    // buffer.
    HRESULT QueryInterface(REFIID riid, void** o) override
    {
        return QueryAs(static_cast<Iface*>(this), riid, o, {&IID_IUnknown, &IID_IDirect3DResource9, &kIid});
    }
    RYO_CHILD_COUNTING
    DWORD SetPriority(DWORD p) override
    {
        // Stored for buffers of every pool, unlike the texture's priority.
        std::swap(p, priority_);
        return p;
    }
    DWORD GetPriority() override { return priority_; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return kType; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return LockBytes(offset, size, data, flags);
    }
    HRESULT Unlock() override { return UnlockBytes(); }

private:
    DWORD priority_ = 0;
};

class VertexBufferImpl final
    : public BufferOf<IDirect3DVertexBuffer9, IID_IDirect3DVertexBuffer9, D3DRTYPE_VERTEXBUFFER> {
public:
    VertexBufferImpl(DeviceImpl* d, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : BufferOf(d, "vertex buffer", length, usage, pool), fvf_(fvf)
    {}
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override
    {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage(), pool_, length(), fvf_};
        return D3D_OK;
    }

private:
    DWORD fvf_;
};

class IndexBufferImpl final : public BufferOf<IDirect3DIndexBuffer9, IID_IDirect3DIndexBuffer9, D3DRTYPE_INDEXBUFFER> {
public:
    IndexBufferImpl(DeviceImpl* d, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : BufferOf(d, "index buffer", length, usage, pool), format_(format)
    {}
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override
    {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = {format_, D3DRTYPE_INDEXBUFFER, usage(), pool_, length()};
        return D3D_OK;
    }
    D3DFORMAT format() const { return format_; }
    // The lowest and highest of count indices from start (count > 0, the
    // range inside the buffer). The ranges read since the last writing lock
    // are kept: a batch drawn again reads none of its indices.
    void IndexBounds(UINT start, UINT count, std::uint32_t& low, std::uint32_t& high)
    {
        // A writing lock since the last look makes the kept ranges worthless, so they are dropped
        // as a whole when the count differs.
        if (spansAt_ != writes()) {
            spans_.clear();
            spansAt_ = writes();
        }
        // A hit needs the same start and the same count; a range inside a kept one is read anew.
        for (const Span& span : spans_)
            if (span.start == start && span.count == count) {
                low = span.low;
                high = span.high;
                return;
            }
        const std::uint8_t* p = storage()->data();
        // Starting from the extremes lets the first index set both bounds. With a count of zero
        // they would be returned crossed, hence the rule that count is positive.
        low = 0xFFFFFFFFu;
        high = 0;
        if (format_ == D3DFMT_INDEX32) {
            for (UINT i = 0; i < count; ++i) {
                std::uint32_t v;
                // memcpy reads the index without asking for an aligned address.
                std::memcpy(&v, p + (static_cast<std::size_t>(start) + i) * 4, 4);
                low = std::min(low, v);
                high = std::max(high, v);
            }
        } else {
            // The 16-bit case has its own loop with 16-bit bounds and widens them once at the end.
            std::uint16_t lo = 0xFFFF, hi = 0;
            for (UINT i = 0; i < count; ++i) {
                std::uint16_t v;
                std::memcpy(&v, p + (static_cast<std::size_t>(start) + i) * 2, 2);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            low = lo;
            high = hi;
        }
        // When the list is full, further ranges are computed at each call until the next writing
        // lock empties it.
        if (spans_.size() < kSpans) spans_.push_back({start, count, low, high});
    }

private:
    struct Span {
        UINT start, count;
        std::uint32_t low, high;
    };
    static constexpr std::size_t kSpans = 64;
    D3DFORMAT format_;
    std::vector<Span> spans_;
    std::uint64_t spansAt_ = 0;
};

// Bytes taken by a vertex element of a declaration type: type 2, three floats, gives 12, and type
// 4, a colour, gives 4. Types past the table give 0 and so add nothing to a vertex.
UINT DeclTypeSize(BYTE type)
{
    static const UINT sizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return type < 17 ? sizes[type] : 0;
}

// Keeps the vertex elements without the end marker. CreateVertexDeclaration has checked them, so
// the code here reads them without further tests.
class DeclarationImpl final : public IDirect3DVertexDeclaration9, public Child {
public:
    DeclarationImpl(DeviceImpl* d, std::vector<D3DVERTEXELEMENT9> elements)
        : Child(d, "vertex declaration", D3DPOOL_DEFAULT, false), elements_(std::move(elements))
    {}
    HRESULT QueryInterface(REFIID riid, void** o) override
    {
        return QueryAs(static_cast<IDirect3DVertexDeclaration9*>(this), riid, o,
                       {&IID_IUnknown, &IID_IDirect3DVertexDeclaration9});
    }
    RYO_CHILD_COUNTING
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override
    {
        if (!count) return D3DERR_INVALIDCALL;
        // A declaration of three elements reports 4. Calling first without an array tells the
        // caller how much room the elements and their end marker need.
        const UINT n = static_cast<UINT>(elements_.size()) + 1;  // with the end marker
        if (elements) {
            std::copy(elements_.begin(), elements_.end(), elements);
            elements[n - 1] = D3DDECL_END();
        }
        *count = n;
        return D3D_OK;
    }
    const std::vector<D3DVERTEXELEMENT9>& elements() const { return elements_; }
    // Bytes of one vertex that stream `s` must provide at least.
    UINT BytesInStream(UINT s) const
    {
        // The furthest end of the stream's elements: a position of 12 bytes at offset 0 and a
        // colour at offset 12 give 16. Streams the declaration does not use give 0.
        UINT end = 0;
        for (const auto& e : elements_)
            if (e.Stream == s) end = std::max<UINT>(end, e.Offset + DeclTypeSize(e.Type));
        return end;
    }

private:
    std::vector<D3DVERTEXELEMENT9> elements_;
};

template <class Iface>
class ShaderImpl final : public Iface, public Child {
public:
    // The code is copied, so the caller's array may go after the call. The token count must come
    // from ParseShaderCode, which includes the end token.
    ShaderImpl(DeviceImpl* d, const char* kind, const DWORD* code, std::size_t tokens, const ParsedShader& parsed)
        : Child(d, kind, D3DPOOL_DEFAULT, false), code_(code, code + tokens), key_(NextBackendKey())
    {
        description_.version = parsed.version;
        // Sorts the comment sections into the description. The GLSL section is not copied there;
        // it stays in the code, which the view hands to the backend.
        for (const auto& s : parsed.sections) {
            switch (s.tag) {
            case kTagSource: description_.source = s.text; break;
            case kTagMacros: description_.macros = s.text; break;
            case kTagEntry: description_.entryPoint = s.text; break;
            case kTagProfile: description_.profile = s.text; break;
            case kTagFlags: description_.flags = s.text; break;
            default: break;
            }
        }
    }
    HRESULT QueryInterface(REFIID riid, void** o) override
    {
        const IID& own =
            std::is_same_v<Iface, IDirect3DVertexShader9> ? IID_IDirect3DVertexShader9 : IID_IDirect3DPixelShader9;
        return QueryAs(static_cast<Iface*>(this), riid, o, {&IID_IUnknown, &own});
    }
    RYO_CHILD_COUNTING
    HRESULT GetFunction(void* data, UINT* size) override
    {
        if (!size) return D3DERR_INVALIDCALL;
        const UINT bytes = static_cast<UINT>(code_.size() * sizeof(DWORD));
        if (data) {
            // A buffer that is too small is refused without reporting the needed size; a call with
            // null data reports it.
            if (*size < bytes) return D3DERR_INVALIDCALL;
            std::memcpy(data, code_.data(), bytes);
        }
        *size = bytes;
        return D3D_OK;
    }
    ~ShaderImpl() override
    {
        // The backend drops what it keeps under this key before the code it was given goes away.
        if (DrawBackend* b = BackendOf(device())) b->ForgetShader(key_);
    }
    const ShaderDescription& description() const { return description_; }
    // Points into the stored code, so it is valid as long as the shader is.
    ShaderView View() const { return {key_, code_.data(), code_.size()}; }

private:
    std::vector<DWORD> code_;
    std::uint64_t key_;
    ShaderDescription description_;
};
using VertexShaderImpl = ShaderImpl<IDirect3DVertexShader9>;
using PixelShaderImpl = ShaderImpl<IDirect3DPixelShader9>;

// ---------------------------------------------------------------- state

struct LightSlot {
    // The parameters are kept apart from the switch, as SetLight changes one and LightEnable the
    // other.
    D3DLIGHT9 light;
    bool enabled = false;
};

// Buffer, offset and stride are set together by SetStreamSource; the frequency has its own setter
// and is masked separately in state blocks.
struct StreamSlot {
    Ref<VertexBufferImpl> buffer;
    UINT offset = 0;
    UINT stride = 0;
    UINT frequency = 1;
};

// The complete set of states a device or a state block holds. The arrays are indexed directly by
// the Direct3D state numbers, so the setters must check a number before using it. Copying a set
// also copies its Refs, and so binds the objects once more for the copy.
struct StateSet {
    std::array<DWORD, kRenderStates> rs{};
    std::array<std::array<DWORD, kStageStates>, kStages> tss{};
    std::array<std::array<DWORD, kSamplerStates>, kSamplers> samp{};
    std::vector<D3DMATRIX> transforms = std::vector<D3DMATRIX>(kTransforms);
    // A map, because the application chooses light indices freely and they may lie far apart. Its
    // order also decides which lights come first when a draw collects them.
    std::map<DWORD, LightSlot> lights;
    D3DMATERIAL9 material{};
    D3DVIEWPORT9 viewport{};
    RECT scissor{};
    std::array<std::array<float, 4>, kClipPlanes> clipPlanes{};
    // A vertex format is described by this code or by a declaration: setting either clears the
    // other.
    DWORD fvf = 0;
    Ref<DeclarationImpl> declaration;
    Ref<VertexShaderImpl> vertexShader;
    Ref<PixelShaderImpl> pixelShader;
    // Four floats per register, so register 5 starts at float 20.
    std::vector<float> vsConst = std::vector<float>(Floats(kVertexConstants), 0.0f);
    std::vector<float> psConst = std::vector<float>(Floats(kPixelConstants), 0.0f);
    std::array<StreamSlot, kStreams> streams;
    Ref<IndexBufferImpl> indices;
    std::array<Ref<TextureImpl>, kSamplers> textures;
    UINT palette = 0xFFFF;

    // Puts the values of a fresh device in place. Besides creation and reset, the device's
    // destructor uses it to unbind the objects the state holds.
    void SetDefaults(bool hasDepth, UINT width, UINT height)
    {
        // Defaults are asked for by state number; whether there is a depth buffer changes what
        // some of them are.
        for (DWORD i = 0; i < kRenderStates; ++i) rs[i] = DefaultRenderState(i, hasDepth);
        for (DWORD s = 0; s < kStages; ++s)
            for (DWORD t = 0; t < kStageStates; ++t) tss[s][t] = DefaultStageState(s, t);
        for (auto& sampler : samp)
            for (DWORD t = 0; t < kSamplerStates; ++t) sampler[t] = DefaultSamplerState(t);
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        std::fill(transforms.begin(), transforms.end(), identity);
        lights.clear();
        material = D3DMATERIAL9{};
        // Viewport and scissor both cover the whole target, with the depth range 0 to 1.
        viewport = {0, 0, width, height, 0.0f, 1.0f};
        scissor = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        for (auto& p : clipPlanes) p = {0, 0, 0, 0};
        fvf = 0;
        declaration.reset(nullptr);
        vertexShader.reset(nullptr);
        pixelShader.reset(nullptr);
        std::fill(vsConst.begin(), vsConst.end(), 0.0f);
        std::fill(psConst.begin(), psConst.end(), 0.0f);
        for (auto& s : streams) s = StreamSlot{};
        indices.reset(nullptr);
        for (auto& t : textures) t.reset(nullptr);
        palette = 0xFFFF;
    }
};

class StateBlockImpl final : public IDirect3DStateBlock9, public Child {
public:
    // A block being recorded is made as an implicit object, without references, until
    // EndStateBlock hands it out.
    explicit StateBlockImpl(DeviceImpl* d, bool recording = false) : Child(d, "state block", D3DPOOL_DEFAULT, recording)
    {}
    HRESULT QueryInterface(REFIID riid, void** o) override
    {
        return QueryAs(static_cast<IDirect3DStateBlock9*>(this), riid, o, {&IID_IUnknown, &IID_IDirect3DStateBlock9});
    }
    RYO_CHILD_COUNTING
    HRESULT Capture() override;
    HRESULT Apply() override;

    // The state is a full set of values, of which the mask names the ones the block stands for.
    // Values outside the mask are not applied.
    StateSet state;
    StateMask mask;
};

// ---------------------------------------------------------------- recorder

class RecorderImpl final : public Recorder {
public:
    const Frame& Current() const override { return current_; }
    const std::vector<Frame>& Completed() const override { return completed_; }
    void SetKeptFrames(std::size_t count) override
    {
        // A smaller number takes effect at once: Trim drops the frames that are now too many.
        kept_ = count;
        Trim();
    }
    void SetCommandsEnabled(bool enabled) override { commands_ = enabled; }
    void Clear() override
    {
        completed_.clear();
        // The current frame's lists keep their room for what comes next.
        current_.commands.clear();
        current_.draws.clear();
        current_.stats = FrameStats{};
        // The cleared frame keeps the running number, so numbering does not start again.
        current_.number = next_;
    }

    bool commands() const { return commands_; }
    FrameStats& stats() { return current_.stats; }
    void Log(Command c)
    {
        // With commands switched off nothing is stored, but the statistics, which callers raise
        // directly, go on counting.
        if (commands_) current_.commands.push_back(std::move(c));
    }
    void LogDraw(DrawRecord d)
    {
        if (!commands_) return;
        Command c(Op::Draw);
        // The command holds the position of its draw in the list of draws, so the index must be
        // taken before the draw is appended.
        c.draw = static_cast<std::uint32_t>(current_.draws.size());
        current_.draws.push_back(std::move(d));
        current_.commands.push_back(std::move(c));
    }
    void EndFrame()
    {
        // The next frame is likely the size of this one: its records go into
        // room made once rather than grown draw by draw.
        const std::size_t draws = current_.draws.size(), commands = current_.commands.size();
        completed_.push_back(std::move(current_));
        current_ = Frame{};
        // Raised before use, so the first frame has number 0 and the following one 1.
        current_.number = ++next_;
        current_.draws.reserve(draws);
        current_.commands.reserve(commands);
        Trim();
    }

private:
    void Trim()
    {
        // Removes frames from the front, which are the oldest: with 3 completed and 2 kept, one
        // goes. The buffer contents held by their draws are let go with them.
        if (completed_.size() > kept_)
            completed_.erase(completed_.begin(), completed_.begin() + static_cast<long>(completed_.size() - kept_));
    }
    Frame current_;
    std::vector<Frame> completed_;
    std::size_t kept_ = 2;
    bool commands_ = true;
    std::uint64_t next_ = 0;
};

// ---------------------------------------------------------------- device

// The backend a new device draws through (null: record only). Says once per
// process which one runs.
std::string WantedBackend(const DeviceProfile& profile)
{
    // The profile's choice comes before the environment variable. An empty result means the
    // default, OpenGL in a window.
    if (!profile.backend.empty()) return profile.backend;
    const char* env = std::getenv("RYO_D3D9_BACKEND");
    return env ? env : "";
}

// Returns null both when the null backend was asked for and when no OpenGL context could be made.
// The device works in either case and just records, so callers must test the pointer.
std::unique_ptr<DrawBackend> ChooseBackend(const DeviceProfile& profile, HWND window)
{
    const std::string wanted = WantedBackend(profile);
    std::unique_ptr<DrawBackend> backend;
    std::string line;
    if (wanted == "null") {
        line = "Direct3D 9 device: null backend (records only, draws nothing)";
    } else {
        std::string why;
        backend = CreateGlBackend(window, wanted == "gl-surfaceless", &why);
        line = backend ? "Direct3D 9 device: OpenGL backend, " + backend->Describe()
                       : "Direct3D 9 device: null backend (records only), no OpenGL context: " + why;
    }
    // Shared by the devices of the process, which may be made on different threads. The set
    // compares the full line, so a different backend or a different reason is reported as well.
    static std::mutex lock;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> guard(lock);
    // The back end is part of the start-up summary; a missing OpenGL context is a warning.
    const bool chosen = backend || wanted == "null";
    if (said.insert(line).second)
        platform::Log(chosen ? platform::LogLevel::Notice : platform::LogLevel::Warning, line);
    return backend;
}

// The device itself. Its methods check the arguments first, change the state second and return
// D3DERR_INVALIDCALL without a state change for most bad arguments. Objects passed in must have
// been made by this same device.
class DeviceImpl final : public SelfCounted<DeviceImpl, IDirect3DDevice9> {
public:
    // A device made with D3DCREATE_MULTITHREADED takes one thread's call at a
    // time; the backend's context goes to the calling thread, and back when
    // the outermost call ends and another thread waits for it.
    class CallGuard {
    public:
        // For a device without D3DCREATE_MULTITHREADED the pointer stays null and the guard does
        // nothing.
        explicit CallGuard(DeviceImpl* device) : d_(device->multithreaded_ ? device : nullptr)
        {
            if (!d_) return;
            // The wait for the context comes before the lock is taken, so the device is not held
            // locked meanwhile.
            if (d_->backend_) d_->backend_->AwaitContext();
            d_->callLock_.lock();
            ++d_->callDepth_;
        }
        ~CallGuard()
        {
            if (!d_) return;
            // Device methods call one another, as ApplyBlock calls the setters. The depth tells
            // the outermost call, and only there is the context offered to other threads, still
            // under the lock.
            if (--d_->callDepth_ == 0 && d_->backend_) d_->backend_->Leave();
            d_->callLock_.unlock();
        }
        CallGuard(const CallGuard&) = delete;
        CallGuard& operator=(const CallGuard&) = delete;

    private:
        DeviceImpl* d_;
    };

    DeviceImpl(IDirect3D9* d3d, const DeviceProfile& profile, D3DDEVTYPE type, HWND focus, DWORD flags,
               const D3DPRESENT_PARAMETERS& pp)
        : d3d_(d3d), profile_(profile), type_(type), focus_(focus), flags_(flags), pp_(pp)
    {
        d3d_->AddRef();
        ++g_liveObjects;
        software_ = (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
        gamma_ = IdentityRamp();
        // The backend must exist before the swap chain, because surfaces store it in their images
        // as they are made. The device window is preferred over the focus window.
        backend_ = ChooseBackend(profile_, pp_.hDeviceWindow ? pp_.hDeviceWindow : focus_);
        recorder_.SetCommandsEnabled(profile_.recordCommands);
        multithreaded_ = (flags & D3DCREATE_MULTITHREADED) != 0;
        if (multithreaded_ && backend_) backend_->SetMultithreaded(true);
        CreateSwapChain();
        // Follows the swap chain because the defaults depend on the presence of a depth buffer and
        // on the final back buffer size.
        state_.SetDefaults(depth_.get() != nullptr, pp_.BackBufferWidth, pp_.BackBufferHeight);
        ShowWindowMode();
    }

    ~DeviceImpl()
    {
        // The display is the desktop's again when a full-screen device goes.
        if (!pp_.Windowed) platform::SetWindowFullScreen(DeviceWindow(), false);
        // From here on the objects still bound are let go by hand, while the registry and the
        // backend exist: each destroyed object unregisters itself and may call the backend.
        recording_ = nullptr;
        state_.SetDefaults(false, 0, 0);
        for (auto& rt : renderTargets_) rt.reset(nullptr);
        depth_.reset(nullptr);
        // The back buffers lose their last binding here, after the render target slots have
        // dropped theirs.
        backBuffers_.clear();
        autoDepth_.reset(nullptr);
        --g_liveObjects;
        // The reference taken in the constructor goes back last.
        d3d_->Release();
    }

    // registry of live objects
    void Register(Child* c) { children_.insert(c); }
    void Unregister(Child* c)
    {
        children_.erase(c);
        // Gives back what the object was charged with. The smaller of both values is subtracted,
        // so the total cannot wrap below zero.
        videoUsed_ -= std::min(videoUsed_, static_cast<std::uint64_t>(c->videoBytes));
    }
    std::vector<std::string> LiveObjects() const
    {
        std::vector<std::string> out;
        // Lists what the application still holds. Objects kept by bindings alone, and back buffers
        // nobody asked for, have no references and are left out.
        for (Child* c : children_)
            if (c->refs() > 0) out.push_back(std::string(c->kind()) + " #" + std::to_string(c->id()));
        // Sorted as text, so the result does not depend on addresses; "#10" comes before "#2".
        std::sort(out.begin(), out.end());
        return out;
    }
    RecorderImpl& recorder() { return recorder_; }
    void LoseDevice(unsigned checks)
    {
        loss_ = Loss::Lost;
        // At least one check must fail as lost, otherwise the countdown in TestCooperativeLevel
        // would start from zero and wrap.
        lostChecks_ = std::max(1u, checks);
    }
    CursorState cursor() const { return cursor_; }
    FrameStats& stats() { return recorder_.stats(); }

    HRESULT QueryInterface(REFIID riid, void** o) override
    {
        return QueryAs(static_cast<IDirect3DDevice9*>(this), riid, o, {&IID_IUnknown, &IID_IDirect3DDevice9});
    }

    HRESULT TestCooperativeLevel() override
    {
        const CallGuard guard(this);
        switch (loss_) {
        case Loss::None: return D3D_OK;
        case Loss::Lost:
            // The count falls before the answer: after a loss with 2 checks, two calls return
            // D3DERR_DEVICELOST and the third returns D3DERR_DEVICENOTRESET. From then on Reset is
            // accepted.
            if (--lostChecks_ == 0) loss_ = Loss::NotReset;
            return D3DERR_DEVICELOST;
        case Loss::NotReset: return D3DERR_DEVICENOTRESET;
        }
        return D3D_OK;
    }
    UINT GetAvailableTextureMem() override
    {
        const CallGuard guard(this);
        // What is left is cut down to whole mebibytes, so 5.5 MiB free is reported as 5 MiB. An
        // exhausted budget gives 0.
        const std::uint64_t left = profile_.videoMemoryBytes > videoUsed_ ? profile_.videoMemoryBytes - videoUsed_ : 0;
        return static_cast<UINT>(left & ~static_cast<std::uint64_t>(0xFFFFF));
    }
    HRESULT EvictManagedResources() override
    {
        const CallGuard guard(this);
        Log(Op::EvictManagedResources);
        return D3D_OK;
    }
    HRESULT GetDirect3D(IDirect3D9** d3d) override
    {
        const CallGuard guard(this);
        if (!d3d) return D3DERR_INVALIDCALL;
        *d3d = d3d_;
        d3d_->AddRef();
        return D3D_OK;
    }

    // The adapter the device was made on.
    UINT Ordinal() const { return profile_.caps.AdapterOrdinal; }

    HRESULT GetDeviceCaps(D3DCAPS9* caps) override { return d3d_->GetDeviceCaps(Ordinal(), type_, caps); }
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override
    {
        const CallGuard guard(this);
        if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
        // A windowed device runs in the desktop's mode, which the Direct3D object knows; a
        // full-screen one answers from its own parameters.
        if (pp_.Windowed) return d3d_->GetAdapterDisplayMode(Ordinal(), mode);
        *mode = {pp_.BackBufferWidth, pp_.BackBufferHeight, pp_.FullScreen_RefreshRateInHz, DisplayFormat()};
        return D3D_OK;
    }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) override
    {
        const CallGuard guard(this);
        if (!p) return D3DERR_INVALIDCALL;
        *p = {0, type_, focus_, flags_};
        return D3D_OK;
    }

    HRESULT SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* bitmap) override
    {
        const CallGuard guard(this);
        // Own returns null for a null surface and for one of another device, so one test covers
        // both.
        auto* s = Own(bitmap);
        if (!s) return D3DERR_INVALIDCALL;
        Image* img = s->image();
        SyncImage(*img);
        // The cursor must be in A8R8G8B8 with sides that are powers of two, no larger than the
        // back buffer, and the hot spot must lie inside it.
        if (img->format != D3DFMT_A8R8G8B8 || !IsPow2(img->width) || !IsPow2(img->height) ||
            img->width > pp_.BackBufferWidth || img->height > pp_.BackBufferHeight || x >= img->width ||
            y >= img->height)
            return D3DERR_INVALIDCALL;
        cursor_.hotSpotX = x;
        cursor_.hotSpotY = y;
        cursor_.width = img->width;
        cursor_.height = img->height;
        cursor_.pixels.resize(static_cast<std::size_t>(img->width) * img->height);
        // Copied row by row, because the stored cursor is packed while the image has a pitch of
        // its own. The copy stays valid after the surface is gone.
        for (UINT row = 0; row < img->height; ++row)
            std::memcpy(&cursor_.pixels[static_cast<std::size_t>(row) * img->width],
                        img->bits.data() + static_cast<std::size_t>(row) * img->pitch,
                        static_cast<std::size_t>(img->width) * 4);
        Log(Op::SetCursorProperties, x, y, s->id());
        return D3D_OK;
    }
    void SetCursorPosition(int x, int y, DWORD flags) override
    {
        const CallGuard guard(this);
        cursor_.x = x;
        cursor_.y = y;
        Log(Op::SetCursorPosition, static_cast<DWORD>(x), static_cast<DWORD>(y), flags);
    }
    BOOL ShowCursor(BOOL show) override
    {
        const CallGuard guard(this);
        // Returns the visibility before the call, as the caller may want to restore it.
        const BOOL previous = cursor_.visible ? TRUE : FALSE;
        cursor_.visible = show != FALSE;
        Log(Op::ShowCursor, static_cast<DWORD>(show));
        return previous;
    }

    HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override
    {
        const CallGuard guard(this);
        if (!pp) return D3DERR_INVALIDCALL;
        // A lost device cannot be reset until TestCooperativeLevel has counted down to the "not
        // reset" stage. The loss itself is left as it is.
        if (loss_ == Loss::Lost) return D3DERR_DEVICELOST;
        // Validation works on a copy that it may adjust. The caller's structure and the device's
        // parameters are overwritten only after everything has passed.
        D3DPRESENT_PARAMETERS next = *pp;
        HRESULT hr = ValidatePresentParameters(d3d_, next, type_, Ordinal());
        if (SUCCEEDED(hr)) {
            // Surfaces, textures and buffers in the default pool that the application still holds
            // block the reset, including a back buffer obtained from GetBackBuffer. Shaders and
            // declarations are filed under the same pool but are no resources and do not count;
            // neither do objects that are merely bound.
            for (Child* c : children_)
                if (c->pool() == D3DPOOL_DEFAULT && c->refs() > 0 && IsResource(c)) {
                    hr = D3DERR_INVALIDCALL;
                    break;
                }
        }
        if (FAILED(hr)) {
            // As on Windows: a failed reset leaves the device waiting for a reset.
            loss_ = Loss::NotReset;
            return hr;
        }
        *pp = next;
        pp_ = next;
        // The old bindings are dropped before the new swap chain is made, and the recorded block
        // is discarded. The state defaults come after it, for the same reason as in the
        // constructor.
        recording_ = nullptr;
        inScene_ = false;
        for (auto& rt : renderTargets_) rt.reset(nullptr);
        depth_.reset(nullptr);
        CreateSwapChain();
        state_.SetDefaults(depth_.get() != nullptr, pp_.BackBufferWidth, pp_.BackBufferHeight);
        software_ = (flags_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
        loss_ = Loss::None;
        ShowWindowMode();
        Log(Op::Reset, pp_.BackBufferWidth, pp_.BackBufferHeight, pp_.BackBufferFormat, pp_.Windowed);
        return D3D_OK;
    }

    HWND DeviceWindow() const { return pp_.hDeviceWindow ? pp_.hDeviceWindow : focus_; }
    // As the runtime does: the window of a full-screen device takes the
    // mode's size at the screen's top left and covers the screen, and a
    // windowed device's window is a window again.
    void ShowWindowMode()
    {
        const HWND window = DeviceWindow();
        RECT r{};
        const LONG w = static_cast<LONG>(pp_.BackBufferWidth), h = static_cast<LONG>(pp_.BackBufferHeight);
        // The window is moved only when it does not already sit at the top left with the mode's
        // size.
        if (!pp_.Windowed && GetWindowRect(window, &r) && (r.left != 0 || r.top != 0 || r.right != w || r.bottom != h))
            SetWindowPos(window, nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        platform::SetWindowFullScreen(window, !pp_.Windowed);
    }

    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override
    {
        const CallGuard guard(this);
        // Presenting inside a scene is refused, and then no frame is closed in the recorder.
        if (inScene_) return D3DERR_INVALIDCALL;
        Log(Op::Present);
        // The first back buffer is shown in the device's window; the rectangles and the window
        // passed to the call have no influence.
        if (backend_ && loss_ == Loss::None)
            backend_->Present(*backBuffers_[0]->image(), pp_.hDeviceWindow ? pp_.hDeviceWindow : focus_,
                              pp_.PresentationInterval);
        // The frame ends in the record even on a lost device, so its commands and statistics are
        // filed like those of other frames.
        recorder_.EndFrame();
        return loss_ == Loss::None ? D3D_OK : D3DERR_DEVICELOST;
    }

    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** out) override
    {
        const CallGuard guard(this);
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        // There is one swap chain, number 0. Taking a reference on a back buffer that had none
        // also takes one on the device, through ChildAddRef.
        if (swapChain != 0 || index >= backBuffers_.size()) return D3DERR_INVALIDCALL;
        *out = backBuffers_[index].get();
        (*out)->AddRef();
        return D3D_OK;
    }

    void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override
    {
        const CallGuard guard(this);
        if (swapChain != 0 || !ramp) return;
        gamma_ = *ramp;
        if (recorder_.commands()) {
            Command c(Op::SetGammaRamp);
            c.arg[0] = flags;
            // The record holds 768 values: 256 reds, then the greens, then the blues.
            for (int i = 0; i < 256; ++i) c.values.push_back(ramp->red[i]);
            for (int i = 0; i < 256; ++i) c.values.push_back(ramp->green[i]);
            for (int i = 0; i < 256; ++i) c.values.push_back(ramp->blue[i]);
            recorder_.Log(std::move(c));
        }
    }
    void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override
    {
        const CallGuard guard(this);
        // A wrong swap chain or a null pointer leaves the caller's ramp as it was.
        if (swapChain == 0 && ramp) *ramp = gamma_;
    }

    // ---- resources

    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** out, HANDLE* shared) override
    {
        const CallGuard guard(this);
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        // Shared handles are not offered, and the format must be known, because Image reads its
        // description without a test.
        if (shared || w == 0 || h == 0 || pool > D3DPOOL_SCRATCH || !GetFormatInfo(format)) return D3DERR_INVALIDCALL;
        if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
            return D3DERR_INVALIDCALL;
        if ((usage & D3DUSAGE_DYNAMIC) &&
            (pool == D3DPOOL_MANAGED || !(profile_.caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES)))
            return D3DERR_INVALIDCALL;
        // Scratch textures never reach the hardware, so the adapter's formats and size limits do
        // not apply to them.
        if (pool != D3DPOOL_SCRATCH) {
            const DWORD checkUsage =
                usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_DMAP);
            if (FAILED(
                    d3d_->CheckDeviceFormat(Ordinal(), type_, DisplayFormat(), checkUsage, D3DRTYPE_TEXTURE, format)))
                return D3DERR_INVALIDCALL;
            const D3DCAPS9& c = profile_.caps;
            if (w > c.MaxTextureWidth || h > c.MaxTextureHeight) return D3DERR_INVALIDCALL;
            if ((c.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && w != h) return D3DERR_INVALIDCALL;
            // Conditional support allows any size; the conditions are on use.
            if ((c.TextureCaps & D3DPTEXTURECAPS_POW2) && !(c.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) &&
                (!IsPow2(w) || !IsPow2(h)))
                return D3DERR_INVALIDCALL;
        }
        // Counts the levels down to 1 x 1 by the longer side: for 256 x 64 the shift gives 1 at 8
        // and 0 at 9, so there are 9 levels.
        UINT maxLevels = 1;
        while ((std::max(w, h) >> maxLevels) > 0) ++maxLevels;
        // With automatic mip maps the texture exposes a single level, and asking for more is an
        // error.
        if (usage & D3DUSAGE_AUTOGENMIPMAP) {
            if (levels > 1) return D3DERR_INVALIDCALL;
            levels = 1;
        }
        // Zero asks for the complete chain.
        if (levels == 0) levels = maxLevels;
        if (levels > maxLevels) return D3DERR_INVALIDCALL;
        auto* t = new TextureImpl(this, w, h, levels, usage, format, pool);
        // When the budget is exceeded, ChargeVideoMemory has already released the texture, so t
        // must not be touched; the caller's pointer is still null.
        if (!ChargeVideoMemory(t)) return D3DERR_OUTOFVIDEOMEMORY;
        *out = t;
        return D3D_OK;
    }

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                               HANDLE* shared) override
    {
        const CallGuard guard(this);
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        // Buffers may not live in the scratch pool, and a dynamic buffer may not be managed, just
        // as with textures.
        if (shared || length == 0 || pool > D3DPOOL_SYSTEMMEM ||
            ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
            return D3DERR_INVALIDCALL;
        auto* b = new VertexBufferImpl(this, length, usage, fvf, pool);
        if (!ChargeVideoMemory(b)) return D3DERR_OUTOFVIDEOMEMORY;
        *out = b;
        return D3D_OK;
    }

    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out,
                              HANDLE* shared) override
    {
        const CallGuard guard(this);
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        if (shared || length == 0 || pool > D3DPOOL_SYSTEMMEM ||
            (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
            ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
            return D3DERR_INVALIDCALL;
        // 32-bit indices need a card whose highest vertex index is above 65535.
        if (format == D3DFMT_INDEX32 && profile_.caps.MaxVertexIndex <= 0xFFFF) return D3DERR_INVALIDCALL;
        auto* b = new IndexBufferImpl(this, length, usage, format, pool);
        if (!ChargeVideoMemory(b)) return D3DERR_OUTOFVIDEOMEMORY;
        *out = b;
        return D3D_OK;
    }

    HRESULT CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality, BOOL lockable,
                               IDirect3DSurface9** out, HANDLE* shared) override
    {
        const CallGuard guard(this);
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        if (shared || w == 0 || h == 0 || !GetFormatInfo(format)) return D3DERR_INVALIDCALL;
        if (FAILED(d3d_->CheckDeviceFormat(Ordinal(), type_, DisplayFormat(), D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE,
                                           format)))
            return D3DERR_INVALIDCALL;
        // A multisampled target cannot be locked, so that combination is refused up front.
        if (!MultiSampleOk(format, ms, quality) || (lockable && ms != D3DMULTISAMPLE_NONE)) return D3DERR_INVALIDCALL;
        auto* s = new SurfaceImpl(this, "render target", std::make_unique<Image>(format, w, h), D3DUSAGE_RENDERTARGET,
                                  D3DPOOL_DEFAULT, ms, quality, lockable != FALSE, false);
        // Set by hand because SurfaceImpl, unlike the texture and buffer classes, does not fill in
        // its own size. It must come before the charge.
        s->videoBytes = static_cast<UINT>(s->image()->bits.size());
        if (!ChargeVideoMemory(s)) return D3DERR_OUTOFVIDEOMEMORY;
        *out = s;
        return D3D_OK;
    }

    HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality, BOOL,
                                      IDirect3DSurface9** out, HANDLE* shared) override
    {
        const CallGuard guard(this);
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        if (shared || w == 0 || h == 0 || !GetFormatInfo(format)) return D3DERR_INVALIDCALL;
        if (FAILED(d3d_->CheckDeviceFormat(Ordinal(), type_, DisplayFormat(), D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                           format)) ||
            !MultiSampleOk(format, ms, quality))
            return D3DERR_INVALIDCALL;
        // The lockable property follows from the format: only the two formats named for it
        // qualify.
        auto* s = new SurfaceImpl(this, "depth stencil surface", std::make_unique<Image>(format, w, h),
                                  D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, ms, quality,
                                  format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE, false);
        s->videoBytes = static_cast<UINT>(s->image()->bits.size());
        if (!ChargeVideoMemory(s)) return D3DERR_OUTOFVIDEOMEMORY;
        *out = s;
        return D3D_OK;
    }

    HRESULT GetRenderTargetData(IDirect3DSurface9* rtSurface, IDirect3DSurface9* destSurface) override
    {
        const CallGuard guard(this);
        auto* rt = Own(rtSurface);
        auto* dst = Own(destSurface);
        // Copies from a render target to system memory without conversion or scaling. Multisampled
        // sources are refused.
        if (!rt || !dst || !(rt->usage() & D3DUSAGE_RENDERTARGET) || dst->pool() != D3DPOOL_SYSTEMMEM ||
            rt->multiSample() != D3DMULTISAMPLE_NONE)
            return D3DERR_INVALIDCALL;
        Image* a = rt->image();
        Image* b = dst->image();
        if (a->format != b->format || a->width != b->width || a->height != b->height) return D3DERR_INVALIDCALL;
        // The source must be read back first, or the copy would miss what the backend rendered.
        // Equal format and size mean equal layout, so the bytes are copied whole.
        SyncImage(*a);
        SyncImage(*b);
        b->bits = a->bits;
        b->Touched();
        return D3D_OK;
    }

    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override
    {
        const CallGuard guard(this);
        auto* s = Own(surface);
        // Accepts default-pool colour surfaces; a texture level must in addition be a render
        // target.
        if (!s || s->pool() != D3DPOOL_DEFAULT || (s->usage() & D3DUSAGE_DEPTHSTENCIL) ||
            (s->isTextureLevel() && !(s->usage() & D3DUSAGE_RENDERTARGET)))
            return D3DERR_INVALIDCALL;
        RECT r{0, 0, static_cast<LONG>(s->image()->width), static_cast<LONG>(s->image()->height)};
        if (rect) {
            if (!RectInside(*rect, *s->image())) return D3DERR_INVALIDCALL;
            r = *rect;
        }
        // The fill may cover just a part, so the backend's newer pixels are fetched first and the
        // rest of the surface keeps them.
        SyncImage(*s->image());
        if (!FillRect(*s->image(), r, color)) return D3DERR_INVALIDCALL;
        s->image()->Touched();
        Log(Op::ColorFill, s->id(), color);
        return D3D_OK;
    }

    HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                        HANDLE* shared) override
    {
        const CallGuard guard(this);
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        if (shared || w == 0 || h == 0 || pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH || !GetFormatInfo(format))
            return D3DERR_INVALIDCALL;
        if (pool != D3DPOOL_SCRATCH &&
            FAILED(d3d_->CheckDeviceFormat(Ordinal(), type_, DisplayFormat(), 0, D3DRTYPE_SURFACE, format)))
            return D3DERR_INVALIDCALL;
        auto* s = new SurfaceImpl(this, "offscreen plain surface", std::make_unique<Image>(format, w, h), 0, pool,
                                  D3DMULTISAMPLE_NONE, 0, true, false);
        // These surfaces are lockable in every pool this method accepts, but they cost video
        // memory in the default pool only.
        if (pool == D3DPOOL_DEFAULT) s->videoBytes = static_cast<UINT>(s->image()->bits.size());
        if (!ChargeVideoMemory(s)) return D3DERR_OUTOFVIDEOMEMORY;
        *out = s;
        return D3D_OK;
    }

    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override
    {
        const CallGuard guard(this);
        // At least one target is allowed even if the profile reports none, and the array has four
        // slots.
        if (index >= std::max<DWORD>(1, profile_.caps.NumSimultaneousRTs) || index >= 4) return D3DERR_INVALIDCALL;
        auto* s = surface ? Own(surface) : nullptr;
        // Slot 0 cannot be emptied. Clear, SetViewport and the draw calls rely on it and use it
        // without a test.
        if ((surface && (!s || !(s->usage() & D3DUSAGE_RENDERTARGET))) || (index == 0 && !s)) return D3DERR_INVALIDCALL;
        renderTargets_[index].reset(s);
        if (index == 0) {
            const Image* img = s->image();
            // A new first target resets viewport and scissor to its full size. This goes to the
            // device's state directly, even while a state block is being recorded.
            state_.viewport = {0, 0, img->width, img->height, 0.0f, 1.0f};
            state_.scissor = {0, 0, static_cast<LONG>(img->width), static_cast<LONG>(img->height)};
        }
        Log(Op::SetRenderTarget, index, s ? s->id() : 0);
        return D3D_OK;
    }
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** out) override
    {
        const CallGuard guard(this);
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        if (index >= 4) return D3DERR_INVALIDCALL;
        // An empty slot is reported as not found rather than as a null surface.
        if (!renderTargets_[index]) return D3DERR_NOTFOUND;
        *out = renderTargets_[index].get();
        (*out)->AddRef();
        return D3D_OK;
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override
    {
        const CallGuard guard(this);
        auto* s = surface ? Own(surface) : nullptr;
        // Null is allowed and switches depth off; Clear then refuses to clear depth or stencil.
        if (surface && (!s || !(s->usage() & D3DUSAGE_DEPTHSTENCIL))) return D3DERR_INVALIDCALL;
        depth_.reset(s);
        Log(Op::SetDepthStencilSurface, s ? s->id() : 0);
        return D3D_OK;
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** out) override
    {
        const CallGuard guard(this);
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        if (!depth_) return D3DERR_NOTFOUND;
        *out = depth_.get();
        (*out)->AddRef();
        return D3D_OK;
    }

    HRESULT BeginScene() override
    {
        const CallGuard guard(this);
        // Scenes do not nest. The flag set here is what PrepareDraw asks for and what Present
        // refuses.
        if (inScene_) return D3DERR_INVALIDCALL;
        inScene_ = true;
        ++stats().scenes;
        Log(Op::BeginScene);
        return D3D_OK;
    }
    HRESULT EndScene() override
    {
        const CallGuard guard(this);
        if (!inScene_) return D3DERR_INVALIDCALL;
        inScene_ = false;
        Log(Op::EndScene);
        return D3D_OK;
    }

    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        const CallGuard guard(this);
        if ((count && !rects) || !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
            return D3DERR_INVALIDCALL;
        // Clearing depth or stencil needs a surface, and stencil also needs a format that has it.
        if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
            if (!depth_) return D3DERR_INVALIDCALL;
            const D3DFORMAT f = depth_->image()->format;
            const bool hasStencil = f == D3DFMT_D24S8 || f == D3DFMT_D15S1 || f == D3DFMT_D24X4S4 || f == D3DFMT_D24FS8;
            if ((flags & D3DCLEAR_STENCIL) && !hasStencil) return D3DERR_INVALIDCALL;
            // Written as a negated range so that a value that is not a number is refused too.
            if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
        }
        ++stats().clears;
        if (recorder_.commands()) {
            Command c(Op::Clear, count, flags, color, stencil);
            // The depth comes first, followed by four values per rectangle.
            c.values.push_back(z);
            for (DWORD i = 0; i < count; ++i) {
                c.values.push_back(static_cast<float>(rects[i].x1));
                c.values.push_back(static_cast<float>(rects[i].y1));
                c.values.push_back(static_cast<float>(rects[i].x2));
                c.values.push_back(static_cast<float>(rects[i].y2));
            }
            recorder_.Log(std::move(c));
        }
        // A lost device clears nothing but still returns success. With a backend the rectangles
        // are passed on as they are, together with the viewport.
        if (backend_ && loss_ == Loss::None) {
            ClearInputs in;
            in.target = renderTargets_[0]->image();
            in.depth = depth_ ? depth_->image() : nullptr;
            in.viewport = state_.viewport;
            in.count = count;
            in.rects = rects;
            in.flags = flags;
            in.color = color;
            in.z = z;
            in.stencil = stencil;
            // The inputs hold plain pointers to images and to the caller's rectangles, so they are
            // meant for the length of this call.
            backend_->Clear(in);
        } else if ((flags & D3DCLEAR_TARGET) && loss_ == Loss::None) {
            // The target keeps the colour, so a capture of the back buffer sees it.
            Image& img = *renderTargets_[0]->image();
            const D3DVIEWPORT9& vp = state_.viewport;
            // Without a backend the colour is written on the CPU, limited to the viewport. A
            // rectangle is first cut down to that area and then to the image.
            RECT area{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
                      static_cast<LONG>(vp.Y + vp.Height)};
            if (count == 0) {
                ClipAndFill(img, area, color);
            } else {
                for (DWORD i = 0; i < count; ++i) {
                    RECT r{std::max(area.left, rects[i].x1), std::max(area.top, rects[i].y1),
                           std::min(area.right, rects[i].x2), std::min(area.bottom, rects[i].y2)};
                    ClipAndFill(img, r, color);
                }
            }
        }
        return D3D_OK;
    }

    // ---- states

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override
    {
        const CallGuard guard(this);
        if (!m || !IsValidTransform(state)) return D3DERR_INVALIDCALL;
        // The pattern of the setters: Target picks the set to write, recording marks the mask, and
        // outside of recording the call is counted and logged. The value is stored even when it is
        // redundant.
        StateSet& s = Target();
        if (recording_) {
            recording_->mask.transforms.set(state);
        } else {
            // Redundancy is judged on the bytes, as the runtime's state cache does.
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
            const bool same = std::memcmp(&s.transforms[state], m, sizeof(D3DMATRIX)) == 0;
            Count(same);
            if (!same) ++stats().transformChanges;
            if (recorder_.commands()) {
                Command c(Op::SetTransform, static_cast<DWORD>(state));
                // The 16 values are logged row by row.
                c.values.assign(&m->m[0][0], &m->m[0][0] + 16);
                recorder_.Log(std::move(c));
            }
        }
        s.transforms[state] = *m;
        return D3D_OK;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override
    {
        const CallGuard guard(this);
        // A pure device refuses to read back most states. The answer comes from the device's own
        // state, not from a block being recorded.
        if (!m || !IsValidTransform(state) || Pure()) return D3DERR_INVALIDCALL;
        *m = state_.transforms[state];
        return D3D_OK;
    }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override
    {
        const CallGuard guard(this);
        if (!m || !IsValidTransform(state)) return D3DERR_INVALIDCALL;
        // Reads from the set being written, so during recording the product builds on the recorded
        // matrix.
        const D3DMATRIX& cur = Target().transforms[state];
        D3DMATRIX r{};
        // The given matrix stands on the left of the product. With Direct3D's row vectors it is
        // therefore applied before the current one. The result goes through SetTransform, which
        // counts and logs it as such.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] = m->m[i][0] * cur.m[0][j] + m->m[i][1] * cur.m[1][j] + m->m[i][2] * cur.m[2][j] +
                            m->m[i][3] * cur.m[3][j];
        return SetTransform(state, &r);
    }

    HRESULT SetViewport(const D3DVIEWPORT9* vp) override
    {
        const CallGuard guard(this);
        if (!vp) return D3DERR_INVALIDCALL;
        const Image* rt = renderTargets_[0]->image();
        // The sums are taken in 64 bits: X 0xFFFFFFFF with width 2 would wrap to 1 in 32 bits and
        // pass. An empty viewport is refused.
        if (static_cast<std::uint64_t>(vp->X) + vp->Width > rt->width ||
            static_cast<std::uint64_t>(vp->Y) + vp->Height > rt->height || vp->Width == 0 || vp->Height == 0)
            return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        if (recording_) {
            recording_->mask.viewport = true;
        } else {
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bytewise, as the state cache
            Count(std::memcmp(&s.viewport, vp, sizeof *vp) == 0);
            if (recorder_.commands()) {
                Command c(Op::SetViewport, vp->X, vp->Y, vp->Width, vp->Height);
                c.values = {vp->MinZ, vp->MaxZ};
                recorder_.Log(std::move(c));
            }
        }
        s.viewport = *vp;
        return D3D_OK;
    }
    HRESULT GetViewport(D3DVIEWPORT9* vp) override
    {
        const CallGuard guard(this);
        if (!vp) return D3DERR_INVALIDCALL;
        *vp = state_.viewport;
        return D3D_OK;
    }

    HRESULT SetMaterial(const D3DMATERIAL9* m) override
    {
        const CallGuard guard(this);
        if (!m) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        if (recording_) {
            recording_->mask.material = true;
        } else {
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bytewise, as the state cache
            Count(std::memcmp(&s.material, m, sizeof *m) == 0);
            if (recorder_.commands()) {
                Command c(Op::SetMaterial);
                const float* f = &m->Diffuse.r;
                // Seventeen floats from Diffuse on: four colours of four values and the power.
                c.values.assign(f, f + 17);
                recorder_.Log(std::move(c));
            }
        }
        s.material = *m;
        return D3D_OK;
    }
    HRESULT GetMaterial(D3DMATERIAL9* m) override
    {
        const CallGuard guard(this);
        if (!m || Pure()) return D3DERR_INVALIDCALL;
        *m = state_.material;
        return D3D_OK;
    }

    HRESULT SetLight(DWORD index, const D3DLIGHT9* l) override
    {
        const CallGuard guard(this);
        if (!l || l->Type < D3DLIGHT_POINT || l->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
        // Range is checked for point and spot lights; its upper limit is the value whose square
        // still fits a float. The negated form also refuses values that are not numbers.
        if (l->Type != D3DLIGHT_DIRECTIONAL &&
            !(l->Range >= 0.0f && l->Range <= std::sqrt(std::numeric_limits<float>::max())))
            return D3DERR_INVALIDCALL;
        // The inner cone may not be wider than the outer one, and the outer one not wider than pi.
        if (l->Type == D3DLIGHT_SPOT && !(l->Theta >= 0.0f && l->Theta <= l->Phi && l->Phi <= 3.14159266f))
            return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        auto it = s.lights.find(index);
        if (recording_) {
            recording_->mask.lights.insert(index);
        } else {
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bytewise, as the state cache
            Count(it != s.lights.end() && std::memcmp(&it->second.light, l, sizeof *l) == 0);
            if (recorder_.commands()) {
                Command c(Op::SetLight, index, static_cast<DWORD>(l->Type));
                const float* f = &l->Diffuse.r;
                // Twenty-five floats follow the type: three colours (12), position and direction
                // (6), and seven single values from the range to the outer angle.
                c.values.assign(f, f + 25);
                recorder_.Log(std::move(c));
            }
        }
        // A light set for the first time starts disabled; setting a known one leaves its switch
        // alone.
        if (it == s.lights.end()) {
            s.lights[index] = LightSlot{*l, false};
        } else {
            it->second.light = *l;
        }
        return D3D_OK;
    }
    HRESULT GetLight(DWORD index, D3DLIGHT9* l) override
    {
        const CallGuard guard(this);
        if (!l || Pure()) return D3DERR_INVALIDCALL;
        auto it = state_.lights.find(index);
        if (it == state_.lights.end()) return D3DERR_INVALIDCALL;
        *l = it->second.light;
        return D3D_OK;
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        const CallGuard guard(this);
        StateSet& s = Target();
        auto it = s.lights.find(index);
        // Enabling an index that was not set creates it with the default light, so the call
        // succeeds for every index.
        if (it == s.lights.end()) it = s.lights.emplace(index, LightSlot{DefaultLight(), false}).first;
        if (recording_) {
            recording_->mask.lightEnables.insert(index);
        } else {
            Count(it->second.enabled == (enable != FALSE));
            recorder_.Log(Command(Op::LightEnable, index, enable ? 1u : 0u));
        }
        it->second.enabled = enable != FALSE;
        return D3D_OK;
    }
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override
    {
        const CallGuard guard(this);
        if (!enable || Pure()) return D3DERR_INVALIDCALL;
        auto it = state_.lights.find(index);
        if (it == state_.lights.end()) return D3DERR_INVALIDCALL;
        *enable = it->second.enabled ? TRUE : FALSE;
        return D3D_OK;
    }

    HRESULT SetClipPlane(DWORD index, const float* plane) override
    {
        const CallGuard guard(this);
        // The limit depends on how vertices are processed at the moment, so a mixed device may
        // accept more planes after a switch to software.
        if (!plane || index >= ClipPlaneLimit()) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        if (recording_) {
            recording_->mask.clipPlanes.set(index);
        } else {
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bytewise, as the state cache
            Count(std::memcmp(s.clipPlanes[index].data(), plane, 4 * sizeof(float)) == 0);
            if (recorder_.commands()) {
                Command c(Op::SetClipPlane, index);
                c.values.assign(plane, plane + 4);
                recorder_.Log(std::move(c));
            }
        }
        std::copy(plane, plane + 4, s.clipPlanes[index].begin());
        return D3D_OK;
    }
    HRESULT GetClipPlane(DWORD index, float* plane) override
    {
        const CallGuard guard(this);
        if (!plane || index >= ClipPlaneLimit() || Pure()) return D3DERR_INVALIDCALL;
        std::copy(state_.clipPlanes[index].begin(), state_.clipPlanes[index].end(), plane);
        return D3D_OK;
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        const CallGuard guard(this);
        if (!IsValidRenderState(state)) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        if (recording_) {
            recording_->mask.renderStates.set(state);
        } else {
            const bool same = s.rs[state] == value;
            Count(same);
            if (!same) ++stats().renderStateChanges;
            recorder_.Log(Command(Op::SetRenderState, static_cast<DWORD>(state), value));
        }
        s.rs[state] = value;
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        const CallGuard guard(this);
        if (!value || !IsValidRenderState(state) || Pure()) return D3DERR_INVALIDCALL;
        *value = state_.rs[state];
        return D3D_OK;
    }

    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** out) override;
    HRESULT BeginStateBlock() override
    {
        const CallGuard guard(this);
        if (recording_) return D3DERR_INVALIDCALL;
        // The block holds its device only once EndStateBlock hands it out.
        recording_.reset(new StateBlockImpl(this, true));
        // The block starts from the current values, so calls that build on old ones, such as
        // MultiplyTransform, have something to read. Only what is set afterwards enters the mask.
        recording_->state = state_;
        return D3D_OK;
    }
    HRESULT EndStateBlock(IDirect3DStateBlock9** out) override
    {
        const CallGuard guard(this);
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        if (!recording_) return D3DERR_INVALIDCALL;
        // Recording ends as soon as the block leaves recording_. The first reference turns it into
        // an ordinary object that holds its device.
        StateBlockImpl* block = recording_.release();
        block->ChildAddRef();
        *out = block;
        return D3D_OK;
    }

    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** out) override
    {
        const CallGuard guard(this);
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        // Stage numbers are not array positions: SamplerSlot translates them, and a negative
        // result means there is no such stage.
        const int slot = SamplerSlot(stage);
        if (slot < 0) return D3DERR_INVALIDCALL;
        // An empty stage is no error; the caller gets success and a null pointer.
        if (TextureImpl* t = state_.textures[slot].get()) {
            *out = t;
            t->AddRef();
        }
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override
    {
        const CallGuard guard(this);
        const int slot = SamplerSlot(stage);
        if (slot < 0) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        TextureImpl* t = nullptr;
        // The texture must belong to this device and must not be in the system memory or scratch
        // pool, which cannot be drawn from. Passing the bound texture along makes setting it again
        // cheap.
        if (!OwnObject(texture, t, s.textures[slot].get()) ||
            (t && (t->pool() == D3DPOOL_SYSTEMMEM || t->pool() == D3DPOOL_SCRATCH)))
            return D3DERR_INVALIDCALL;
        if (recording_) {
            recording_->mask.textures.set(static_cast<std::size_t>(slot));
        } else {
            const bool same = s.textures[slot].get() == t;
            Count(same);
            if (!same) ++stats().textureChanges;
            recorder_.Log(Command(Op::SetTexture, stage, t ? t->id() : 0));
        }
        s.textures[slot].reset(t);
        return D3D_OK;
    }

    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override
    {
        const CallGuard guard(this);
        if (!value || stage >= kStages || !IsValidStageState(type) || Pure()) return D3DERR_INVALIDCALL;
        *value = state_.tss[stage][type];
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        const CallGuard guard(this);
        if (stage >= kStages || !IsValidStageState(type)) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        if (recording_) {
            recording_->mask.stageStates[stage].set(type);
        } else {
            const bool same = s.tss[stage][type] == value;
            Count(same);
            if (!same) ++stats().renderStateChanges;
            recorder_.Log(Command(Op::SetTextureStageState, stage, static_cast<DWORD>(type), value));
        }
        s.tss[stage][type] = value;
        return D3D_OK;
    }
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override
    {
        const CallGuard guard(this);
        const int slot = SamplerSlot(sampler);
        // Sampler state numbers start at 1, so position 0 of the array stays unused.
        if (!value || slot < 0 || type < 1 || type >= kSamplerStates || Pure()) return D3DERR_INVALIDCALL;
        *value = state_.samp[slot][type];
        return D3D_OK;
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        const CallGuard guard(this);
        const int slot = SamplerSlot(sampler);
        if (slot < 0 || type < 1 || type >= kSamplerStates) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        if (recording_) {
            recording_->mask.samplerStates[slot].set(type);
        } else {
            const bool same = s.samp[slot][type] == value;
            Count(same);
            if (!same) ++stats().renderStateChanges;
            recorder_.Log(Command(Op::SetSamplerState, sampler, static_cast<DWORD>(type), value));
        }
        s.samp[slot][type] = value;
        return D3D_OK;
    }

    HRESULT ValidateDevice(DWORD* passes) override
    {
        const CallGuard guard(this);
        if (!passes) return D3DERR_INVALIDCALL;
        *passes = 0;
        const D3DCAPS9& caps = profile_.caps;
        // The texture stages matter only without a pixel shader. They are checked in order until
        // the first one whose colour operation is disabled.
        if (!state_.pixelShader) {
            DWORD textures = 0;
            for (DWORD st = 0; st < kStages; ++st) {
                const auto& t = state_.tss[st];
                if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
                if (st >= caps.MaxTextureBlendStages) return D3DERR_TOOMANYOPERATIONS;
                // Operation n is offered by bit n - 1 of the caps: modulate is 4, so bit 3 must be
                // set. The upper limit is tested first, which keeps the shift in range.
                if (t[D3DTSS_COLOROP] > D3DTOP_LERP || !(caps.TextureOpCaps & (1u << (t[D3DTSS_COLOROP] - 1))))
                    return D3DERR_UNSUPPORTEDCOLOROPERATION;
                if (t[D3DTSS_ALPHAOP] != D3DTOP_DISABLE &&
                    (t[D3DTSS_ALPHAOP] > D3DTOP_LERP || !(caps.TextureOpCaps & (1u << (t[D3DTSS_ALPHAOP] - 1)))))
                    return D3DERR_UNSUPPORTEDALPHAOPERATION;
                auto argOk = [&](DWORD arg) {
                    // The mask removes modifiers such as complement, and what remains is the
                    // source. Temporary and constant sources each need a cap of their own.
                    const DWORD a = arg & D3DTA_SELECTMASK;
                    if (a == D3DTA_TEMP) return (caps.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP) != 0;
                    if (a == D3DTA_CONSTANT) return (caps.PrimitiveMiscCaps & D3DPMISCCAPS_PERSTAGECONSTANT) != 0;
                    return a <= D3DTA_CONSTANT;
                };
                if (!argOk(t[D3DTSS_COLORARG1]) || !argOk(t[D3DTSS_COLORARG2]) || !argOk(t[D3DTSS_COLORARG0]) ||
                    !argOk(t[D3DTSS_RESULTARG]))
                    return D3DERR_UNSUPPORTEDCOLORARG;
                if (!argOk(t[D3DTSS_ALPHAARG1]) || !argOk(t[D3DTSS_ALPHAARG2]) || !argOk(t[D3DTSS_ALPHAARG0]))
                    return D3DERR_UNSUPPORTEDALPHAARG;
                // Counts textures bound to active stages; the total is compared with the limit
                // after the loop.
                if (state_.textures[st]) ++textures;
            }
            if (textures > caps.MaxSimultaneousTextures) return D3DERR_TOOMANYOPERATIONS;
        }
        for (DWORD st = 0; st < 16; ++st) {
            TextureImpl* tex = state_.textures[st].get();
            if (!tex) continue;
            const auto& smp = state_.samp[st];
            // "None" passes for each filter, and the other kinds need their cap bit. The mip
            // filter is given no anisotropic bit below, so that kind is refused there.
            auto filterOk = [&](DWORD f, DWORD point, DWORD linear, DWORD aniso) {
                return f == D3DTEXF_POINT         ? (caps.TextureFilterCaps & point) != 0
                       : f == D3DTEXF_LINEAR      ? (caps.TextureFilterCaps & linear) != 0
                       : f == D3DTEXF_ANISOTROPIC ? (caps.TextureFilterCaps & aniso) != 0
                                                  : f == D3DTEXF_NONE;
            };
            if (!filterOk(smp[D3DSAMP_MINFILTER], D3DPTFILTERCAPS_MINFPOINT, D3DPTFILTERCAPS_MINFLINEAR,
                          D3DPTFILTERCAPS_MINFANISOTROPIC) ||
                !filterOk(smp[D3DSAMP_MAGFILTER], D3DPTFILTERCAPS_MAGFPOINT, D3DPTFILTERCAPS_MAGFLINEAR,
                          D3DPTFILTERCAPS_MAGFANISOTROPIC) ||
                !filterOk(smp[D3DSAMP_MIPFILTER], D3DPTFILTERCAPS_MIPFPOINT, D3DPTFILTERCAPS_MIPFLINEAR, 0))
                return D3DERR_UNSUPPORTEDTEXTUREFILTER;
            // Sizes that are no power of two: clamped, unwrapped, without mip maps.
            const Image* top = tex->level(0);
            if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && (!IsPow2(top->width) || !IsPow2(top->height)) &&
                (smp[D3DSAMP_ADDRESSU] != D3DTADDRESS_CLAMP || smp[D3DSAMP_ADDRESSV] != D3DTADDRESS_CLAMP ||
                 smp[D3DSAMP_MIPFILTER] != D3DTEXF_NONE || state_.rs[D3DRS_WRAP0 + (st < 8 ? st : 0)] != 0))
                return D3DERR_CONFLICTINGTEXTUREFILTER;
        }
        *passes = 1;
        return D3D_OK;
    }

    HRESULT SetPaletteEntries(UINT number, const PALETTEENTRY* entries) override
    {
        const CallGuard guard(this);
        if (!entries || number > 0xFFFF) return D3DERR_INVALIDCALL;
        // Without alpha palettes in the caps, all 256 entries must be fully opaque. They are
        // checked before any is stored.
        if (!(profile_.caps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE))
            for (int i = 0; i < 256; ++i)
                if (entries[i].peFlags != 0xFF) return D3DERR_INVALIDCALL;
        // Makes the palette if the number is new and replaces it otherwise. The current palette
        // number does not change.
        std::copy(entries, entries + 256, palettes_[number].begin());
        if (recorder_.commands()) {
            Command c(Op::SetPaletteEntries, number);
            for (int i = 0; i < 256; ++i)
                c.values.push_back(static_cast<float>(
                    ToD3DColor({entries[i].peRed, entries[i].peGreen, entries[i].peBlue, entries[i].peFlags})));
            recorder_.Log(std::move(c));
        }
        return D3D_OK;
    }
    HRESULT GetPaletteEntries(UINT number, PALETTEENTRY* entries) override
    {
        const CallGuard guard(this);
        auto it = palettes_.find(number);
        if (!entries || it == palettes_.end()) return D3DERR_INVALIDCALL;
        std::copy(it->second.begin(), it->second.end(), entries);
        return D3D_OK;
    }
    HRESULT SetCurrentTexturePalette(UINT number) override
    {
        const CallGuard guard(this);
        // A palette must have been filled before it can be selected.
        if (!palettes_.count(number)) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        if (recording_) {
            recording_->mask.palette = true;
        } else {
            Count(s.palette == number);
            recorder_.Log(Command(Op::SetCurrentTexturePalette, number));
        }
        s.palette = number;
        return D3D_OK;
    }
    HRESULT GetCurrentTexturePalette(UINT* number) override
    {
        const CallGuard guard(this);
        if (!number) return D3DERR_INVALIDCALL;
        *number = state_.palette;
        return D3D_OK;
    }

    HRESULT SetScissorRect(const RECT* r) override
    {
        const CallGuard guard(this);
        if (!r) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        if (recording_) {
            recording_->mask.scissor = true;
        } else {
            Count(EqualRect(&s.scissor, r) != FALSE);
            recorder_.Log(Command(Op::SetScissorRect, static_cast<DWORD>(r->left), static_cast<DWORD>(r->top),
                                  static_cast<DWORD>(r->right), static_cast<DWORD>(r->bottom)));
        }
        s.scissor = *r;
        return D3D_OK;
    }
    HRESULT GetScissorRect(RECT* r) override
    {
        const CallGuard guard(this);
        if (!r) return D3DERR_INVALIDCALL;
        *r = state_.scissor;
        return D3D_OK;
    }

    HRESULT SetSoftwareVertexProcessing(BOOL software) override
    {
        const CallGuard guard(this);
        // The call succeeds on a fixed device if it asks for what is already in force.
        if (!(flags_ & D3DCREATE_MIXED_VERTEXPROCESSING)) {
            // Only a mixed device can switch; the others keep their kind.
            if ((software != FALSE) != software_) return D3DERR_INVALIDCALL;
            return D3D_OK;
        }
        software_ = software != FALSE;
        // The switch also moves the clip plane limit, as ClipPlaneLimit reads software_.
        Log(Op::SetSoftwareVertexProcessing, software_ ? 1u : 0u);
        return D3D_OK;
    }
    BOOL GetSoftwareVertexProcessing() override { return software_ ? TRUE : FALSE; }

    // ---- drawing

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT count) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                   const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                   UINT stride) override;

    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override
    {
        const CallGuard guard(this);
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        if (!elements) return D3DERR_INVALIDCALL;
        std::vector<D3DVERTEXELEMENT9> list;
        // Reads up to the end marker, stream 0xFF, which is not stored. The bound is tested before
        // the element is read, so a list without a marker is refused after MAXD3DDECLLENGTH + 1
        // entries.
        for (UINT i = 0;; ++i) {
            if (i > MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
            const D3DVERTEXELEMENT9& e = elements[i];
            if (e.Stream == 0xFF) break;
            // Offsets must be multiples of four. Keeping streams below kStreams here lets later
            // code index the stream array with them.
            if (e.Stream >= kStreams || e.Type >= D3DDECLTYPE_UNUSED || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED ||
                e.Usage > D3DDECLUSAGE_SAMPLE || (e.Offset & 3))
                return D3DERR_INVALIDCALL;
            list.push_back(e);
        }
        *out = new DeclarationImpl(this, std::move(list));
        return D3D_OK;
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override
    {
        const CallGuard guard(this);
        DeclarationImpl* d = nullptr;
        if (!OwnObject(decl, d)) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        if (recording_) {
            // Both masks are set because the call changes both values: the declaration and the
            // cleared FVF code.
            recording_->mask.declaration = true;
            recording_->mask.fvf = true;
        } else {
            Count(s.declaration.get() == d);
            recorder_.Log(Command(Op::SetVertexDeclaration, d ? d->id() : 0));
        }
        s.declaration.reset(d);
        s.fvf = 0;
        return D3D_OK;
    }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** out) override
    {
        const CallGuard guard(this);
        return HandOut(state_.declaration, out);
    }
    HRESULT SetFVF(DWORD fvf) override
    {
        const CallGuard guard(this);
        StateSet& s = Target();
        if (recording_) {
            recording_->mask.fvf = true;
            recording_->mask.declaration = true;
        } else {
            // Redundant only if no declaration is bound, since the call would otherwise remove it.
            Count(s.fvf == fvf && !s.declaration);
            recorder_.Log(Command(Op::SetFVF, fvf));
        }
        s.fvf = fvf;
        s.declaration.reset(nullptr);
        return D3D_OK;
    }
    HRESULT GetFVF(DWORD* fvf) override
    {
        const CallGuard guard(this);
        if (!fvf) return D3DERR_INVALIDCALL;
        *fvf = state_.fvf;
        return D3D_OK;
    }

    // The common path for both shader kinds: parse to find the length, compare the kind, validate
    // against the limits of the profile, check the version, then build the object.
    template <class T>
    HRESULT CreateShader(const DWORD* code, T** out, bool vertex)
    {
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        ParsedShader parsed;
        // The search for the end token stops after 1 << 20 tokens, as the caller gives no length.
        if (!code || !ParseShaderCode(code, 1u << 20, parsed)) return D3DERR_INVALIDCALL;
        const bool isVertex = (parsed.version & 0xFFFF0000u) == 0xFFFE0000u;
        if (isVertex != vertex) return D3DERR_INVALIDCALL;
        const DWORD wanted = parsed.version & 0xFFFF;
        const D3DCAPS9& caps = profile_.caps;
        // Runs on the length found by the parser, so the validator does not have to search for the
        // end itself.
        if (!ValidateShaderCode(code, parsed.tokenCount, LimitsFor(parsed.version, caps), nullptr))
            return D3DERR_INVALIDCALL;
        // Version 2.x code runs on a 2.0 card that offers the 2.x extensions.
        auto allowed = [](DWORD wanted, DWORD have, bool extensions) {
            // The encoded versions compare as numbers: 0x0200 code passes on a 0x0300 card. 0x0201
            // is above 0x0200 and passes there only with the extensions.
            return wanted <= have || (wanted == 0x0201 && have == 0x0200 && extensions);
        };
        // Both branches are compiled for either interface type, which is why the results are cast
        // to T. At run time the earlier check has made sure that the kind and T agree.
        if (vertex) {
            // Software vertex processing runs vertex shader versions beyond those of the card, so
            // the version check is skipped.
            const bool softwareOk = flags_ & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
            const bool extensions = caps.VS20Caps.Caps != 0 || caps.VS20Caps.DynamicFlowControlDepth > 0;
            if (!softwareOk && !allowed(wanted, caps.VertexShaderVersion & 0xFFFF, extensions))
                return D3DERR_INVALIDCALL;
            *out = reinterpret_cast<T*>(static_cast<IDirect3DVertexShader9*>(
                new VertexShaderImpl(this, "vertex shader", code, parsed.tokenCount, parsed)));
        } else {
            const bool extensions = caps.PS20Caps.Caps != 0 || caps.PS20Caps.NumInstructionSlots > 96;
            if (!allowed(wanted, caps.PixelShaderVersion & 0xFFFF, extensions)) return D3DERR_INVALIDCALL;
            *out = reinterpret_cast<T*>(static_cast<IDirect3DPixelShader9*>(
                new PixelShaderImpl(this, "pixel shader", code, parsed.tokenCount, parsed)));
        }
        return D3D_OK;
    }
    HRESULT CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** out) override
    {
        const CallGuard guard(this);
        return CreateShader(code, out, true);
    }
    HRESULT CreatePixelShader(const DWORD* code, IDirect3DPixelShader9** out) override
    {
        const CallGuard guard(this);
        return CreateShader(code, out, false);
    }
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override
    {
        const CallGuard guard(this);
        // The setter is shared between the kinds; the member pointers say which slot and which
        // mask flag to use.
        return BindShader(shader, &StateSet::vertexShader, &StateMask::vertexShader, Op::SetVertexShader);
    }
    HRESULT GetVertexShader(IDirect3DVertexShader9** out) override { return HandOut(state_.vertexShader, out); }
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override
    {
        const CallGuard guard(this);
        return BindShader(shader, &StateSet::pixelShader, &StateMask::pixelShader, Op::SetPixelShader);
    }
    HRESULT GetPixelShader(IDirect3DPixelShader9** out) override { return HandOut(state_.pixelShader, out); }

    UINT VertexConstantLimit() const
    {
        // Devices that can process vertices in software get the full register file; others get
        // what the card reports, at most the size of the array.
        if (flags_ & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) return kVertexConstants;
        return std::min<UINT>(kVertexConstants, profile_.caps.MaxVertexShaderConst);
    }
    UINT PixelConstantLimit() const
    {
        const DWORD major = D3DSHADER_VERSION_MAJOR(profile_.caps.PixelShaderVersion);
        // The register count follows the major version: 8 for 1.x, 32 for 2.x and the full array
        // from 3.0 on. A card without pixel shaders has none.
        return major >= 3 ? kPixelConstants : major >= 2 ? 32 : major >= 1 ? 8 : 0;
    }

    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override
    {
        const CallGuard guard(this);
        return SetConstants(true, start, data, count);
    }
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override
    {
        const CallGuard guard(this);
        // The sum is taken in 64 bits so that a large start cannot wrap past the limit.
        if (!data || Pure() || static_cast<std::uint64_t>(start) + count > VertexConstantLimit())
            return D3DERR_INVALIDCALL;
        std::copy_n(state_.vsConst.begin() + Floats(start), Floats(count), data);
        return D3D_OK;
    }
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override
    {
        const CallGuard guard(this);
        return SetConstants(false, start, data, count);
    }
    HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override
    {
        const CallGuard guard(this);
        if (!data || Pure() || static_cast<std::uint64_t>(start) + count > PixelConstantLimit())
            return D3DERR_INVALIDCALL;
        std::copy_n(state_.psConst.begin() + Floats(start), Floats(count), data);
        return D3D_OK;
    }

    HRESULT SetStreamSource(UINT n, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override
    {
        const CallGuard guard(this);
        // At least stream 0 is allowed whatever the profile says, and the array sets the upper
        // end.
        if (n >= std::min<UINT>(kStreams, std::max<DWORD>(1, profile_.caps.MaxStreams))) return D3DERR_INVALIDCALL;
        // A nonzero offset needs its own capability.
        if (offset && !(profile_.caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET)) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        StreamSlot& slot = s.streams[n];
        VertexBufferImpl* b = nullptr;
        if (!OwnObject(buffer, b, slot.buffer.get())) return D3DERR_INVALIDCALL;
        if (recording_) {
            recording_->mask.streams.set(n);
        } else {
            // Redundant only if buffer, offset and stride are all unchanged.
            Count(slot.buffer.get() == b && slot.offset == offset && slot.stride == stride);
            recorder_.Log(Command(Op::SetStreamSource, n, b ? b->id() : 0, offset, stride));
        }
        slot.buffer.reset(b);
        slot.offset = offset;
        slot.stride = stride;
        return D3D_OK;
    }
    HRESULT GetStreamSource(UINT n, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override
    {
        const CallGuard guard(this);
        if (!buffer || !offset || !stride || n >= kStreams) return D3DERR_INVALIDCALL;
        const StreamSlot& slot = state_.streams[n];
        *buffer = slot.buffer.get();
        if (*buffer) (*buffer)->AddRef();
        *offset = slot.offset;
        *stride = slot.stride;
        return D3D_OK;
    }
    HRESULT SetStreamSourceFreq(UINT n, UINT setting) override
    {
        const CallGuard guard(this);
        if (n >= kStreams) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        if (recording_) {
            recording_->mask.streamFrequencies.set(n);
        } else {
            // Changes the frequency alone; the buffer bound to the stream stays.
            Count(s.streams[n].frequency == setting);
            recorder_.Log(Command(Op::SetStreamSourceFreq, n, setting));
        }
        s.streams[n].frequency = setting;
        return D3D_OK;
    }
    HRESULT GetStreamSourceFreq(UINT n, UINT* setting) override
    {
        const CallGuard guard(this);
        if (!setting || n >= kStreams) return D3DERR_INVALIDCALL;
        *setting = state_.streams[n].frequency;
        return D3D_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override
    {
        const CallGuard guard(this);
        StateSet& s = Target();
        IndexBufferImpl* b = nullptr;
        if (!OwnObject(buffer, b, s.indices.get())) return D3DERR_INVALIDCALL;
        if (recording_) {
            recording_->mask.indices = true;
        } else {
            Count(s.indices.get() == b);
            recorder_.Log(Command(Op::SetIndices, b ? b->id() : 0));
        }
        s.indices.reset(b);
        return D3D_OK;
    }
    HRESULT GetIndices(IDirect3DIndexBuffer9** out) override { return HandOut(state_.indices, out); }

    // ---- used by state blocks

    StateSet& state() { return state_; }
    bool recording() const { return recording_ != nullptr; }
    void ApplyBlock(const StateBlockImpl& block);
    void CaptureBlock(StateBlockImpl& block);

    SurfaceImpl* Own(IDirect3DSurface9* s)
    {
        // The cast finds the implementation behind the interface and gives null for null or a
        // foreign class. A surface of another device is turned into null as well.
        auto* impl = dynamic_cast<SurfaceImpl*>(s);
        return impl && impl->device() == this ? impl : nullptr;
    }

private:
    // The stages run from None through Lost to NotReset and back: LoseDevice starts,
    // TestCooperativeLevel moves on after its checks, and a successful Reset ends it. A failed
    // validation in Reset leads to NotReset directly.
    enum class Loss { None, Lost, NotReset };

    static D3DGAMMARAMP IdentityRamp()
    {
        D3DGAMMARAMP r;
        // Multiplying by 257 spreads 8 bits over 16: 1 gives 257 and 255 gives 65535, the full
        // range.
        for (int i = 0; i < 256; ++i) r.red[i] = r.green[i] = r.blue[i] = static_cast<WORD>(i * 257);
        return r;
    }

    // The format the adapter displays, used for capability checks. Full-screen back buffers with
    // alpha are shown in the same layout without it.
    D3DFORMAT DisplayFormat() const
    {
        if (pp_.Windowed) return profile_.desktop.Format;
        if (pp_.BackBufferFormat == D3DFMT_A8R8G8B8) return D3DFMT_X8R8G8B8;
        if (pp_.BackBufferFormat == D3DFMT_A1R5G5B5) return D3DFMT_X1R5G5B5;
        return pp_.BackBufferFormat;
    }

    // A pure device keeps no state for reading back; the getters that honour this ask here.
    bool Pure() const { return (flags_ & D3DCREATE_PUREDEVICE) != 0; }
    UINT ClipPlaneLimit() const
    {
        return software_ ? 6u : std::min<UINT>(kClipPlanes, profile_.caps.MaxUserClipPlanes);
    }
    // While a block is recorded, setters write to it and the device's own state stays untouched.
    // Draws are refused in that time.
    StateSet& Target() { return recording_ ? recording_->state : state_; }
    // The object behind an interface pointer (null stays null); false for an
    // object of another kind or of another device.
    template <class Impl, class Iface>
    bool OwnObject(Iface* object, Impl*& out) const
    {
        // The result keeps null (a valid way to unbind) apart from an object that was not
        // accepted: out is null in both cases, but the return value differs.
        out = object ? AsImpl<Impl>(object) : nullptr;
        return !object || (out && out->device() == this);
    }
    // A final class reached from its interface by a plain downcast is known
    // by its exact type, without a search through the class graph.
    template <class Impl, class Iface>
    static Impl* AsImpl(Iface* object)
    {
        // The quick way needs a final class and a downcast that compiles; otherwise the general
        // cast is used.
        if constexpr (std::is_final_v<Impl> && requires { static_cast<Impl*>(object); })
            return typeid(*object) == typeid(Impl) ? static_cast<Impl*>(object) : nullptr;
        else
            return dynamic_cast<Impl*>(object);
    }
    // The same, knowing the object bound in the slot: binding it again
    // needs no look-up (its reference keeps its address from any other).
    template <class Impl, class Iface>
    bool OwnObject(Iface* object, Impl*& out, Impl* bound) const
    {
        // The device is not checked again, because the bound object passed that check when it was
        // set.
        if (object && bound && static_cast<Iface*>(bound) == object) {
            out = bound;
            return true;
        }
        return OwnObject(object, out);
    }
    // Binds a shader of this device (or none) in the state set of the
    // moment: recorded into the block being recorded, else counted and logged.
    template <class Impl, class Iface>
    HRESULT BindShader(Iface* shader, Ref<Impl> StateSet::*slot, bool StateMask::*recorded, Op op)
    {
        Impl* impl = nullptr;
        if (!OwnObject(shader, impl)) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        if (recording_) {
            recording_->mask.*recorded = true;
        } else {
            const bool same = (s.*slot).get() == impl;
            Count(same);
            if (!same) ++stats().shaderChanges;
            recorder_.Log(Command(op, impl ? impl->id() : 0));
        }
        (s.*slot).reset(impl);
        return D3D_OK;
    }
    // Hands out the object bound in a slot (or null) with a reference taken.
    template <class Impl, class Iface>
    static HRESULT HandOut(const Ref<Impl>& slot, Iface** out)
    {
        if (!out) return D3DERR_INVALIDCALL;
        *out = slot.get();
        // The caller receives a reference it has to release; an empty slot gives null and still
        // succeeds.
        if (*out) (*out)->AddRef();
        return D3D_OK;
    }
    void Count(bool redundant)
    {
        // The total counts redundant calls as well, so the second number is a part of the first.
        ++stats().stateCalls;
        if (redundant) ++stats().redundantStateCalls;
    }
    void Log(Op op, DWORD a = 0, DWORD b = 0, DWORD c = 0, DWORD d = 0) { recorder_.Log(Command(op, a, b, c, d)); }

    static bool IsResource(Child* c)
    {
        // Decides what can block a reset. Shaders, declarations and state blocks are not resources
        // in this sense.
        return dynamic_cast<SurfaceImpl*>(c) || dynamic_cast<TextureImpl*>(c) || dynamic_cast<BufferCore*>(c);
    }

    bool MultiSampleOk(D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality)
    {
        if (ms == D3DMULTISAMPLE_NONE) return true;
        DWORD levels = 0;
        // CheckDeviceMultiSampleType reports the number of quality levels, so valid values run
        // from 0 to one less.
        return SUCCEEDED(d3d_->CheckDeviceMultiSampleType(Ordinal(), type_, format, pp_.Windowed, ms, &levels)) &&
               quality < levels;
    }

    // Books a new object's bytes against the profile's budget. Objects outside the default pool
    // pass for free and have their size cleared, so that Unregister does not give back what was
    // never taken.
    bool ChargeVideoMemory(Child* c)
    {
        if (c->pool() != D3DPOOL_DEFAULT || c->videoBytes == 0) {
            if (c->pool() != D3DPOOL_DEFAULT) c->videoBytes = 0;
            return true;
        }
        if (videoUsed_ + c->videoBytes > profile_.videoMemoryBytes) {
            // Cleared first, because the release below destroys the object, and Unregister would
            // otherwise subtract bytes that were not added. The release also returns the object's
            // device reference.
            c->videoBytes = 0;
            c->ChildRelease();
            return false;
        }
        videoUsed_ += c->videoBytes;
        return true;
    }

    void CreateSwapChain()
    {
        // Drops the bindings on the old back buffers. Those not bound elsewhere and not held by
        // the application are destroyed here.
        backBuffers_.clear();
        const bool lockable = (pp_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
        // Back buffers are implicit objects that live by the binding in this list. At least one
        // must exist, as the first becomes render target 0 right after.
        for (UINT i = 0; i < pp_.BackBufferCount; ++i) {
            auto* s = new SurfaceImpl(
                this, "back buffer",
                std::make_unique<Image>(pp_.BackBufferFormat, pp_.BackBufferWidth, pp_.BackBufferHeight),
                D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, pp_.MultiSampleType, pp_.MultiSampleQuality, lockable, true);
            backBuffers_.emplace_back(s);
        }
        renderTargets_[0].reset(backBuffers_[0].get());
        // The old automatic depth buffer goes first, so without a new one the device ends up with
        // no depth surface bound.
        autoDepth_.reset(nullptr);
        if (pp_.EnableAutoDepthStencil) {
            autoDepth_.reset(new SurfaceImpl(
                this, "depth stencil surface",
                std::make_unique<Image>(pp_.AutoDepthStencilFormat, pp_.BackBufferWidth, pp_.BackBufferHeight),
                D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, pp_.MultiSampleType, pp_.MultiSampleQuality, false, true));
        }
        depth_ = autoDepth_;
    }

    static bool RectInside(const RECT& r, const Image& img)
    {
        // The signs are checked before the casts to unsigned, and an empty rectangle does not
        // pass.
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
               static_cast<UINT>(r.right) <= img.width && static_cast<UINT>(r.bottom) <= img.height;
    }

    static bool FillRect(Image& img, const RECT& r, D3DCOLOR color)
    {
        const FormatInfo* info = GetFormatInfo(img.format);
        // Formats that cannot be encoded, block formats and palette formats are refused; the
        // caller decides what that means.
        if (!info || !info->convertible || info->blockBytes || img.format == D3DFMT_P8) return false;
        const UINT w = static_cast<UINT>(r.right - r.left), h = static_cast<UINT>(r.bottom - r.top);
        const std::size_t bytes = info->bitsPerPixel / 8;
        std::uint8_t* first =
            img.bits.data() + static_cast<std::size_t>(r.top) * img.pitch + static_cast<std::size_t>(r.left) * bytes;
        // Pixels that do not fill whole bytes cannot be repeated by copying bytes, so the whole
        // area is encoded.
        if (info->bitsPerPixel % 8 != 0) {
            std::vector<Rgba8> pixels(static_cast<std::size_t>(w) * h, FromD3DColor(color));
            return EncodePixels(PixelRect{img.format, first, img.pitch, w, h, nullptr}, pixels);
        }
        // The colour encoded once, repeated along the first row, and the row
        // copied down: a clear of the whole back buffer every frame costs no
        // more than copying it.
        const Rgba8 pixel = FromD3DColor(color);
        if (!EncodePixels(PixelRect{img.format, first, img.pitch, 1, 1, nullptr}, {&pixel, 1})) return false;
        // Starts at 1, as the pixel at 0 is the pattern being copied. The rows below start at 1
        // for the same reason.
        for (UINT x = 1; x < w; ++x) std::memcpy(first + x * bytes, first, bytes);
        for (UINT y = 1; y < h; ++y) std::memcpy(first + static_cast<std::size_t>(y) * img.pitch, first, w * bytes);
        return true;
    }

    static void ClipAndFill(Image& img, RECT r, D3DCOLOR color)
    {
        // Cuts the rectangle to the image, after which it may be empty; then nothing is drawn and
        // it is no error.
        r.left = std::max<LONG>(r.left, 0);
        r.top = std::max<LONG>(r.top, 0);
        r.right = std::min<LONG>(r.right, static_cast<LONG>(img.width));
        r.bottom = std::min<LONG>(r.bottom, static_cast<LONG>(img.height));
        if (r.left < r.right && r.top < r.bottom) FillRect(img, r, color);
    }

    HRESULT SetConstants(bool vertex, UINT start, const float* data, UINT count)
    {
        const UINT limit = vertex ? VertexConstantLimit() : PixelConstantLimit();
        // A range that would pass the end is refused as a whole and no register is changed.
        if (!data || static_cast<std::uint64_t>(start) + count > limit) return D3DERR_INVALIDCALL;
        StateSet& s = Target();
        std::vector<float>& regs = vertex ? s.vsConst : s.psConst;
        if (recording_) {
            // The mask is kept per register, so a block later applies exactly the registers
            // written during its recording.
            for (UINT i = 0; i < count; ++i) {
                if (vertex) {
                    recording_->mask.vertexConstants.set(start + i);
                } else {
                    recording_->mask.pixelConstants.set(start + i);
                }
            }
        } else {
            // Registers are turned into floats by a factor of four: start 4 with count 2 covers
            // the floats 16 to 23. The comparison must come before the copy below.
            Count(std::equal(data, data + Floats(count), regs.begin() + Floats(start)));
            if (recorder_.commands()) {
                Command c(vertex ? Op::SetVertexShaderConstantF : Op::SetPixelShaderConstantF, start, count);
                c.values.assign(data, data + Floats(count));
                recorder_.Log(std::move(c));
            }
        }
        std::copy(data, data + Floats(count), regs.begin() + Floats(start));
        return D3D_OK;
    }

    // The steps of a draw, called under the draw call's guard.
    HRESULT PrepareDraw(D3DPRIMITIVETYPE type, UINT count, DrawRecord& d);
    void RunDraw(const DrawRecord& d);
    HRESULT AddStreams(DrawRecord& d, INT firstVertex, UINT vertexCount);
    void FinishDraw(DrawRecord& d);
    // The record a draw call builds: the last draw's record again, so that
    // its vectors keep their room and no record is cleared whole per draw.
    // Every field the call does not set is set here; what it holds of the
    // buffers is let go when the call ends.
    class DraftDraw {
    public:
        // The values set here are the ones a draw of another kind would leave behind, such as an
        // index count from an indexed draw.
        explicit DraftDraw(DrawRecord& d) : d_(d)
        {
            d.kind = DrawRecord::kPrimitive;
            d.vertexCount = d.indexCount = 0;
            d.baseVertex = 0;
            d.minIndex = d.start = 0;
            d.indexFormat = D3DFMT_UNKNOWN;
        }
        ~DraftDraw()
        {
            // Emptying the lists drops the shares in the buffers' storage. Otherwise the next
            // plain lock would see the block in use and copy it.
            d_.streams.clear();
            d_.streamNumbers.clear();
            d_.indices = ByteRange{};
        }
        DraftDraw(const DraftDraw&) = delete;
        DraftDraw& operator=(const DraftDraw&) = delete;

    private:
        DrawRecord& d_;
    };
    std::shared_ptr<const Bytes> UserBytes(std::shared_ptr<Bytes>& spare, const std::uint8_t* bytes, std::size_t size);

public:
    DrawBackend* backend() const { return backend_.get(); }

private:
    IDirect3D9* d3d_;
    DeviceProfile profile_;
    std::unique_ptr<DrawBackend> backend_;  // before every image, so it outlives them
    bool multithreaded_ = false;
    // Recursive because guarded methods call each other on the same thread.
    std::recursive_mutex callLock_;
    int callDepth_ = 0;
    D3DDEVTYPE type_;
    HWND focus_;
    DWORD flags_;
    D3DPRESENT_PARAMETERS pp_;
    bool software_ = false;
    bool inScene_ = false;
    Loss loss_ = Loss::None;
    unsigned lostChecks_ = 0;
    // The children that count for themselves, held by plain pointers. Texture levels are not in
    // it, since their texture stands for them.
    std::set<Child*> children_;
    std::uint64_t videoUsed_ = 0;
    std::vector<Ref<SurfaceImpl>> backBuffers_;
    // Kept apart from depth_, which the application may replace: this binding keeps the automatic
    // depth buffer alive until the swap chain is made anew.
    Ref<SurfaceImpl> autoDepth_;
    std::array<Ref<SurfaceImpl>, 4> renderTargets_;
    Ref<SurfaceImpl> depth_;
    StateSet state_;
    // Not null means that a block is being recorded, which redirects the setters and refuses
    // draws.
    std::unique_ptr<StateBlockImpl> recording_;
    std::map<UINT, std::array<PALETTEENTRY, 256>> palettes_;
    D3DGAMMARAMP gamma_;
    CursorState cursor_;
    RecorderImpl recorder_;
    // The record of the draw being made (DraftDraw), and while the recorder
    // keeps no draws the copies of user-pointer data, used again by the next
    // draws.
    DrawRecord draft_;
    std::shared_ptr<Bytes> spareVertices_, spareIndices_;
    std::vector<StreamView> spareStreamViews_;
    // The pixels a stretch copy reads and writes, kept for the next one.
    std::vector<Rgba8> stretchIn_, stretchOut_;
};

DrawBackend* BackendOf(DeviceImpl* device) { return device ? device->backend() : nullptr; }

// ---------------------------------------------------------------- Child

Child::Child(DeviceImpl* device, const char* kind, D3DPOOL pool, bool implicit)
    : device_(device), kind_(kind), pool_(pool), id_(g_nextObjectId++)
{
    ++g_liveObjects;
    // Registered before the reference on the device is taken; the destructor undoes this for
    // objects that registered.
    device_->Register(this);
    if (implicit) {
        refs_ = 0;  // held only by the device until someone asks for it
    } else {
        device_->AddRef();
    }
}

Child::~Child()
{
    // A texture level was neither registered nor counted as live, so there is nothing to undo for
    // it.
    if (!forward_) {
        device_->Unregister(this);
        --g_liveObjects;
    }
}

ULONG Child::ChildAddRef()
{
    if (forward_) return forward_->ChildAddRef();
    // The first reference after none takes one on the device as well. This happens when a back
    // buffer, or an object that was merely bound, is handed out again.
    if (refs_++ == 0) device_->AddRef();
    return refs_;
}

ULONG Child::ChildRelease()
{
    if (forward_) return forward_->ChildRelease();
    // A release too many is answered with zero and changes nothing, which keeps the unsigned count
    // from wrapping.
    if (refs_ == 0) return 0;
    const ULONG r = --refs_;
    if (r == 0) {
        // The device pointer is copied first, since the object may be deleted on the next line.
        // The device is released last: the destructor still unregisters there, and this release
        // may be the one that ends the device.
        DeviceImpl* d = device_;
        if (binds_ == 0) delete this;
        d->Release();
    }
    return r;
}

HRESULT Child::ChildGetDevice(IDirect3DDevice9** device)
{
    if (!device) return D3DERR_INVALIDCALL;
    *device = device_;
    device_->AddRef();
    return D3D_OK;
}

HRESULT SurfaceImpl::GetContainer(REFIID riid, void** container)
{
    if (!container) return D3DERR_INVALIDCALL;
    // A texture level asks its texture; a free-standing surface names the device as its container.
    if (container_) return container_->QueryInterface(riid, container);
    return static_cast<IDirect3DDevice9*>(device_)->QueryInterface(riid, container);
}

HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD)
{
    const HRESULT hr = LockImage(*image_, lockable_, locked, rect);
    // Only successful locks are counted here, and the flags of the call are not used.
    if (SUCCEEDED(hr)) ++device_->stats().locks;
    return hr;
}

HRESULT SurfaceImpl::GetDC(HDC* dc)
{
    if (!dc) return D3DERR_INVALIDCALL;
    *dc = nullptr;
    platform::gdi::PixelLayout layout;
    // Only formats with a matching GDI layout are served; among them is none with an alpha
    // channel.
    switch (image_->format) {
    case D3DFMT_R5G6B5: layout = platform::gdi::PixelLayout::R5G6B5; break;
    case D3DFMT_X1R5G5B5: layout = platform::gdi::PixelLayout::X1R5G5B5; break;
    case D3DFMT_R8G8B8: layout = platform::gdi::PixelLayout::R8G8B8; break;
    case D3DFMT_X8R8G8B8: layout = platform::gdi::PixelLayout::X8R8G8B8; break;
    default: return D3DERR_INVALIDCALL;
    }
    // The pixels stay locked while the context draws into them; a surface
    // that cannot be locked is drawn into all the same, as GDI may.
    D3DLOCKED_RECT locked{};
    // Passes true for lockable on purpose, but an image that is already locked is still refused.
    // Pixels rendered by the backend are fetched as part of the lock.
    const HRESULT hr = LockImage(*image_, true, &locked, nullptr);
    if (FAILED(hr)) return hr;
    dc_ = platform::gdi::CreatePixelDC(locked.pBits, static_cast<int>(image_->width), static_cast<int>(image_->height),
                                       locked.Pitch, layout);
    if (!dc_) {
        // Without a context the lock must not remain, or the surface could not be locked again.
        UnlockRect();
        return D3DERR_INVALIDCALL;
    }
    *dc = dc_;
    return D3D_OK;
}

HRESULT SurfaceImpl::ReleaseDC(HDC dc)
{
    // Only the context handed out by this surface is accepted. Ending it comes before the unlock,
    // so nothing can draw afterwards.
    if (!dc || dc != dc_) return D3DERR_INVALIDCALL;
    DeleteDC(dc_);
    dc_ = nullptr;
    return UnlockRect();
}

// Gives out an address in the buffer and decides whether the caller gets the current block, a
// cleared one or a copy. The use count of the block tells whether a recorded draw shares it.
HRESULT BufferCore::LockBytes(UINT offset, UINT size, void** data, DWORD flags)
{
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    // A size of zero means up to the end. Comparing with length_ - offset avoids a sum that could
    // overflow.
    if (offset > length_ || (size && size > length_ - offset)) return D3DERR_INVALIDCALL;
    const bool dynamic = (usage_ & D3DUSAGE_DYNAMIC) != 0;
    FrameStats& stats = device_->stats();
    ++stats.locks;
    if (dynamic && (flags & D3DLOCK_DISCARD)) {
        ++stats.discardLocks;
        // Fresh memory when a recorded draw still holds the old contents:
        // the memory of a frame the recorder has let go of, cleared, else new.
        if (storage_.use_count() > 1) {
            auto spare = std::find_if(spares_.begin(), spares_.end(),
                                      [](const std::shared_ptr<Bytes>& b) { return b.use_count() == 1; });
            std::shared_ptr<Bytes> fresh;
            if (spare != spares_.end()) {
                fresh = std::move(*spare);
                spares_.erase(spare);
                std::fill(fresh->begin(), fresh->end(), std::uint8_t{0});
            } else {
                fresh = std::make_shared<Bytes>(length_, 0);
            }
            // The old block joins the spares while a draw may still hold it; it becomes usable
            // once that draw is gone. When the list is full, the block is left to its remaining
            // holders.
            if (spares_.size() < kSpares) spares_.push_back(std::move(storage_));
            storage_ = std::move(fresh);
        }
    } else if (!(flags & (D3DLOCK_READONLY | D3DLOCK_NOOVERWRITE)) && storage_.use_count() > 1) {
        // A plain lock waits for the draws; here they keep their copy.
        storage_ = std::make_shared<Bytes>(*storage_);
    }
    ++lockCount_;
    // Read-only locks change neither the write count nor the dirty range. A lock of 16 bytes at
    // offset 32 reports the range 32 to 48.
    if (!(flags & D3DLOCK_READONLY)) {
        ++writes_;
        sync_.Dirty(offset, size ? offset + size : length_);
    }
    *data = storage_->data() + offset;
    return D3D_OK;
}

// ---------------------------------------------------------------- drawing

HRESULT DeviceImpl::PrepareDraw(D3DPRIMITIVETYPE type, UINT count, DrawRecord& d)
{
    // Draws need an open scene, no recording in progress, a known primitive type and between 1 and
    // the profile's maximum of primitives.
    if (!inScene_ || recording_ || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || count == 0 ||
        count > profile_.caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    // The vertices must be described in one way or the other before anything is drawn.
    if (!state_.declaration && state_.fvf == 0) return D3DERR_INVALIDCALL;
    d.type = type;
    d.primitiveCount = count;
    // The record stores ids rather than pointers, so keeping it does not keep the objects alive.
    // An id of 0 says that nothing was bound.
    d.fvf = state_.fvf;
    d.declaration = state_.declaration ? state_.declaration->id() : 0;
    d.vertexShader = state_.vertexShader ? state_.vertexShader->id() : 0;
    d.pixelShader = state_.pixelShader ? state_.pixelShader->id() : 0;
    d.softwareVertexProcessing = software_;
    for (int i = 0; i < 8; ++i) d.textures[i] = state_.textures[i] ? state_.textures[i]->id() : 0;
    d.renderTarget = renderTargets_[0]->id();
    d.depthStencil = depth_ ? depth_->id() : 0;
    d.viewport = state_.viewport;
    return D3D_OK;
}

HRESULT DeviceImpl::AddStreams(DrawRecord& d, INT firstVertex, UINT vertexCount)
{
    // The streams read, in number order (without an allocation per draw).
    std::array<bool, kStreams> reads{};
    // A declaration names the streams it reads; an FVF code reads stream 0 alone.
    if (state_.declaration) {
        for (const auto& e : state_.declaration->elements())
            if (e.Stream < kStreams) reads[e.Stream] = true;
    } else {
        reads[0] = true;
    }
    for (UINT n = 0; n < static_cast<UINT>(kStreams); ++n) {
        if (!reads[n]) continue;
        const StreamSlot& slot = state_.streams[n];
        // A stream that is read must have a buffer, and the buffer must not be locked at the
        // moment.
        if (!slot.buffer || slot.buffer->locked()) return D3DERR_INVALIDCALL;
        const UINT need = state_.declaration ? state_.declaration->BytesInStream(n) : slot.stride;
        // With stride 20, first vertex 10 and three vertices, the range begins at byte 200 and has
        // 2 * 20 + 20 = 60 bytes. If the elements need 24 bytes, the last vertex counts 24 and the
        // size is 64.
        const std::uint64_t begin = slot.offset + static_cast<std::uint64_t>(firstVertex) * slot.stride;
        const std::uint64_t size =
            vertexCount ? static_cast<std::uint64_t>(vertexCount - 1) * slot.stride + std::max(need, slot.stride) : 0;
        // A negative first vertex makes begin meaningless, but the test for it comes first and
        // ends the call.
        if (firstVertex < 0 || begin + size > slot.buffer->length()) return D3DERR_INVALIDCALL;
        ByteRange r;
        r.buffer = slot.buffer->id();
        // Sharing the storage is what tells later locks that the block is in use.
        r.data = slot.buffer->storage();
        r.offset = static_cast<std::size_t>(begin);
        r.size = static_cast<std::size_t>(size);
        r.stride = slot.stride;
        d.streams.push_back(std::move(r));
        d.streamNumbers.push_back(n);
    }
    return D3D_OK;
}

void DeviceImpl::FinishDraw(DrawRecord& d)
{
    FrameStats& s = stats();
    ++s.drawCalls;
    // The statistics are raised here, at the end, so a draw that was refused or skipped on a lost
    // device does not count.
    s.primitives += d.primitiveCount;
    s.vertices += d.vertexCount;
    for (const auto& r : d.streams) s.vertexBytes += r.size;
    s.indexBytes += d.indices.size;
    // The backend runs before the record is moved to the recorder, since moving empties it.
    if (backend_) RunDraw(d);
    // Kept, the record goes to the recorder; not kept, the buffers' bytes are
    // let go as the call ends (a lock need not copy them) and the vectors
    // serve the next draw.
    if (recorder_.commands()) recorder_.LogDraw(std::move(d));
}

std::shared_ptr<const Bytes> DeviceImpl::UserBytes(std::shared_ptr<Bytes>& spare, const std::uint8_t* bytes,
                                                   std::size_t size)
{
    // While draws are recorded each needs a copy of its own. Otherwise one block is filled again
    // for every draw, unless somebody still holds it.
    if (recorder_.commands()) return std::make_shared<Bytes>(bytes, bytes + size);
    if (!spare || spare.use_count() > 1) spare = std::make_shared<Bytes>();
    spare->assign(bytes, bytes + size);
    return spare;
}

// Gathers the state and the byte ranges of a checked draw for the backend. Most of it is passed as
// pointers into the device's state, so nothing may change that state before Draw returns.
void DeviceImpl::RunDraw(const DrawRecord& d)
{
    DrawInputs in;
    // The stream views of the last draw's room.
    in.streams.swap(spareStreamViews_);
    in.streams.clear();
    in.draw = &d;
    in.rs = state_.rs.data();
    in.tss = state_.tss.data();
    in.samp = state_.samp.data();
    in.transforms = state_.transforms.data();
    // Takes the first eight enabled lights in the order of their indices; further ones are left
    // out. With lighting off none are passed.
    if (state_.rs[D3DRS_LIGHTING]) {
        for (const auto& [index, slot] : state_.lights) {
            if (!slot.enabled) continue;
            if (in.lightCount == 8) break;
            in.lights[in.lightCount++] = &slot.light;
        }
    }
    in.material = &state_.material;
    in.viewport = state_.viewport;
    in.scissor = state_.scissor;
    in.clipPlanes = state_.clipPlanes.data();
    in.fvf = state_.fvf;
    in.declaration = state_.declaration ? &state_.declaration->elements() : nullptr;
    in.shaders = state_.vertexShader || state_.pixelShader;
    if (state_.vertexShader) {
        in.vertexShader = state_.vertexShader->View();
        in.vertexConstants = state_.vsConst.data();
        // The vectors count floats, the backend gets registers of four.
        in.vertexConstantCount = state_.vsConst.size() / 4;
    }
    if (state_.pixelShader) {
        in.pixelShader = state_.pixelShader->View();
        in.pixelConstants = state_.psConst.data();
        in.pixelConstantCount = state_.psConst.size() / 4;
    }
    for (int i = 0; i < kStages; ++i)
        if (TextureImpl* t = state_.textures[i].get()) in.textures[i] = t->View();
    // Data from user pointers has no buffer behind it, so those draws carry no sync object for the
    // backend.
    const bool userData = d.kind == DrawRecord::kPrimitiveUP || d.kind == DrawRecord::kIndexedUP;
    for (std::size_t i = 0; i < d.streams.size(); ++i) {
        const ByteRange& r = d.streams[i];
        StreamView v;
        v.stream = d.streamNumbers[i];
        v.stride = r.stride;
        if (userData) {
            v.bytes = r.bytes();
            v.length = v.used = r.size;
        } else {
            // Here the whole buffer is described, with the used range inside it, while user data
            // is passed as exactly the bytes of the draw.
            VertexBufferImpl* b = state_.streams[v.stream].buffer.get();
            v.sync = &b->sync();
            v.bytes = r.data->data();
            v.length = r.data->size();
            v.offset = r.offset;
            v.used = r.size;
        }
        in.streams.push_back(v);
    }
    if (d.kind == DrawRecord::kIndexed) {
        in.indexSync = &state_.indices->sync();
        in.indexBytes = d.indices.data->data();
        in.indexLength = d.indices.data->size();
        in.indexOffset = d.indices.offset;
        in.indexUsed = d.indices.size;
        // The vertex ranges begin at baseVertex + minIndex, so the indices must be lowered by
        // minIndex: with minIndex 100, index 100 refers to the first vertex passed.
        in.indexBias = -static_cast<INT>(d.minIndex);
    } else if (d.kind == DrawRecord::kIndexedUP) {
        in.indexBytes = d.indices.bytes();
        // No bias is set for user data, because its vertex copy begins at vertex 0.
        in.indexLength = in.indexUsed = d.indices.size;
    }
    in.target = renderTargets_[0]->image();
    in.depth = depth_ ? depth_->image() : nullptr;
    backend_->Draw(in);
    spareStreamViews_.swap(in.streams);
}

HRESULT DeviceImpl::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count)
{
    const CallGuard guard(this);
    const DraftDraw draft(draft_);
    DrawRecord& d = draft_;
    HRESULT hr = PrepareDraw(type, count, d);
    if (FAILED(hr)) return hr;
    // A lost device accepts the draw and does nothing, as long as the general checks have passed.
    if (loss_ != Loss::None) return D3D_OK;
    d.kind = DrawRecord::kPrimitive;
    d.start = start;
    d.vertexCount = VertexCountOf(type, count);
    // AddStreams takes a signed first vertex, so larger values are refused before the cast.
    if (start > static_cast<UINT>(std::numeric_limits<INT>::max())) return D3DERR_INVALIDCALL;
    hr = AddStreams(d, static_cast<INT>(start), d.vertexCount);
    if (FAILED(hr)) return hr;
    FinishDraw(d);
    return D3D_OK;
}

HRESULT DeviceImpl::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                         UINT startIndex, UINT count)
{
    const CallGuard guard(this);
    const DraftDraw draft(draft_);
    DrawRecord& d = draft_;
    HRESULT hr = PrepareDraw(type, count, d);
    if (FAILED(hr)) return hr;
    if (loss_ != Loss::None) return D3D_OK;
    IndexBufferImpl* ib = state_.indices.get();
    // Needs an index buffer that is not locked, and a declared vertex range that is not empty.
    if (!ib || ib->locked() || numVertices == 0) return D3DERR_INVALIDCALL;
    d.kind = DrawRecord::kIndexed;
    d.baseVertex = baseVertex;
    d.minIndex = minIndex;
    d.start = startIndex;
    d.vertexCount = numVertices;
    d.indexCount = VertexCountOf(type, count);
    d.indexFormat = ib->format();
    const UINT indexSize = ib->format() == D3DFMT_INDEX32 ? 4 : 2;
    // Offsets are computed in 64 bits, so large start values cannot wrap and pass the length
    // check. The check must come before IndexBounds reads the memory.
    const std::uint64_t ibegin = static_cast<std::uint64_t>(startIndex) * indexSize;
    const std::uint64_t isize = static_cast<std::uint64_t>(d.indexCount) * indexSize;
    if (ibegin + isize > ib->length()) return D3DERR_INVALIDCALL;
    // Every index must lie in the range the call declares.
    std::uint32_t low = 0, high = 0;
    ib->IndexBounds(startIndex, d.indexCount, low, high);
    // With minIndex 10 and 5 vertices the indices 10 to 14 are allowed. The first comparison makes
    // sure that the subtraction in the second cannot wrap.
    if (low < minIndex || high - minIndex >= numVertices) return D3DERR_INVALIDCALL;
    // A negative baseVertex is allowed as long as the first vertex that is read does not fall
    // below zero.
    const std::int64_t first = static_cast<std::int64_t>(baseVertex) + minIndex;
    if (first < 0 || first > std::numeric_limits<INT>::max()) return D3DERR_INVALIDCALL;
    hr = AddStreams(d, static_cast<INT>(first), numVertices);
    if (FAILED(hr)) return hr;
    d.indices.buffer = ib->id();
    // The record shares the index storage too, so a plain lock after the draw copies the block
    // instead of changing what was recorded.
    d.indices.data = ib->storage();
    d.indices.offset = static_cast<std::size_t>(ibegin);
    d.indices.size = static_cast<std::size_t>(isize);
    d.indices.stride = indexSize;
    FinishDraw(d);
    return D3D_OK;
}

HRESULT DeviceImpl::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride)
{
    const CallGuard guard(this);
    const DraftDraw draft(draft_);
    DrawRecord& d = draft_;
    HRESULT hr = PrepareDraw(type, count, d);
    if (FAILED(hr)) return hr;
    if (!data || stride == 0) return D3DERR_INVALIDCALL;
    // The call leaves stream 0 unset, as Direct3D does.
    state_.streams[0].buffer.reset(nullptr);
    // Done before the check for a lost device, so the binding is gone in that case too.
    state_.streams[0].offset = state_.streams[0].stride = 0;
    if (loss_ != Loss::None) return D3D_OK;
    d.kind = DrawRecord::kPrimitiveUP;
    d.vertexCount = VertexCountOf(type, count);
    const std::size_t bytes = static_cast<std::size_t>(d.vertexCount) * stride;
    const auto* src = static_cast<const std::uint8_t*>(data);
    ByteRange r;
    // The caller's memory is valid only during the call, so the bytes are copied.
    r.data = UserBytes(spareVertices_, src, bytes);
    r.size = bytes;
    r.stride = stride;
    d.streams.push_back(std::move(r));
    d.streamNumbers.push_back(0);
    FinishDraw(d);
    return D3D_OK;
}

HRESULT DeviceImpl::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                           const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                           UINT stride)
{
    const CallGuard guard(this);
    const DraftDraw draft(draft_);
    DrawRecord& d = draft_;
    HRESULT hr = PrepareDraw(type, count, d);
    if (FAILED(hr)) return hr;
    if (!indexData || !vertexData || stride == 0 || numVertices == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    const UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    d.kind = DrawRecord::kIndexedUP;
    d.minIndex = minIndex;
    d.vertexCount = numVertices;
    d.indexCount = VertexCountOf(type, count);
    d.indexFormat = indexFormat;
    const auto* ip = static_cast<const std::uint8_t*>(indexData);
    // The indices are checked before the bindings are cleared, so a refused call leaves the
    // streams and the index buffer bound.
    for (UINT i = 0; i < d.indexCount; ++i) {
        std::uint32_t index;
        if (indexSize == 2) {
            std::uint16_t v;
            std::memcpy(&v, ip + static_cast<std::size_t>(i) * 2, 2);
            index = v;
        } else {
            std::memcpy(&index, ip + static_cast<std::size_t>(i) * 4, 4);
        }
        if (index < minIndex || index - minIndex >= numVertices) return D3DERR_INVALIDCALL;
    }
    state_.streams[0].buffer.reset(nullptr);
    state_.streams[0].offset = state_.streams[0].stride = 0;
    // The index buffer is unbound along with stream 0, since both were replaced by user data.
    state_.indices.reset(nullptr);
    if (loss_ != Loss::None) return D3D_OK;
    const auto* vp = static_cast<const std::uint8_t*>(vertexData);
    // Vertex data is addressed from vertex 0: minIndex 10 with 5 vertices of 20 bytes copies 300
    // bytes, including the ten vertices in front.
    const std::size_t vbytes = (static_cast<std::size_t>(minIndex) + numVertices) * stride;
    ByteRange r;
    r.data = UserBytes(spareVertices_, vp, vbytes);
    r.size = vbytes;
    r.stride = stride;
    d.streams.push_back(std::move(r));
    d.streamNumbers.push_back(0);
    const std::size_t ibytes = static_cast<std::size_t>(d.indexCount) * indexSize;
    d.indices.data = UserBytes(spareIndices_, ip, ibytes);
    d.indices.size = ibytes;
    d.indices.stride = indexSize;
    FinishDraw(d);
    return D3D_OK;
}

// ---------------------------------------------------------------- StretchRect

HRESULT DeviceImpl::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
{
    const CallGuard guard(this);
    SurfaceImpl* src = Own(source);
    SurfaceImpl* dst = Own(dest);
    if (!src || !dst || src->pool() != D3DPOOL_DEFAULT || dst->pool() != D3DPOOL_DEFAULT ||
        (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR))
        return D3DERR_INVALIDCALL;
    // A texture level as destination must be a render target; a free-standing surface just must
    // not be a depth surface.
    if (dst->isTextureLevel() ? !(dst->usage() & D3DUSAGE_RENDERTARGET) : (dst->usage() & D3DUSAGE_DEPTHSTENCIL) != 0)
        return D3DERR_INVALIDCALL;
    // Reading from a plain texture needs a capability; render target textures do not.
    if (src->isTextureLevel() && !(src->usage() & D3DUSAGE_RENDERTARGET) &&
        !(profile_.caps.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES))
        return D3DERR_INVALIDCALL;
    Image& a = *src->image();
    Image& b = *dst->image();
    // The source is fetched for reading. The destination is fetched as well, because the copy may
    // cover only a part of it.
    SyncImage(a);
    SyncImage(b);
    RECT sr{0, 0, static_cast<LONG>(a.width), static_cast<LONG>(a.height)};
    RECT dr{0, 0, static_cast<LONG>(b.width), static_cast<LONG>(b.height)};
    if (sourceRect) sr = *sourceRect;
    if (destRect) dr = *destRect;
    if (!RectInside(sr, a) || !RectInside(dr, b)) return D3DERR_INVALIDCALL;
    // Copying within one surface is allowed if the two rectangles have no pixel in common.
    if (src == dst) {
        RECT overlap;
        if (IntersectRect(&overlap, &sr, &dr)) return D3DERR_INVALIDCALL;
    }
    if (a.format != b.format && FAILED(d3d_->CheckDeviceFormatConversion(Ordinal(), type_, a.format, b.format)))
        return D3DERR_INVALIDCALL;
    if (IsBlockFormat(a.format) || IsBlockFormat(b.format)) return D3DERR_INVALIDCALL;
    const FormatInfo* ai = GetFormatInfo(a.format);
    const FormatInfo* bi = GetFormatInfo(b.format);
    if (!ai->convertible || !bi->convertible) return D3DERR_INVALIDCALL;
    const UINT sw = static_cast<UINT>(sr.right - sr.left), sh = static_cast<UINT>(sr.bottom - sr.top);
    const UINT dw = static_cast<UINT>(dr.right - dr.left), dh = static_cast<UINT>(dr.bottom - dr.top);
    std::vector<Rgba8>& in = stretchIn_;
    std::vector<Rgba8>& out = stretchOut_;
    // Resized without clearing, as the loop below writes each element.
    out.resize(static_cast<std::size_t>(dw) * dh);
    PixelRect from{a.format,
                   const_cast<std::uint8_t*>(a.bits.data()) + static_cast<std::size_t>(sr.top) * a.pitch +
                       static_cast<std::size_t>(sr.left) * (ai->bitsPerPixel / 8),
                   a.pitch,
                   sw,
                   sh,
                   nullptr};
    // Both formats meet in 8 bits per channel: the source is decoded, resampled and encoded again
    // even when the formats are equal.
    if (!DecodePixels(from, in)) return D3DERR_INVALIDCALL;
    // Without a change of size a linear filter has nothing to blend, so the nearest pixel is
    // taken.
    const bool blend = filter == D3DTEXF_LINEAR && (sw != dw || sh != dh);
    for (UINT y = 0; y < dh; ++y)
        for (UINT x = 0; x < dw; ++x)
            out[static_cast<std::size_t>(y) * dw + x] =
                blend ? SampleBilinear(in, sw, sh, dw, dh, x, y) : SampleNearest(in, sw, sh, dw, dh, x, y);
    PixelRect to{b.format,
                 b.bits.data() + static_cast<std::size_t>(dr.top) * b.pitch +
                     static_cast<std::size_t>(dr.left) * (bi->bitsPerPixel / 8),
                 b.pitch,
                 dw,
                 dh,
                 nullptr};
    if (!EncodePixels(to, out)) return D3DERR_INVALIDCALL;
    // Marks the new pixels in CPU memory after they have been written; a failed encoding returns
    // before this.
    b.Touched();
    Log(Op::StretchRect, src->id(), dst->id(), filter);
    return D3D_OK;
}

// ---------------------------------------------------------------- state blocks

void FillMask(StateMask& m, D3DSTATEBLOCKTYPE type, const StateSet& s)
{
    // "All" sets the pixel and vertex parts below as well, plus the states that belong to neither,
    // such as textures, transforms and streams.
    const bool all = type == D3DSBT_ALL;
    const bool pixel = all || type == D3DSBT_PIXELSTATE;
    const bool vertex = all || type == D3DSBT_VERTEXSTATE;
    if (all) {
        for (DWORD r = 0; r < kRenderStates; ++r)
            if (IsValidRenderState(r)) m.renderStates.set(r);
        for (auto& st : m.stageStates)
            for (DWORD t = 0; t < kStageStates; ++t)
                if (IsValidStageState(t)) st.set(t);
        for (auto& sm : m.samplerStates)
            for (DWORD t = 1; t < kSamplerStates; ++t) sm.set(t);
        for (DWORD t = 0; t < kTransforms; ++t)
            if (IsValidTransform(t)) m.transforms.set(t);
        m.material = m.viewport = m.scissor = true;
        m.clipPlanes.set();
        m.streams.set();
        m.indices = true;
        m.textures.set();
        m.palette = true;
    }
    if (pixel) {
        for (DWORD r : PixelRenderStates()) m.renderStates.set(r);
        for (auto& st : m.stageStates)
            for (DWORD t = 0; t < kStageStates; ++t)
                if (IsValidStageState(t)) st.set(t);
        // The displacement map offset belongs to the vertex part and is left out here; the vertex
        // part adds it.
        for (auto& sm : m.samplerStates)
            for (DWORD t = 1; t < kSamplerStates; ++t)
                if (t != D3DSAMP_DMAPOFFSET) sm.set(t);
        m.pixelShader = true;
        m.pixelConstants.set();
    }
    if (vertex) {
        for (DWORD r : VertexRenderStates()) m.renderStates.set(r);
        for (auto& st : m.stageStates) {
            st.set(D3DTSS_TEXCOORDINDEX);
            st.set(D3DTSS_TEXTURETRANSFORMFLAGS);
        }
        for (auto& sm : m.samplerStates) sm.set(D3DSAMP_DMAPOFFSET);
        m.vertexShader = m.fvf = m.declaration = true;
        m.vertexConstants.set();
        m.streamFrequencies.set();
        // Only lights known when the block is made are included; lights set later do not join it.
        for (const auto& l : s.lights) {
            m.lights.insert(l.first);
            m.lightEnables.insert(l.first);
        }
    }
}

// Copies the masked states from one state record to another (capture), or
// sends them to the device (apply).
void CopyMasked(const StateMask& m, const StateSet& from, StateSet& to)
{
    for (DWORD r = 0; r < kRenderStates; ++r)
        if (m.renderStates.test(r)) to.rs[r] = from.rs[r];
    for (int s = 0; s < kStages; ++s)
        for (int t = 0; t < kStageStates; ++t)
            if (m.stageStates[s].test(t)) to.tss[s][t] = from.tss[s][t];
    for (int s = 0; s < kSamplers; ++s)
        for (int t = 0; t < kSamplerStates; ++t)
            if (m.samplerStates[s].test(t)) to.samp[s][t] = from.samp[s][t];
    for (int t = 0; t < kTransforms; ++t)
        if (m.transforms.test(t)) to.transforms[t] = from.transforms[t];
    for (DWORD l : m.lights) {
        auto it = from.lights.find(l);
        // Copies the parameters alone. A light that is new in the target starts disabled until the
        // loop below says otherwise.
        if (it != from.lights.end()) to.lights[l].light = it->second.light;
    }
    for (DWORD l : m.lightEnables) {
        auto it = from.lights.find(l);
        if (it == from.lights.end()) continue;
        // try_emplace creates the light with its parameters if it is missing and leaves an
        // existing one alone; then only the switch is copied.
        auto slot = to.lights.try_emplace(l, it->second).first;
        slot->second.enabled = it->second.enabled;
    }
    if (m.material) to.material = from.material;
    if (m.viewport) to.viewport = from.viewport;
    if (m.scissor) to.scissor = from.scissor;
    for (int i = 0; i < kClipPlanes; ++i)
        if (m.clipPlanes.test(i)) to.clipPlanes[i] = from.clipPlanes[i];
    if (m.fvf) to.fvf = from.fvf;
    if (m.declaration) to.declaration = from.declaration;
    if (m.vertexShader) to.vertexShader = from.vertexShader;
    if (m.pixelShader) to.pixelShader = from.pixelShader;
    for (int i = 0; i < kVertexConstants; ++i)
        if (m.vertexConstants.test(i)) std::copy_n(from.vsConst.begin() + Floats(i), 4, to.vsConst.begin() + Floats(i));
    for (int i = 0; i < kPixelConstants; ++i)
        if (m.pixelConstants.test(i)) std::copy_n(from.psConst.begin() + Floats(i), 4, to.psConst.begin() + Floats(i));
    for (int i = 0; i < kStreams; ++i) {
        // The three values of a stream go together, while the frequency has a mask bit of its own.
        if (m.streams.test(i)) {
            to.streams[i].buffer = from.streams[i].buffer;
            to.streams[i].offset = from.streams[i].offset;
            to.streams[i].stride = from.streams[i].stride;
        }
        if (m.streamFrequencies.test(i)) to.streams[i].frequency = from.streams[i].frequency;
    }
    if (m.indices) to.indices = from.indices;
    for (int i = 0; i < kSamplers; ++i)
        if (m.textures.test(i)) to.textures[i] = from.textures[i];
    if (m.palette) to.palette = from.palette;
}

HRESULT DeviceImpl::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** out)
{
    const CallGuard guard(this);
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // A block cannot be created while another is being recorded.
    if (recording_ || type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE) return D3DERR_INVALIDCALL;
    auto* block = new StateBlockImpl(this);
    FillMask(block->mask, type, state_);
    // The whole state is copied, including bindings on the objects in it. Objects outside the mask
    // therefore stay alive with the block as well.
    block->state = state_;
    *out = block;
    return D3D_OK;
}

void DeviceImpl::CaptureBlock(StateBlockImpl& block)
{
    const CallGuard guard(this);
    // Refreshes the masked values only; the mask stays what it was when the block was made.
    CopyMasked(block.mask, state_, block.state);
    Log(Op::CaptureStateBlock, block.id());
}

void DeviceImpl::ApplyBlock(const StateBlockImpl& b)
{
    const CallGuard guard(this);
    const StateMask& m = b.mask;
    const StateSet& s = b.state;
    // The block is logged first and the setter calls it leads to follow, so the record shows where
    // they came from.
    ++stats().stateBlockApplies;
    Log(Op::ApplyStateBlock, b.id());
    // Through the setters, so the frame description sees every change.
    for (DWORD r = 0; r < kRenderStates; ++r)
        if (m.renderStates.test(r)) SetRenderState(static_cast<D3DRENDERSTATETYPE>(r), s.rs[r]);
    for (DWORD st = 0; st < kStages; ++st)
        for (DWORD t = 0; t < kStageStates; ++t)
            if (m.stageStates[st].test(t))
                SetTextureStageState(st, static_cast<D3DTEXTURESTAGESTATETYPE>(t), s.tss[st][t]);
    for (int slot = 0; slot < kSamplers; ++slot) {
        // The slots above 15 are the special samplers: slot 16 stands for D3DDMAPSAMPLER and the
        // following ones for the numbers after it.
        const DWORD sampler = slot < 16 ? static_cast<DWORD>(slot) : D3DDMAPSAMPLER + (slot - 16);
        for (DWORD t = 1; t < kSamplerStates; ++t)
            if (m.samplerStates[slot].test(t))
                SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(t), s.samp[slot][t]);
        if (m.textures.test(static_cast<std::size_t>(slot))) SetTexture(sampler, s.textures[slot].get());
    }
    for (DWORD t = 0; t < kTransforms; ++t)
        if (m.transforms.test(t)) SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(t), &s.transforms[t]);
    // Parameters come before the switches. Otherwise LightEnable would first create the missing
    // lights with default values.
    for (DWORD l : m.lights) {
        auto it = s.lights.find(l);
        if (it != s.lights.end()) SetLight(l, &it->second.light);
    }
    for (DWORD l : m.lightEnables) {
        auto it = s.lights.find(l);
        if (it != s.lights.end()) LightEnable(l, it->second.enabled ? TRUE : FALSE);
    }
    if (m.material) SetMaterial(&s.material);
    if (m.viewport) {
        const Image* rt = renderTargets_[0]->image();
        // A viewport captured for a larger target is skipped if it does not fit the current one.
        if (s.viewport.X + s.viewport.Width <= rt->width && s.viewport.Y + s.viewport.Height <= rt->height)
            SetViewport(&s.viewport);
    }
    if (m.scissor) SetScissorRect(&s.scissor);
    for (DWORD i = 0; i < kClipPlanes; ++i)
        if (m.clipPlanes.test(i) && i < ClipPlaneLimit()) SetClipPlane(i, s.clipPlanes[i].data());
    // Only one of the two setters runs, because each clears what the other sets. A block without a
    // declaration restores the FVF code, even if that is zero.
    if (m.declaration && s.declaration) {
        SetVertexDeclaration(s.declaration.get());
    } else if (m.fvf) {
        SetFVF(s.fvf);
    }
    if (m.vertexShader) SetVertexShader(s.vertexShader.get());
    if (m.pixelShader) SetPixelShader(s.pixelShader.get());
    for (UINT i = 0; i < kVertexConstants; ++i)
        if (m.vertexConstants.test(i) && i < VertexConstantLimit()) SetConstants(true, i, &s.vsConst[Floats(i)], 1);
    for (UINT i = 0; i < kPixelConstants; ++i)
        if (m.pixelConstants.test(i) && i < PixelConstantLimit()) SetConstants(false, i, &s.psConst[Floats(i)], 1);
    for (UINT i = 0; i < kStreams; ++i) {
        // A stream that is empty in both the block and the device is skipped and so causes no
        // redundant call.
        if (m.streams.test(i) && (s.streams[i].buffer || state_.streams[i].buffer))
            SetStreamSource(i, s.streams[i].buffer.get(), s.streams[i].offset, s.streams[i].stride);
        if (m.streamFrequencies.test(i)) SetStreamSourceFreq(i, s.streams[i].frequency);
    }
    if (m.indices) SetIndices(s.indices.get());
    // The palette is skipped if it was never filled; a fresh device's default number is such a
    // case.
    if (m.palette && palettes_.count(s.palette)) SetCurrentTexturePalette(s.palette);
}

HRESULT StateBlockImpl::Capture()
{
    // Neither capturing nor applying is possible during a recording, as the setters would write
    // into the block being recorded.
    if (device_->recording()) return D3DERR_INVALIDCALL;
    device_->CaptureBlock(*this);
    return D3D_OK;
}

HRESULT StateBlockImpl::Apply()
{
    if (device_->recording()) return D3DERR_INVALIDCALL;
    device_->ApplyBlock(*this);
    return D3D_OK;
}

// Gives null for a null pointer and for a device of another implementation, so the functions below
// work for both without further tests.
DeviceImpl* AsDevice(IDirect3DDevice9* device) { return dynamic_cast<DeviceImpl*>(device); }

}  // namespace

IDirect3DDevice9* CreateRecordingDevice(IDirect3D9* d3d, const DeviceProfile& profile, D3DDEVTYPE type,
                                        HWND focusWindow, DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& pp)
{
    return new DeviceImpl(d3d, profile, type, focusWindow, behaviorFlags, pp);
}

Recorder* GetRecorder(IDirect3DDevice9* device)
{
    DeviceImpl* d = AsDevice(device);
    return d ? &d->recorder() : nullptr;
}

void LoseDevice(IDirect3DDevice9* device, unsigned lostChecks)
{
    if (DeviceImpl* d = AsDevice(device)) d->LoseDevice(lostChecks);
}

bool DrawsInWindowContext(const DeviceProfile& profile)
{
    const std::string wanted = WantedBackend(profile);
    // Names other than these two, including an empty one, select OpenGL in the window.
    return wanted != "null" && wanted != "gl-surfaceless";
}

std::vector<std::string> LiveObjects(IDirect3DDevice9* device)
{
    DeviceImpl* d = AsDevice(device);
    return d ? d->LiveObjects() : std::vector<std::string>{};
}

std::uint32_t ObjectId(IUnknown* object)
{
    // Reaches the shared base from an arbitrary interface; objects that are not made by a device
    // give 0. A texture level has an id of its own, different from its texture's.
    if (auto* c = dynamic_cast<Child*>(object)) return c->id();
    return 0;
}

ShaderDescription DescribeShader(IUnknown* shader)
{
    // Tries both shader kinds in turn; any other object, or null, gives an empty description.
    if (auto* v = dynamic_cast<VertexShaderImpl*>(shader)) return v->description();
    if (auto* p = dynamic_cast<PixelShaderImpl*>(shader)) return p->description();
    return {};
}

std::string ShaderSource(IUnknown* shader) { return DescribeShader(shader).source; }

std::string BackendDescription(IDirect3DDevice9* device)
{
    DeviceImpl* d = AsDevice(device);
    // "null" covers both a foreign device and one that only records.
    return d && d->backend() ? d->backend()->Describe() : "null";
}

BackendStats GetBackendStats(IDirect3DDevice9* device)
{
    DeviceImpl* d = AsDevice(device);
    return d && d->backend() ? d->backend()->Stats() : BackendStats{};
}

bool MakeBackendContextCurrent(IDirect3DDevice9* device)
{
    DeviceImpl* d = AsDevice(device);
    if (!d || !d->backend()) return false;
    d->backend()->MakeCurrent();
    return true;
}

bool CaptureBackend(IDirect3DDevice9* device, GlCapture* into)
{
    DeviceImpl* d = AsDevice(device);
    // False without a device or a backend; otherwise the backend decides.
    return d && d->backend() && d->backend()->Capture(into);
}

CursorState GetCursorState(IDirect3DDevice9* device)
{
    DeviceImpl* d = AsDevice(device);
    return d ? d->cursor() : CursorState{};
}

const char* OpName(Op op)
{
    // The names stand in the order of the Op values, so a new operation must be added at the same
    // place in both. A value past the table gives "?".
    static const char* const names[] = {"SetRenderState",
                                        "SetTextureStageState",
                                        "SetSamplerState",
                                        "SetTransform",
                                        "MultiplyTransform",
                                        "SetTexture",
                                        "SetMaterial",
                                        "SetLight",
                                        "LightEnable",
                                        "SetClipPlane",
                                        "SetViewport",
                                        "SetScissorRect",
                                        "SetFVF",
                                        "SetVertexDeclaration",
                                        "SetVertexShader",
                                        "SetPixelShader",
                                        "SetVertexShaderConstantF",
                                        "SetPixelShaderConstantF",
                                        "SetStreamSource",
                                        "SetStreamSourceFreq",
                                        "SetIndices",
                                        "SetRenderTarget",
                                        "SetDepthStencilSurface",
                                        "SetPaletteEntries",
                                        "SetCurrentTexturePalette",
                                        "SetSoftwareVertexProcessing",
                                        "SetGammaRamp",
                                        "SetCursorProperties",
                                        "SetCursorPosition",
                                        "ShowCursor",
                                        "BeginScene",
                                        "EndScene",
                                        "Clear",
                                        "ColorFill",
                                        "StretchRect",
                                        "Draw",
                                        "Present",
                                        "Reset",
                                        "EvictManagedResources",
                                        "ApplyStateBlock",
                                        "CaptureStateBlock"};
    const auto i = static_cast<std::size_t>(op);
    return i < std::size(names) ? names[i] : "?";
}

namespace internal {

std::uint64_t NextBackendKey()
{
    // Starts at 1, so the 0 a texture key holds before it is set is not a key in use. The counter
    // is atomic, as devices may be used on different threads.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

namespace {

// Images from this size on are mapped on their own.
constexpr std::size_t kMappedImageBytes = std::size_t{128} << 10;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer watches heap blocks for overruns but not memory mapped directly, so under it
// large images stay on the heap.
constexpr bool kMapLargeImages = false;
#else
constexpr bool kMapLargeImages = true;
#endif

}  // namespace

void ImageBytes::Allocate(std::size_t size)
{
    // The old memory goes first, so the contents are not kept when an object is allocated again.
    Release();
    if (kMapLargeImages && size >= kMappedImageBytes) {
        // Anonymous mappings are filled with zeros by the system, just as calloc does for the
        // small ones, so an image starts black either way.
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<std::uint8_t*>(p);
        mapped_ = true;
    } else {
        // A size of zero still allocates one byte, so a null result can only mean that memory ran
        // out.
        data_ = static_cast<std::uint8_t*>(std::calloc(size ? size : 1, 1));
        if (!data_) throw std::bad_alloc();
        mapped_ = false;
    }
    size_ = size;
}

void ImageBytes::Release() noexcept
{
    // The memory must go back the way it came. Resetting the fields afterwards makes a second call
    // harmless, since free accepts null.
    if (mapped_)
        ::munmap(data_, size_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

Image::Image(D3DFORMAT f, UINT w, UINT h) : format(f), width(w), height(h), key(NextBackendKey()), ownerKey(key)
{
    // The format must be known here, as the result is used without a test; the create methods
    // refuse unknown formats before they make an image.
    const FormatInfo* info = GetFormatInfo(f);
    // Rows are packed: a 32-bit image 10 pixels wide has a pitch of 40. Block formats count rows
    // of blocks, so pitch times rows is the full size.
    pitch = info->blockBytes ? RowPitch(f, w) : w * (info->bitsPerPixel / 8);
    rows = RowCount(f, h);
    bits = ImageBytes(static_cast<std::size_t>(pitch) * rows);
}

Image::~Image()
{
    // The backend drops what it holds for this image. It must therefore outlive the images, which
    // the order of the device's members provides.
    if (backend) backend->ForgetImage(*this);
}

bool AccessSurface(IDirect3DSurface9* surface, SurfaceAccess& out)
{
    auto* s = dynamic_cast<SurfaceImpl*>(surface);
    if (!s) return false;
    Image* img = s->image();
    // The loaders may read or write through the address, so the pixels are fetched first and the
    // image is marked as touched in both cases.
    SyncImage(*img);
    img->Touched();
    // The address points into the image, so it holds only while the surface lives. No lock is
    // taken.
    out = {img->format, img->width, img->height, img->bits.data(), img->pitch, s->pool()};
    return true;
}
}  // namespace internal

}  // namespace d3d9sim
