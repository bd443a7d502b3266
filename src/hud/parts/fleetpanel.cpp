/*
 * Builds and animates a HUD panel for the own character: place or sea provisions, money, name,
 * fortune mark, status bars and the party list with short-lived pop icons. Everything is drawn
 * through one draw link whose primitives are referred to by raw pointers from the pops, the
 * fortune mark and the tip. Update drives it all: it ages the timers, then either rebuilds the
 * whole link when the dirty flag is set or only recolours the animated sprites, and finally
 * matches the tip to the cursor. A rebuild deletes the primitives, so those pointers must be
 * cleared along with it. IDs and user values set while building are what OpenTipFor later reads
 * back.
 */
#include "hud/parts/fleetpanel.h"

#include <algorithm>
#include <cmath>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/uitables.h"
#include "game/affairs/affairstack.h"
#include "game/model/party.h"
#include "hud/parts/skillpanel.h"
#include "hud/tips/texttips.h"
#include "hud/tips/worldtips.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kGrey = 0xFFA6A6A6;

double SinDegrees(double degrees) { return std::sin(degrees * kPi / 180.0); }

// A missing primitive counts as 0 wide, so positions chained from widths still work when one was
// not created.
int Width(const CDrawPrimitive* primitive)
{
    if (!primitive) return 0;
    const RECT r = primitive->GetRect();
    return int(r.right - r.left);
}

int Digits(DWORD value)
{
    // Starting at 1 makes 0 count as one digit; 120 goes to 12, then 1, giving 3.
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

CGameCore* Core() { return GetAffairStack().GetGameCore(); }

const CRyParty* Party() { return GetAffairStack().GetParty(); }

CString Message(DWORD id, LONG a)
{
    // The parameters are passed by address, so they are named locals that live through the call.
    const CParamDigit pa(a);
    return CString(FormatGameMessage(id, &pa));
}
CString Message(DWORD id, LONG a, LONG b)
{
    const CParamDigit pa(a), pb(b);
    return CString(FormatGameMessage(id, &pa, &pb));
}
CString Message(DWORD id, LONG a, LONG b, LONG c)
{
    const CParamDigit pa(a), pb(b), pc(c);
    return CString(FormatGameMessage(id, &pa, &pb, &pc));
}
}  // namespace

// ---- Small rules --------------------------------------------------------------------

DWORD CFleetPanel::ProvisionDays(LONG amount, LONG sailors)
{
    // An empty stock is the one case that gives 0 days; the clamp below lifts any other stock to
    // at least 1.
    if (amount <= 0) return 0;
    // Ten units of stock are one sailor's day: 250 units for 40 sailors give 2500 / 40 = 62 days.
    // The product is 64 bits wide so that a large stock cannot overflow, and a crew of 0 is
    // counted as 1 to avoid dividing by zero.
    const long long days = (long long)amount * 10 / std::max<LONG>(sailors, 1);
    return DWORD(std::clamp<long long>(days, 1, 65535));
}

// Tenths rounded up, so any fatigue above 0 shows at least 1 percent: 41 gives 50 / 10 = 5, while
// 0 gives 0.
LONG CFleetPanel::FatiguePercent(LONG fatigue, LONG sailors) { return sailors <= 0 ? 0 : (fatigue + 9) / 10; }

D3DCOLOR CFleetPanel::GetPopIconColour(float timer)
{
    // 900 degrees folded at 180 make five half-sine pulses over the pop's life. Alpha runs from 64
    // to 255: with the full time left the angle is 0 and alpha 64, with half left it is 450 % 180
    // = 90 and alpha 255. The timer must not be negative, which Update ensures by erasing expired
    // pops first.
    const int angle = int(timer / kPopSeconds * 900.0f) % 180;
    const DWORD alpha = DWORD(SinDegrees(angle) * 191.0 + 64.0);
    return alpha << 24 | 0xFFFFFFu;
}

D3DCOLOR CFleetPanel::GetPopGlowColour(float timer)
{
    // Same angle as the icon's, so both pulse in step, but with alpha only from 32 to 127.
    const int angle = int(timer / kPopSeconds * 900.0f) % 180;
    const DWORD alpha = DWORD(SinDegrees(angle) * 95.5 + 32.0);
    return alpha << 24 | 0xFFFFFFu;
}

// ---- The fortune mark --------------------------------------------------------------------

BOOL CFleetPanel::SFortuneMark::Track(int newKind, int newId, float elapsed)
{
    // An unchanged mark only ages, in milliseconds. A changed kind or id restarts the clock and
    // returns TRUE, which makes Update rebuild the panel with the new graphic.
    if (newKind == kind && newId == id) {
        // At least 1 ms is added even for a tiny frame, so that the time leaves 0, the value Pulse
        // treats specially.
        const int step = std::max(int(elapsed * 1000.0f), 1);
        // Kinds from 5 up age four times as fast, so their 2500 ms pulse takes 625 ms.
        time += kind >= 5 ? step * 4 : step;
        return FALSE;
    }
    kind = newKind;
    id = newId;
    time = 0;
    return TRUE;
}

int CFleetPanel::SFortuneMark::Pulse() const
{
    // A mark that has just changed gets 255, a value the wave below never reaches, which makes its
    // first frame stand out.
    if (time == 0) return 255;
    // The factors 0.4 and 0.18 map 2500 ms to 180 degrees. The result falls from 128 at the start
    // of a cycle to 0 at 1250 ms (90 degrees) and climbs back.
    return int((1.0 - SinDegrees(double(time % 2500) * 0.4 * 0.18)) * 128.0);
}

void CFleetPanel::SFortuneMark::Build(CRyDrawLink& link, int x, int y)
{
    // Cleared first, so that a kind without a graphic leaves no pointers and Animate does nothing.
    icon = nullptr;
    glow = nullptr;
    const int graphic = GetFortuneGraphicId(kind);
    if (graphic < 0) return;
    icon = link.AddSprite(DWORD(graphic), x, y, 1, kWhite);
    icon->SetId(ID_FORTUNE);
    // Kind in the high word, the id's low 16 bits below; OpenTipFor takes the kind from here.
    icon->SetUserValue(DWORD(kind) << 16 | (DWORD(id) & 0xFFFF));
    glow = link.AddSprite(DWORD(graphic), x, y, 1, kWhite);
    glow->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    // The glow lies exactly over the icon, so it must let the cursor through to the icon, which
    // carries the tip's ID.
    glow->SetHitTestable(FALSE);
    // Sets the right colours at once, because Update does not call Animate on the frame of a
    // rebuild.
    Animate();
}

// Turns kind and pulse into colours: 1 is steady grey, 2 steady white with a faint glow, 3 and 5 a
// grey icon that fades in and out, 4 and 6 a white icon with a pulsing glow. Other kinds hide both
// sprites.
void CFleetPanel::SFortuneMark::Animate() const
{
    if (!icon || !glow || !icon->GetOwner() || !glow->GetOwner()) return;
    const int pulse = Pulse();
    switch (kind) {
    case 1:
        icon->SetVisible(TRUE);
        icon->SetColour(0xFF808080);
        glow->SetVisible(FALSE);
        break;
    case 2:
        icon->SetVisible(TRUE);
        icon->SetColour(kWhite);
        glow->SetVisible(TRUE);
        glow->SetColour(0x10FFFFFF);
        break;
    case 3:
    case 5:
        icon->SetVisible(TRUE);
        // The pulse is inverted: on the first frame 255 gives alpha 0, after that the alpha moves
        // between about 127 and 255.
        icon->SetColour(DWORD(255 - pulse) << 24 | 0x808080u);
        glow->SetVisible(FALSE);
        break;
    case 4:
    case 6:
        icon->SetVisible(TRUE);
        icon->SetColour(kWhite);
        glow->SetVisible(TRUE);
        // The glow's alpha swings between 16 and 144. On the first frame 255 + 16 = 271 would lose
        // its top bit in the shift and leave alpha 15, hence the limit.
        glow->SetColour(DWORD(std::min(pulse + 16, 255)) << 24 | 0xFFFFFFu);
        break;
    default:
        icon->SetVisible(FALSE);
        glow->SetVisible(FALSE);
        break;
    }
}

// ---- The part --------------------------------------------------------------------------

CFleetPanel::~CFleetPanel() { DeleteDrawLink(m_pLink); }

void CFleetPanel::OnOpen()
{
    m_pLink = NewDrawLink(m_pScene ? m_pScene->GetHudScreenRect() : RECT{});
    m_pTipPrimitive = nullptr;
    COperationParts::OnOpen();
}

// The pops and the fortune mark hold pointers into the link, so they are dropped with it. Clearing
// the scene also makes a later Update or screen size change do nothing.
void CFleetPanel::OnClose()
{
    COperationParts::OnClose();
    DeleteDrawLink(m_pLink);
    m_pScene = nullptr;
    m_pTipPrimitive = nullptr;
    m_pops.clear();
    m_fortune.icon = m_fortune.glow = nullptr;
}

void CFleetPanel::Draw()
{
    if (m_pLink) m_pLink->Draw(DrawDevice());
}

void CFleetPanel::OnScreenSizeChange()
{
    // Moving the link's rectangle is enough: positions inside it come from constants and primitive
    // widths, not from the screen size, so no rebuild is needed.
    if (m_pLink && m_pScene) m_pLink->SetScreenRect(m_pScene->GetHudScreenRect());
}

int CFleetPanel::OnCommand(unsigned command, LONG_PTR value)
{
    switch (command) {
    case 0: Invalidate(); return 1;
    case 1: SetContentShown(value != 0); return 1;
    case 2: SetView(int(value)); return 1;
    // The value is a pointer to a pop record, read during the call; a null one is ignored but
    // still counts as handled.
    case 3:
        if (const auto* pop = reinterpret_cast<const SPopRecord*>(value)) AddPop(pop->characterId, pop->graphic);
        return 1;
    default: return 0;
    }
}

void CFleetPanel::AddPop(DWORD characterId, LONG graphic)
{
    // A new pop replaces a running one of the same character and restarts its time. The replaced
    // sprites stay in the link until the rebuild requested here removes them. A graphic of 0 ends
    // the pop, as the next Update erases such entries.
    m_pops[characterId] = CPanelPop{kPopSeconds, graphic, nullptr, nullptr};
    m_bDirty = TRUE;
}

void CFleetPanel::Update(float elapsed)
{
    if (!m_pLink || !m_pScene) return;
    BOOL removed = FALSE;
    // Expired pops go before any drawing, so the colour functions see only positive timers. A
    // removal forces a rebuild, which puts the member's nation icon back.
    for (auto it = m_pops.begin(); it != m_pops.end();) {
        it->second.timer -= elapsed;
        if (it->second.timer <= 0.0f || it->second.graphic == 0) {
            it = m_pops.erase(it);
            removed = TRUE;
        } else {
            ++it;
        }
    }
    if (removed) m_bDirty = TRUE;
    const CCoreCharacter* own = GetHudOwnCharacter();
    // Tracked before the dirty check, so the mark's clock advances on rebuild frames too.
    if (own && m_fortune.Track(int(own->m_values.nFortune[0]), int(own->m_values.nFortune[1]), elapsed))
        m_bDirty = TRUE;

    if (m_bDirty) {
        // From here every stored primitive pointer is stale and is reset before anything new is
        // built. The tip is closed as well; if the cursor still rests on an item, UpdateTip below
        // reopens it with current values.
        m_pLink->RemoveAll(TRUE);
        for (auto& [id, pop] : m_pops) pop.icon = pop.glow = nullptr;
        m_fortune.icon = m_fortune.glow = nullptr;
        m_pTipPrimitive = nullptr;
        CloseOwnTip();
        if (m_nView == VIEW_NONE) {
            m_bDirty = FALSE;
        } else if (m_bContent && own) {
            // The flag is cleared only after a complete build. With the content hidden, no own
            // character or one that is not drawable yet, it stays set and the next Update starts
            // again from an empty link, so a half-built attempt is never doubled.
            BOOL built = TRUE;
            if (m_nView == VIEW_LAND) built = BuildLandView(*own);
            if (m_nView == VIEW_SEA) built = BuildSeaView(*own);
            if (built && BuildCommon(*own)) m_bDirty = FALSE;
        }
    } else {
        // Without a rebuild only colours change; pops of characters not in the party list have no
        // sprites and just run out.
        for (auto& [id, pop] : m_pops) {
            if (pop.icon) pop.icon->SetColour(GetPopIconColour(pop.timer));
            if (pop.glow) pop.glow->SetColour(GetPopGlowColour(pop.timer));
        }
        m_fortune.Animate();
    }
    UpdateTip();
}

CImageFont* CFleetPanel::AddText(const WCHAR* text, int x, int y, D3DCOLOR colour)
{
    return m_pLink->AddOutlineText(text, x, y, 1, colour, kBlack, 0);
}

BOOL CFleetPanel::BuildLandView(const CCoreCharacter& own)
{
    if (!own.IsDrawable()) return FALSE;
    SHudArea area;
    // Without an area the place line is left out, and the money below is still drawn.
    if (m_pScene->GetHudArea(area)) {
        auto mark = [](CDrawPrimitive* p) {
            if (p) p->SetId(ID_AREA);
        };
        if (area.status == 2) {
            CImageFont* name = AddText(area.name, 8, 8);
            mark(name);
            if (area.kind == 1 && area.secondNation != 0) {
                // The name starts at x 8, so its width + 12 leaves a gap of 4 pixels; each
                // following piece keeps the same gap.
                int x = Width(name) + 12;
                CImageFont* before = m_pLink->AddMessageOutlineText(746, x, 8, 1, kWhite, kBlack, 0);
                mark(before);
                x += Width(before) + 4;
                CSprite* flag = m_pLink->AddSprite(DWORD(GetRankGraphicId(area.secondNation)), x, 8, 1, kWhite);
                mark(flag);
                x += Width(flag) + 4;
                mark(m_pLink->AddMessageOutlineText(13, x, 8, 1, kWhite, kBlack, 0));
            }
        } else if (area.firstNation != 0) {
            mark(m_pLink->AddSprite(DWORD(GetRankGraphicId(area.firstNation)), 8, 8, 1, kWhite));
            mark(AddText(area.name, 34, 8));
        } else {
            mark(AddText(area.name, 8, 8));
        }
    }
    m_pLink->AddSprite(142, 16, 28, 1, kWhite);
    CGold8Poly* money = m_pLink->AddGold8OutlineLeft(int(own.GetMoney()), 36, 28, 1, kWhite, kBlack);
    // The money starts at x 36, so its width + 40 puts this sprite 4 pixels behind it.
    m_pLink->AddFrameSprite(340, Width(money) + 40, 28, 1, kWhite, kBlack);
    return TRUE;
}

BOOL CFleetPanel::BuildSeaView(const CCoreCharacter& own)
{
    if (!own.IsDrawable()) return FALSE;
    const SCharaHudValues& v = own.m_values.hud;
    m_pLink->AddSprite(142, 52, 28, 1, kWhite);
    CGold8Poly* money = m_pLink->AddGold8OutlineLeft(int(own.GetMoney()), 72, 28, 1, kWhite, kBlack);
    m_pLink->AddFrameSprite(340, Width(money) + 76, 28, 1, kWhite, kBlack);

    m_pLink->AddSprite(110, 0, 0, 1, kWhite)->SetId(ID_DAYS);
    const DWORD days = DWORD(std::max<LONG>(v.daysAtSea, 0));
    // Each digit moves the start 4 pixels left, which centres the number on x 24 for digits 8
    // pixels wide: 7 starts at 20, 120 at 12.
    m_pLink->AddNumber8Left(days, 24 - 4 * Digits(days), 16, 2, kWhite)->SetId(ID_DAYS);

    CBarQuantity* a =
        m_pLink->AddBarQuantity(131138, ProvisionDays(v.provision[0], own.GetSailors()), 52, 4, 1, kWhite);
    a->SetId(ID_PROVISION_A);
    CBarQuantity* b =
        m_pLink->AddBarQuantity(131141, ProvisionDays(v.provision[1], own.GetSailors()), Width(a) + 60, 4, 1, kWhite);
    b->SetId(ID_PROVISION_B);
    // The first quantity starts at 52 and the second 8 pixels after it; this is 8 pixels after the
    // second.
    int x = Width(a) + Width(b) + 68;
    if (v.condition[0] != 0) {
        // The graphic steps down one for every 5 points, at most two: 1 to 4 give 131146, 5 to 9
        // give 131145, 10 and more 131144. A value of 0 shows no icon, and the second condition
        // then moves into its place.
        CSprite* icon = m_pLink->AddSprite(DWORD(131146 - std::min<LONG>(v.condition[0] / 5, 2)), x, 4, 1, kWhite);
        icon->SetId(ID_CONDITION_A);
        x += Width(icon) + 8;
    }
    if (v.condition[1] != 0)
        m_pLink->AddSprite(DWORD(131149 - std::min<LONG>(v.condition[1] / 5, 2)), x, 4, 1, kWhite)
            ->SetId(ID_CONDITION_B);
    return TRUE;
}

BOOL CFleetPanel::BuildCommon(const CCoreCharacter& own)
{
    if (!own.IsDrawable()) return FALSE;
    const SCharaHudValues& v = own.m_values.hud;
    m_pLink->AddSprite(DWORD(GetRankGraphicId(own.GetNation())), 18, 52, 1, kWhite);
    CImageFont* name = AddText(own.GetName(), 44, 52);
    const CRyParty* party = Party();
    // The leader mark is drawn here for the own character, because BuildPartyList skips it.
    if (party && !party->IsEmpty() && party->GetLeaderId() == DWORD(own.GetId()))
        m_pLink->AddSprite(205, 0, 52, 1, kWhite);
    m_fortune.Build(*m_pLink, int(name ? name->GetRect().right : 44) + 4, 46);

    m_pLink->AddSprite(186, 26, 72, 1, kWhite);
    SRyBarParam durability;
    durability.x = 44;
    durability.y = 77;
    durability.width = 102;
    durability.height = 6;
    // Negative values become 0 before the cast; as a DWORD they would turn into huge numbers.
    durability.maximum = DWORD(std::max<LONG>(own.GetDurabilityMax(), 0));
    durability.value = DWORD(std::max<LONG>(own.GetDurability(), 0));
    durability.barColour = kDurabilityColour;
    m_pLink->AddBar(durability, 1)->SetId(ID_DURABILITY);

    m_pLink->AddSprite(187, 26, 90, 1, kWhite);
    const DWORD capacity = DWORD(std::max<LONG>(own.GetSailorCapacity(), 0));
    SRySailorBarParam sailors;
    sailors.x = 44;
    sailors.y = 94;
    sailors.width = 102;
    sailors.height = 6;
    sailors.maximum = capacity;
    // All three crew values are held to the capacity so that none exceeds the bar's maximum; the
    // third is 0 outside a sea battle.
    sailors.valueA = std::min(DWORD(std::max<LONG>(own.GetSailors(), 0)), capacity);
    sailors.valueB = std::min(DWORD(std::max<LONG>(v.sailorsB, 0)), capacity);
    sailors.valueC =
        m_pScene->IsHudSeaBattleRunning() ? std::min(DWORD(std::max<LONG>(v.battleSailors, 0)), capacity) : 0;
    m_pLink->AddSailorBarEx(sailors, 1)->SetId(ID_SAILORS);

    SRyLassitudeBarParam fatigue;
    fatigue.x = 44;
    fatigue.y = 99;
    fatigue.width = 102;
    fatigue.maximum = 100;
    // The percentage has no upper limit of its own, so it is clamped for the bar, while the tip
    // shows it unclamped.
    fatigue.value = DWORD(std::clamp<LONG>(FatiguePercent(v.fatigue, own.GetSailors()), 0, 100));
    m_pLink->AddLassitudeBar(fatigue, 1)->SetId(ID_FATIGUE);

    m_pLink->AddSprite(128, 26, 108, 1, kWhite);
    SRyActBarParam act;
    act.x = 44;
    act.y = 113;
    act.width = 102;
    act.height = 6;
    act.maximum = DWORD(std::max<LONG>(own.GetActionMax(), 0));
    act.current = DWORD(std::max<LONG>(own.GetActionValue(), 0));
    m_pLink->AddActBar(act, 1)->SetId(ID_ACTION);

    BuildPartyList(own);
    return TRUE;
}

// TRUE only when the member is not loaded in the game core, reports a place, that place has a
// name, and its key differs from the current area's. If any of these cannot be established the
// answer is FALSE and the member gets bars instead of a place name.
BOOL CFleetPanel::IsPartyMemberElsewhere(const CRyPartyMember& member) const
{
    const CGameCore* core = Core();
    if ((core && core->FindCharacter(int(member.m_dwID))) || member.m_dwValue == 0) return FALSE;
    SHudArea area;
    CString place;
    return m_pScene->GetHudPlaceName(member.m_dwValue, place) && m_pScene->GetHudArea(area) &&
           area.key != member.m_dwValue;
}

void CFleetPanel::BuildPartyList(const CCoreCharacter& own)
{
    const CRyParty* party = Party();
    if (!party) return;
    const CGameCore* core = Core();
    const BOOL seaBattle = m_pScene->IsHudSeaBattleRunning();
    const BOOL landBattle = m_pScene->IsHudLandBattleRunning();
    int y = 132;
    BOOL first = TRUE;
    for (POSITION pos = party->GetHeadPosition(); pos;) {
        const CRyPartyMember& member = party->GetNext(pos);
        // The first entry counts as the leader. This is noted before the own character is skipped,
        // so that when the own character leads, nobody else in the list gets the mark.
        const BOOL leader = first;
        first = FALSE;
        if (member.m_dwID == DWORD(own.GetId())) continue;
        // During a battle, members who are not taking part in it have their names greyed.
        const BOOL grey = (seaBattle && !m_pScene->IsInHudSeaBattle(member.m_dwID)) ||
                          (landBattle && !m_pScene->IsHudLandBattleMember(member.m_dwID));
        const D3DCOLOR colour = grey ? kGrey : kWhite;
        if (leader) m_pLink->AddSprite(205, 0, y, 1, kWhite);
        CDrawPrimitive* icon = nullptr;
        auto pop = m_pops.find(member.m_dwID);
        if (pop != m_pops.end()) {
            CSprite* sprite =
                m_pLink->AddSprite(DWORD(pop->second.graphic), 18, y, 1, GetPopIconColour(pop->second.timer));
            const RECT r = sprite->GetRect();
            // Centres the icon on the 16 pixels from y: the bracket is 16 minus its height, so one
            // 24 pixels high moves up by 4 and one 10 high moves down by 3.
            sprite->MoveTo(18, int(r.top + (r.top - r.bottom + 16) / 2));
            sprite->SetId(ID_POP);
            CSprite* glow = m_pLink->AddSprite(DWORD(pop->second.graphic), 18, int(sprite->GetRect().top), 1,
                                               GetPopGlowColour(pop->second.timer));
            glow->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
            glow->SetId(ID_POP);
            // Kept so that Update can recolour both sprites each frame until the next rebuild
            // clears them.
            pop->second.icon = sprite;
            pop->second.glow = glow;
            icon = sprite;
        } else {
            icon = m_pLink->AddSprite(DWORD(GetRankGraphicId(member.GetNation())), 18, y, 1, kWhite);
        }
        // Placed from the icon's right edge, so a pop of another width shifts the name instead of
        // overlapping it.
        AddText(member.GetName(), int(icon->GetRect().right) + 2, y, colour);
        if (IsPartyMemberElsewhere(member)) {
            CImageFont* place = m_pLink->AddOutlineText(GetCharacterMapString(LONG(member.m_dwValue)), 26, y + 20, 1,
                                                        0xFFAAFF80, 0x80000000, 0);
            const D3DCOLOR corners[4] = {0xFFFBFFE4, 0xFFFBFFE4, 0xFFFFD648, 0xFFFFD648};
            place->SetColours(corners);
            place->SetId(ID_MEMBER_PLACE);
            place->SetUserValue(0);
        } else {
            // The maxima are raised to at least 1, so the bars never get a maximum of 0.
            const DWORD sailors = member.m_wValue[0], capacity = std::max<DWORD>(member.m_wValue[1], 1);
            const DWORD durability = member.m_wValue[2], durabilityMax = std::max<DWORD>(member.m_wValue[3], 1);
            SRyBarParam bar;
            bar.x = 18;
            bar.y = y + 18;
            bar.width = 102;
            bar.height = 6;
            bar.maximum = durabilityMax;
            bar.value = std::min(durability, durabilityMax);
            bar.barColour = kDurabilityColour;
            CRyBar* durabilityBar = m_pLink->AddBar(bar, 1);
            durabilityBar->SetId(ID_MEMBER_DURABILITY);
            // The member's id, not a pointer, is stored: OpenTipFor looks the member up again.
            durabilityBar->SetUserValue(member.m_dwID);
            SRySailorBarParam crew;
            crew.x = 18;
            crew.y = y + 26;
            crew.width = 102;
            crew.height = 6;
            crew.maximum = capacity;
            crew.valueA = crew.valueB = std::min(sailors, capacity);
            const BOOL loaded = core && core->FindCharacter(int(member.m_dwID));
            // Battle sailors are read only for a loaded member who is in the running sea battle;
            // otherwise this part of the bar is 0.
            crew.valueC = seaBattle && loaded && m_pScene->IsInHudSeaBattle(member.m_dwID)
                              ? std::min(m_pScene->GetHudBattleSailors(member.m_dwID), capacity)
                              : 0;
            CRySailorBarEx* crewBar = m_pLink->AddSailorBarEx(crew, 1);
            crewBar->SetId(ID_MEMBER_SAILORS);
            crewBar->SetUserValue(member.m_dwID);
        }
        // Reached only for drawn members, so skipping the own character leaves no gap.
        y += 40;
    }
}

// Chooses the tip by the primitive's ID and fills it with the values of this moment. FALSE means
// nothing was opened, and UpdateTip then closes the previous tip. It uses the scene unchecked,
// relying on the check at the top of Update.
BOOL CFleetPanel::OpenTipFor(const CDrawPrimitive& primitive)
{
    const CCoreCharacter* own = GetHudOwnCharacter();
    if (!own) return FALSE;
    const SCharaHudValues& v = own->m_values.hud;
    CString text;
    const CRyParty* party = Party();
    // Found anew by id, so a member who has left the party since the list was built gives no tip
    // rather than stale values.
    const CRyPartyMember* member =
        party && (primitive.GetId() == ID_MEMBER_DURABILITY || primitive.GetId() == ID_MEMBER_SAILORS)
            ? party->FindMember(primitive.GetUserValue())
            : nullptr;
    switch (primitive.GetId()) {
    case ID_DURABILITY: text = Message(9524, own->GetDurability(), own->GetDurabilityMax()); break;
    case ID_SAILORS:
    case ID_FATIGUE:
        text = Message(9531, std::min(own->GetSailors(), own->GetSailorCapacity()), own->GetSailorCapacity(),
                       FatiguePercent(v.fatigue, own->GetSailors()));
        break;
    case ID_ACTION: text = Message(9021, own->GetActionValue(), own->GetActionMax()); break;
    case ID_MEMBER_DURABILITY:
        if (!member) return FALSE;
        text = Message(9524, member->m_wValue[2], member->m_wValue[3]);
        break;
    case ID_MEMBER_SAILORS:
        if (!member) return FALSE;
        text = Message(9530, std::min(member->m_wValue[0], member->m_wValue[1]), member->m_wValue[1]);
        break;
    case ID_PROVISION_A:
        text = Message(403, LONG(ProvisionDays(v.provision[0], own->GetSailors())), v.provision[0]);
        break;
    case ID_PROVISION_B:
        text = Message(404, LONG(ProvisionDays(v.provision[1], own->GetSailors())), v.provision[1]);
        break;
    case ID_CONDITION_A: text = Message(405, v.condition[0]); break;
    case ID_CONDITION_B: text = Message(406, v.condition[1]); break;
    // The sailing days have their own tip type with place and weather, so this case opens it
    // directly and skips the text tip at the end.
    case ID_DAYS: {
        SSailDayTipData data;
        data.days = v.daysAtSea;
        SHudArea area;
        if (m_pScene->GetHudArea(area)) data.placeKey = LONG(area.key);
        data.weather = own->GetWeatherCondition();
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_SAIL_DAY, primitive.GetScreenRect(), data, GetOwnerKeySlot());
        return TRUE;
    }
    case ID_FORTUNE: {
        const int kind = int(primitive.GetUserValue() >> 16);
        const CGameCore* core = Core();
        const CParamString name(core ? static_cast<LPCWSTR>(core->GetFortuneName(own->m_values.nFortune[1])) : u"");
        // Kinds 1, 3 and 5, the ones Animate draws in grey, use message 923; the others use 922.
        text = CString(FormatGameMessage(kind == 1 || kind == 3 || kind == 5 ? 923u : 922u, &name));
        break;
    }
    default: return FALSE;
    }
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_TIP, primitive.GetScreenRect(), STipTextData(text),
                                          GetOwnerKeySlot());
    return TRUE;
}

void CFleetPanel::UpdateTip()
{
    const POINT cursor = GetHudCursorPosition();
    // With a window under the cursor the panel neither opens nor closes a tip.
    if (IsWindowAtPoint(cursor)) return;
    const CDrawPrimitive* hit = m_pLink->HitTestScreen(cursor);
    if (!hit) {
        m_pTipPrimitive = nullptr;
        CloseOwnTip();
        return;
    }
    // The same primitive keeps its tip, so it is not reopened every frame. Comparing pointers
    // works only because a rebuild resets the stored one; a new primitive could otherwise reuse
    // the old address.
    if (hit == m_pTipPrimitive) return;
    if (!OpenTipFor(*hit)) {
        m_pTipPrimitive = nullptr;
        CloseOwnTip();
        return;
    }
    m_pTipPrimitive = hit;
}
