/*
 * Turns pop commands into short-lived glyph quads over a character, and hover requests into a
 * one-frame label box. A pop command becomes a list entry with a slot and a life. Update ages the
 * entries and projects them to the screen, Prepare writes the visible ones into a normal and a
 * flash layer per kind, and DrawOverEffects draws the normal layers before the flash ones. Update
 * has to run before Prepare, because a pop counts as invisible until it has been laid out. The
 * label works the other way round: Prepare uses up the stored target and builds the sprites,
 * DrawScreen shows them, and the next Update empties them.
 */
#include "hud/overlays/platepop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/gamecore.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/fontmanager.h"
#include "draw2d/graphicset.h"
#include "draw2d/sprite.h"
#include "draw2d/uitables.h"
#include "world/characters/rycharacter.h"
#include "hud/overlays/screenlink.h"

namespace {

const CRyCharacter* FindWorldCharacter(DWORD id) { return FindAccessoryCharacter(id); }

// Without a graphic manager the size is empty, and Layout then hides pops whose size depends on
// it.
SIZE GraphicSize(DWORD graphic)
{
    const CGraphicManager* graphics = GetGraphicManager();
    return graphics ? graphics->GetSize(graphic) : SIZE{0, 0};
}

// Repeated linear interpolation of the control values.
template <size_t N>
float Bezier(const float (&control)[N], float t)
{
    // Works on a copy, as each round overwrites the values with one fewer interpolated value until
    // v[0] is the curve point. For the PopScale controls at t = 0.5 the rounds give 2.1, 1.3, 0.2,
    // 1.0, then 1.7, 0.75, 0.6, then 1.225, 0.675, and finally 0.95.
    float v[N];
    std::copy(control, control + N, v);
    for (size_t n = N - 1; n > 0; --n)
        for (size_t i = 0; i < n; ++i) v[i] = v[i] + (v[i + 1] - v[i]) * t;
    return v[0];
}

// The clamp keeps an alpha outside 0..255 from wrapping when it is shifted into the top byte.
D3DCOLOR White(int alpha) { return (DWORD(std::clamp(alpha, 0, 255)) << 24) | 0x00FFFFFFu; }

// The comparisons are strict, so rectangles that merely share an edge do not intersect.
bool Intersects(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// Starts and ends at 1 with an overshoot between: about 1.59 at t = 0.25, then slightly under 1
// (0.95 at t = 0.5) before it settles.
float PopScale(float t)
{
    static const float kControl[5] = {1.0f, 3.2f, -0.6f, 1.0f, 1.0f};
    return Bezier(kControl, t);
}

// The curve equals (1 - t)^2 * (1 - 2.5t), which is negative after t = 0.4, so the clamp ends the
// flash there. A pop with a total life of 5 seconds flashes for its first 2.
float PopFlash(float t)
{
    static const float kControl[4] = {1.0f, -0.5f, 0.0f, 0.0f};
    return std::max(0.0f, Bezier(kControl, t));
}

CString FormatPopNumber(int value)
{
    // Zero needs its own return: it takes no sign, and the digit loop below would yield no digit
    // for it.
    if (value == 0) return CString(u"0");
    // The magnitude in 64 bits: the lowest 32-bit value has no 32-bit
    // absolute value.
    const long long magnitude = std::llabs(static_cast<long long>(value));
    CString text(value > 0 ? u"+" : u"-");
    CString digits;
    for (long long m = magnitude; m > 0; m /= 10) digits.Insert(0, WCHAR(u'0' + int(m % 10)));
    return text + digits;
}

SIZE CPopParamDec::GetSize() const
{
    // Digits advance by 8 and the last cell is 12 wide, hence 8n + 4: "+25" is 28 wide. Every
    // non-zero number carries a sign, so the one-character case is "0". These steps must match
    // those in BuildGlyphs.
    const int n = text.GetLength();
    if (n == 0) return SIZE{0, 0};
    if (n == 1) return SIZE{12, 18};
    return SIZE{8 * n + 4, 36};
}

SIZE CPopParamImage::GetSize() const { return graphic < 0 ? SIZE{0, 0} : GraphicSize(DWORD(graphic)); }

// Digits advance by 12 in cells 18 wide, so n digits span 12n + 6, and the label's width is added
// to that. The text "12" gives 30 plus the label.
SIZE CPopParamCombo::GetSize() const
{
    const SIZE label = GraphicSize(CPlatePop::kComboLabel);
    return SIZE{label.cx + (2 * text.GetLength() + 1) * 6, label.cy};
}

CPlatePop::CPlatePop()
    : m_layers{{COverlayLayer(kCapacities[0]), COverlayLayer(kCapacities[0])},
               {COverlayLayer(kCapacities[1]), COverlayLayer(kCapacities[1])},
               {COverlayLayer(kCapacities[2]), COverlayLayer(kCapacities[2])}}
{}

CPlatePop::~CPlatePop() { ReleaseLayers(); }

// Skips layers that already exist, so it can be called every frame; after a failure part of the
// way through, the next call goes on with the layers still absent.
bool CPlatePop::CreateLayers(C3DDevice* device)
{
    if (!device) return false;
    for (auto& pair : m_layers)
        for (COverlayLayer& layer : pair)
            if (!layer.Exists() && !layer.Create(device)) return false;
    return true;
}

void CPlatePop::ReleaseLayers()
{
    for (auto& pair : m_layers)
        for (COverlayLayer& layer : pair) layer.Release();
}

// Having no device yet is not a failure: Prepare creates the layers once it is given one.
bool CPlatePop::Attach(IAccessoryScene* scene)
{
    m_pScene = scene;
    return !GetDevice() || CreateLayers(GetDevice());
}

void CPlatePop::Detach(IAccessoryScene* scene)
{
    if (scene != m_pScene) return;
    m_pScene = nullptr;
    m_pops.clear();
    ReleaseLayers();
}

// The result of the creation is not reported, since Prepare tries again before it fills the
// layers.
bool CPlatePop::OnResetDevice(C3DDevice* device)
{
    CreateLayers(device);
    return true;
}

// The command numbers equal the pop kinds: 0 number, 1 image, 2 combo. A null parameter counts as
// handled but adds nothing.
int CPlatePop::OnCommand(int command, void* parameter)
{
    if (command < 0 || command > 2) return 0;
    if (const auto* c = static_cast<const SPopCommand*>(parameter)) Add(command, *c);
    return 1;
}

// Keeps two limits: kPerCharacter pops for one character and kMaxPops in total. Slots are distinct
// among the pops of one character, which keeps their places on screen apart.
void CPlatePop::Add(int command, const SPopCommand& c)
{
    if (c.characterId == 0) return;
    int slot = -1;
    int own = 0;
    for (const auto& p : m_pops)
        if (p->characterId == c.characterId) ++own;
    if (own >= kPerCharacter) {
        // New pops go to the end of the list, so the first match is this character's oldest. The
        // newcomer inherits its slot, and as one pop replaces another the total cannot grow.
        const auto first =
            std::find_if(m_pops.begin(), m_pops.end(), [&c](const auto& p) { return p->characterId == c.characterId; });
        slot = (*first)->slot;
        m_pops.erase(first);
    } else {
        if (int(m_pops.size()) >= kMaxPops) {
            // With the list full, the pop with the least life left makes way, whichever character
            // it belongs to; on a tie the older one goes. This precedes the slot search so that a
            // slot freed here can be reused at once.
            auto least = m_pops.begin();
            for (auto it = m_pops.begin(); it != m_pops.end(); ++it)
                if ((*it)->life < (*least)->life) least = it;
            m_pops.erase(least);
        }
        for (int s = 0; s < kPerCharacter && slot < 0; ++s) {
            const bool used = std::any_of(m_pops.begin(), m_pops.end(), [&](const auto& p) {
                return p->characterId == c.characterId && p->slot == s;
            });
            if (!used) slot = s;
        }
        if (slot < 0) slot = 0;
    }
    std::unique_ptr<CPopParam> pop;
    if (command == 0) {
        auto number = std::make_unique<CPopParamDec>();
        number->value = c.value;
        number->text = FormatPopNumber(c.value);
        number->colour = c.colour;
        pop = std::move(number);
    } else if (command == 1) {
        auto image = std::make_unique<CPopParamImage>();
        image->graphic = c.value;
        pop = std::move(image);
    } else {
        auto combo = std::make_unique<CPopParamCombo>();
        const long long count = std::llabs(static_cast<long long>(c.value));
        // Drops the "+" that the formatter puts before a non-zero count: 37 becomes "+37", then
        // "37". Zero comes without a sign and is kept whole. The magnitude of the lowest int
        // exceeds the int range by one, hence the cap.
        combo->text = FormatPopNumber(int(std::min<long long>(count, 0x7FFFFFFF))).Mid(count ? 1 : 0);
        pop = std::move(combo);
    }
    pop->characterId = c.characterId;
    pop->slot = slot;
    pop->life = c.life;
    // The floor keeps the later divisions by totalLife away from zero. The life itself is not
    // raised, so a pop given no life is erased by the next Update.
    pop->totalLife = std::max(c.life, 0.1f);
    pop->visible = 0;
    m_pops.push_back(std::move(pop));
}

// Pops age only while a scene is attached. The layout is redone each time because the character
// and the camera may have moved; a pop that fails it is hidden but goes on ageing, and can
// reappear.
void CPlatePop::Update(float elapsed)
{
    if (!m_pScene) return;
    for (auto it = m_pops.begin(); it != m_pops.end();) {
        CPopParam& pop = **it;
        pop.life -= elapsed;
        if (pop.life <= 0.0f) {
            it = m_pops.erase(it);
            continue;
        }
        pop.visible = Layout(pop);
        ++it;
    }
}

bool CPlatePop::Layout(CPopParam& pop)
{
    const CRyCharacter* c = FindWorldCharacter(pop.characterId);
    CCamera* camera = m_pScene->GetAccessoryCamera();
    if (!c || !c->IsDrawable() || !camera) return false;
    const CGameCore* core = GetAccessoryGameCore();
    const CCoreCharacter* own = core->GetMyCharacter();
    // The own character and those in the HUD sea battle are exempt from the range test. For the
    // rest squared distances are compared, which saves the root, and the distance must be strictly
    // below the range.
    if (!c->IsOwnCharacter() && !m_pScene->IsInHudSeaBattle(pop.characterId)) {
        if (!own) return false;
        const float dx = own->m_vPosition[0] - c->m_vPosition[0], dy = own->m_vPosition[1] - c->m_vPosition[1],
                    dz = own->m_vPosition[2] - c->m_vPosition[2];
        const float range = core->GetRangeE();
        if (!(dx * dx + dy * dy + dz * dz < range * range)) return false;
    }
    SScreenProjection projection;
    projection.Init(camera, GetCharacterCentreAnchor(*c));
    const SIZE screen = GetBackBufferSize(GetDevice());
    if (!ProjectToScreen(projection, UINT(screen.cx), UINT(screen.cy))) return false;
    const SIZE size = pop.GetSize();
    const RECT desktop = GetAccessoryDesktopRect();
    if (size.cx <= 0 || size.cy <= 0 || desktop.left >= desktop.right || desktop.top >= desktop.bottom) return false;
    // Even slots start at the anchor and extend right, odd ones end at it on the left, and each
    // slot sits 10 pixels lower than the one before. For an anchor at (400, 300), slot 3 with a
    // width of 28 gets left 372 and top 300 - 12 + 30 = 318.
    int left = int(projection.a.x), top = int(projection.a.y) - 12;
    const int s = pop.slot;
    if (s % 2) {
        left -= size.cx;
        top += ((s - 1) / 2) * 20 + 10;
    } else {
        top += (s / 2) * 20;
    }
    pop.rect = RECT{left, top, left + size.cx, top + size.cy};
    if (!Intersects(pop.rect, desktop)) return false;
    pop.depth = projection.a.z;
    return true;
}

// Only for number and combo pops: any kind other than a combo is cast to CPopParamDec, so an image
// pop must not be passed in.
std::vector<CPlatePop::SDecParam> CPlatePop::BuildGlyphs(const CPopParam& pop)
{
    std::vector<SDecParam> out;
    const float age = pop.totalLife - pop.life;
    const bool combo = pop.GetKind() == CPopParam::KIND_COMBO;
    const CString& text =
        combo ? static_cast<const CPopParamCombo&>(pop).text : static_cast<const CPopParamDec&>(pop).text;
    const float cellW = combo ? 18.0f : 12.0f;
    const float cellH = combo ? float(GraphicSize(kComboLabel).cy) : 18.0f;
    const float step = combo ? 12.0f : 8.0f;
    const D3DCOLOR back = combo ? 0xFFFF0000u : pop.colour;
    auto place = [&](SDecParam& d, float x, float w, float h) {
        // Each glyph runs on its own clock, started by its delay. Before that its colours are
        // fully transparent, but its quad is still emitted, so the quad count does not depend on
        // the age.
        const float t = age - d.delay;
        d.frontColour = t >= 0.0f ? 0xFFFFFFFFu : 0;
        d.backColour = t >= 0.0f ? back : 0;
        float sw = w, sh = h;
        // While popping, the quad is scaled about the centre of its cell and made a quarter
        // taller: a 12 by 18 cell starts as 12 by 22.5. After the duration it rests at the plain
        // cell size.
        if (t >= 0.0f && t <= d.duration) {
            const float scale = PopScale(t / d.duration);
            sw = w * scale;
            sh = h * 1.25f * scale;
        }
        const float cx = x + w / 2, cy = float(pop.rect.top) + h / 2;
        d.x0 = cx - sw / 2, d.x1 = cx + sw / 2, d.y0 = cy - sh / 2, d.y1 = cy + sh / 2;
    };
    for (int i = 0; i < text.GetLength(); ++i) {
        const WCHAR ch = text[i];
        // The glyph graphics are consecutive: the digits at 0 to 9, then "+" at 10 and "-" at 11.
        // The clamps keep any other character within the digits.
        int index = ch == u'+' ? 10 : ch == u'-' ? 11 : std::min(int(ch) - int(u'0'), 9);
        index = std::max(index, 0);
        // Glyphs start 0.15 seconds apart, so "+25" begins popping at 0, 0.15 and 0.3 seconds,
        // each for 1.5 seconds.
        SDecParam d{kDigitFront + DWORD(index), kDigitBack + DWORD(index), 0.15f * float(i), 1.5f, 0, 0, 0, 0, 0, 0};
        place(d, float(pop.rect.left) + step * float(i), cellW, cellH);
        out.push_back(d);
    }
    if (combo) {
        const SIZE label = GraphicSize(kComboLabel);
        SDecParam d{kComboLabel, kComboLabel, 0.15f * float(text.GetLength()), 1.5f, 0, 0, 0, 0, 0, 0};
        place(d, float(pop.rect.left) + step * float(text.GetLength()), float(label.cx), cellH);
        // The label keeps its natural width.
        const float x = float(pop.rect.left) + step * float(text.GetLength());
        d.x0 = x, d.x1 = x + float(label.cx);
        out.push_back(d);
    }
    return out;
}

void CPlatePop::WriteGlyphs(const CPopParam& pop, COverlayLayer& normal, COverlayLayer& flash)
{
    const std::vector<SDecParam> glyphs = BuildGlyphs(pop);
    // Room is asked for a back and a front per glyph. A combo's label has no back, so it writes
    // one quad fewer: three digits reserve 8 and write 7, matching the 14 triangles of
    // GetTriangles.
    const UINT quads = UINT(glyphs.size()) * 2;
    // A pop is written whole or not at all.
    if (!normal.HasRoom(quads) || !flash.HasRoom(quads)) return;
    const float age = pop.totalLife - pop.life;
    const D3DCOLOR flashColour = White(int(PopFlash(age / pop.totalLife) * 255.0f));
    const bool combo = pop.GetKind() == CPopParam::KIND_COMBO;
    // All backs are written before any front. The cells are wider than their step and the depth
    // test is off when drawn, so otherwise the back of one glyph would cover part of the front
    // before it.
    for (int side = 0; side < 2; ++side)
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const SDecParam& d = glyphs[i];
            const bool label = combo && i + 1 == glyphs.size();
            if (label && side == 0) continue;
            float uv[4];
            GetGraphicUV(side == 0 ? d.back : d.front, uv);
            const D3DCOLOR colour = label ? d.frontColour : side == 0 ? d.backColour : d.frontColour;
            normal.AddQuad(d.x0, d.y0, d.x1, d.y1, uv, colour, pop.depth);
            // A glyph that has not started yet must not flash either, so its flash quad is
            // transparent too.
            flash.AddQuad(d.x0, d.y0, d.x1, d.y1, uv, d.frontColour ? flashColour : 0, pop.depth);
        }
}

void CPlatePop::WriteImage(const CPopParamImage& pop, COverlayLayer& normal, COverlayLayer& flash)
{
    if (!normal.HasRoom(1) || !flash.HasRoom(1)) return;
    // c is the share of the life already used. The sixth power holds the image almost steady and
    // fades it late: alpha is 248 at the start, 244 at half the life and 116 at nine tenths.
    const float c = (pop.totalLife - pop.life) / pop.totalLife;
    float uv[4];
    GetGraphicUV(DWORD(pop.graphic), uv);
    const RECT& r = pop.rect;
    normal.AddQuad(float(r.left), float(r.top), float(r.right), float(r.bottom), uv,
                   White(int((1.0f - std::pow(c, 6.0f)) * 248.0f)), pop.depth);
    flash.AddQuad(float(r.left), float(r.top), float(r.right), float(r.bottom), uv, White(int(PopFlash(c) * 255.0f)),
                  pop.depth);
}

void CPlatePop::Prepare(C3DDevice* device)
{
    // Cleared before the early returns, so a frame that stops there does not keep the quads of the
    // last one.
    for (auto& pair : m_layers)
        for (COverlayLayer& layer : pair) layer.Clear();
    if (!m_pScene) return;
    if (device) SetDevice(device);
    if (!CreateLayers(GetDevice())) return;
    // Triangles by kind, then normal or flash. The totals are needed before the first write
    // because Begin takes the count for the whole layer; hidden pops report 0.
    UINT counts[3][2] = {};
    for (const auto& p : m_pops) {
        counts[p->GetKind()][0] += p->GetTriangles();
        counts[p->GetKind()][1] += p->GetFlashTriangles();
    }
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 2; ++f)
            if (counts[k][f]) m_layers[k][f].Begin(counts[k][f]);
    for (const auto& p : m_pops) {
        if (!p->visible) continue;
        const int k = p->GetKind();
        if (k == CPopParam::KIND_IMAGE)
            WriteImage(static_cast<const CPopParamImage&>(*p), m_layers[k][0], m_layers[k][1]);
        else
            WriteGlyphs(*p, m_layers[k][0], m_layers[k][1]);
    }
    for (auto& pair : m_layers)
        for (COverlayLayer& layer : pair) layer.End();
}

void CPlatePop::DrawOverEffects(C3DDevice* device)
{
    if (!device || !m_pScene) return;
    CDXStateStack& stack = device->GetStateStack();
    stack.Push(*device);
    device->SetCullMode(D3DCULL_NONE);
    device->SetMultiSampleAntiAlias(FALSE);
    device->SetLighting(FALSE);
    device->SetFogEnable(FALSE);
    device->SetAlphaBlendEnable(TRUE);
    device->SetAlphaTestEnable(TRUE);
    device->SetZEnable(FALSE);
    device->SetZWriteEnable(FALSE);
    device->SetVertexBlendCount(0);
    device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetWorldMatrix(identity, 0);
    device->SetFVF(OVERLAY_FVF);
    device->SetColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    device->SetAlphaFunc(D3DCMP_GREATEREQUAL, 32.0f / 255.0f);
    // This one texture serves all six layers, so the graphic of an image pop must lie on it as the
    // digits and the label do.
    device->SetDeviceTexture(0, GetGraphicTexture(kTextureGraphic));
    for (auto& pair : m_layers) pair[0].Draw(device);
    // The flash pass takes its colour from the vertices alone and its shape from the texture's
    // alpha, and adds it to the picture. The lower alpha threshold lets the fading flash stay
    // visible longer.
    device->SetAlphaFunc(D3DCMP_GREATEREQUAL, 8.0f / 255.0f);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    device->SetColorStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
    for (auto& pair : m_layers) pair[1].Draw(device);
    device->SetStreamSource(0, nullptr, 0);
    device->SetDeviceTexture(0, nullptr);
    device->SetMultiSampleAntiAlias(TRUE);
    stack.Pop(*device);
}

// ---------------------------------------------------------------------------
// Hover label

int CPlatePopBalloon::OnCommand(int command, void* parameter)
{
    // The parameter carries the id itself in the pointer's value and is never dereferenced. A
    // later request before Prepare replaces the earlier one.
    if (command != 0 && command != 1) return 0;
    m_nKind = command == 0 ? TARGET_CHARACTER : TARGET_OBJECT;
    m_dwId = DWORD(reinterpret_cast<uintptr_t>(parameter));
    return 1;
}

bool CPlatePopBalloon::Attach(IAccessoryScene* scene)
{
    if (!scene) return false;
    m_pScene = scene;
    m_pLink = NewScreenLink(scene->GetHudScreenRect());
    return true;
}

void CPlatePopBalloon::ReleaseLink() { ReleaseScreenLink(m_pLink); }

void CPlatePopBalloon::Detach(IAccessoryScene* scene)
{
    if (!scene || scene != m_pScene) return;
    ReleaseLink();
    m_pScene = nullptr;
}

void CPlatePopBalloon::Update(float)
{
    // Empties the link so that a label lasts only until the next Update unless Prepare builds it
    // again.
    if (m_pLink) m_pLink->RemoveAll(TRUE);
}

void CPlatePopBalloon::Prepare(C3DDevice*)
{
    if (!m_pScene || !m_pLink || m_dwId == 0 || m_nKind == TARGET_NONE) {
        m_nKind = TARGET_NONE;
        m_dwId = 0;
        return;
    }
    CString text;
    D3DXVECTOR4 anchor(0, 0, 0, 1);
    const CGameCore* core = GetAccessoryGameCore();
    if (m_nKind == TARGET_CHARACTER) {
        const CRyCharacter* c = FindWorldCharacter(m_dwId);
        if (c && c->IsDrawable() && c->IsSpecialKind()) {
            text = c->GetName();
            anchor = GetCharacterPopupAnchor(*c);
        }
    } else if (const CCoreFieldObject* object = core ? core->FindFieldObject(int(m_dwId)) : nullptr) {
        const BYTE flags = object->GetFlags();
        const int type = static_cast<short>(object->m_nKindValue);
        // An object is named only with bits 0x1 and 0x4 set, bit 0x2 clear and a type of 1 or 3;
        // the type is the low 16 bits of the kind value.
        if ((flags & 0x1) && (flags & 0x4) && !(flags & 0x2) && (type == 1 || type == 3)) {
            text = core->GetFieldObjectName(LONG(object->GetTypeId()));
            anchor = D3DXVECTOR4(object->m_vPosition[0], object->m_vPosition[1], object->m_vPosition[2], 1.0f);
        }
    }
    // The request is used up even when no name was found, so the caller has to repeat it for every
    // frame that should show the label.
    m_nKind = TARGET_NONE;
    m_dwId = 0;
    if (text.IsEmpty()) return;
    RECT rect{0, 0, 0, 0};
    if (CFontManager* fonts = CFontManager::Find()) fonts->MeasureText(text.GetString(), &rect, 0, -1, 0);
    // The margins leave room for the border: a text of 100 by 16 gives a box of 124 by 32, the
    // height of the two 16-pixel sprite rows below.
    rect.left -= 12, rect.right += 12, rect.top -= 8, rect.bottom += 8;
    m_pLink->SetScreenRect(m_pScene->GetHudScreenRect());
    SScreenProjection projection;
    projection.Init(m_pScene->GetAccessoryCamera(), anchor);
    const SIZE screen = GetBackBufferSize(GetDevice());
    if (ProjectToScreen(projection, UINT(screen.cx), UINT(screen.cy))) {
        const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
        // The box is centred on the projected point and stands on it with its lower edge.
        rect.left = LONG(projection.a.x) - w / 2;
        rect.top = LONG(projection.a.y) - h;
        rect.right = rect.left + w;
        rect.bottom = rect.top + h;
    }
    if (!Intersects(rect, m_pScene->GetHudScreenRect())) return;
    constexpr D3DCOLOR kBox = 0x8000C4C4u;
    m_pLink->AddSprite(343, rect.left, rect.top, 0, kBox);
    m_pLink->AddSprite(349, rect.left, rect.top + 16, 0, kBox);
    m_pLink->AddSprite(345, rect.right - 16, rect.top, 0, kBox);
    m_pLink->AddSprite(351, rect.right - 16, rect.top + 16, 0, kBox);
    // What remains between the two 16-pixel end pieces, 92 for a box 124 wide, is filled by
    // stretching one middle sprite per row; with nothing left the middle is omitted.
    const LONG w = rect.right - rect.left - 32;
    if (w > 0) {
        if (CSprite* top = m_pLink->AddSprite(344, rect.left + 16, rect.top, 0, kBox))
            top->SetGraphicInRect(344, rect.left + 16, rect.top, w, 16, kBox);
        if (CSprite* bottom = m_pLink->AddSprite(350, rect.left + 16, rect.top + 16, 0, kBox))
            bottom->SetGraphicInRect(350, rect.left + 16, rect.top + 16, w, 16, kBox);
    }
    m_pLink->AddText(text.GetString(), rect.left + 12, rect.top + 8, 0, 0xFFFFFFFFu, 0);
}

void CPlatePopBalloon::DrawScreen(C3DDevice* device)
{
    // An event that hides the HUD suppresses only the drawing; the label is still built and its
    // request used up.
    if (!device || !m_pScene || !m_pLink || IsHudHiddenByEvent(m_pScene)) return;
    m_pLink->Draw(device);
}
