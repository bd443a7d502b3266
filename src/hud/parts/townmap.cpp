/*
 * Shows the current town's picture with a marker for the own character and a tooltip for the
 * facility under the cursor. OnOpen prepares buffers and texture; Update makes whichever is
 * missing, rewrites the marker and sets m_bMarkerWritten, without which Draw shows nothing, not
 * even the picture. The vertex buffers are dropped on device loss and on a change of screen size,
 * while the texture is in the managed pool and outlives a device reset.
 */
#include "hud/parts/townmap.h"

#include <cstring>
#include <string>

#include "data/datapath.h"
#include "data/gamecore.h"
#include "data/inlinerecords.h"
#include "data/mapblocks.h"
#include "draw2d/graphicset.h"
#include "engine3d/resources/loadstages.h"
#include "game/affairs/affairstack.h"
#include "hud/parts/kompasmap.h"
#include "hud/parts/skillpanel.h"
#include "settings/options.h"
#include "ui/screenoverlays.h"
#include "world/characters/rycharacter.h"

namespace {

// The texture edges are shifted by half a texel of the 256-texel side: 0.5 / 256 = 1 / 512. The
// right edge is (180 - 0.5) / 256 = 359 / 512 and the bottom (140 - 0.5) / 256 = 279 / 512, so the
// span is still 180 x 140 texels, one for each pixel.
constexpr float kHalfTexel = -1.0f / 512.0f;
constexpr float kRight = 359.0f / 512.0f;
constexpr float kBottom = 279.0f / 512.0f;
constexpr float kMarkerCorners[4][2] = {{-3.0f, -4.0f}, {3.0f, -4.0f}, {-3.0f, 4.0f}, {3.0f, 4.0f}};
constexpr float kMarkerUV[4][2] = {{0.0625f, 0.0625f}, {0.855f, 0.0625f}, {0.0625f, 1.0f}, {0.855f, 1.0f}};

// The picture's rows into locked bits in the format.
void WriteRows(D3DFORMAT format, const std::vector<BYTE>& pixels, BYTE* bits, int pitch)
{
    // The source has four bytes a pixel and no padding between rows. The target advances by the
    // locked pitch, which can be wider than the picture's row.
    const int formatClass = CKompasMap::GetFormatClass(format);
    for (int y = 0; y < TOWN_MAP_HEIGHT; ++y) {
        const BYTE* from = pixels.data() + static_cast<size_t>(y) * TOWN_MAP_WIDTH * 4;
        BYTE* row = bits + static_cast<ptrdiff_t>(y) * pitch;
        if (formatClass == CKompasMap::FORMAT_8888) {
            std::memcpy(row, from, static_cast<size_t>(TOWN_MAP_WIDTH) * 4);
            continue;
        }
        for (int x = 0; x < TOWN_MAP_WIDTH; ++x) {
            DWORD argb = 0;
            std::memcpy(&argb, from + static_cast<size_t>(x) * 4, 4);
            // Formats other than 8888 are written as 16-bit pixels, so the target moves two bytes
            // for four read.
            const WORD value = static_cast<WORD>(CKompasMap::ConvertPixel(formatClass, argb));
            std::memcpy(row + static_cast<size_t>(x) * 2, &value, 2);
        }
    }
}

}  // namespace

CTownMap::CTownMap(IOperationScene* scene) : COperationParts(scene)
{
    if (C3DDevice* device = SceneDevice()) device->AddDeviceMemory(this);
}

CTownMap::~CTownMap()
{
    DropBuffers();
    ReleaseTexture();
}

void CTownMap::OnOpen()
{
    // Cleared so that Draw waits for the first Update after opening.
    m_bMarkerWritten = FALSE;
    CreateBuffers();
    LoadMapTexture();
    COperationParts::OnOpen();
}

void CTownMap::OnClose()
{
    DropBuffers();
    ReleaseTexture();
    COperationParts::OnClose();
}

int CTownMap::OnResetDevice(C3DDevice*)
{
    DropBuffers();
    CreateBuffers();
    // The texture needs no work here, since Direct3D restores managed resources itself; the answer
    // depends on the marker buffer.
    return m_marker.GetBuffer() != nullptr;
}

RECT CTownMap::GetRect() const
{
    if (!m_pScene) return RECT{0, 0, 0, 0};
    const RECT screen = m_pScene->GetHudScreenRect();
    const LONG w = screen.right - screen.left, h = screen.bottom - screen.top;
    // On a 1024 x 768 screen this gives (840, 626, 1020, 766).
    return RECT{w - 184, h - 142, w - 4, h - 2};
}

void CTownMap::DropBuffers()
{
    m_picture.Drop();
    m_marker.Drop();
}

void CTownMap::ReleaseTexture()
{
    if (m_pTexture) m_pTexture->Release();
    // The null pointer makes a second call harmless, as when the destructor runs after OnClose,
    // and tells Update to load again.
    m_pTexture = nullptr;
}

D3DFORMAT CTownMap::GetTextureFormat() const
{
    D3DSURFACE_DESC desc{};
    return m_pTexture && SUCCEEDED(m_pTexture->GetLevelDesc(0, &desc)) ? desc.Format : D3DFMT_UNKNOWN;
}

// Writes the picture's corners at each call, from the rectangle of that moment. This is why a
// change of screen size drops the buffers: the next Update finds them missing and comes back here.
BOOL CTownMap::CreateBuffers()
{
    C3DDevice* device = SceneDevice();
    if (!device) return FALSE;
    if (!m_picture.GetBuffer() &&
        !m_picture.Create(device, kPictureBytes, SCREEN_COLOUR_FVF, sizeof(SScreenColourVertex)))
        return FALSE;
    void* data = nullptr;
    if (!m_picture.Write(kPictureBytes, &data)) return FALSE;
    m_nPictureStart = m_picture.GetStartVertex();
    const RECT r = GetRect();
    const auto l = static_cast<float>(r.left), t = static_cast<float>(r.top), rr = static_cast<float>(r.right),
               b = static_cast<float>(r.bottom);
    auto* v = static_cast<SScreenColourVertex*>(data);
    // Strip order is top left, bottom left, top right, bottom right. The marker uses another
    // order, top left, top right, bottom left, bottom right, which also makes a valid strip.
    v[0] = {l, t, 1.0f, 1.0f, 0xFFFFFFFFu, kHalfTexel, kHalfTexel};
    v[1] = {l, b, 1.0f, 1.0f, 0xFFFFFFFFu, kHalfTexel, kBottom};
    v[2] = {rr, t, 1.0f, 1.0f, 0xFFFFFFFFu, kRight, kHalfTexel};
    v[3] = {rr, b, 1.0f, 1.0f, 0xFFFFFFFFu, kRight, kBottom};
    m_picture.Unlock();
    // The marker buffer is just created here; Update fills it.
    if (!m_marker.GetBuffer()) m_marker.Create(device, kMarkerBytes, SCREEN_COLOUR_FVF, sizeof(SScreenColourVertex));
    return m_marker.GetBuffer() != nullptr;
}

// Overwrites m_pTexture without releasing it, so no texture may be held when this is called. Image
// 0 means there is no picture to load. The compressed texture is tried first, and a failure there
// falls through to the format the options choose.
BOOL CTownMap::LoadMapTexture()
{
    const CLoadStageScope stage(ELoadStage::Texture);
    SHudTownMap map;
    if (m_pScene) m_pScene->GetHudTownMap(map);
    if (map.image == 0) return FALSE;
    std::string path;
    CMapBlockFile file;
    std::vector<BYTE> pixels;
    if (!GetDataFilePath(33, path) || !file.OpenFile(path) || !ReadTownMapImage(file, map.image, pixels)) return FALSE;
    file.Close();
    if (CreateCompressedTexture(pixels)) return TRUE;

    C3DDevice* device = SceneDevice();
    if (!device) return FALSE;
    const D3DFORMAT format = GetGameOptions().ChooseMapTextureFormat(*device);
    m_pTexture = device->CreateDeviceTexture(kTextureSide, kTextureSide, 1, 0, format, D3DPOOL_MANAGED);
    if (!m_pTexture) return FALSE;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(m_pTexture->LockRect(0, &locked, nullptr, 0))) {
        WriteRows(format, pixels, static_cast<BYTE*>(locked.pBits), locked.Pitch);
        m_pTexture->UnlockRect(0);
    }
    return TRUE;
}

BOOL CTownMap::CreateCompressedTexture(const std::vector<BYTE>& pixels)
{
    C3DDevice* device = SceneDevice();
    // DXT3 is passed over when compression is switched off, when the options choose full 8888
    // pixels or when the device lacks the format. The size test keeps D3DX from reading beyond a
    // short pixel buffer.
    if (!device || GetGameOptions().GetNoCompression() != 0 ||
        GetGameOptions().ChooseMapTextureFormat(*device) == D3DFMT_A8R8G8B8 ||
        !device->CheckTextureFormat(D3DFMT_DXT3, 0) || pixels.size() < TOWN_MAP_BYTES)
        return FALSE;
    IDirect3DTexture9* compressed =
        device->CreateDeviceTexture(kTextureSide, kTextureSide, 1, 0, D3DFMT_DXT3, D3DPOOL_MANAGED);
    if (!compressed) return FALSE;
    // The image's own 8888 pixels are compressed where they lie, into the
    // texture's top left; the rest of the texture stays clear, as the map
    // shows no more than its image.
    IDirect3DSurface9* to = nullptr;
    // Serves as both source and target rectangle, so the pixels are copied one to one without
    // scaling. Both sides are multiples of four, matching DXT3's 4 x 4 blocks.
    const RECT area{0, 0, TOWN_MAP_WIDTH, TOWN_MAP_HEIGHT};
    const BOOL filled = SUCCEEDED(compressed->GetSurfaceLevel(0, &to)) &&
                        SUCCEEDED(D3DXLoadSurfaceFromMemory(to, nullptr, &area, pixels.data(), D3DFMT_A8R8G8B8,
                                                            TOWN_MAP_WIDTH * 4, nullptr, &area, D3DX_FILTER_NONE, 0));
    // GetSurfaceLevel adds a reference, which must be given back whether or not the load
    // succeeded.
    if (to) to->Release();
    if (!filled) {
        compressed->Release();
        return FALSE;
    }
    // The member is set just on success, so after a failure the caller can still make its
    // uncompressed texture.
    m_pTexture = compressed;
    return TRUE;
}

void CTownMap::PlaceMarker(const SHudTownMap& map, const float position[4], const float facing[4], POINT origin,
                           float corners[4][2])
{
    // A divisor below 1 counts as 1, which rules out division by zero.
    const float divisor = static_cast<float>(map.divisor < 1 ? 1 : map.divisor);
    // World units become picture pixels. With an origin of 1000, a divisor of 10 and a position of
    // 1900, x is 90.
    float x = (position[0] - static_cast<float>(map.originX)) / divisor;
    float z = (position[2] - static_cast<float>(map.originZ)) / divisor;
    float direction[4] = {facing[0], facing[1], facing[2], 0.0f};
    if (map.rotate != 0) {
        // A quarter turn about the map's centre: (x, z) becomes (180 - z, x).
        const float turned = 180.0f - z;
        // The turned x is worked out beforehand because z is overwritten here. The point (90, 40)
        // ends at (140, 90).
        z = x;
        x = turned;
        // The facing takes the same quarter turn without the 180 offset, since it is a direction
        // and not a place; otherwise the marker would point the wrong way on a turned map.
        direction[0] = -facing[2];
        direction[2] = facing[0];
    }
    D3DXMATRIX m = MatrixFromFlowDirection(direction);
    // World x and z serve as screen x and y, so the picture's corner is added to _41 and _43.
    m._41 = x + static_cast<float>(origin.x);
    m._42 = 0.0f;
    m._43 = z + static_cast<float>(origin.y);
    TransformMarkerCorners(m, kMarkerCorners, corners);
}

void CTownMap::Update(float)
{
    // Reset first, so a missing character or a failed write hides the map instead of leaving an
    // old marker on it.
    m_bMarkerWritten = FALSE;
    if (!m_picture.GetBuffer() || !m_marker.GetBuffer()) CreateBuffers();
    if (!m_pTexture) LoadMapTexture();

    const auto* own = dynamic_cast<const CRyCharacter*>(GetHudOwnCharacter());
    void* data = nullptr;
    // The marker's four vertices take as many bytes as the picture's, hence kPictureBytes; the
    // marker buffer has room for 1792 / 112 = 16 such writes. The start vertex is read after the
    // write for Draw to use.
    if (own && own->IsActiveAndLoaded() && m_marker.GetBuffer() && m_marker.Write(kPictureBytes, &data)) {
        m_nMarkerStart = m_marker.GetStartVertex();
        SHudTownMap map;
        if (m_pScene) m_pScene->GetHudTownMap(map);
        const RECT r = GetRect();
        PlaceMarker(map, own->m_vPosition, own->m_vHeading, POINT{r.left, r.top}, m_corners);
        auto* v = static_cast<SScreenColourVertex*>(data);
        for (int i = 0; i < 4; ++i)
            v[i] = {m_corners[i][0], m_corners[i][1], 1.0f, 1.0f, 0xFFFFFFFFu, kMarkerUV[i][0], kMarkerUV[i][1]};
        m_marker.Unlock();
        m_bMarkerWritten = TRUE;
    }
    UpdateTooltip();
}

void CTownMap::UpdateTooltip()
{
    SHudTownMap map;
    if (!m_pScene || !m_pScene->GetHudTownMap(map) || !map.elements) return;
    const POINT cursor = GetHudCursorPosition();
    const RECT r = GetRect();
    if (!PtInRect(&r, cursor)) return;
    // The hit test works in picture pixels: with the rectangle at (840, 626), a cursor at (900,
    // 700) is tested as (60, 74). An id of 0 means nothing was hit.
    const LONG id = map.elements->HitTest(POINT{cursor.x - r.left, cursor.y - r.top});
    if (id == 0) return;
    const CGameCore* core = GetAffairStack().GetGameCore();
    const CString name = core ? core->GetTownFuncName(id) : CString();
    // The tooltip is anchored to a single pixel 24 above the cursor.
    ShowTooltip(RECT{cursor.x, cursor.y - 24, cursor.x + 1, cursor.y - 23}, name.GetString());
}

void CTownMap::Draw()
{
    C3DDevice* device = DrawDevice();
    if (!HasScene() || !m_bMarkerWritten || !device) return;
    const RECT screen = m_pScene->GetHudScreenRect();
    // The vertices hold screen positions, so the viewport covers the whole screen and not just the
    // map's rectangle.
    device->SetViewport(0, 0, DWORD(screen.right - screen.left), DWORD(screen.bottom - screen.top));
    device->UpdateCamera();
    if (!BeginDeviceScene(device)) return;
    CGraphicManager* graphics = GetGraphicManager();
    if (m_picture.GetBuffer() && m_marker.GetBuffer() && m_pTexture) {
        device->SetAlphaTestEnable(TRUE);
        device->SetAlphaBlendEnable(TRUE);
        device->SetZWriteEnable(FALSE);
        device->SetZEnable(FALSE);
        device->SetFogEnable(FALSE);
        device->SetLighting(FALSE);
        device->SetCullMode(D3DCULL_NONE);
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        // The picture's left and top texture coordinates lie slightly below 0; clamping repeats
        // the border texels there, where wrapping would bring in the far side of the texture.
        SetClampAddress(device);
        SetLinearFilter(device, FALSE);
        // Pixels with an alpha of 16 or less out of 255 are dropped.
        device->SetAlphaFunc(D3DCMP_GREATER, 16.0f / 255.0f);
        device->SetFVF(SCREEN_COLOUR_FVF);
        device->SetDeviceTexture(0, m_pTexture);
        m_picture.SetStream(device, 0);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_nPictureStart, 2);
        m_marker.SetStream(device, 0);
        device->SetDeviceTexture(0, graphics ? graphics->GetTexture(kMarkerGraphic) : nullptr);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_nMarkerStart, 2);
        SetLinearFilter(device, TRUE);
        device->SetDeviceTexture(0, nullptr);
        device->SetStreamSource(0, nullptr, 0);
        device->SetZEnable(TRUE);
        device->SetZWriteEnable(TRUE);
    }
    // Stands outside the block because the scene was begun even when a buffer or the texture is
    // missing.
    device->GetDevice()->EndScene();
}
