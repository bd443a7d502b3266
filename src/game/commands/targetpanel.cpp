// The command controller's target panel (name plate, request row space,
// waiting text, status marks, battle gauges) and target cycling.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "game/commands/commandcontroller.h"
#include "game/model/battlestate.h"
#include "win32/timeapi.h"

namespace {

constexpr int kSpriteNameBar = 386;
constexpr int kSpriteSeaMark = 280;
constexpr int kSpriteHull = 186;
constexpr int kSpriteSailors = 187;
constexpr int kSpriteLandLevel = 113;
constexpr int kSpriteLandHp = 122;
constexpr int kSpriteMarkHigh = 131268;
constexpr int kSpriteMarkFirst = 131267;
constexpr int kSpriteMarkBits[3] = {277, 278, 279};
constexpr DWORD kMessageWaiting = 186;
constexpr DWORD kMessageFieldName = 838;
constexpr DWORD kMessagePair1 = 9523;
constexpr DWORD kMessagePair2 = 9529;
constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr DWORD kLowColour = 0xFFFF8080;
constexpr DWORD kSailorColour = 0xFFAAFF80;
constexpr DWORD kLandBarColour = 0xFFFF00FF;
constexpr int kBarWidth = 102;
constexpr int kMinPlate = 180;
constexpr BYTE kObjectHidden = 0x02;
// CycleTarget requires both bits together: flags of 0x05 pass, 0x01 alone does not.
constexpr BYTE kObjectCyclable = 0x01 | 0x04;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// The pulse phase in degrees (0..179) from the system time.
int PulsePhase() { return int((timeGetTime() % 1440) / 8); }
// The phase runs from 0 to 179 once every 1440 ms. Alpha starts at 127, peaks at 255 for phase 90
// and falls back, so it fits the byte its callers shift it into.
DWORD PulseAlpha(int p) { return DWORD(0x7F + int(128.0 * std::sin(p * kDegree))); }
// Only the blue byte moves, from 0 to 240 and back: the colour is 0xFFF0F000 at phase 0 and
// 0xFFF0F0F0 at phase 90.
DWORD GlyphColour(int q) { return 0xFFF0F000 | DWORD(int(240.0 * std::sin(q * kDegree)) & 0xFF); }

}  // namespace

void CCommandController::PanelSprite(int sprite, LONG x, LONG y, LONG w, LONG h)
{
    STargetPanelItem item;
    item.kind = STargetPanelItem::SPRITE;
    item.sprite = sprite;
    item.rect = {x, y, x + w, y + h};
    AddPanelItem(item);
}

void CCommandController::PanelText(const CString& text, LONG x, LONG y, DWORD colour, std::vector<DWORD> glyphs)
{
    STargetPanelItem item;
    item.kind = STargetPanelItem::TEXT;
    item.text = text;
    // Just an anchor point; the rectangle has no width or height.
    item.rect = {x, y, x, y};
    item.colour = colour;
    item.glyphColours = std::move(glyphs);
    AddPanelItem(item);
}

void CCommandController::PanelBar(LONG x, LONG y, LONG current, LONG maximum, DWORD colour)
{
    STargetPanelItem item;
    item.kind = STargetPanelItem::BAR;
    item.rect = {x, y, x + kBarWidth, y};
    item.current = current;
    // A maximum of zero or less becomes 1, so current can be set in proportion to it.
    item.maximum = maximum > 0 ? maximum : 1;
    item.colour = colour;
    AddPanelItem(item);
}

int CCommandController::MeasureNamePlate(const CString& text)
{
    const int width = Host().MeasureNameText(text);
    // The plate is the text's width plus 20 but never under 180: a width of 160 gives 180, 161
    // gives 181. The panels' contents count on that minimum, as they start 180 from the right
    // edge.
    return width < 161 ? kMinPlate : width + 20;
}

void CCommandController::SetPanelFrame(const RECT& rect)
{
    // The frame has to be the front item of layer 0, because OnClickTargetPanel reads the
    // clickable rectangle there. If the layer already has an item, that one is moved and no second
    // frame is added.
    if (m_panel[0].empty()) {
        STargetPanelItem frame;
        frame.kind = STargetPanelItem::FRAME;
        frame.layer = 0;
        frame.sprite = 5;  // frame style
        m_panel[0].push_back(frame);
    }
    m_panel[0].front().rect = rect;
}

CCoreCharacter* CCommandController::GetTargetCharacter() const
{
    if (!m_pScene || !m_pCore || m_target.kind != SCommandTarget::KIND_CHARACTER) return nullptr;
    CCoreCharacter* c = m_pCore->FindCharacter(int(m_target.id));
    // The player's own character gives null, so a player who has selected himself gets no name
    // plate or status marks by this way.
    return c && !c->IsOwnCharacter() ? c : nullptr;
}

CCoreFieldObject* CCommandController::GetTargetGameObject() const
{
    if (!m_pScene || !m_pCore) return nullptr;
    return m_pCore->FindFieldObject(m_target.kind == SCommandTarget::KIND_OBJECT ? int(m_target.id) : 0);
}

BOOL CCommandController::GetTargetCharacterName(CString& text, SCommandTarget& target)
{
    // Both outputs are reset before any test, so a caller that gets FALSE holds an empty name and
    // a target of kind none.
    text.Empty();
    target = {};
    const CCoreCharacter* c = GetTargetCharacter();
    if (!c || c->GetName().IsEmpty()) return FALSE;
    text = c->GetName();
    target = {SCommandTarget::KIND_CHARACTER, m_target.id};
    return TRUE;
}

BOOL CCommandController::GetTargetName(CString& text, SCommandTarget& target)
{
    text.Empty();
    target = {};
    // In these field kinds one fixed message replaces the name of whatever is selected, and target
    // stays none. It has to come before the character and object lookups to override them.
    if (m_pCore && m_pCore->IsFieldKind6To8()) {
        text = FormatGameMessage(kMessageFieldName);
        return !text.IsEmpty();
    }
    if (GetTargetCharacterName(text, target)) return TRUE;
    const CCoreFieldObject* object = GetTargetGameObject();
    // An object found here also proves that m_pCore is set, since GetTargetGameObject tests it;
    // the name lookup below relies on that.
    if (!object || (object->GetFlags() & kObjectHidden)) return FALSE;
    // The object's name is its kind's, from the game core's tables.
    if (object->GetTypeId() != 0) text = m_pCore->GetFieldObjectName(LONG(object->GetTypeId()));
    // Filled in only together with a name: an object of type 0, or one whose kind has no name,
    // fails with target still none.
    if (!text.IsEmpty()) target = {SCommandTarget::KIND_OBJECT, m_target.id};
    return !text.IsEmpty();
}

BOOL CCommandController::GetLandBattleTarget(SLandTargetInfo& info) const
{
    CLandBattleMembers& land = GetLandBattleMembers();
    const LONG id = CLandBattleTargets(land).GetSelectedTarget();
    // The selected id is looked up only while the land battle is active; an id that belongs to no
    // member gives FALSE and leaves info untouched.
    const CLandBattleMember* slot = land.IsActive() ? land.FindSlot(id) : nullptr;
    if (!slot) return FALSE;
    info = {DWORD(id), slot->nThirdValue, slot->nLife, slot->nMaxLife};
    return TRUE;
}

BOOL CCommandController::GetLandBattleTargetName(CString& text, SCommandTarget& target)
{
    text.Empty();
    target = {};
    SLandTargetInfo info;
    if (!m_pCore || !GetLandBattleTarget(info) || !info.id) return FALSE;
    // Unlike GetTargetCharacter this does not leave out the own character; DrawLandBattlePanel
    // compares the ids itself before it asks for the name.
    const CCoreCharacter* c = m_pCore->FindCharacter(int(info.id));
    if (!c) return FALSE;
    text = c->GetName();
    target = {SCommandTarget::KIND_CHARACTER, info.id};
    return !text.IsEmpty();
}

void CCommandController::DrawNamePlate(const CString& name, int w, LONG nameY)
{
    const RECT screen = Host().GetScreenRect();
    // The plate hangs on the right screen edge. For w = 180 the bar runs from right - 174 to right
    // - 10, which leaves 6 on each side inside a frame from right - 180 to right - 4.
    PanelSprite(kSpriteNameBar, screen.right - w + 6, nameY, w - 16, 20);
    PanelText(name, screen.right - w + 8, nameY + 2, kWhite);
}

// Returns the y at which the panel's frame is to end, so each row drawn here lengthens the frame
// by its own height.
int CCommandController::DrawStatusMarks(int x, int y)
{
    const CCoreCharacter* c = GetTargetCharacter();
    // With nothing to draw the result is y + 4. DrawNormalPanel passes B - 252, so its frame then
    // keeps the bottom it began with, B - 248.
    if (!c || m_target.id > 0xFFFFFF) return y + 4;
    const LONG mark = c->m_values.nMark;
    int mx = x + 8;
    BOOL drawn = FALSE;
    // A value of 64 or more hides all lower marks, and bit 0 hides bits 1 to 3. Only those three
    // can stand side by side: 0x0A draws sprites 277 and 279 at x + 8 and x + 26.
    if (mark >= 64) {
        PanelSprite(kSpriteMarkHigh, mx, y);
        drawn = TRUE;
    } else if (mark & 0x01) {
        PanelSprite(kSpriteMarkFirst, mx, y);
        drawn = TRUE;
    } else {
        for (int i = 0; i < 3; ++i) {
            if (!(mark & (0x02 << i))) continue;
            PanelSprite(kSpriteMarkBits[i], mx, y, 16, 16);
            mx += 16 + 2;
            drawn = TRUE;
        }
    }
    // The marks share one row, so it is counted once however many were drawn.
    if (drawn) y += 20;
    // The extra line's flags: bit 0 the character has one, bit 7 it is asked for.
    if (!(c->m_values.byAppealFlags & 0x01)) return y + 4;
    const CString status = World().GetCharacterStatusText(m_target.id);
    if (c->m_values.byAppealFlags & 0x80)
        PanelText(FormatGameMessage(kMessageWaiting), x + 8, y, (PulseAlpha(PulsePhase()) << 24) | 0xF0F040);
    else
        PanelText(status, x + 8, y, kWhite);
    return y + 24;
}

void CCommandController::DrawNormalPanel()
{
    CString name;
    SCommandTarget named;
    if (!GetTargetName(name, named)) return;
    const RECT screen = Host().GetScreenRect();
    const LONG R = screen.right;
    const LONG B = screen.bottom;
    const int w = MeasureNamePlate(name);
    DrawNamePlate(name, w, B - 274);
    RECT frame = {R - w, B - 280, R - 4, B - 248};
    // Only one thing goes below the plate, tried in this order: the request buttons, the waiting
    // text, the status marks. The frame's bottom, B - 248 so far, moves down by the height of the
    // one chosen.
    if (!m_requestButtons.IsEmpty()) {
        const RECT row = m_requestButtons.GetBoundingRect();
        frame.bottom += (row.bottom - row.top) + 4;
    } else if (m_bWaiting && m_nRequestSerial > 0) {
        const CString text = FormatGameMessage(kMessageWaiting);
        const int p = PulsePhase();
        std::vector<DWORD> glyphs;
        int q = p;
        for (int i = 0; i < text.GetLength(); ++i) {
            const int next = (q + 6) % 180;
            // Each character takes four colours that alternate between its own phase and the one 6
            // degrees on. The next character starts at that second phase, so the shade runs
            // through the text without a jump; the wrap at 180 does not show, as the sine is 0 at
            // both ends.
            glyphs.insert(glyphs.end(), {GlyphColour(q), GlyphColour(next), GlyphColour(q), GlyphColour(next)});
            q = next;
        }
        PanelText(text, R - 180 + 8, B - 248, (PulseAlpha(p) << 24) | 0xF0F040, std::move(glyphs));
        frame.bottom += 24;
    } else {
        // The returned y already includes the rows and margin, so it replaces the bottom and is
        // not added to it.
        frame.bottom = DrawStatusMarks(int(R - 180), int(B - 252));
    }
    SetPanelFrame(frame);
}

void CCommandController::DrawSeaBattlePanel()
{
    CString name;
    SCommandTarget named;
    if (!m_pCore || !GetTargetCharacterName(name, named)) return;
    const CCoreCharacter* c = m_pCore->FindCharacter(int(named.id));
    if (!c || !c->IsActive() || int(named.id) == m_pCore->GetMyCharacterId()) return;
    const RECT screen = Host().GetScreenRect();
    const LONG R = screen.right;
    const LONG B = screen.bottom;
    const int w = MeasureNamePlate(name);
    // The height is fixed at 88, enough for the hull and crew rows, and is the same when the side
    // test below leaves those rows out.
    SetPanelFrame({R - w, B - 280, R - 4, B - 192});
    DrawNamePlate(name, w, B - 274);
    // A ship that is not in the second side shows only its frame and name.
    if (!GetSeaBattleState().IsInSecondSide(LONG(named.id))) return;
    const LONG X = R - 180;
    if (DWORD(GetSeaBattleState().GetDesignatedId()) == named.id) PanelSprite(kSpriteSeaMark, X + 8, B - 252);
    // The ship's hull (the durability the battle's notices keep for every
    // ship in it) under the hull's sign, and its crew (the battle's first
    // value of the ship against its third, the crew it can carry) under the
    // sailors' sign, in the colours their damage shows in.
    const CCoreCharacter::SGauge hull = c->m_gauge[1];
    // The character's own sailor numbers serve when the battle has no entry for the ship.
    CCoreCharacter::SGauge crew{c->GetSailors(), c->GetSailorCapacity()};
    if (const SSeaBattleShip* ship = GetSeaBattleState().FindShip(LONG(named.id)))
        crew = {ship->nValue[0], ship->nValue[2]};
    // Draws one gauge row: sign, figures beside it and the bar 18 below. Hull and crew differ only
    // in the arguments, so a change here alters both.
    const auto pair = [&](const CCoreCharacter::SGauge& g, int sprite, LONG y, DWORD barColour, DWORD message) {
        PanelSprite(sprite, X + 36, y);
        PanelBar(X + 34, y + 18, g.nCurrent, g.nMaximum, barColour);
        CParamDigit current(g.nCurrent);
        CParamDigit maximum(g.nMaximum);
        // Low at a fifth of the maximum or less, in 64 bits for any gauge.
        const DWORD colour = g.nMaximum < 5LL * g.nCurrent ? kWhite : kLowColour;
        // With a maximum of 100, a value of 20 is shown as low because 100 < 100 fails, while 21
        // is white.
        PanelText(FormatGameMessage(message, &current, &maximum), X + 60, y, colour);
    };
    pair(hull, kSpriteHull, B - 252, kLowColour, kMessagePair1);
    pair(crew, kSpriteSailors, B - 224, kSailorColour, kMessagePair2);
}

void CCommandController::DrawLandBattlePanel()
{
    SLandTargetInfo info;
    CString name;
    SCommandTarget named;
    // The id test keeps the player's own member from getting a panel when it is the selected one.
    if (!m_pCore || !GetLandBattleTarget(info) || int(info.id) == m_pCore->GetMyCharacterId()) return;
    if (!GetLandBattleTargetName(name, named)) return;
    const RECT screen = Host().GetScreenRect();
    const LONG R = screen.right;
    const LONG B = screen.bottom;
    const LONG X = R - 180;
    const int w = MeasureNamePlate(name);
    SetPanelFrame({R - w, B - 244, R - 4, B - 164});
    DrawNamePlate(name, w, B - 238);
    PanelSprite(kSpriteLandLevel, X + 10, B - 216);
    char level[16];
    std::snprintf(level, sizeof(level), "%3d", int(info.level));
    PanelText(CString(level), X + 82, B - 216, kWhite);
    PanelSprite(kSpriteLandHp, X + 10, B - 196);
    CParamDigit current(info.current);
    CParamDigit maximum(info.maximum);
    // The comparison is strict and in 64 bits: of a maximum of 100, 19 is shown as low and 20 is
    // still white.
    PanelText(FormatGameMessage(kMessagePair1, &current, &maximum), X + 34, B - 196,
              5LL * info.current < info.maximum ? kLowColour : kWhite);
    // Current is held to the maximum so that the bar cannot run past its end; the figures above
    // show the value as it is.
    PanelBar(X + 10, B - 178, std::min(info.current, info.maximum), std::max<LONG>(info.maximum, 1), kLandBarColour);
}

// The panel is rebuilt from nothing at each call, so the draw methods can return early without
// clearing anything. Without a scene it returns before the removal and the items stay as they are.
void CCommandController::UpdateTargetPanel()
{
    if (!m_pScene) return;
    // Every panel primitive goes; a panel without a target shows no frame
    // either.
    for (auto& layer : m_panel)
        std::erase_if(layer, [](const STargetPanelItem& item) { return (item.tag & kPanelTag) != 0; });
    // The battle panels replace the normal one, and a running sea battle is asked about before a
    // land battle.
    if (SeaBattleRunning())
        DrawSeaBattlePanel();
    else if (LandBattleRunning())
        DrawLandBattlePanel();
    else
        DrawNormalPanel();
}

int CCommandController::OnClickTargetPanel(POINT point)
{
    // While a request waits for its answer a click anywhere counts as taken, even outside the
    // frame, and the target stays.
    if (IsWaiting()) return 1;
    if (m_panel[0].empty()) return 0;
    const RECT& frame = m_panel[0].front().rect;
    // The right and bottom edges lie outside: with a frame from 820 to 996, x = 995 hits and 996
    // misses.
    if (point.x < frame.left || point.x >= frame.right || point.y < frame.top || point.y >= frame.bottom) return 0;
    if (m_pScene && m_target.id != 0 &&
        (m_target.kind == SCommandTarget::KIND_CHARACTER || m_target.kind == SCommandTarget::KIND_OBJECT))
        ClearTarget(TRUE);
    // A click inside the frame is taken even when there was no target to clear, as with the fixed
    // field name.
    return 1;
}

void CCommandController::CycleTarget(int step)
{
    if (!m_pScene || !m_pCore || !World().HasSceneCamera() || Host().IsCardGameRunning()) return;
    if (LandBattleRunning()) {
        // Only the direction is passed on; the size of the step is lost, and a step of 0 counts as
        // backwards.
        Host().CycleLandTarget(step > 0);
        return;
    }
    struct SCandidate {
        SCommandTarget target;
        float distance;
    };
    const CCoreCharacter* own = m_pCore->GetMyCharacter();
    const float ox = own ? own->m_vPosition[0] : 0.0f;
    const float oz = own ? own->m_vPosition[2] : 0.0f;
    // Squared distance over x and z, height left out. Only the order matters, so no root is
    // needed: 3 and 4 apart gives 25.
    const auto distance = [&](const float* p) { return (p[0] - ox) * (p[0] - ox) + (p[2] - oz) * (p[2] - oz); };
    std::vector<SCandidate> candidates;
    const auto consider = [&](const SCommandTarget& target, const float* position) {
        // A crew member can turn up again in the character list. The first entry stays, since a
        // double would make the cycle stop twice at the same target.
        for (const SCandidate& c : candidates)
            if (c.target.kind == target.kind && c.target.id == target.id) return;
        if (IsTargetValid(target, FALSE)) candidates.push_back({target, distance(position)});
    };
    const int ownId = own ? own->GetId() : 0;
    std::vector<DWORD> crew;
    World().CollectShipCrew(crew);
    for (DWORD id : crew) {
        const CCoreCharacter* c = m_pCore->FindCharacter(int(id));
        // Crew members need not be active or in the camera's view, as the general list below
        // demands, so one off screen can still be chosen if IsTargetValid accepts it.
        if (c && int(id) != ownId && c->IsVisible()) consider({SCommandTarget::KIND_CHARACTER, id}, c->m_vPosition);
    }
    // The own character is in the list too but never a candidate: nearest
    // of all, it would be chosen again at every step.
    for (const auto& [id, c] : m_pCore->GetCharacterList()) {
        if (!c || id == ownId || !c->IsActive() || !c->IsVisible() ||
            !World().IsInCameraView(SCommandTarget::KIND_CHARACTER, DWORD(id)))
            continue;
        consider({SCommandTarget::KIND_CHARACTER, DWORD(id)}, c->m_vPosition);
    }
    for (const auto& [id, o] : m_pCore->GetFieldObjectList()) {
        // The hidden bit is tested on its own because it is not part of the cyclable mask: flags
        // of 0x07 pass the first test and fail here.
        if (!o || (o->GetFlags() & kObjectCyclable) != kObjectCyclable || (o->GetFlags() & kObjectHidden)) continue;
        if (!World().IsInCameraView(SCommandTarget::KIND_OBJECT, DWORD(id))) continue;
        consider({SCommandTarget::KIND_OBJECT, DWORD(id)}, o->m_vPosition);
    }
    if (candidates.empty()) {
        // With no candidate the selection goes to id 0, which is no one's.
        SelectCharacter(0);
        return;
    }
    // Stable, so targets at the same distance keep the order they were collected in (crew,
    // characters, objects) and pressing again does not shuffle them.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SCandidate& a, const SCandidate& b) { return a.distance < b.distance; });
    // The nearest candidate is taken, whatever the step, when there is no target, when it is the
    // player himself, or when it is no longer among the candidates.
    std::size_t pick = 0;
    if (m_target.id != 0 && !(m_target.kind == SCommandTarget::KIND_CHARACTER && int(m_target.id) == ownId)) {
        const auto it = std::find_if(candidates.begin(), candidates.end(), [&](const SCandidate& c) {
            return c.target.kind == m_target.kind && c.target.id == m_target.id;
        });
        if (it != candidates.end()) {
            // Signed, because step can be negative and % keeps the sign of its left side. From
            // index 0 of 5 with step -1 the remainder is -1, and adding n gives 4, the farthest.
            const long n = long(candidates.size());
            long i = (long(it - candidates.begin()) + step) % n;
            if (i < 0) i += n;
            pick = std::size_t(i);
        }
    }
    const SCommandTarget& chosen = candidates[pick].target;
    if (chosen.kind == SCommandTarget::KIND_CHARACTER)
        SelectCharacter(chosen.id);
    else
        SelectObject(chosen.id);
}
