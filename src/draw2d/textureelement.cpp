/*
 * Converts pixels between three formats, and creates, fills and releases Direct3D textures singly
 * and in arrays. Blit maps both formats to a slot, locks the texture, clips the rectangle and
 * copies row by row, through a converter when the slots differ. An array maps a sprite id to an
 * element through the sprite records, so AllocateElements, SetElement and SetSpriteRecords have to
 * run before a lookup can succeed.
 */
#include "draw2d/textureelement.h"

#include <cstring>
#include <new>

#include "d3d9/d3dx9.h"

// Alpha above zero becomes opaque, and each colour keeps its top five bits: 0x01FF8040 gives
// 0xFE08.
DWORD ConvertA8R8G8B8ToA1R5G5B5(DWORD p)
{
    const DWORD a = (p >> 24) ? 0x8000 : 0;
    return a | ((p >> 19) & 0x1F) << 10 | ((p >> 11) & 0x1F) << 5 | ((p >> 3) & 0x1F);
}

DWORD ConvertA8R8G8B8ToA4R4G4B4(DWORD p)
{
    return (p >> 28) << 12 | ((p >> 20) & 0xF) << 8 | ((p >> 12) & 0xF) << 4 | ((p >> 4) & 0xF);
}

// Each nibble lands in the high half of its byte and the low half stays 0, so 0xFFFF becomes
// 0xF0F0F0F0.
DWORD ConvertA4R4G4B4ToA8R8G8B8(DWORD p)
{
    return ((p >> 12) & 0xF) << 28 | ((p >> 8) & 0xF) << 20 | ((p >> 4) & 0xF) << 12 | (p & 0xF) << 4;
}

// Four bits become five with a zero at the bottom: a channel of 15 becomes 30.
DWORD ConvertA4R4G4B4ToA1R5G5B5(DWORD p)
{
    const DWORD a = (p & 0xF000) ? 0x8000 : 0;
    return a | ((p >> 8) & 0xF) << 11 | ((p >> 4) & 0xF) << 6 | (p & 0xF) << 1;
}

DWORD ConvertA1R5G5B5ToA8R8G8B8(DWORD p)
{
    const DWORD a = (p & 0x8000) ? 0xFF000000u : 0;
    return a | ((p >> 10) & 0x1F) << 19 | ((p >> 5) & 0x1F) << 11 | (p & 0x1F) << 3;
}

// The lowest bit of each five-bit colour is dropped, so 31 and 30 both become 15.
DWORD ConvertA1R5G5B5ToA4R4G4B4(DWORD p)
{
    const DWORD a = (p & 0x8000) ? 0xF000 : 0;
    return a | ((p >> 11) & 0xF) << 8 | ((p >> 6) & 0xF) << 4 | ((p >> 1) & 0xF);
}

// The old texture goes first, even if the new one then fails. After a failure the format is
// D3DFMT_UNKNOWN, for which Slot gives -1, so a later Blit leaves at once.
bool CTextureElement::Create(C3DDevice* device, int width, int height, D3DFORMAT format)
{
    Release();
    m_format = format;
    m_nWidth = width;
    m_nHeight = height;
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    if (!d3d || width <= 0 || height <= 0 ||
        FAILED(d3d->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, 0, format, D3DPOOL_MANAGED,
                                  &m_pTexture, nullptr)) ||
        !m_pTexture) {
        m_pTexture = nullptr;
        m_format = D3DFMT_UNKNOWN;
    }
    return m_format != D3DFMT_UNKNOWN;
}

// No reference is added: the caller's reference passes to this element, and Release gives it up.
void CTextureElement::Attach(IDirect3DTexture9* texture, D3DFORMAT format, int width, int height)
{
    Release();
    m_pTexture = texture;
    m_format = format;
    m_nWidth = width;
    m_nHeight = height;
}

void CTextureElement::Release()
{
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
}

// The caller owns the returned surface and must release it, as CopyAsDxt3 does.
IDirect3DSurface9* CTextureElement::GetSurface(UINT level) const
{
    IDirect3DSurface9* surface = nullptr;
    if (!m_pTexture || FAILED(m_pTexture->GetSurfaceLevel(level, &surface))) return nullptr;
    return surface;
}

bool CTextureElement::Lock(D3DLOCKED_RECT* locked, const RECT* rect, UINT level)
{
    return m_pTexture && SUCCEEDED(m_pTexture->LockRect(level, locked, rect, 0));
}

void CTextureElement::Unlock(UINT level)
{
    if (m_pTexture) m_pTexture->UnlockRect(level);
}

void CTextureElement::SetToStage(C3DDevice* device, DWORD stage) const { device->SetDeviceTexture(stage, m_pTexture); }

// The result of Create needs no test of its own: after a failure GetSurface returns null and ok is
// false. The source must be another element, because Create releases this one's texture first.
bool CTextureElement::CopyAsDxt3(C3DDevice* device, const CTextureElement& source)
{
    Create(device, source.m_nWidth, source.m_nHeight, D3DFMT_DXT3);
    IDirect3DSurface9* to = GetSurface(0);
    IDirect3DSurface9* from = source.GetSurface(0);
    const bool ok =
        to && from &&
        SUCCEEDED(D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_DEFAULT, 0));
    if (to) to->Release();
    if (from) from->Release();
    return ok;
}

namespace {

int Slot(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: return 0;
    case D3DFMT_A4R4G4B4: return 1;
    case D3DFMT_A1R5G5B5: return 2;
    default: return -1;
    }
}

// Indexed by Slot, like the rows and columns of kConverters, so all three orders must change
// together.
constexpr int kPixelBytes[3] = {4, 2, 2};
using Converter = DWORD (*)(DWORD);
// By source, then texture, in the order 21, 26, 25; null copies the row.
constexpr Converter kConverters[3][3] = {
    {nullptr, ConvertA8R8G8B8ToA4R4G4B4, ConvertA8R8G8B8ToA1R5G5B5},
    {ConvertA4R4G4B4ToA8R8G8B8, nullptr, ConvertA4R4G4B4ToA1R5G5B5},
    {ConvertA1R5G5B5ToA8R8G8B8, ConvertA1R5G5B5ToA4R4G4B4, nullptr},
};

}  // namespace

DWORD ReadTexel(const BYTE* p, int bytes)
{
    if (bytes == 4) {
        DWORD v;
        std::memcpy(&v, p, 4);
        return v;
    }
    WORD v;
    std::memcpy(&v, p, 2);
    return v;
}

void WriteTexel(BYTE* p, int bytes, DWORD v)
{
    if (bytes == 4) {
        std::memcpy(p, &v, 4);
    } else {
        const WORD w = static_cast<WORD>(v);
        std::memcpy(p, &w, 2);
    }
}

// Only the size of source is used, not its left and top: bits must already point at the first
// pixel to copy. True also comes back when nothing was copied.
bool CTextureElement::Blit(POINT destination, const RECT& source, const void* bits, int pitch, D3DFORMAT sourceFormat)
{
    const int from = Slot(sourceFormat), to = Slot(m_format);
    if (from < 0 || to < 0 || !bits) return true;
    D3DLOCKED_RECT locked{};
    if (!Lock(&locked, nullptr, 0)) return true;
    RECT wanted;
    wanted.left = destination.x;
    wanted.top = destination.y;
    wanted.right = destination.x + (source.right - source.left);
    wanted.bottom = destination.y + (source.bottom - source.top);
    const RECT bounds{0, 0, m_nWidth, m_nHeight};
    RECT clipped;
    if (IntersectRect(&clipped, &wanted, &bounds)) {
        const int srcBytes = kPixelBytes[from], dstBytes = kPixelBytes[to];
        const Converter convert = kConverters[from][to];
        // Pixels cut off at the left or top are skipped in the input too: a 10 wide source at x =
        // -3 gives clipped.left 0, sx 3 and width 7.
        const int sx = clipped.left - destination.x, sy = clipped.top - destination.y;
        const int width = clipped.right - clipped.left;
        for (int y = clipped.top; y < clipped.bottom; ++y) {
            BYTE* out = static_cast<BYTE*>(locked.pBits) + static_cast<long>(y) * locked.Pitch +
                        static_cast<long>(clipped.left) * dstBytes;
            const BYTE* in = static_cast<const BYTE*>(bits) + static_cast<long>(sy + y - clipped.top) * pitch +
                             static_cast<long>(sx) * srcBytes;
            // No converter means equal formats, so the pixel sizes match and a row can be copied
            // whole.
            if (!convert) {
                std::memcpy(out, in, static_cast<std::size_t>(width) * dstBytes);
            } else {
                for (std::ptrdiff_t x = 0; x < width; ++x)
                    WriteTexel(out + x * dstBytes, dstBytes, convert(ReadTexel(in + x * srcBytes, srcBytes)));
            }
        }
    }
    // The lock was taken before clipping, so it is undone here even when the rectangles do not
    // meet.
    Unlock(0);
    return true;
}

// Frees the pointer table only; the elements themselves are deleted in ReleaseAll.
CTextureElementArray::~CTextureElementArray() { delete[] m_ppElements; }

// Resetting the pointer and the count lets AllocateElements run again and makes a second call
// harmless.
void CTextureElementArray::ReleaseAll()
{
    for (UINT i = m_nElements; i-- > 0;) {
        delete m_ppElements[i];
        m_ppElements[i] = nullptr;
    }
    delete[] m_ppElements;
    m_ppElements = nullptr;
    m_nElements = 0;
}

// The element objects stay in their slots; only their textures go.
void CTextureElementArray::ReleaseTextures()
{
    for (UINT i = 0; i < m_nElements; ++i)
        if (m_ppElements[i]) m_ppElements[i]->Release();
}

bool CTextureElementArray::AllocateElements(UINT count)
{
    if (m_ppElements) return false;
    // The trailing () sets the slots to null, which ReleaseTextures relies on for slots not yet
    // filled.
    m_ppElements = new (std::nothrow) CTextureElement*[count]();
    if (!m_ppElements) return false;
    m_nElements = count;
    return true;
}

// ReleaseAll will delete the element, so it must come from new.
bool CTextureElementArray::SetElement(UINT index, CTextureElement* element)
{
    if (index >= m_nElements) return false;
    m_ppElements[index] = element;
    return true;
}

CTextureElement* CTextureElementArray::GetElementOfSprite(DWORD sprite) const
{
    // The low 16 bits select the record: sprite 0x00030005 reads record 5, at byte 140. The
    // element index is copied out with memcpy because the records are plain bytes with no promised
    // alignment.
    const DWORD index = sprite & 0xFFFF;
    if (index >= m_nSprites || !m_pSprites) return nullptr;
    DWORD element;
    std::memcpy(&element, m_pSprites + static_cast<std::size_t>(index) * 28, 4);
    // A record naming an element beyond the array yields nothing.
    if (element >= m_nElements) return nullptr;
    return m_ppElements[element];
}
