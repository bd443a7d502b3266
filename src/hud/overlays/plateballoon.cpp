/*
 * Shows speech balloons over characters, each a frame of nine cells with a tail and the text as
 * glyph quads. ShowBalloon stores a balloon with its wrapped text, Update ages it and lays out its
 * rectangles, Prepare turns the visible ones into quads in three layers, and DrawBlended draws the
 * layers. The glyphs used by a frame are held from one Prepare to the next and released then, or
 * on detaching. Layers are created when first possible, so attaching works before there is a
 * device.
 */
#include "hud/overlays/plateballoon.h"

#include <algorithm>

#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "draw2d/fontcache.h"
#include "draw2d/fontmanager.h"
#include "draw2d/uitables.h"
#include "hud/overlays/accessorymanager.h"
#include "hud/overlays/platename.h"
#include "net/tern/tern_log.h"
#include "world/characters/rycharacter.h"

namespace {

// Without a data context balloons count as switched off, which blocks new ones and makes Update
// remove the existing ones.
bool BalloonsShown()
{
    CDataContext* data = CDataContext::Find();
    return data && data->GetClientFlags().IsSet(CLIENTFLAG_BALLOONS);
}

const CRyCharacter* FindWorldCharacter(DWORD id) { return FindAccessoryCharacter(id); }

RECT MeasureText(const WCHAR* text)
{
    RECT r{0, 0, 0, 0};
    if (CFontManager* fonts = CFontManager::Find()) fonts->MeasureText(text, &r, 0, -1, 0);
    return r;
}

}  // namespace

CPlateBalloon::CPlateBalloon()
    : m_layers{COverlayLayer(kCapacities[0]), COverlayLayer(kCapacities[1]), COverlayLayer(kCapacities[2])}
{}

CPlateBalloon::~CPlateBalloon()
{
    ReleaseGlyphs();
    ReleaseLayers();
}

// Only missing layers are created, so it can be called every frame and picks up where an earlier
// failure stopped.
bool CPlateBalloon::CreateLayers(C3DDevice* device)
{
    if (!device) return false;
    for (COverlayLayer& layer : m_layers)
        if (!layer.Exists() && !layer.Create(device)) return false;
    return true;
}

void CPlateBalloon::ReleaseLayers()
{
    for (COverlayLayer& layer : m_layers) layer.Release();
}

void CPlateBalloon::ReleaseGlyphs()
{
    // A held value has the glyph's page in the upper 16 bits and its index in the lower 16. Each
    // entry stands for one AcquireGlyph, so a glyph used twice is released twice.
    for (int glyph : m_heldGlyphs) ReleaseGlyph(glyph >> 16, glyph & 0xFFFF);
    m_heldGlyphs.clear();
}

int CPlateBalloon::OnCommand(int command, void* parameter)
{
    if (command != 0) return 0;
    if (const auto* c = static_cast<const SBalloonCommand*>(parameter))
        ShowBalloon(c->characterId, c->colourKind, c->text);
    return 1;
}

bool CPlateBalloon::Attach(IAccessoryScene* scene)
{
    if (!scene) return false;
    m_pScene = scene;
    // Having no device yet is no failure; Prepare creates the layers later.
    return !GetDevice() || CreateLayers(GetDevice());
}

void CPlateBalloon::Detach(IAccessoryScene* scene)
{
    if (!scene || scene != m_pScene) return;
    m_pScene = nullptr;
    ReleaseGlyphs();
    ReleaseLayers();
    m_balloons.clear();
}

bool CPlateBalloon::OnResetDevice(C3DDevice* device)
{
    if (m_pScene) CreateLayers(device);
    return true;
}

namespace {

// The colour of a balloon's text: black, or for the chat kinds 1 to 3 the
// kind's chat colour at eight tenths.
D3DCOLOR BalloonTextColour(int colourKind)
{
    CDataContext* data = CDataContext::Find();
    if (colourKind < 1 || colourKind > 3 || !data) return 0xFF000000u;
    const DWORD c = data->GetClientFlags().GetChatColour(colourKind);
    // Integer arithmetic rounds down for each channel: 0x80C0FF becomes 102, 153 and 204, so the
    // result is 0xFF6699CC.
    const DWORD r = ((c >> 16) & 0xFF) * 8 / 10, g = ((c >> 8) & 0xFF) * 8 / 10, bl = (c & 0xFF) * 8 / 10;
    return 0xFF000000u | r << 16 | g << 8 | bl;
}

}  // namespace

void CPlateBalloon::ShowBalloon(DWORD id, int colourKind, const WCHAR* text)
{
    if (!BalloonsShown() || id == 0) return;
    const CRyCharacter* c = FindWorldCharacter(id);
    if (!c || c->IsSpecialKind() || !c->IsDrawable()) return;
    // The old balloon goes before the text is looked at, so an empty text simply removes it. It
    // also frees its place, so replacing a balloon at the limit does not push out another
    // character's.
    m_balloons.erase(id);
    if (!text || !*text) return;
    const CGameCore* core = GetAccessoryGameCore();
    if (!core->IsAtSea()) {
        const CCoreCharacter* own = core->GetMyCharacter();
        if (!own) return;
        const float dx = own->m_vPosition[0] - c->m_vPosition[0], dy = own->m_vPosition[1] - c->m_vPosition[1],
                    dz = own->m_vPosition[2] - c->m_vPosition[2];
        // 2560000 is 1600 squared, which saves the square root. On land a speaker at 1600 or
        // farther from the own character gets no balloon; at sea there is no such limit.
        if (!(dx * dx + dy * dy + dz * dz < 2560000.0f)) return;
    }
    // At the limit the balloon with the least life left gives way, but only if it has under 20
    // left. Of lives 25, 18 and 12 the one with 12 goes; if all have 20 or more, the new balloon
    // is not shown.
    if (int(m_balloons.size()) >= kMaxBalloons) {
        auto least = m_balloons.end();
        for (auto it = m_balloons.begin(); it != m_balloons.end(); ++it)
            if (it->second->life < 20.0f && (least == m_balloons.end() || it->second->life < least->second->life))
                least = it;
        if (least == m_balloons.end()) return;
        m_balloons.erase(least);
    }
    auto balloon = std::make_unique<CBalloonParam>();
    balloon->characterId = id;
    balloon->colourKind = colourKind;
    balloon->life = kLife;
    CString line(text);
    const RECT size = MeasureText(line.GetString());
    // With 8 of padding on either side, 16 is the text width at which the frame's two corner
    // columns of 16 just meet, so narrower text is lengthened by a space.
    if (size.right - size.left < 16) line += u' ';
    if (CFontManager* fonts = CFontManager::Find()) fonts->WrapText(balloon->text, line.GetString(), 128);
    // Without a font manager nothing was wrapped and the text is still empty, so no balloon is
    // stored.
    if (balloon->text.IsEmpty()) return;
    tern_log("Note: balloon over %lu in colour 0x%08lX\n", static_cast<unsigned long>(id),
             static_cast<unsigned long>(BalloonTextColour(colourKind)));
    m_balloons[id] = std::move(balloon);
}

BOOL CPlateBalloon::HasBalloon(DWORD id) const { return m_pScene && m_balloons.count(id) ? TRUE : FALSE; }

const CBalloonParam* CPlateBalloon::GetBalloon(DWORD id) const
{
    const auto it = m_balloons.find(id);
    return it == m_balloons.end() ? nullptr : it->second.get();
}

void CPlateBalloon::Update(float elapsed)
{
    if (!m_pScene) return;
    const bool shown = BalloonsShown();
    for (auto it = m_balloons.begin(); it != m_balloons.end();) {
        CBalloonParam& b = *it->second;
        b.life -= elapsed;
        const CRyCharacter* c = FindWorldCharacter(b.characterId);
        // A negative life sends the balloon through the same removal as one that ran out.
        if (!shown || !c || !c->IsDrawable()) b.life = -1.0f;
        if (b.life <= 0.0f) {
            it = m_balloons.erase(it);
            continue;
        }
        // Layout failing only hides the balloon for now; it keeps ageing and can show again.
        // Prepare reads the rectangles set here.
        b.visible = Layout(b);
        ++it;
    }
}

// Computes body, tail and depth from the character's screen point. It returns false if the point
// cannot be projected or the body lies wholly off the desktop, and the balloon is then not drawn.
bool CPlateBalloon::Layout(CBalloonParam& b)
{
    const CRyCharacter* c = FindWorldCharacter(b.characterId);
    CCamera* camera = m_pScene->GetAccessoryCamera();
    if (!c || !camera) return false;
    SScreenProjection projection;
    projection.InitFromCharacter(camera, *c);
    const SIZE screen = GetBackBufferSize(GetDevice());
    if (!ProjectToScreen(projection, UINT(screen.cx), UINT(screen.cy))) return false;
    const RECT text = MeasureText(b.text.GetString());
    const int w = text.right - text.left, h = text.bottom - text.top;
    const RECT desktop = GetAccessoryDesktopRect();
    const int desktopWidth = desktop.right - desktop.left;
    if (desktopWidth <= 0 || desktop.bottom <= desktop.top) return false;
    // Rounds the point up to a multiple of 8, so 101 becomes 104 and 96 stays. The balloon thus
    // moves in steps of 8 and not with every pixel.
    const int ax = int((projection.a.x + 7.0f) / 8.0f) * 8;
    const int ay = int((projection.a.y + 7.0f) / 8.0f) * 8;
    // The body shifts against the point in proportion to its place on the desktop. On a width of
    // 1024 with text 100 wide, a point at 512 gives left 462, which is centred. A point at 1024
    // gives 924, which the second case below changes to 934. Both cases keep the tail, 8 to each
    // side of the point, within the body's width.
    int left = ax - w * ax / desktopWidth;
    if (left >= ax - 8)
        left = ax - 6;
    else if (left + w <= ax + 8)
        left = ax - w + 10;
    // 16 stands in when there is no name plate accessory or it answers with a negative height.
    int plateHeight = 16;
    if (const auto* plates =
            dynamic_cast<const CPlateName*>(CAccessoryManager::Current().GetAccessory(ACCESSORY_PLATE_NAME))) {
        const int height = plates->GetNamePlateHeight(int(b.characterId));
        if (height >= 0) plateHeight = height;
    }
    // With ay 400, text height 16 and plate height 16, top is 344, the body spans 336 to 368 and
    // the tail 365 to 381, ending 3 above the plate's upper edge at 384.
    const int top = ay - h - 24 - plateHeight;
    b.body = RECT{left - 8, top - 8, left + w + 8, top + h + 8};
    // Only the body is tested, and merely touching the desktop's edge counts as outside.
    if (!(b.body.left < desktop.right && desktop.left < b.body.right && b.body.top < desktop.bottom &&
          desktop.top < b.body.bottom))
        return false;
    b.tail = RECT{ax - 8, b.body.bottom - 3, ax + 8, b.body.bottom + 13};
    b.depth = projection.a.z;
    return true;
}

// Places the characters from the body's inner corner and acquires their glyphs. Lines are 20 apart
// and each quad is 16 high.
void CPlateBalloon::LayoutGlyphs(CBalloonParam& b)
{
    const CFontManager* fonts = CFontManager::Find();
    float x = float(b.body.left + 8), y = float(b.body.top + 8);
    const CString& text = b.text;
    for (int i = 0; i < text.GetLength(); ++i) {
        const WCHAR ch = text[i];
        if (ch == 13 || ch == 10) {
            // A carriage return has already broken the line, so the line feed after it must not
            // break it again.
            if (ch == 10 && i > 0 && text[i - 1] == 13) continue;
            x = float(b.body.left + 8);
            y += 20.0f;
            continue;
        }
        const float advance = fonts ? float(fonts->GetCharSize(ch).cx) : 0.0f;
        const int glyph = AcquireGlyph(ch);
        if (glyph >= 0) {
            // Held even if its page is not one of the two drawn, because each acquired glyph has
            // to be released. A character without a glyph still moves x on and leaves a gap.
            m_heldGlyphs.push_back(glyph);
            const int page = glyph >> 16;
            if (page == 0 || page == 1) b.words[page].push_back({glyph, x, y, x + advance, y + 16.0f});
        }
        x += advance;
    }
}

void CPlateBalloon::WriteFrame(const CBalloonParam& b)
{
    COverlayLayer& layer = m_layers[LAYER_FRAME];
    // Ten quads are the nine cells and the tail, so a frame is written whole or not at all.
    if (!layer.HasRoom(10)) return;
    const float L = float(b.body.left), T = float(b.body.top), R = float(b.body.right), B = float(b.body.bottom);
    // The corners keep a size of 16 and the middle column and row stretch. A body 116 wide has
    // columns of 16, 84 and 16.
    const float xs[4] = {L, L + 16, R - 16, R};
    const float ys[4] = {T, T + 16, B - 16, B};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            float uv[4];
            // Cells run row by row from graphic 343, so row 2, column 1 is 350, and the tail
            // follows as 352. The layer is drawn with the texture of 343 alone, so all ten
            // graphics must lie in that texture.
            GetGraphicUV(DWORD(343 + row * 3 + col), uv);
            layer.AddQuad(xs[col], ys[row], xs[col + 1], ys[row + 1], uv, 0xFFFFFFFFu, b.depth);
        }
    float uv[4];
    GetGraphicUV(352, uv);
    layer.AddQuad(float(b.tail.left), float(b.tail.top), float(b.tail.right), float(b.tail.bottom), uv, 0xFFFFFFFFu,
                  b.depth);
}

// Works in two passes, because Begin needs the triangle counts before any quad can be written: the
// first lays out glyphs and counts, the second writes.
void CPlateBalloon::Prepare(C3DDevice* device)
{
    for (COverlayLayer& layer : m_layers) layer.Clear();
    ReleaseGlyphs();
    if (!m_pScene) return;
    if (device) SetDevice(device);
    if (!CreateLayers(GetDevice())) return;
    UINT counts[LAYER_COUNT] = {};
    for (auto& [id, b] : m_balloons) {
        b->words[0].clear();
        b->words[1].clear();
        if (b->visible) LayoutGlyphs(*b);
        // 20 triangles are the ten quads of a frame. Hidden balloons are counted too, which only
        // reserves more than is used, since End counts what was really written.
        counts[LAYER_FRAME] += 20;
        counts[LAYER_PAGE0] += 2 * UINT(b->words[0].size());
        counts[LAYER_PAGE1] += 2 * UINT(b->words[1].size());
    }
    for (int i = 0; i < LAYER_COUNT; ++i)
        if (counts[i]) m_layers[i].Begin(counts[i]);
    for (auto& [id, b] : m_balloons) {
        if (!b->visible) continue;
        if (m_layers[LAYER_FRAME].IsOpen()) WriteFrame(*b);
        const D3DCOLOR colour = BalloonTextColour(b->colourKind);
        for (int page = 0; page < 2; ++page) {
            COverlayLayer& layer = m_layers[LAYER_PAGE0 + page];
            // A balloon's text is written whole or not at all.
            if (!layer.HasRoom(UINT(b->words[page].size()))) continue;
            for (const CBalloonParam::CWord& w : b->words[page]) {
                float uv[4];
                // The glyph is still held here, from LayoutGlyphs in the first pass until the next
                // ReleaseGlyphs.
                GetGlyphUV(w.glyph >> 16, w.glyph & 0xFFFF, uv);
                layer.AddQuad(w.x0, w.y0, w.x1, w.y1, uv, colour, b->depth);
            }
        }
    }
    // Every opened layer has to be unlocked before drawing; for one that was not opened End does
    // nothing.
    for (COverlayLayer& layer : m_layers) layer.End();
}

void CPlateBalloon::DrawBlended(C3DDevice* device)
{
    if (!device || IsHudHiddenByEvent(m_pScene)) return;
    CDXStateStack& stack = device->GetStateStack();
    stack.Push(*device);
    // Needed because the two triangles of a layer quad wind in opposite directions.
    device->SetCullMode(D3DCULL_NONE);
    device->SetMultiSampleAntiAlias(FALSE);
    device->SetLighting(FALSE);
    device->SetFogEnable(FALSE);
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device->SetAlphaTestEnable(TRUE);
    // The limit is 80 of 255. Pixels below it are discarded without writing depth, so the clear
    // parts around a balloon do not hide what is drawn behind them later.
    device->SetAlphaFunc(D3DCMP_GREATEREQUAL, 0.3137255f);
    device->SetZEnable(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetVertexBlendCount(0);
    device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetWorldMatrix(identity, 0);
    device->SetFVF(OVERLAY_FVF);
    device->SetDeviceTexture(0, nullptr);
    device->SetColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    for (int i = 0; i < LAYER_COUNT; ++i) {
        if (!m_layers[i].GetTriangles()) continue;
        // The frame's cells are stretched to the body's size and are filtered linearly, while
        // glyphs are sampled by point.
        const DWORD filter = i == LAYER_FRAME ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        device->SetTextureFilter(0, filter, filter);
        IDirect3DTexture9* texture = nullptr;
        if (i == LAYER_FRAME) {
            texture = GetGraphicTexture(343);
        } else if (CTextureElement* page = GetGlyphPageTexture(i - LAYER_PAGE0)) {
            texture = page->GetTexture();
        }
        device->SetDeviceTexture(0, texture);
        m_layers[i].Draw(device);
    }
    // Stream and texture are unbound so that the device does not hold on to the layers' buffers or
    // the glyph pages.
    device->SetStreamSource(0, nullptr, 0);
    device->SetDeviceTexture(0, nullptr);
    device->SetMultiSampleAntiAlias(TRUE);
    stack.Pop(*device);
}
