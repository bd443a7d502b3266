/*
 * Loads cursor pictures from packed data and shows one of them, either as the device's own cursor
 * or as a textured quad laid over the frame. Loading checks the bytes first, then fills one entry
 * per cursor with a surface or a texture depending on the mode, so the mode must be set before
 * loading. Choosing a kind only records it: ApplyCursor passes it to the device in mode 0, and
 * DrawCursor reads it in the other modes. Losing or destroying the device frees the entries, and a
 * reset loads them again.
 */
#include "draw2d/drawmanagers.h"

#include <cstring>
#include <string>

#include "data/datapath.h"
#include "data/mempack.h"

// ---------------------------------------------------------------------------
// The cursor file

namespace {

// Little-endian. The top byte is cast before its shift because a value of 0x80 or more would
// otherwise reach the sign bit of an int.
DWORD ReadU32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

}  // namespace

// The index is not checked here, so it must be below count. Bytes 05 00 10 00 give the point (5,
// 16).
POINT SCursorFile::GetHotSpot(DWORD index) const
{
    const BYTE* p = hotSpots + static_cast<std::size_t>(index) * 4;
    return POINT{p[0] | (p[1] << 8), p[2] | (p[3] << 8)};
}

// The result points into data and copies nothing, so the bytes must outlive it. On failure out is
// left empty.
bool ParseCursorFile(const BYTE* data, DWORD size, SCursorFile& out)
{
    out = SCursorFile{};
    // A size below 8 is refused first, because size - 8 below is unsigned and would wrap. Dividing
    // there also keeps a huge count from overflowing: 8208 bytes leave room for (8208 - 8) / 4100
    // = 2 cursors.
    if (!data || size < 8) return false;
    const DWORD count = ReadU32(data + 4);
    // Each cursor takes 4 + 4096 bytes after the 8 of the header.
    if (count > (size - 8) / (4 + CDxCursorManager::CURSOR_BYTES)) return false;
    out.count = count;
    out.hotSpots = data + 8;
    out.pixels = data + 8 + 4 * static_cast<std::size_t>(count);
    return true;
}

void SCursorEntry::Destroy()
{
    if (surface) surface->Release();
    surface = nullptr;
    delete texture;
    texture = nullptr;
}

// ---------------------------------------------------------------------------
// CDxCursorManager

bool CDxCursorManager::LoadCursors(C3DDevice& device)
{
    std::string path;
    if (!GetDataFilePath(1, path)) return false;
    CMemPackDecodeFile file;
    if (!file.OpenPackedFile(path)) return false;
    const bool ok = LoadCursorBytes(device, file.GetData(), file.GetSize());
    file.Close();
    return ok;
}

// The old cursors go before the new bytes are parsed, so bad bytes leave none loaded.
bool CDxCursorManager::LoadCursorBytes(C3DDevice& device, const BYTE* data, DWORD size)
{
    ReleaseCursors();
    SCursorFile file;
    if (!ParseCursorFile(data, size, file)) return false;
    m_hWindow = device.GetFocusWindow();
    m_nCount = file.count;
    m_pEntries = new SCursorEntry[file.count > 0 ? file.count : 1];
    for (DWORD i = 0; i < file.count; ++i) {
        const POINT hot = file.GetHotSpot(i);
        m_pEntries[i].hotX = hot.x;
        m_pEntries[i].hotY = hot.y;
    }
    for (DWORD i = 0; i < file.count; ++i)
        if (!MakeEntry(device, m_pEntries[i], file.GetPixels(i))) return false;
    // -1 equals no kind, so the next ApplyCursor sends even kind 0 to the device.
    m_nSent = -1;
    m_nKind = 0;
    m_bShown = FALSE;
    return true;
}

// Whatever is made is stored in the entry at once, so after a failure ReleaseCursors still finds
// and frees it.
bool CDxCursorManager::MakeEntry(C3DDevice& device, SCursorEntry& entry, const BYTE* pixels)
{
    IDirect3DDevice9* d3d = device.GetDevice();
    if (!d3d) return false;
    if (m_nMode == 0) {
        if (FAILED(d3d->CreateOffscreenPlainSurface(CURSOR_SIZE, CURSOR_SIZE, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                                    &entry.surface, nullptr)) ||
            !entry.surface)
            return false;
        D3DLOCKED_RECT locked{};
        if (FAILED(entry.surface->LockRect(&locked, nullptr, 0))) return false;
        const std::size_t rowBytes = static_cast<std::size_t>(CURSOR_SIZE) * 4;
        // Rows are copied one by one because the pitch may exceed the 128 bytes of a picture row;
        // a smaller pitch limits the copy.
        const std::size_t row = locked.Pitch < CURSOR_SIZE * 4 ? static_cast<std::size_t>(locked.Pitch) : rowBytes;
        for (int y = 0; y < CURSOR_SIZE; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch,
                        pixels + static_cast<std::size_t>(y) * CURSOR_SIZE * 4, row);
        entry.surface->UnlockRect();
        return true;
    }
    static const D3DFORMAT kFormats[] = {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8};
    D3DFORMAT format = D3DFMT_UNKNOWN;
    for (D3DFORMAT f : kFormats)
        if (device.CheckTextureFormat(f, 0)) {
            format = f;
            break;
        }
    if (format == D3DFMT_UNKNOWN) return false;
    entry.texture = new CTextureElement;
    if (!entry.texture->Create(&device, CURSOR_SIZE, CURSOR_SIZE, format)) return false;
    const RECT source{0, 0, CURSOR_SIZE, CURSOR_SIZE};
    entry.texture->Blit(POINT{0, 0}, source, pixels, CURSOR_SIZE * 4, D3DFMT_A8R8G8B8);
    // One buffer serves all entries and is made with the first. A quad takes 4 x 24 = 96 bytes, so
    // 3072 bytes hold 32 of them before the ring starts over.
    if (!m_vertices.GetBuffer() && !m_vertices.Create(&device, 3072, D3DFVF_XYZRHW | D3DFVF_TEX1, 24)) return false;
    return true;
}

int CDxCursorManager::SetCursorKind(int kind)
{
    const int previous = m_nKind;
    m_nKind = kind >= 0 && static_cast<DWORD>(kind) < m_nCount ? kind : 0;
    return previous;
}

const SCursorEntry* CDxCursorManager::GetEntry(int kind) const
{
    // Released entries leave the count as it was: no entries, no cursor.
    if (!m_pEntries || kind < 0 || static_cast<DWORD>(kind) >= m_nCount) return nullptr;
    return &m_pEntries[kind];
}

bool CDxCursorManager::ApplyCursor(C3DDevice& device)
{
    const SCursorEntry* entry = GetEntry(m_nKind);
    IDirect3DDevice9* d3d = device.GetDevice();
    if (!entry || !entry->surface || m_nKind == m_nSent || !d3d) return true;
    // Noted before the call, so a kind the device refuses is not offered again until the kind
    // changes or the cursors are reloaded.
    m_nSent = m_nKind;
    return SUCCEEDED(
        d3d->SetCursorProperties(static_cast<UINT>(entry->hotX), static_cast<UINT>(entry->hotY), entry->surface));
}

void CDxCursorManager::SetPosition(C3DDevice& device, POINT screen)
{
    m_ptPosition = screen;
    if (IDirect3DDevice9* d3d = device.GetDevice())
        d3d->SetCursorPosition(screen.x, screen.y, D3DCURSOR_IMMEDIATE_UPDATE);
}

POINT CDxCursorManager::GetClientPosition() const
{
    POINT p = m_ptPosition;
    if (m_hWindow) ::ScreenToClient(m_hWindow, &p);
    return p;
}

BOOL CDxCursorManager::Show(C3DDevice& device, BOOL show)
{
    IDirect3DDevice9* d3d = device.GetDevice();
    if (!m_pEntries || !d3d) return FALSE;
    m_bShown = show;
    // ShowCursor answers whether the cursor was visible before, not whether this call worked.
    return d3d->ShowCursor(show);
}

void CDxCursorManager::DrawCursor(C3DDevice& device)
{
    if (m_nMode == 0 || !m_bShown || !m_pEntries || m_nCount == 0 || !m_vertices.GetBuffer()) return;
    const SCursorEntry& entry = m_pEntries[static_cast<DWORD>(m_nKind) % m_nCount];
    if (!entry.texture || !entry.texture->GetTexture()) return;
    const POINT client = GetClientPosition();
    const float x = static_cast<float>(client.x - entry.hotX), y = static_cast<float>(client.y - entry.hotY);
    const D3DPRESENT_PARAMETERS& pp = device.GetPresentParameters();
    const RECT back{0, 0, static_cast<LONG>(pp.BackBufferWidth), static_cast<LONG>(pp.BackBufferHeight)};
    const RECT cursor{client.x - entry.hotX, client.y - entry.hotY, client.x - entry.hotX + CURSOR_SIZE,
                      client.y - entry.hotY + CURSOR_SIZE};
    RECT visible;
    if (!IntersectRect(&visible, &cursor, &back)) return;
    // Half a texel of the 32-texel picture.
    const float lo = 1.0f / 64.0f, hi = 1.0f + 1.0f / 64.0f, size = static_cast<float>(CURSOR_SIZE);
    // Pixel centres lie on whole coordinates, so the first column samples 1/64 and the last 31/32
    // + 1/64 = 63/64, both texel centres.
    const float quad[4][6] = {
        {x, y, 1.0f, 1.0f, lo, lo},
        {x + size, y, 1.0f, 1.0f, hi, lo},
        {x, y + size, 1.0f, 1.0f, lo, hi},
        {x + size, y + size, 1.0f, 1.0f, hi, hi},
    };
    void* data = nullptr;
    if (!m_vertices.Write(sizeof quad, &data)) return;
    std::memcpy(data, quad, sizeof quad);
    m_vertices.Unlock();
    device.SetViewport(0, 0, pp.BackBufferWidth, pp.BackBufferHeight);
    if (!BeginDeviceScene(&device)) return;
    device.SetZEnable(FALSE);
    device.SetZWriteEnable(FALSE);
    device.SetFogEnable(FALSE);
    device.SetLighting(FALSE);
    device.SetAlphaTestEnable(TRUE);
    device.SetAlphaFunc(D3DCMP_GREATEREQUAL, 16.0f / 255.0f);
    device.SetAlphaBlendEnable(TRUE);
    device.SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device.SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
    SetClampAddress(&device);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_vertices.SetStream(&device, 0);
    entry.texture->SetToStage(&device, 0);
    device.SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device.DrawPrimitive(D3DPT_TRIANGLESTRIP, m_vertices.GetStartVertex(), 2);
    UnbindTextureAndStream(&device);
    device.GetDevice()->EndScene();
}

void CDxCursorManager::ReleaseCursors()
{
    if (m_pEntries) {
        // m_nCount must still be the count the array was made with; LoadCursorBytes changes it
        // only after this call.
        for (DWORD i = 0; i < m_nCount; ++i) m_pEntries[i].Destroy();
        delete[] m_pEntries;
        m_pEntries = nullptr;
    }
    m_vertices.Drop();
}

// A successful load also puts the kind back to 0 and clears the shown flag, so both have to be set
// again after a reset.
int CDxCursorManager::OnResetDevice(C3DDevice* device)
{
    ReleaseCursors();
    // A failed load leaves the cursor partly loaded; the reset stands.
    if (device) LoadCursors(*device);
    return 1;
}

CDxCursorManager& GetCursorManager() { return CDxCursorManager::Current(); }
