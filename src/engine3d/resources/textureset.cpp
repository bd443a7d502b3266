/*
 * Builds Direct3D textures from parsed images and binds them for drawing. A creator reads a file,
 * parses it and fills a CTextureSet with one reference-counted entry per image, copied as it is or
 * converted by D3DX; BindTextureEntry later puts a frame's texture, and its palette if it has one,
 * on a stage. Building is all or nothing, with partial entries undone through ReleaseTextureEntry.
 * Entries need the device to be released, so OnDestroyDevice must run on a filled set before the
 * set is deleted.
 */
#include "engine3d/resources/textureset.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine3d/device/pixelformat.h"
#include "engine3d/resources/loadstages.h"
#include "engine3d/core/sharedarray.h"

IMPLEMENT_TYPEID_BASE(CTextureSet, C3DResource)

std::atomic<int> CTextureSet::s_nLiveSets{0};

// The code is stored with its first letter in the lowest byte, so masking off the top byte drops
// the digit: DXT1 and DXT3 both match.
bool IsDXTFormat(DWORD format) { return (format & 0x00FFFFFFu) == 0x00545844u; }

namespace {

// The level range of an image: [first, end) clamped to its levels.
void ClampLevels(DWORD levels, DWORD& first, DWORD& end)
{
    if (end == 0 || end > levels) end = levels;
    if (first >= levels) first = levels ? levels - 1 : 0;
    if (end <= first) end = first + 1;
}

// The side of a mip level, never below 1: a side of 4 at level 3 shifts to 0 and becomes 1. Shifts
// of 32 or more are caught because C++ leaves them undefined for a 32-bit value.
DWORD Side(DWORD side, DWORD first)
{
    const DWORD v = first >= 32 ? 0 : side >> first;
    return v ? v : 1;
}

CTexturePalettePool* PoolOf(C3DDevice* device) { return device ? device->GetPalettePool() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Entries

void AddRefTextureEntry(STextureEntry* entry)
{
    if (entry) ++entry->refs;
}

void ReleaseTextureEntry(STextureEntry* entry, C3DDevice* device)
{
    // Past this line the caller held the last reference. Palettes go back to the device's pool,
    // while textures drop their own COM reference.
    if (!entry || --entry->refs > 0) return;
    if (CTexturePalettePool* pool = PoolOf(device))
        for (CTexturePalette* p : entry->palettes) pool->Release(p);
    for (IDirect3DTexture9* t : entry->textures)
        if (t) t->Release();
    delete entry;
}

// Makes one texture per frame, or for a palette image a single texture plus one palette per frame,
// so that animating it means changing palettes only. Levels are copied row by row without any
// conversion.
STextureEntry* CreateTextureEntry(C3DDevice* device, const CTextureImage& image, DWORD index, DWORD priority,
                                  DWORD firstLevel, DWORD endLevel)
{
    if (!device || !device->GetDevice() || index >= image.GetImageCount()) return nullptr;
    const DWORD width = image.GetWidth(index, 0);
    const DWORD height = image.GetHeight(index, 0);
    DWORD first = firstLevel, end = endLevel;
    ClampLevels(image.GetLevelCount(index), first, end);
    const D3DFORMAT format = image.GetD3DFormat(index);
    const DWORD frames = image.GetFrameCount(index);
    const bool palette = format == D3DFMT_P8;
    const DWORD count = frames && !palette ? frames : 1;

    auto* entry = new (std::nothrow) STextureEntry;
    if (!entry) return nullptr;
    entry->frameCount = static_cast<WORD>(frames);
    // Palettes and textures are added to the entry as soon as they are obtained, so releasing the
    // entry at any later step gives back what has been gathered so far.
    auto fail = [&]() -> STextureEntry* {
        entry->refs = 1;
        ReleaseTextureEntry(entry, device);
        return nullptr;
    };
    if (frames && palette) {
        CTexturePalettePool* pool = PoolOf(device);
        if (!pool) return fail();
        for (DWORD k = 0; k < frames; ++k) {
            CTexturePalette* p = pool->Acquire(0);
            if (!p) return fail();
            entry->palettes.push_back(p);
            if (!p->FillFromImage(image, k, index)) return fail();
        }
    }
    IDirect3DDevice9* d3d = device->GetDevice();
    const bool dxt = IsDXTFormat(format);
    for (DWORD t = 0; t < count; ++t) {
        // The managed pool keeps a system-memory copy that Direct3D restores after a device reset,
        // which is why a set has nothing to do in OnLostDevice and OnResetDevice.
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(d3d->CreateTexture(Side(width, first), Side(height, first), end - first, 0, format, D3DPOOL_MANAGED,
                                      &texture, nullptr)) ||
            !texture)
            return fail();
        entry->textures.push_back(texture);
        for (DWORD l = first; l < end; ++l) {
            D3DLOCKED_RECT locked{};
            // The texture's level 0 is the image's level first: a range of 1 to 3 makes a
            // two-level texture filled from image levels 1 and 2.
            if (FAILED(texture->LockRect(l - first, &locked, nullptr, 0))) return fail();
            DWORD rows = image.GetHeight(index, l);
            DWORD pitch = image.GetPitch(index, l);
            // Compressed data is stored in rows of 4 x 4 blocks, so one copied row covers four
            // pixel rows. A height of 16 gives 4 block rows, and heights below 4 still need one.
            if (dxt) {
                pitch *= 4;
                rows = rows < 4 ? 1 : rows / 4;
            }
            const BYTE* source = image.GetLevelData(index, l, t);
            BYTE* target = static_cast<BYTE*>(locked.pBits);
            // The driver may choose a different pitch, so the smaller one is copied and each
            // pointer then advances by its own.
            const DWORD copy = std::min<DWORD>(pitch, static_cast<DWORD>(locked.Pitch));
            for (DWORD r = 0; source && r < rows; ++r) {
                std::memcpy(target, source, copy);
                source += pitch;
                target += locked.Pitch;
            }
            if (FAILED(texture->UnlockRect(l - first))) return fail();
        }
        texture->SetPriority(priority);
    }
    return entry;
}

// Makes one texture per frame, also from a palette image, whose colours are resolved here; the
// entry therefore has no palettes. An image already in the target format goes to
// CreateTextureEntry and is copied.
STextureEntry* ConvertTextureEntry(C3DDevice* device, D3DFORMAT target, const CTextureImage& image, DWORD index,
                                   DWORD priority, DWORD firstLevel, DWORD endLevel)
{
    if (!device || !device->GetDevice() || index >= image.GetImageCount()) return nullptr;
    if (!device->CheckTextureFormat(target, 0)) return nullptr;
    const D3DFORMAT format = image.GetD3DFormat(index);
    if (target == format) return CreateTextureEntry(device, image, index, priority, firstLevel, endLevel);
    // P8 is possible only as a plain copy of a P8 image, handled just above; no palette is built
    // for other sources.
    if (target == D3DFMT_P8) return nullptr;
    const DWORD width = image.GetWidth(index, 0);
    const DWORD height = image.GetHeight(index, 0);
    DWORD first = firstLevel, end = endLevel;
    ClampLevels(image.GetLevelCount(index), first, end);
    const DWORD frames = image.GetFrameCount(index);
    const DWORD count = frames ? frames : 1;
    const bool palette = format == D3DFMT_P8;

    auto* entry = new (std::nothrow) STextureEntry;
    if (!entry) return nullptr;
    entry->frameCount = static_cast<WORD>(frames);
    auto fail = [&]() -> STextureEntry* {
        ReleaseTextureEntry(entry, device);
        return nullptr;
    };
    IDirect3DDevice9* d3d = device->GetDevice();
    PALETTEENTRY colours[256];
    for (DWORD t = 0; t < count; ++t) {
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(d3d->CreateTexture(Side(width, first), Side(height, first), end - first, 0, target, D3DPOOL_MANAGED,
                                      &texture, nullptr)) ||
            !texture)
            return fail();
        entry->textures.push_back(texture);
        // Cleared for each frame so that no colours of the previous palette remain when the next
        // one has fewer entries.
        std::memset(colours, 0, sizeof colours);
        if (palette) image.CopyPalette(colours, index, frames ? t : 0, 256);
        for (DWORD l = first; l < end; ++l) {
            IDirect3DSurface9* surface = nullptr;
            if (FAILED(texture->GetSurfaceLevel(l - first, &surface)) || !surface) return fail();
            D3DSURFACE_DESC desc{};
            surface->GetDesc(&desc);
            DWORD pitch = image.GetPitch(index, l);
            // D3DX expects the pitch of a compressed source per row of blocks, which is four pixel
            // rows.
            if (IsDXTFormat(format)) pitch *= 4;
            const RECT rect{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
            const HRESULT hr =
                D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, image.GetLevelData(index, l, t), format, pitch,
                                          colours, &rect, D3DX_FILTER_NONE | D3DX_FILTER_DITHER, 0);
            // GetSurfaceLevel added a reference. It is dropped before the result is checked, so
            // the failure path does not leak it.
            surface->Release();
            if (FAILED(hr)) return fail();
        }
        texture->SetPriority(priority);
    }
    return entry;
}

// The frame count stays 0; BindTextureEntry accepts frame 0 of such an entry all the same.
STextureEntry* CreateEmptyTextureEntry(C3DDevice* device, DWORD width, DWORD height, DWORD pixelDesc, DWORD priority)
{
    if (!device || !device->GetDevice()) return nullptr;
    const D3DFORMAT format = D3DFormatFromPixelDesc(pixelDesc);
    if (!device->CheckTextureFormat(format, 0)) return nullptr;
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->GetDevice()->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr)) ||
        !texture)
        return nullptr;
    texture->SetPriority(priority);
    return WrapTextureEntry(texture);
}

STextureEntry* WrapTextureEntry(IDirect3DTexture9* texture)
{
    auto* entry = new (std::nothrow) STextureEntry;
    if (!entry) {
        // The caller's reference was handed over with the call, so it is dropped here even when no
        // entry can be made. The caller must not release the texture again.
        if (texture) texture->Release();
        return nullptr;
    }
    entry->textures.push_back(texture);
    return entry;
}

// A selectedFrame of 0 or more wins over the frame asked for, and negative frames become 0. With
// palettes the one texture is set first and the frame's palette is then selected; without them the
// frame picks the texture.
HRESULT BindTextureEntry(STextureEntry* entry, C3DDevice* device, int frame, DWORD stage)
{
    if (!entry || !device) return D3DERR_INVALIDCALL;
    if (entry->selectedFrame >= 0) frame = entry->selectedFrame;
    if (frame < 0) frame = 0;
    const DWORD f = static_cast<DWORD>(frame);
    if (entry->HasPalettes()) {
        const HRESULT hr = device->SetDeviceTexture(stage, entry->textures[0]);
        if (f < entry->frameCount) {
            CTexturePalettePool* pool = device->GetPalettePool();
            return pool && pool->Select(device->GetDevice(), entry->palettes[f]) ? D3D_OK : E_FAIL;
        }
        return hr;
    }
    // Frame 0 passes even with a frame count of 0, the case of a still image. Otherwise a frame
    // past the end leaves the stage as it was and returns the count: frame 4 of a 4-frame entry
    // gives 4.
    if (f != 0 && f >= entry->frameCount) return static_cast<HRESULT>(entry->frameCount);
    return device->SetDeviceTexture(stage, f < entry->textures.size() ? entry->textures[f] : nullptr);
}

// ---------------------------------------------------------------------------
// Sets

CTextureSet::CTextureSet(DWORD count) : m_entries(count, nullptr) { ++s_nLiveSets; }

// Entries are not released here, as that takes a device; OnDestroyDevice must have emptied the
// slots before.
CTextureSet::~CTextureSet()
{
    --s_nLiveSets;
    Unregister();
}

void CTextureSet::OnDestroyDevice(C3DDevice* device)
{
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        ReleaseTextureEntry(m_entries[i], device);
        // Clearing the slot makes a second call harmless, since releasing a null entry does
        // nothing.
        m_entries[i] = nullptr;
    }
}

IDirect3DTexture9* CTextureSet::GetTexture(DWORD index) const
{
    const STextureEntry* entry = GetEntry(index);
    return entry && !entry->textures.empty() ? entry->textures[0] : nullptr;
}

IDirect3DTexture9* CTextureSet::FrameTexture(DWORD index, DWORD frame) const
{
    const STextureEntry* entry = GetEntry(index);
    if (!entry) return nullptr;
    // All frames of a palette entry share texture 0, so the frame number has no effect here;
    // GetFrameTexture selects the matching palette first.
    if (entry->HasPalettes()) return entry->textures[0];
    return frame < entry->textures.size() ? entry->textures[frame] : nullptr;
}

IDirect3DTexture9* CTextureSet::GetFrameTexture(C3DDevice* device, DWORD index, DWORD frame) const
{
    const STextureEntry* entry = GetEntry(index);
    if (entry && entry->HasPalettes() && frame < entry->frameCount && device && device->GetPalettePool())
        device->GetPalettePool()->Select(device->GetDevice(), entry->palettes[frame]);
    return FrameTexture(index, frame);
}

// Works on the texture that FrameTexture finds. Where there is none the result is 0 and *locked is
// not written. UnlockLevel must get the same index, level and frame.
HRESULT CTextureSet::LockLevel(D3DLOCKED_RECT* locked, DWORD index, DWORD level, DWORD frame)
{
    IDirect3DTexture9* texture = FrameTexture(index, frame);
    return texture ? texture->LockRect(level, locked, nullptr, 0) : 0;
}

HRESULT CTextureSet::UnlockLevel(DWORD index, DWORD level, DWORD frame)
{
    IDirect3DTexture9* texture = FrameTexture(index, frame);
    return texture ? texture->UnlockRect(level) : 0;
}

void CTextureSet::SetEntry(C3DDevice* device, DWORD index, STextureEntry* entry)
{
    if (index >= m_entries.size()) return;
    // The new reference is taken before the old one is dropped, so storing the entry that is
    // already in the slot cannot delete it.
    AddRefTextureEntry(entry);
    ReleaseTextureEntry(m_entries[index], device);
    m_entries[index] = entry;
}

HRESULT SetTextureStageFromSet(CTextureSet* set, C3DDevice* device, DWORD index, int frame, DWORD stage)
{
    if (!device) return D3DERR_INVALIDCALL;
    STextureEntry* entry = set ? set->GetEntry(index) : nullptr;
    if (!entry) return device->SetDeviceTexture(stage, nullptr);
    return BindTextureEntry(entry, device, frame, stage);
}

// ---------------------------------------------------------------------------
// Creators

CTextureSet* CDXTextureCreator::CreateTextureSetFromImage(D3DFORMAT target, const CTextureImage& image, DWORD priority,
                                                          DWORD firstLevel, DWORD endLevel)
{
    if (!m_pDevice) return nullptr;
    auto* set = new (std::nothrow) CTextureSet(image.GetImageCount());
    if (!set) return nullptr;
    set->SetOwner(this);
    for (DWORD j = 0; j < image.GetImageCount(); ++j) {
        STextureEntry* entry = target ? ConvertTextureEntry(m_pDevice, target, image, j, priority, firstLevel, endLevel)
                                      : CreateTextureEntry(m_pDevice, image, j, priority, firstLevel, endLevel);
        // One failed image discards the whole set. The entries made so far are released first,
        // while the device is at hand, and only then is the set deleted.
        if (!entry) {
            set->OnDestroyDevice(m_pDevice);
            DeleteResource(set);
            return nullptr;
        }
        set->PutEntry(j, entry);
    }
    // Linked only once every slot is filled, so the device's memory list does not see a half-built
    // set.
    m_pDevice->AddDeviceMemory(set);
    return set;
}

CTextureImage* CDXTextureCreator::ParseImage(void* buffer, DWORD size)
{
    if (!IsEngineXFTXFile(buffer, size)) return nullptr;
    auto* image = new (std::nothrow) CXFT2Image(buffer, size);
    if (image && !image->IsValid()) {
        delete image;
        return nullptr;
    }
    return image;
}

C3DResource* CDXTextureCreator::CreateFromMemory(void* buffer, DWORD size)
{
    if (!m_pDevice) return nullptr;
    const CLoadStageScope stage(ELoadStage::Texture);
    CTextureImage* image = ParseImage(buffer, size);
    if (!image) return nullptr;
    CTextureSet* set = CreateTextureSetFromImage(D3DFMT_UNKNOWN, *image, m_dwPriority, m_dwFirstLevel, GetEndLevel());
    // The textures hold their own copy of the pixels by now, so the image is no longer needed,
    // whether or not a set was made.
    delete image;
    return set;
}

void CDXTextureCreator::Destroy(C3DResource* resource)
{
    if (!resource) return;
    // A resource that is not a texture set skips the release of entries and is simply deleted.
    auto* set = static_cast<CTextureSet*>(resource->QueryType(CTextureSet::GetClassTypeID()));
    if (set) {
        set->OnDestroyDevice(m_pDevice);
        set->Unregister();
    }
    DeleteResource(resource);
}

// The order of the table decides: the first entry the device takes wins, whatever its format.
// CRyTextureCreator replaces this with its own ranking.
int CTextureCreator::ChooseMFTFEntry(const BYTE* table)
{
    if (!m_pDevice || GetMFTFReservedWord(table) != 0) return -1;
    for (DWORD i = 0; i < GetMFTFEntryCount(table); ++i)
        if (m_pDevice->CheckTextureFormat(static_cast<D3DFORMAT>(GetMFTFEntry(table, i).format), 0))
            return static_cast<int>(i);
    return -1;
}

int CTextureCreator::ReadFileData(IFile& file, void** buffer, DWORD* size)
{
    bool truncated = false;
    BYTE* table = ReadMFTFHeader(file, &truncated);
    if (truncated) return 0;
    if (!table) {
        // Looking for the MFTF header has moved the read position, so the file must be read from
        // its start again.
        file.Rewind();
        return CResourceCreator::ReadFileData(file, buffer, size);
    }
    const int index = ChooseMFTFEntry(table);
    // Copied out before the table is freed. With no choice made, entry 0 merely fills the variable
    // and the next check refuses the file.
    const SMFTFEntry entry = GetMFTFEntry(table, index < 0 ? 0 : static_cast<DWORD>(index));
    FreeMFTFHeader(table);
    if (index < 0) return 0;
    // An entry reaching past the file is refused.
    if (static_cast<unsigned long long>(entry.offset) + entry.size > file.GetSize()) return 0;
    CPartialFile part(&file, entry.offset, entry.size);
    return CResourceCreator::ReadFileData(part, buffer, size);
}

CTextureSet* CTextureCreator::NewTextureSet(DWORD count)
{
    if (!m_pDevice || count == 0) return nullptr;
    auto* set = new (std::nothrow) CTextureSet(count);
    if (!set) return nullptr;
    set->SetOwner(this);
    m_pDevice->AddDeviceMemory(set);
    return set;
}

CTextureSet* CTextureCreator::NewEmptyTexture(DWORD width, DWORD height, DWORD pixelDesc)
{
    CTextureSet* set = NewTextureSet(1);
    if (!set) return nullptr;
    STextureEntry* entry = CreateEmptyTextureEntry(m_pDevice, width, height, pixelDesc, m_dwPriority);
    if (!entry) {
        // The set is still empty at this point, so no entries have to be released first.
        set->Release();
        return nullptr;
    }
    set->PutEntry(0, entry);
    return set;
}

CTextureSet* CTextureCreator::LoadTexture(IFile& file, BOOL smoothAlpha)
{
    if (!m_pDevice) return nullptr;
    const CLoadStageScope stage(ELoadStage::Texture);
    void* buffer = nullptr;
    DWORD size = 0;
    // A virtual call: on a CRyTextureCreator it returns data that may already be converted to the
    // snapshot's format.
    if (!ReadFileData(file, &buffer, &size)) return nullptr;
    CTextureImage* image = ParseImage(buffer, size);
    ReleaseSharedArray(&buffer);
    if (!image) return nullptr;
    // Loading starts at level 0 whatever m_dwFirstLevel says, so an end of 1 means the largest
    // level alone.
    const DWORD end = m_bAllLevels ? 0 : 1;
    CTextureSet* set = nullptr;
    if (image->GetImageCount() && m_pDevice->CheckTextureFormat(image->GetD3DFormat(0), 0)) {
        set = CreateTextureSetFromImage(D3DFMT_UNKNOWN, *image, m_dwPriority, 0, end);
    } else {
        // After A8R8G8B8 the lists differ in which alpha comes first. On a card without that
        // format, smooth alpha tries A4R4G4B4 with its 16 alpha steps, and sharp alpha tries
        // A1R5G5B5, which gives its spare bits to colour.
        static const D3DFORMAT kSmooth[] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_DXT3, D3DFMT_A1R5G5B5};
        static const D3DFORMAT kSharp[] = {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_DXT1};
        const D3DFORMAT* list = smoothAlpha ? kSmooth : kSharp;
        D3DFORMAT target = D3DFMT_UNKNOWN;
        for (int i = 0; i < 4 && target == D3DFMT_UNKNOWN; ++i)
            if (m_pDevice->CheckTextureFormat(list[i], 0)) target = list[i];
        // Without a target the image is copied as it is, which then fails.
        set = CreateTextureSetFromImage(target, *image, m_dwPriority, 0, end);
    }
    delete image;
    return set;
}
