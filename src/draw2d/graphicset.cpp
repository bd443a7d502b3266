/*
 * Turns a packed graphic file into sprite records and managed Direct3D textures, and answers
 * lookups by graphic id. ParseGraphicSet checks the bytes without touching the device; CRyGraphic
 * then keeps the records and creates one texture per block. The managers own the sets in an array
 * of slots: the upper 16 bits of an id choose the slot, the lower 16 the record inside it. Init
 * has to run before a set is loaded, because a set copies the device pointer and the formats when
 * it is constructed.
 */
#include "draw2d/graphicset.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "data/datapath.h"
#include "data/mempack.h"

// ---------------------------------------------------------------------------
// Formats

D3DFORMAT S2DTextureFormats::ForBlockKind(DWORD kind) const
{
    // Kinds 1 and 2 differ only at level 1, where kind 1 keeps the preferred format and kind 2
    // already takes the reduced one. Unlisted kinds ignore the level.
    switch (kind) {
    case 0: return preferred;
    case 1: return level != 0 && level != 1 ? reduced : preferred;
    case 2: return level != 0 ? reduced : preferred;
    default: return D3DFMT_A8R8G8B8;
    }
}

D3DFORMAT S2DTextureFormats::ForStillMode(int mode) const
{
    switch (mode) {
    case 0: return preferred;
    case 1: return level != 0 && level != 1 ? reduced : preferred;
    default: return reduced;
    }
}

// ---------------------------------------------------------------------------
// The file

bool ParseGraphicSet(const BYTE* data, DWORD size, UINT textureCount, SGraphicSetImage& out)
{
    out = SGraphicSetImage{};
    CMemPack pack(data, size);
    const DWORD count = pack.ReadDWord();
    pack.ReadDWord();
    const DWORD firstBlock = pack.ReadDWord();
    // Dividing instead of multiplying keeps a huge count from wrapping round: with 100 bytes left,
    // 100 / 28 gives 3, so a count of 4 is refused.
    if (pack.IsFailed() || count > pack.GetRemaining() / sizeof(SSpriteRecord)) return false;
    out.sprites.resize(count);
    if (count && !pack.ReadBytes(out.sprites.data(), count * static_cast<DWORD>(sizeof(SSpriteRecord)))) return false;
    // From here on a failure still returns true: the records are usable, and complete stays false
    // to tell the caller that blocks are missing.
    if (!pack.Seek(firstBlock)) return true;
    for (UINT i = 0; i < textureCount; ++i) {
        SGraphicSetImage::SBlock block;
        block.width = pack.ReadShort();
        block.height = pack.ReadShort();
        pack.ReadDWord();
        block.kind = pack.ReadDWord();
        const DWORD imageBytes = pack.ReadDWord();
        const DWORD storedBytes = pack.ReadDWord();
        if (pack.IsFailed() || block.width <= 0 || block.height <= 0) return true;
        block.bytesPerRow = imageBytes / static_cast<DWORD>(block.height);
        // A row wider than the texture, fewer stored bytes than the rows
        // need, or bytes beyond the file: the load stops here.
        if (block.bytesPerRow > static_cast<DWORD>(block.width) * 4) return true;
        if (static_cast<unsigned long long>(block.bytesPerRow) * static_cast<unsigned>(block.height) > storedBytes)
            return true;
        if (storedBytes > pack.GetRemaining()) return true;
        // Points into the caller's bytes without copying, so data must outlive the use of
        // out.blocks.
        block.pixels = data + pack.GetPosition();
        // Moves by the stored size, which may exceed what the rows need, so the next header is
        // found behind any padding.
        pack.Skip(storedBytes);
        out.blocks.push_back(block);
    }
    out.complete = true;
    return true;
}

// ---------------------------------------------------------------------------
// CRyGraphic

const SSpriteRecord* CRyGraphic::GetRecord(DWORD sprite) const
{
    // Accepts a full graphic id or a bare sprite number: 0x0002000A and 10 both give record 10.
    const DWORD index = sprite & 0xFFFF;
    return index < m_records.size() ? &m_records[index] : nullptr;
}

bool CRyGraphic::LoadFile(const char* path, UINT firstSlot, UINT textureCount)
{
    CMemPackReadFile file;
    if (!file.OpenPackedFile(path)) return false;
    const bool ok = LoadBytes(file.GetData(), file.GetSize(), firstSlot, textureCount);
    // Closed only now, since the blocks parsed in LoadBytes point into the file's bytes.
    file.Close();
    return ok;
}

bool CRyGraphic::LoadBytes(const BYTE* data, DWORD size, UINT firstSlot, UINT textureCount)
{
    SGraphicSetImage image;
    if (!ParseGraphicSet(data, size, textureCount, image)) return false;
    m_records = std::move(image.sprites);
    // File records number textures from 0; adding firstSlot makes them match the element slots, so
    // texture 2 of a load starting at slot 16 becomes 18.
    for (SSpriteRecord& r : m_records) r.element += static_cast<LONG>(firstSlot);
    SetSpriteRecords(m_records.empty() ? nullptr : reinterpret_cast<const BYTE*>(m_records.data()),
                     static_cast<UINT>(m_records.size()));
    IDirect3DDevice9* d3d = m_pDevice ? m_pDevice->GetDevice() : nullptr;
    UINT slot = firstSlot;
    for (const SGraphicSetImage::SBlock& block : image.blocks) {
        const D3DFORMAT format = m_formats.ForBlockKind(block.kind);
        IDirect3DTexture9* texture = nullptr;
        if (!d3d ||
            FAILED(d3d->CreateTexture(static_cast<UINT>(block.width), static_cast<UINT>(block.height), 1, 0, format,
                                      D3DPOOL_MANAGED, &texture, nullptr)) ||
            !texture)
            return false;
        // Until SetElement accepts it, the unique_ptr deletes the element on every early return
        // below.
        auto element = std::make_unique<CTextureElement>();
        element->Attach(texture, format, block.width, block.height);
        D3DLOCKED_RECT locked{};
        if (!element->Lock(&locked, nullptr, 0)) return false;
        // Source pixels take four bytes, so 800 bytes a row cover 200 columns; in a wider texture
        // the columns to the right are not written here.
        const RECT rows{0, 0, static_cast<LONG>(block.bytesPerRow / 4), block.height};
        element->Unlock(0);
        // Blit converts each row into the texture's format.
        element->Blit(POINT{0, 0}, rows, block.pixels, static_cast<int>(block.bytesPerRow), D3DFMT_A8R8G8B8);
        if (!SetElement(slot, element.get())) return false;
        static_cast<void>(element.release());  // the set owns it now
        ++slot;
    }
    // A cut file reports failure here, yet the textures made from its whole blocks stay in the
    // set.
    return image.complete;
}

const UINT CGraphicCommon::kSlot = 0, CGraphicCommon::kDataFile = 28, CGraphicCommon::kTextures = 16;
const UINT CGraphicStartup::kSlot = 1, CGraphicStartup::kDataFile = 29, CGraphicStartup::kTextures = 2;
const UINT CGraphicMain::kSlot = 2, CGraphicMain::kDataFile = 30, CGraphicMain::kTextures = 19;
const UINT CGraphicLogo::kSlot = 3, CGraphicLogo::kDataFile = 31, CGraphicLogo::kTextures = 5;

namespace {

template <class Set>
int LoadSetFile(Set& set)
{
    std::string path;
    if (!GetDataFilePath(Set::kDataFile, path)) return 0;
    return set.LoadFile(path.c_str(), 0, Set::kTextures) ? 1 : 0;
}

}  // namespace

int CGraphicCommon::Load() { return LoadSetFile(*this); }
int CGraphicStartup::Load() { return LoadSetFile(*this); }
int CGraphicMain::Load() { return LoadSetFile(*this); }
int CGraphicLogo::Load() { return LoadSetFile(*this); }

// ---------------------------------------------------------------------------
// CGraphicManager

CGraphicManager::CGraphicManager() = default;

CGraphicManager::~CGraphicManager() { ReleaseAllSets(); }

CGraphicManager* GetGraphicManager() { return CCurrentRegistration<CGraphicManager>::Find(); }

CRyGraphicManager* GetRyGraphicManager() { return dynamic_cast<CRyGraphicManager*>(GetGraphicManager()); }

void CGraphicManager::ReleaseSetTextures(int onlyVolatile)
{
    for (INT_PTR i = 0; i < m_sets.GetSize(); ++i)
        if (CTextureElementArray* set = m_sets[i]; set && (onlyVolatile == 0 || set->IsVolatile()))
            set->ReleaseTextures();
}

void CGraphicManager::ReloadVolatileSets()
{
    for (INT_PTR i = 0; i < m_sets.GetSize(); ++i)
        if (CTextureElementArray* set = m_sets[i]; set && set->IsVolatile()) set->Reload();
}

bool CGraphicManager::SetSet(UINT index, CTextureElementArray* set)
{
    // An occupied slot is refused, since overwriting it would lose the pointer through which the
    // old set is deleted. After true the manager deletes the set; after false the caller still
    // owns it.
    if (index >= static_cast<UINT>(m_sets.GetSize()) || m_sets[index]) return false;
    m_sets[index] = set;
    return true;
}

// Gives the set up without deleting it; the caller must hold its own pointer.
bool CGraphicManager::ClearSet(UINT index)
{
    if (index >= static_cast<UINT>(m_sets.GetSize()) || !m_sets[index]) return false;
    m_sets[index] = nullptr;
    return true;
}

void CGraphicManager::ReleaseAllSets()
{
    for (INT_PTR i = 0; i < m_sets.GetSize(); ++i) {
        if (CTextureElementArray* set = m_sets[i]) {
            set->ReleaseAll();
            delete set;
            // Emptying the slot lets the destructor run this again after OnDestroyDevice without a
            // second delete.
            m_sets[i] = nullptr;
        }
    }
}

CTextureElementArray* CGraphicManager::GetSet(DWORD id) const
{
    const DWORD index = id >> 16;
    return index < static_cast<DWORD>(m_sets.GetSize()) ? m_sets[index] : nullptr;
}

CTextureElement* CGraphicManager::GetElement(DWORD id) const
{
    CTextureElementArray* set = GetSet(id);
    return set ? set->GetElementOfSprite(id) : nullptr;
}

const SSpriteRecord* CGraphicManager::GetSpriteRecord(DWORD id) const
{
    const auto* set = dynamic_cast<const CRyGraphic*>(GetSet(id));
    return set ? set->GetRecord(id) : nullptr;
}

IDirect3DTexture9* CGraphicManager::GetTexture(DWORD id) const
{
    CTextureElement* element = GetElement(id);
    return element ? element->GetTexture() : nullptr;
}

const float* CGraphicManager::GetUV(DWORD id) const
{
    const SSpriteRecord* r = GetSpriteRecord(id);
    // Relies on left, top, right and bottom lying next to each other in the record. The pointer
    // dies when the set's records are replaced or the set is deleted.
    return r ? &r->left : nullptr;
}

SIZE CGraphicManager::GetSize(DWORD id) const
{
    const SSpriteRecord* r = GetSpriteRecord(id);
    return r ? SIZE{r->width, r->height} : SIZE{0, 0};
}

IDirect3DTexture9* CGraphicManager::GetSprite(DWORD id, float* uv) const
{
    const SSpriteRecord* r = GetSpriteRecord(id);
    CTextureElement* element = GetElement(id);
    if (!r || !element) return nullptr;
    if (uv) std::memcpy(uv, &r->left, 4 * sizeof(float));
    return element->GetTexture();
}

// ---------------------------------------------------------------------------
// CRyGraphicManager

CRyGraphicManager::CRyGraphicManager() { m_sets.SetSize(kSlots, 1); }

CRyGraphicManager::~CRyGraphicManager() = default;

void CRyGraphicManager::Init(C3DDevice* device, const S2DTextureFormats& formats)
{
    m_pDevice = device;
    m_formats = formats;
}

// Takes ownership in every case: a refused set is deleted, while one whose load fails stays in its
// slot. Allocation precedes Load, which fills the element slots.
bool CRyGraphicManager::LoadSet(UINT slot, CRyGraphic* set)
{
    if (!SetSet(slot, set)) {
        delete set;
        return false;
    }
    return set->AllocateTextures() && set->Load();
}

bool CRyGraphicManager::LoadCommonSet() { return LoadSet(0, new CGraphicCommon(m_pDevice, m_formats)); }

bool CRyGraphicManager::SetSceneSet(int kind)
{
    if (kind == m_nSceneKind) return true;
    m_nSceneKind = kind;
    // Returning before the release keeps the last scene set loaded under any other kind.
    if (kind < 1 || kind > 3) return true;
    // SetSet refuses an occupied slot, so the old scene sets go first.
    ReleaseSceneSets();
    switch (kind) {
    case 1: return LoadSet(1, new CGraphicStartup(m_pDevice, m_formats));
    case 2: return LoadSet(2, new CGraphicMain(m_pDevice, m_formats));
    default: return LoadSet(3, new CGraphicLogo(m_pDevice, m_formats));
    }
}

void CRyGraphicManager::ReleaseSceneSets()
{
    // Slot 0 is left out so the common set survives scene changes.
    for (UINT slot = 1; slot <= 3; ++slot) {
        if (CTextureElementArray* set = m_sets[slot]) {
            set->ReleaseAll();
            delete set;
            m_sets[slot] = nullptr;
        }
    }
}
