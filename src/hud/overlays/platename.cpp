/*
 * Builds the name plates drawn over characters. Update picks the characters in range and in view,
 * and has Build turn each one into a plate holding its texts, graphics, colours and screen
 * rectangles. Prepare then sizes the vertex layers for those plates, writes their quads and
 * records the rectangles used for hit tests, and DrawBlended submits the layers. The order
 * matters: Prepare reads the plates left by the last Update, and the point and height queries
 * answer from the last Prepare. Glyphs acquired while writing text stay held until the next
 * Prepare, Detach or destruction.
 */
#include "hud/overlays/platename.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/fontcache.h"
#include "draw2d/fontmanager.h"
#include "draw2d/uitables.h"
#include "engine3d/core/camera.h"
#include "win32/timeapi.h"
#include "world/characters/rycharacter.h"

namespace {

// Indexed by colourIndex, as set in ChooseColours.
constexpr D3DCOLOR kNameColours[4] = {0xFFFFFFFFu, 0xFFF86F6Fu, 0xFFEEB34Bu, 0xFF78DCBEu};
constexpr D3DCOLOR kSpecialColour = 0xFFF2F279u;
// Indexed by relation, so the outline tells NPCs, party members and other players apart whatever
// the name colour is.
constexpr D3DCOLOR kOutlineColours[3] = {0xFF000000u, 0xFF213075u, 0xFF307621u};
// The square of 5120000, reported by IsCandidate when no real distance was measured.
constexpr float kFarDistanceSquared = 2.62144e13f;

// Replaces the alpha byte and keeps the colour: 0xFFF86F6F with alpha 128 gives 0x80F86F6F. The
// clamp stops an alpha above 255 from losing its high bits in the shift.
D3DCOLOR WithAlpha(D3DCOLOR colour, int alpha)
{
    return (colour & 0x00FFFFFFu) | (DWORD(std::clamp(alpha, 0, 255)) << 24);
}

// Edges count as half-open, so rectangles that merely touch, such as 0 to 10 and 10 to 20, do not
// intersect.
bool Intersects(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool IsEmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

RECT Join(const RECT& a, const RECT& b)
{
    // An empty rectangle is left out of the union; otherwise an unused one at 0,0 would stretch
    // the result to the screen corner.
    if (IsEmptyRect(a)) return b;
    if (IsEmptyRect(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

void Offset(RECT& r, int dx, int dy) { r.left += dx, r.right += dx, r.top += dy, r.bottom += dy; }

RECT Measure(const CString& text)
{
    RECT r{0, 0, 0, 0};
    if (CFontManager* fonts = CFontManager::Find()) fonts->MeasureText(text.GetString(), &r, 0, -1, 0);
    return r;
}

int CharAdvance(WCHAR ch)
{
    const CFontManager* fonts = CFontManager::Find();
    return fonts ? int(fonts->GetCharSize(ch).cx) : 0;
}

float Squared(const float a[4], const float b[4])
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Gives null for a null pointer as well as for a character of another class, so callers test just
// the result.
const CRyCharacter* AsWorld(const CCoreCharacter* c) { return dynamic_cast<const CRyCharacter*>(c); }

bool IsSpecial(const CRyCharacter& c) { return c.IsSpecialKind() != FALSE; }

// The entry of an id in a short list of (id, value) pairs, added when
// missing.
template <class T>
T& Entry(std::vector<std::pair<int, T>>& list, int id)
{
    // A linear search, meant for short lists. The returned reference points into the vector, so
    // the next added entry may invalidate it.
    for (auto& [key, value] : list)
        if (key == id) return value;
    return list.emplace_back(id, T{}).second;
}

// Unlike Entry this does not add anything; null means the id is absent. The pointer is good only
// until the list changes.
template <class T>
const T* Find(const std::vector<std::pair<int, T>>& list, int id)
{
    for (const auto& [key, value] : list)
        if (key == id) return &value;
    return nullptr;
}

BOOL IsAreaGroupOne(BYTE code)
{
    for (BYTE c : {3, 11, 17, 38, 43, 44, 45, 51, 59, 60})
        if (code == c) return TRUE;
    return FALSE;
}

}  // namespace

// The capacities are passed by position, so this list has to keep the order and the number of the
// layer constants.
CPlateName::CPlateName()
    : m_layers{COverlayLayer(kCapacities[0]), COverlayLayer(kCapacities[1]), COverlayLayer(kCapacities[2]),
               COverlayLayer(kCapacities[3]), COverlayLayer(kCapacities[4]), COverlayLayer(kCapacities[5])}
{}

// Covers destruction without a Detach. After a Detach both calls find nothing left to give back.
CPlateName::~CPlateName()
{
    ReleaseGlyphs();
    ReleaseLayers();
}

// Command 0 starts the highlight of one character. The parameter is the id itself carried in the
// pointer value, not an address, so it must not be dereferenced. A repeated command restarts the
// full time, and a new id replaces the former one.
int CPlateName::OnCommand(int command, void* parameter)
{
    if (command != 0) return 0;
    m_nHighlightId = int(reinterpret_cast<uintptr_t>(parameter));
    m_fHighlightTime = kHighlightSeconds;
    return 1;
}

// Layers that already exist are kept, so Prepare can call this each frame. After a failure the
// layers made so far remain, and a later call goes on with the missing ones.
bool CPlateName::CreateLayers(C3DDevice* device)
{
    if (!device) return false;
    for (COverlayLayer& layer : m_layers)
        if (!layer.Exists() && !layer.Create(device)) return false;
    return true;
}

void CPlateName::ReleaseLayers()
{
    for (COverlayLayer& layer : m_layers) layer.Release();
}

// LayoutGlyphs adds one entry for each successful acquire, repeats included, so a letter used
// three times is also released three times.
void CPlateName::ReleaseGlyphs()
{
    for (int glyph : m_heldGlyphs) ReleaseNamePlateGlyph(glyph);
    m_heldGlyphs.clear();
}

bool CPlateName::Attach(IAccessoryScene* scene)
{
    if (!scene) return false;
    m_pScene = scene;
    m_mouse.clear();
    m_lastAnchors.clear();
    m_newAnchors.clear();
    m_pDevice = GetDevice();
    // Having no device yet is not a failure: Prepare creates the layers once it is given one.
    return !m_pDevice || CreateLayers(m_pDevice);
}

void CPlateName::Detach(IAccessoryScene* scene)
{
    // A scene other than the attached one is ignored, so a late Detach from an old scene cannot
    // tear down the current one.
    if (!scene || scene != m_pScene) return;
    m_pScene = nullptr;
    ReleaseGlyphs();
    ReleaseLayers();
    m_mouse.clear();
}

void CPlateName::OnLostDevice(C3DDevice*) { ReleaseLayers(); }

bool CPlateName::OnResetDevice(C3DDevice* device)
{
    // A failure here is not reported, because Prepare tries again. Without a scene nothing is
    // created; Attach does it later.
    if (m_pScene) CreateLayers(device);
    m_lastAnchors.clear();
    return true;
}

void CPlateName::OnDestroyDevice(C3DDevice*) { ReleaseLayers(); }

// Decides whether a character may have a plate at all. The distance is written on every path,
// starting from the far value, so the caller can pass it on without a check. The scene must be
// set, which Update ensures.
bool CPlateName::IsCandidate(const CRyCharacter& c, float rangeSquared, float* distanceSquared) const
{
    *distanceSquared = kFarDistanceSquared;
    const BYTE kind = c.GetKind();
    if (IsSpecial(c) || kind == 2 || kind == 3 || kind == 11) return false;
    if (c.m_values.plate.level >= 200 || !c.IsActiveAndLoaded() || c.GetId() == 0 || c.GetName().IsEmpty())
        return false;
    // During a sea battle the range is not applied, and the distance keeps its far value. Build
    // does not miss it, since the same condition lets it show the name at any distance.
    if (m_pScene->IsHudSeaBattleRunning()) return true;
    const CGameCore* core = GetAccessoryGameCore();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    if (!own) return false;
    *distanceSquared = Squared(own->m_vPosition, c.m_vPosition);
    return *distanceSquared <= rangeSquared;
}

// Returns the first unused plate, reset to its defaults, without counting it. Update raises
// m_nPlates only when Build succeeds, so a rejected plate is handed out again and leaves no gap.
// The reference must not be kept past the next call, which may reset or move the plate.
CNameParam& CPlateName::NextPlate()
{
    if (m_nPlates == m_plates.size()) m_plates.emplace_back();
    CNameParam& plate = m_plates[m_nPlates];
    // The strings are moved out before the reset and back after it, then emptied, so no text of
    // the previous user remains.
    CString name = std::move(plate.name), company = std::move(plate.company);
    plate = CNameParam{};
    plate.name = std::move(name);
    plate.company = std::move(company);
    plate.name.Empty();
    plate.company.Empty();
    return plate;
}

void CPlateName::Update(float elapsed)
{
    m_nPlates = 0;
    // The anchors of the previous frame become the ones to look up, and the new list fills again
    // below. This comes before the early return, so a frame without a scene or core also drops the
    // older anchors.
    m_lastAnchors.swap(m_newAnchors);
    m_newAnchors.clear();
    if (m_fHighlightTime > 0.0f) m_fHighlightTime -= elapsed;
    CGameCore* core = GetAccessoryGameCore();
    if (!m_pScene || !core) return;
    CCamera* camera = m_pScene->GetAccessoryCamera();
    const SIZE screen = GetBackBufferSize(m_pDevice);
    const BOOL atSea = core->IsAtSea();
    const CRyCharacter* own = AsWorld(core->GetMyCharacter());
    const bool wide = atSea && own && own->FindFlagSlot(132);
    const float range = wide ? core->GetRangeG() : core->GetRangeE();
    const float rangeSquared = range * range;

    float distance = 0.0f;
    // The own character goes first and outside the limit on the others. It is also the one plate
    // that receives its previous anchor, which Build uses to steady it.
    if (own && IsCandidate(*own, rangeSquared, &distance)) {
        const POINT* last = Find(m_lastAnchors, own->GetId());
        POINT anchor = last ? *last : POINT{INT_MAX, INT_MAX};
        if (Build(NextPlate(), *own, anchor, 0.0f)) {
            Entry(m_newAnchors, own->GetId()) = anchor;
            ++m_nPlates;
        }
    }

    std::vector<const CRyCharacter*>& others = m_others;
    others.clear();
    m_battleIds.clear();
    const bool battle = m_pScene->GetPlateBattleCharacters(m_battleIds) != FALSE;
    if (battle) {
        // In a battle the scene supplies the ids; those that no longer resolve to a character are
        // skipped.
        for (int id : m_battleIds)
            if (const CRyCharacter* c = AsWorld(core->FindCharacter(id))) others.push_back(c);
    } else {
        for (const auto& entry : core->GetCharacterList())
            if (const CRyCharacter* w = AsWorld(entry.second)) others.push_back(w);
    }
    std::vector<SRecord>& records = m_records;
    records.clear();
    for (const CRyCharacter* c : others) {
        // Collecting stops at 100 records in list order, before any sorting by depth.
        if (records.size() >= 100) break;
        if (c == own || c->IsOwnCharacter()) continue;
        float d = 0.0f;
        if (!IsCandidate(*c, rangeSquared, &d)) continue;
        float depth = 0.0f;
        // This test also yields the depth that serves as the sort key below.
        if (!IsInView(camera, UINT(screen.cx), UINT(screen.cy), GetCharacterHeadAnchor(*c), &depth)) continue;
        records.push_back({c, d, depth});
    }
    // The limit counts the own plate too, hence the minus one: up to 30 others in a battle, 20 in
    // the wide case and 11 otherwise.
    const size_t limit = battle ? 31 : wide ? 21 : 12;
    // With fewer records than that, all of them are built and keep their list order. From the
    // limit on, sorting puts the smallest depths first, so those are the ones that stay.
    if (records.size() >= limit - 1)
        std::sort(records.begin(), records.end(), [](const SRecord& a, const SRecord& b) { return a.depth < b.depth; });
    const size_t count = std::min(limit - 1, records.size());
    for (size_t i = 0; i < count; ++i) {
        const CRyCharacter& c = *records[i].character;
        POINT anchor{INT_MAX, INT_MAX};
        if (!Build(NextPlate(), c, anchor, records[i].distanceSquared)) continue;
        Entry(m_newAnchors, c.GetId()) = anchor;
        ++m_nPlates;
    }
}

// Picks at most one mark; the first matching rule wins, so the order of the tests is the priority.
// With no match markGraphic keeps its default, and a negative value means no mark.
void CPlateName::ChooseMark(CNameParam& plate, const CRyCharacter& c, BOOL atSea, BOOL seaBattle) const
{
    const SCharaPlateValues& v = c.m_values.plate;
    const int side = v.sideCode;
    const WORD flags = v.displayFlags;
    // Returns true so that it can stand at the end of a condition: the graphic is set only when
    // the tests before it hold, and the function then returns.
    auto set = [&plate](int graphic) {
        plate.markGraphic = graphic;
        return true;
    };
    if (atSea && v.seaDisabled != 0 && set(283)) return;
    if (!seaBattle) {
        if (side == 1 && set(291)) return;
        if (side == 2 && set(293)) return;
        if (side == 3 && set(295)) return;
        if (side == 4 && set(296)) return;
    } else if (m_pScene->IsInHudSeaBattle(DWORD(c.GetId()))) {
        // In a sea battle sides 1 and 3 share one mark and sides 2 and 4 the other, while outside
        // it each of the four has its own. Side 3 thus shows 291 in the battle, or 290 for a key
        // character, but 295 elsewhere. Characters not in the battle fall through to the general
        // rules.
        const bool odd = side == 1 || side == 3;
        if (m_pScene->IsBattleKeyCharacter(DWORD(c.GetId()))) {
            set(odd ? 290 : 292);
            return;
        }
        if (odd && set(291)) return;
        if ((side == 2 || side == 4) && set(293)) return;
    }
    if (side == 5 && set(276)) return;
    if (c.IsNpc() && c.GetKind() == 10 && set(281)) return;
    if (!c.IsNpc() && v.secondKind == 2 && set(275)) return;
    // GetHudArea fills m_area, so its kind may be read only after the call has succeeded; the
    // order of the conditions ensures that.
    const bool kindZeroArea = atSea && m_pScene->GetHudArea(m_area) && m_area.kind == 0;
    if (kindZeroArea) {
        if ((flags & 0x10) && set(284)) return;
        if ((flags & 0x20) && set(285)) return;
    }
    // The remaining marks depend on player values, so NPCs stop here.
    if (c.IsNpc()) return;
    if (atSea && (flags & 0x100) && set(286)) return;
    if (side == 6 && set(287)) return;
    if (side == 7 && set(288)) return;
    if (flags & 0x1)
        set(274);
    else if (flags & 0x2)
        set(273);
    else if (atSea && c.FindFlagSlot(12))
        set(282);
    else if (v.marker)
        set(277);
}

// Sets two independent choices: relation selects the outline colour and colourIndex the fill.
void CPlateName::ChooseColours(CNameParam& plate, const CRyCharacter& c, BOOL atSea) const
{
    const SCharaPlateValues& v = c.m_values.plate;
    const WORD flags = v.displayFlags;
    if (c.IsNpc())
        plate.relation = CNameParam::RELATION_NPC;
    else if (!c.IsOwnCharacter() && m_pScene->IsPartyMember(DWORD(c.GetId())))
        plate.relation = CNameParam::RELATION_PARTY;
    else
        plate.relation = CNameParam::RELATION_PLAYER;
    if (c.IsNpc()) {
        plate.colourIndex = 0;
        return;
    }
    const bool sideOneToFour = v.sideCode >= 1 && v.sideCode <= 4;
    const int byFlags = (flags & 0x200) ? 1 : (flags & 0x400) ? 2 : 0;
    const bool kindZeroArea = atSea && m_pScene->GetHudArea(m_area) && m_area.kind == 0;
    if (kindZeroArea && (flags & 0x30)) {
        // Here flag 0x80 outranks the two colour flags unless the side is 1 to 4. For side 6 with
        // flags 0x290 the index is 3 in such an area but 1 anywhere else, where the colour flags
        // are tested first.
        plate.colourIndex = (sideOneToFour || !(flags & 0x80)) ? byFlags : 3;
        return;
    }
    if (byFlags)
        plate.colourIndex = byFlags;
    else if (sideOneToFour)
        plate.colourIndex = 0;
    else
        plate.colourIndex = (flags & 0x80) ? 3 : 0;
}

// Fills a plate for one character, or returns false when it should not be shown; the caller then
// discards whatever was written. The plate must come fresh from NextPlate, because fields without
// a matching rule are left alone. The anchor goes in as the previous position, or INT_MAX for
// none, and comes out as the one used.
bool CPlateName::Build(CNameParam& plate, const CRyCharacter& c, POINT& anchor, float distanceSquared)
{
    const CGameCore* core = GetAccessoryGameCore();
    if (!core) return false;
    const BOOL atSea = core->IsAtSea();
    const BOOL seaBattle = m_pScene->IsHudSeaBattleRunning();
    const CRyCharacter* own = AsWorld(core->GetMyCharacter());
    const BYTE kind = c.GetKind();
    const bool kind1314 = kind == 13 || kind == 14;
    const bool ownKind1314 = own && (own->GetKind() == 13 || own->GetKind() == 14);
    const bool wide = atSea && own && own->FindFlagSlot(132);
    plate.id = c.GetId();
    // Being tied to the blink value, this switches on and off over time, and both the text and its
    // colour alternate with it.
    plate.special = atSea && own && own->FindFlagSlot(133) && GetBlinkAlpha() > 159 && (!kind1314 || ownKind1314);

    CDataContext* data = CDataContext::Find();
    const BOOL plainNames = data && data->GetClientFlags().IsSet(CLIENTFLAG_NAME_PLATES_A);
    if (!atSea) {
        plate.name = c.GetName();
    } else if (plate.special) {
        plate.name = FormatGameMessage(4702);
    } else {
        // At sea the text goes from general to specific: a fixed message, then the class name for
        // a drawable character with a label number, then the real name if the tests below allow
        // it. Each step overwrites the one before.
        plate.name = FormatGameMessage(860);
        if (c.IsDrawable()) {
            if (kind1314) {
                plate.name = c.GetName();
            } else {
                if (c.m_values.plate.labelNumber != 0)
                    plate.name = core->GetCharaClassName(c.m_values.plate.labelNumber);
                const float nameRange = core->GetRangeF();
                // The own character, party members, sea battles and the wide case skip the
                // distance test. The client flag read above holds back the name even when this is
                // true.
                const bool nameTest = c.IsOwnCharacter() || seaBattle || wide ||
                                      m_pScene->IsPartyMember(DWORD(c.GetId())) ||
                                      distanceSquared <= nameRange * nameRange;
                if (!plainNames && nameTest) plate.name = c.GetName();
            }
        }
    }
    if (plate.name.IsEmpty()) return false;

    const int rank = c.m_values.plate.rank;
    if (rank >= 1 && rank <= 7) plate.rankGraphic = int(GetPlateRankGraphicId(kind, BYTE(rank)));
    ChooseMark(plate, c, atSea, seaBattle);

    const SCharaPlateValues& v = c.m_values.plate;
    const bool companyArea = IsAreaGroupOne(v.areaCode) || v.areaCode == 5;
    if (!c.IsNpc() && !atSea && (v.displayFlags & 0x1) && companyArea && !v.companyName.IsEmpty()) {
        const RECT text = Measure(v.companyName);
        const int w = text.right - text.left, h = text.bottom - text.top;
        // A company name larger than 128 by 16 pixels is dropped whole rather than cut. The frame
        // adds 30 pixels for its two end pieces and leaves at least 16 for the middle, which makes
        // 46 the smallest width.
        if (w <= 128 && h <= 16) {
            plate.company = v.companyName;
            plate.companyGraphics[0] = 131114, plate.companyGraphics[1] = 131115, plate.companyGraphics[2] = 131116;
            plate.companyRect = text;
            plate.companyFrame = RECT{0, 0, w <= 16 ? 46 : w + 30, h + 6};
        }
    }

    SScreenProjection projection;
    projection.InitFromCharacter(m_pScene->GetAccessoryCamera(), c);
    // Has to happen before the projection, which turns the offset into a screen position.
    if (atSea) projection.viewOffset *= 10.0f;
    const SIZE screen = GetBackBufferSize(m_pDevice);
    if (!ProjectToScreen(projection, UINT(screen.cx), UINT(screen.cy))) return false;
    POINT at{LONG(projection.a.x), LONG(projection.a.y)};
    plate.depth = projection.a.z;
    plate.alpha = 1.0f;
    if (ICharaLandModel* model = c.GetCharacterModel()) plate.alpha = model->GetOpacity();
    // Clearing the low six bits makes the blink move in steps of 64 instead of smoothly: 200
    // becomes 192, an opacity of about 0.75.
    if (v.displayFlags & 0x40) plate.alpha *= float(GetBlinkAlpha() & ~0x3F) / 255.0f;
    // Keeps the own plate from trembling sideways at sea. The held x is what gets stored, so small
    // moves add up against it: from 400, positions 403 and 405 still give 400, and 406 moves the
    // plate. The height follows at once.
    if (c.IsOwnCharacter() && atSea && anchor.x != INT_MAX && std::abs(anchor.x - at.x) < 6) at.x = anchor.x;
    anchor = at;

    if (seaBattle || m_pScene->IsHudLandBattleRunning())
        if (m_pScene->IsPlateTargeted(DWORD(c.GetId()))) {
            // Placed below, around the plate.
            plate.bracketRect = RECT{0, 0, 1, 1};
        }

    // The anchor is the middle of the bottom edge. A 60 by 16 name with mark and rank becomes 114
    // by 20; anchored at 400,300 it starts at x 343, with the mark at 343, the rank at 369 and the
    // name at 397.
    RECT size = Measure(plate.name);
    int w = size.right - size.left, h = size.bottom - size.top;
    if (plate.markGraphic >= 0) w += 26;
    if (plate.rankGraphic >= 0) w += 28, h += 4;
    const int left = at.x - w / 2;
    const RECT rect{left, at.y - h, left + w, at.y};
    if (!Intersects(rect, GetAccessoryDesktopRect())) return false;
    plate.rect = rect;
    int pen = left;
    if (plate.markGraphic >= 0) {
        plate.markRect = RECT{pen, rect.top, pen + 24, rect.top + 16};
        // The rank graphic is 20 pixels high, the mark and the name 16, so both are moved down to
        // sit near its middle.
        if (plate.rankGraphic >= 0) Offset(plate.markRect, 0, 3);
        pen += 26;
    }
    if (plate.rankGraphic >= 0) {
        plate.rankRect = RECT{pen, rect.top, pen + 26, rect.top + 20};
        pen += 28;
    }
    plate.nameRect = RECT{pen, rect.top, rect.right, rect.bottom};
    if (plate.rankGraphic >= 0) {
        Offset(plate.nameRect, 0, 2);
        plate.nameRect.bottom = plate.nameRect.top + 16;
    }
    // The one-pixel rectangle set earlier only marked the plate as targeted. Now that the centre
    // is known it becomes a square of 68 pixels, whatever the size of the plate.
    if (!IsEmptyRect(plate.bracketRect)) {
        const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
        plate.bracketRect = RECT{cx - 34, cy - 34, cx + 34, cy + 34};
    }
    if (!plate.company.IsEmpty()) {
        // Until here the frame lay at 0,0, so its right and bottom are its width and height.
        const int fw = plate.companyFrame.right, fh = plate.companyFrame.bottom;
        const int fx = (rect.left + rect.right) / 2 - fw / 2;
        plate.companyFrame = RECT{fx, rect.top - fh, fx + fw, rect.top};
        const int tw = plate.companyRect.right, th = plate.companyRect.bottom;
        // Text starts after the 20-pixel left piece, centred in the middle one: a 10-pixel text in
        // the 46-pixel frame gets 3 more pixels.
        const int tx = plate.companyFrame.left + 20 + (fw - tw - 30) / 2;
        plate.companyRect = RECT{tx, plate.companyFrame.top + 3, tx + tw, plate.companyFrame.top + 3 + th};
    }
    ChooseColours(plate, c, atSea);
    return true;
}

// Follows a sine over the remaining time, where the factor is a quarter of pi: 255 with two
// seconds left, 180 with one, then down to 0. Update counts the time down.
int CPlateName::GetHighlightLevel(int characterId) const
{
    if (characterId != m_nHighlightId || m_fHighlightTime <= 0.0f) return 0;
    return int(std::sin(m_fHighlightTime * 0.7853982f) * 255.0f);
}

// Tests the rectangle recorded by the last Prepare, so a character whose plate was not drawn gives
// FALSE. The right and bottom edges are outside.
BOOL CPlateName::IsPointOnNamePlate(int characterId, POINT point) const
{
    const SMouseHit* hit = Find(m_mouse, characterId);
    if (!hit) return FALSE;
    const RECT& r = hit->rect;
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

// Includes the company frame when there is one; -1 means that no plate was recorded.
int CPlateName::GetNamePlateHeight(int characterId) const
{
    const SMouseHit* hit = Find(m_mouse, characterId);
    return hit ? int(hit->rect.bottom - hit->rect.top) : -1;
}

// Fills the shared m_glyphs buffer, so the result must be used before the next call. Glyphs take
// the full height of the rectangle; its right edge is not used and nothing is clipped or wrapped.
void CPlateName::LayoutGlyphs(const CString& text, const RECT& rect)
{
    std::vector<SNameWrite>& out = m_glyphs;
    out.clear();
    float pen = float(rect.left);
    for (int i = 0; i < text.GetLength(); ++i) {
        const WCHAR ch = text[i];
        if (ch == 10 || ch == 13) continue;
        const int advance = CharAdvance(ch);
        const int glyph = AcquireNamePlateGlyph(ch);
        if (glyph >= 0) {
            m_heldGlyphs.push_back(glyph);
            SNameWrite w{pen, float(rect.top), pen + float(advance), float(rect.bottom), {}};
            GetNamePlateGlyphUV(glyph, w.uv);
            out.push_back(w);
        }
        // Also done when no glyph could be acquired, which leaves a gap and keeps the following
        // letters in place. Line breaks take no width.
        pen += float(advance);
    }
}

// The alpha is squared so that the outline fades faster than the name: at half opacity it gets 63
// and the name 127.
D3DCOLOR CPlateName::GetOutlineColour(const CNameParam& plate)
{
    return WithAlpha(kOutlineColours[std::clamp(plate.relation, 0, 2)], int(255.0f * plate.alpha * plate.alpha));
}

D3DCOLOR CPlateName::GetNameColour(const CNameParam& plate)
{
    return WithAlpha(plate.special ? kSpecialColour : kNameColours[std::clamp(plate.colourIndex, 0, 3)],
                     int(plate.alpha * 255.0f));
}

void CPlateName::WriteName(const CNameParam& plate)
{
    COverlayLayer& layer = m_layers[LAYER_NAME];
    LayoutGlyphs(plate.name, plate.nameRect);
    const std::vector<SNameWrite>& glyphs = m_glyphs;
    // A name is written whole or not at all.
    if (!layer.HasRoom(UINT(glyphs.size()) * 9)) return;
    const D3DCOLOR outline = GetOutlineColour(plate);
    const D3DCOLOR name = GetNameColour(plate);
    static constexpr int kMoves[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    // The outline is the glyph drawn eight times, each shifted by one pixel. All outlines are
    // written before the first fill, so the outline of one letter does not cover its neighbour.
    for (const SNameWrite& g : glyphs)
        for (const auto& m : kMoves) {
            const float dx = float(m[0]), dy = float(m[1]);
            layer.AddQuad(g.x0 + dx, g.y0 + dy, g.x1 + dx, g.y1 + dy, g.uv, outline, plate.depth);
        }
    for (const SNameWrite& g : glyphs) layer.AddQuad(g.x0, g.y0, g.x1, g.y1, g.uv, name, plate.depth);
}

// Draws four corner pieces moving inwards, each as three copies that trail one another, with a
// second set on top while the highlight runs.
void CPlateName::WriteBrackets(const CNameParam& plate)
{
    COverlayLayer& layer = m_layers[LAYER_BRACKET];
    const int level = GetHighlightLevel(plate.id);
    const int quads = level ? 24 : 12;
    if (!layer.HasRoom(UINT(quads))) return;
    const DWORD corner = m_pScene->IsValidCannonTarget(DWORD(plate.id)) ? 131172 : 131170;
    float cornerUV[4], highlightUV[4];
    GetGraphicUV(corner, cornerUV);
    GetGraphicUV(131171, highlightUV);
    const DWORD ms = timeGetTime();
    // Runs from 0 to 13 every 700 ms, and the insets stop at 8, so the corners close and then
    // rest. At 350 ms it is 6, which gives insets of 2, 4 and 6, the strongest copy being the
    // furthest in.
    const int s = int(((ms % 700) * 1000 / 700) * 8 / 600);
    const int insets[3] = {std::clamp(s - 4, 0, 8), std::clamp(s - 2, 0, 8), std::min(s, 8)};
    const int alphas[3] = {0x40, 0x80, 0xFF};
    const int highlightAlphas[3] = {level * 64 / 255, level * 128 / 255, level};
    const RECT& r = plate.bracketRect;
    for (int corner_i = 0; corner_i < 4; ++corner_i) {
        // Corners 0 and 1 are the left ones and 2 and 3 the right ones, with the odd ones at the
        // bottom. One graphic serves all four by swapping its texture edges.
        const bool bottom = corner_i == 1 || corner_i == 3;
        const bool right = corner_i >= 2;
        for (int t = 0; t < 3; ++t) {
            const int in = insets[t];
            const float x0 = float(right ? r.right - 16 - in : r.left + in);
            const float y0 = float(bottom ? r.bottom - 16 - in : r.top + in);
            auto mirrored = [&](const float uv[4], float out[4]) {
                out[0] = right ? uv[2] : uv[0];
                out[2] = right ? uv[0] : uv[2];
                out[1] = bottom ? uv[3] : uv[1];
                out[3] = bottom ? uv[1] : uv[3];
            };
            float uv[4];
            mirrored(cornerUV, uv);
            layer.AddQuad(x0, y0, x0 + 16, y0 + 16, uv, WithAlpha(0xFFFFFFFFu, alphas[t]), plate.depth);
            if (level) {
                mirrored(highlightUV, uv);
                layer.AddQuad(x0, y0, x0 + 16, y0 + 16, uv, WithAlpha(0xFFFFFFFFu, highlightAlphas[t]), plate.depth);
            }
        }
    }
}

void CPlateName::WriteCompany(const CNameParam& plate)
{
    const D3DCOLOR white = WithAlpha(0xFFFFFFFFu, int(plate.alpha * 255.0f));
    COverlayLayer& frame = m_layers[LAYER_FRAME];
    if (frame.HasRoom(3)) {
        const RECT& f = plate.companyFrame;
        // The end pieces keep widths of 20 and 10 pixels, and only the middle one stretches with
        // the text.
        const int xs[4] = {int(f.left), int(f.left) + 20, int(f.right) - 10, int(f.right)};
        for (int i = 0; i < 3; ++i) {
            float uv[4];
            GetGraphicUV(DWORD(plate.companyGraphics[i]), uv);
            frame.AddQuad(float(xs[i]), float(f.top), float(xs[i + 1]), float(f.bottom), uv, white, plate.depth);
        }
    }
    COverlayLayer& text = m_layers[LAYER_COMPANY];
    LayoutGlyphs(plate.company, plate.companyRect);
    const std::vector<SNameWrite>& glyphs = m_glyphs;
    if (!text.HasRoom(UINT(glyphs.size()))) return;
    for (const SNameWrite& g : glyphs) text.AddQuad(g.x0, g.y0, g.x1, g.y1, g.uv, white, plate.depth);
}

void CPlateName::Prepare(C3DDevice* device)
{
    for (COverlayLayer& layer : m_layers) layer.Clear();
    // Cleared ahead of every early return, so plates that are not drawn cannot be hit.
    m_mouse.clear();
    if (!m_pScene) return;
    if (device) m_pDevice = device;
    // Last frame's glyphs stay held until here, as its layers needed them for drawing. They are
    // released before the new text acquires its own.
    ReleaseGlyphs();
    if (!CreateLayers(m_pDevice)) return;
    if (m_pScene->IsInterfaceHiddenForScreenshot()) return;
    CDataContext* data = CDataContext::Find();
    const bool ownOnly =
        m_pScene->IsOwnNameOnlyScreenshot() || (data && data->GetClientFlags().IsSet(CLIENTFLAG_NAME_PLATES_B));
    std::vector<const CNameParam*>& drawn = m_drawn;
    drawn.clear();
    for (const CNameParam& plate : GetPlates()) {
        if (ownOnly) {
            const CGameCore* core = GetAccessoryGameCore();
            const bool own = core && plate.id == core->GetMyCharacterId();
            // In this mode ids above 0xFFFFFF are shown along with the own character.
            if (!own && DWORD(plate.id) <= 0xFFFFFFu) continue;
        }
        drawn.push_back(&plate);
        if (plate.name.IsEmpty()) continue;
        // The mark stands to the left of the rank, so joining name and mark already spans the rank
        // between them.
        RECT r = Join(plate.nameRect, plate.markGraphic >= 0 ? plate.markRect : plate.rankRect);
        if (!plate.company.IsEmpty()) r = Join(r, plate.companyFrame);
        Entry(m_mouse, plate.id) = SMouseHit{plate.depth, r};
    }
    UINT counts[LAYER_COUNT] = {};
    for (const CNameParam* p : drawn) {
        // Counts are in triangles, while HasRoom takes quads: nine quads per letter make 18, and
        // 24 bracket quads make 48. The text length is an upper bound, since line breaks and
        // failed glyphs write nothing.
        counts[LAYER_NAME] += 18 * UINT(p->name.GetLength());
        if (p->rankGraphic >= 0) counts[LAYER_RANK] += 2;
        if (p->markGraphic >= 0) counts[LAYER_MARK] += 2;
        if (!IsEmptyRect(p->bracketRect)) counts[LAYER_BRACKET] += 48;
        if (!p->company.IsEmpty()) {
            counts[LAYER_FRAME] += 6;
            counts[LAYER_COMPANY] += 2 * UINT(p->company.GetLength());
        }
    }
    // Layers without content are not opened, and the writers below run only for open ones.
    for (int i = 0; i < LAYER_COUNT; ++i)
        if (counts[i]) m_layers[i].Begin(counts[i]);
    for (const CNameParam* p : drawn) {
        if (p->markGraphic >= 0 && m_layers[LAYER_MARK].IsOpen()) {
            float uv[4];
            GetGraphicUV(DWORD(p->markGraphic), uv);
            // Between about half and full opacity, once a second.
            const int pulse = GetBlinkAlpha() / 2 + 127;
            const int alpha = int(float(pulse) * p->alpha);
            const RECT& r = p->markRect;
            m_layers[LAYER_MARK].AddQuad(float(r.left), float(r.top), float(r.right), float(r.bottom), uv,
                                         WithAlpha(0xFFFFFFFFu, alpha), p->depth);
        }
        if (p->rankGraphic >= 0 && m_layers[LAYER_RANK].IsOpen()) {
            float uv[4];
            GetGraphicUV(DWORD(p->rankGraphic), uv);
            const RECT& r = p->rankRect;
            m_layers[LAYER_RANK].AddQuad(float(r.left), float(r.top), float(r.right), float(r.bottom), uv,
                                         WithAlpha(0xFFFFFFFFu, int(p->alpha * 255.0f)), p->depth);
        }
        if (m_layers[LAYER_NAME].IsOpen()) WriteName(*p);
        if (!IsEmptyRect(p->bracketRect) && m_layers[LAYER_BRACKET].IsOpen()) WriteBrackets(*p);
        if (!p->company.IsEmpty() && m_layers[LAYER_FRAME].IsOpen()) WriteCompany(*p);
    }
    for (COverlayLayer& layer : m_layers) layer.End();
}

void CPlateName::DrawBlended(C3DDevice* device)
{
    // Returns before the push, so the state stack stays balanced.
    if (!device || IsHudHiddenByEvent(m_pScene)) return;
    CDXStateStack& stack = device->GetStateStack();
    stack.Push(*device);
    device->SetCullMode(D3DCULL_NONE);
    device->SetMultiSampleAntiAlias(FALSE);
    device->SetLighting(FALSE);
    device->SetFogEnable(FALSE);
    device->SetAlphaBlendEnable(TRUE);
    device->SetAlphaTestEnable(TRUE);
    device->SetZEnable(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetVertexBlendCount(0);
    device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
    device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    device->SetFVF(OVERLAY_FVF);
    device->SetDeviceTexture(0, nullptr);
    device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // For names the texture supplies only the alpha and the vertices the colour, so a single glyph
    // serves both outline and fill.
    device->SetColorStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
    // The limit is 112 of 255. At a plate opacity of 0.5 the outline alpha of 63 fails it
    // entirely, while the name at 127 still passes where its glyph is nearly opaque.
    device->SetAlphaFunc(D3DCMP_GREATEREQUAL, 0.4392157f);
    CTextureElement* glyphs = GetNamePlateTexture();
    IDirect3DTexture9* glyphPage = glyphs ? glyphs->GetTexture() : nullptr;
    if (m_layers[LAYER_NAME].GetTriangles()) {
        device->SetDeviceTexture(0, glyphPage);
        // With a zero destination factor the pixels that pass the alpha test replace the
        // background instead of mixing with it.
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ZERO);
        m_layers[LAYER_NAME].Draw(device);
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }
    device->SetColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // One texture is bound per layer, so all graphics written to a layer must lie in the same
    // texture as the one named here. The zeros belong to the two text layers, which use the glyph
    // page.
    static constexpr DWORD kTextures[LAYER_COUNT] = {0, 131290, 273, 131170, 131114, 0};
    // Company text is the last layer, so it is drawn over its frame.
    for (int i = LAYER_RANK; i < LAYER_COUNT; ++i) {
        if (!m_layers[i].GetTriangles()) continue;
        device->SetDeviceTexture(0, i == LAYER_COMPANY ? glyphPage : GetGraphicTexture(kTextures[i]));
        if (i == LAYER_COMPANY) device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ZERO);
        m_layers[i].Draw(device);
        if (i == LAYER_COMPANY) device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }
    device->SetAlphaFunc(D3DCMP_GREATEREQUAL, 0.1254902f);
    // Direct3D 9 keeps a reference to whatever is bound, so the vertex buffer and the texture are
    // unbound once drawing is done.
    device->SetStreamSource(0, nullptr, 0);
    device->SetDeviceTexture(0, nullptr);
    device->SetMultiSampleAntiAlias(TRUE);
    stack.Pop(*device);
}
