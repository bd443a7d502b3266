#include "world/terrain/texturesection.h"

#include <algorithm>
#include <cstring>

#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "engine3d/resources/loadstages.h"

namespace {

constexpr D3DFORMAT kFormats[CTextureSectionReader::kFormatCount] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                                                     D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_DXT3};

#pragma pack(push, 1)
struct STextureHeader {
    std::uint32_t pixelFormat;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t unused1;
    std::uint8_t stored;
    std::uint8_t full;
    std::uint8_t unused2;
};
#pragma pack(pop)
static_assert(sizeof(STextureHeader) == 12);

// The number of base-2 digits: bits(1) = 1, bits(256) = 9.
UINT Bits(UINT x)
{
    UINT n = 0;
    for (; x != 0; x >>= 1) ++n;
    return n;
}

UINT Side(UINT side, int level) { return std::max(side >> level, 1u); }

// The bytes a stored pixel takes: 32 or 24 bits of colour, or 8 of alpha.
std::size_t BytesPerPixel(DWORD pixelFormat)
{
    using Reader = CTextureSectionReader;
    return pixelFormat == Reader::kPixels32 ? 4 : (pixelFormat == Reader::kPixels24 ? 3 : 1);
}

std::uint32_t Average(std::initializer_list<std::uint32_t> pixels)
{
    std::uint32_t out = 0;
    const auto count = static_cast<std::uint32_t>(pixels.size());
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t sum = 0;
        for (std::uint32_t p : pixels) sum += (p >> shift) & 0xFF;
        out |= (sum / count) << shift;
    }
    return out;
}

}  // namespace

void CTextureList::Release()
{
    for (IDirect3DTexture9*& t : m_textures)
        if (t) t->Release(), t = nullptr;
    m_textures.clear();
}

D3DFORMAT CTextureSectionReader::DeviceFormat(int index) { return kFormats[index]; }

void CTextureSectionReader::SetUp(C3DDevice* device, DWORD flags, DWORD level)
{
    m_pDevice = device;
    m_dwFlags = flags;
    m_dwLevel = level;
    m_dwSupport = 0;
    for (int i = 0; i < kFormatCount; ++i) {
        if (device->CheckTextureFormat(kFormats[i], 0)) m_dwSupport |= 1u << i;
        if (device->CanAutoGenerateMipmaps(kFormats[i])) m_dwSupport |= 1u << (8 + i);
    }
}

bool CTextureSectionReader::Read(C3DDevice* device, IFile& view, CTextureList& out, DWORD flags, DWORD level)
{
    SetUp(device, flags, level);
    std::uint32_t header[3] = {};
    out.Release();
    if (view.Read(header, sizeof(header)) != sizeof(header)) return false;
    const std::uint32_t count = header[2];
    const DWORD size = view.GetSize(), at = view.GetPosition();
    if (std::uint64_t(count) * 4 > std::uint64_t(at <= size ? size - at : 0)) return false;
    std::vector<std::uint32_t> offsets(count);
    if (count != 0 && view.Read(offsets.data(), count * 4) != count * 4) return false;
    out.Resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!view.SeekTo(offsets[i]) || !LoadTexture(view, &out.At(i))) return false;
    }
    return true;
}

int CTextureSectionReader::ChooseFormat(DWORD pixelFormat, UINT width, UINT height) const
{
    if ((m_dwFlags & TEXTURE_SECTION_DXT3) && (m_dwSupport & (1u << FORMAT_DXT3)) && width >= 4 && height >= 4)
        return FORMAT_DXT3;
    const bool prefer16 = m_dwLevel == 2 || (m_dwLevel == 1 && (m_dwFlags & TEXTURE_SECTION_PREFER16));
    static constexpr int kColour16[] = {FORMAT_R5G6B5, FORMAT_A1R5G5B5, FORMAT_A4R4G4B4, FORMAT_X8R8G8B8,
                                        FORMAT_A8R8G8B8};
    static constexpr int kColour32[] = {FORMAT_X8R8G8B8, FORMAT_A8R8G8B8, FORMAT_R5G6B5, FORMAT_A1R5G5B5,
                                        FORMAT_A4R4G4B4};
    static constexpr int kAlpha16[] = {FORMAT_A4R4G4B4, FORMAT_A8R8G8B8, FORMAT_A1R5G5B5};
    static constexpr int kAlpha32[] = {FORMAT_A8R8G8B8, FORMAT_A4R4G4B4, FORMAT_A1R5G5B5};
    const auto first = [this](const auto& list) {
        for (int f : list)
            if (m_dwSupport & (1u << f)) return f;
        return int(FORMAT_A8R8G8B8);
    };
    if (pixelFormat == kPixels24) return prefer16 ? first(kColour16) : first(kColour32);
    return prefer16 ? first(kAlpha16) : first(kAlpha32);
}

bool CTextureSectionReader::ReadLevel(IFile& view, DWORD pixelFormat, UINT width, UINT height,
                                      std::vector<std::uint32_t>& out)
{
    const std::size_t pixels = std::size_t(width) * height;
    const std::size_t each = BytesPerPixel(pixelFormat);
    // A level larger than what is left of the file is refused before any
    // room is made for it: its sides come from the file.
    if (pixels * each > view.GetRemaining()) return false;
    const auto bytes = static_cast<DWORD>(pixels * each);
    out.resize(pixels);
    if (pixelFormat == kPixels32) return view.Read(out.data(), bytes) == bytes;
    m_scratch.resize(bytes);
    if (view.Read(m_scratch.data(), bytes) != bytes) return false;
    for (std::size_t i = 0; i < pixels; ++i) {
        const BYTE* p = &m_scratch[i * each];
        out[i] = each == 3 ? 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]
                           : std::uint32_t(p[0]) << 24 | 0x00FFFFFFu;
    }
    return true;
}

bool CTextureSectionReader::LoadTexture(IFile& view, IDirect3DTexture9** out)
{
    *out = nullptr;
    const CLoadStageScope stage(ELoadStage::Texture);
    STextureHeader h{};
    if (view.Read(&h, sizeof(h)) != sizeof(h)) return false;
    const int t = m_dwLevel == 2 ? 1 : 0;
    const UINT W = h.width, H = h.height;
    const int S = h.stored, F = h.full;
    // A texture that the level-2 skip would halve to nothing, or with no
    // level left after it, or with more levels than its sides or the
    // buffers allow, is refused.
    if (W == 0 || H == 0 || S == 0 || F == 0 || S > F || UINT(F) > Bits(std::max(W, H))) return false;
    if (t == 1 && (W < 2 || H < 2 || F < 2)) return false;
    const int f = ChooseFormat(h.pixelFormat, W >> t, H >> t);

    int A = 1, c = 1, u = 1, R = 1, s = 0;
    DWORD usage = 0;
    if (m_dwFlags & TEXTURE_SECTION_MIPMAPS) {
        A = c = u = F - t;
        R = S;
        if (S == F) {
            s = t;
        } else if (W == H && (m_dwSupport & (1u << (8 + f)))) {
            A = 1, c = 0, u = 1;
            usage = D3DUSAGE_AUTOGENMIPMAP;
        }
    } else if (S == F && t == 1) {
        R = 2, s = 1;
    }
    const int L = t + A;
    if (L > kMaxLevels || R > kMaxLevels || R > S) return false;

    if (s == 1 && !view.Skip(static_cast<LONG>(std::size_t(W) * H * BytesPerPixel(h.pixelFormat)))) return false;
    for (int k = s; k < R; ++k)
        if (!ReadLevel(view, h.pixelFormat, Side(W, k), Side(H, k), m_levels[k])) return false;

    const int n = std::min<int>({int(Bits(W)), int(Bits(H)), L});
    for (int k = R; k < L; ++k) {
        const UINT pw = Side(W, k - 1);
        const UINT lw = Side(W, k), lh = Side(H, k);
        const std::vector<std::uint32_t>& prev = m_levels[k - 1];
        std::vector<std::uint32_t>& level = m_levels[k];
        level.resize(std::size_t(lw) * lh);
        for (UINT y = 0; y < lh; ++y) {
            for (UINT x = 0; x < lw; ++x) {
                std::uint32_t& to = level[std::size_t(y) * lw + x];
                if (k < n)
                    to = Average({prev[2 * y * pw + 2 * x], prev[2 * y * pw + 2 * x + 1],
                                  prev[(2 * y + 1) * pw + 2 * x], prev[(2 * y + 1) * pw + 2 * x + 1]});
                else if (pw > 1)
                    to = Average({prev[y * pw + 2 * x], prev[y * pw + 2 * x + 1]});
                else
                    to = Average({prev[2 * y * pw + x], prev[(2 * y + 1) * pw + x]});
            }
        }
    }

    IDirect3DTexture9* texture = nullptr;
    if (FAILED(m_pDevice->GetDevice()->CreateTexture(W >> t, H >> t, UINT(c), usage, kFormats[f], D3DPOOL_MANAGED,
                                                     &texture, nullptr)) ||
        !texture)
        return false;
    const D3DFORMAT source = h.pixelFormat == kPixels24 ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8;
    for (int i = 0; i < u; ++i) {
        const UINT lw = Side(W, t + i), lh = Side(H, t + i);
        IDirect3DSurface9* surface = nullptr;
        const RECT whole{0, 0, LONG(lw), LONG(lh)};
        const bool ok =
            SUCCEEDED(texture->GetSurfaceLevel(UINT(i), &surface)) && surface &&
            SUCCEEDED(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, m_levels[t + i].data(), source, lw * 4,
                                                nullptr, &whole, D3DX_FILTER_NONE | D3DX_FILTER_DITHER, 0));
        if (surface) surface->Release();
        if (!ok) {
            texture->Release();
            return false;
        }
    }
    *out = texture;
    return true;
}

bool LoadTextureSection(C3DDevice* device, IFile& view, CTextureList& out, DWORD flags, DWORD level)
{
    CTextureSectionReader reader;
    return reader.Read(device, view, out, flags, level);
}
