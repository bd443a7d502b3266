/*
 * Draws a 168 by 136 pixel panel for the player's ship near the bottom right corner of the screen
 * and turns its buttons and matching key commands into server requests. Update reduces the
 * character, party and screen state to one mode number; a change of mode discards the sprites and
 * buttons and builds new ones from flag tables, otherwise the existing controls are refreshed. A
 * sail change is first stored on the own character as a wanted value, then sent under a cooldown
 * and a time-out, and settled by the answer carrying the same serial. Follow requests are sent
 * without waiting for an answer.
 */
#include "hud/parts/seacanvas.h"

#include <algorithm>
#include <cmath>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/uitables.h"
#include "game/affairs/affairstack.h"
#include "game/model/party.h"
#include "hud/hudmanagers.h"
#include "hud/parts/skillpanel.h"
#include "net/protocol/rysocket.h"
#include "ui/screenoverlays.h"
#include "win32/timeapi.h"
#include "world/characters/rycharacter.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kDisabledTint = 0xFF909090;
constexpr D3DCOLOR kGreen = 0xFF00FF00;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr D3DCOLOR kBarFill = 0xFF00FFFF;
constexpr UINT kFrameLayer = 0, kImageLayer = 1, kButtonLayer = 2;
constexpr DWORD kCellImage = 0x2001D, kBarBack = 0x200CB, kBarFillImage = 0x200CF;
constexpr DWORD kCourseImage = 0x2008C, kAreaImage = 121;
// One cell stands for 20 units of sail fill, both when counting lit cells and when working out the
// bar's maximum.
constexpr int kCellsPerCount = 20;

// Adds the sprite, scaled by its alpha, to what is already drawn, so it can only brighten. At
// alpha 0 it changes nothing, which is how the glows fade out.
void Additive(CSprite* sprite)
{
    if (sprite) sprite->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
}

// Gives white with an alpha that rises and falls along half a sine wave. Both callers choose
// period times step as 180, so the angle stays between 0 and 179 degrees and the alpha never goes
// negative. With 750 ms, period 1500, step 0.12 and scale 80, the angle is 90 degrees and the
// result 0x50FFFFFF.
D3DCOLOR SineAlpha(DWORD milliseconds, DWORD period, double step, double scale)
{
    const int degrees = int(double(milliseconds % period) * step);
    return DWORD(int(scale * std::sin(double(degrees) * kPi / 180.0))) << 24 | 0xFFFFFFu;
}

// The cell count of a ship kind: the seventh value of its record as the
// file stores it (the record keeps the file's fifth to seventh first); 0
// without a record.
int ShipKindCells(BYTE kind)
{
    const CGameCore* core = GetAffairStack().GetGameCore();
    const auto* record =
        core ? dynamic_cast<const CDataShipKind*>(core->m_tables.m_shipKinds.FindBase(DWORD(kind))) : nullptr;
    return record ? int(record->m_values[2]) : 0;
}
}  // namespace

// ---- Rules ---------------------------------------------------------------------------

int CSeaCanvas::ComputeMode(const SState& s)
{
    // The order of the tests decides the mode: being stopped outranks a battle, and a battle
    // outranks following the leader.
    if (!s.atSea || !s.seaFlag) return 0;
    if (s.stopped) {
        if (s.battle) return 0;
        if (s.following) return 10;
        return s.partyFollower ? 11 : 0;
    }
    if (s.battle) {
        if (s.outOfBattle) return 9;
        return s.screenWidth < 1024 ? 8 : 7;
    }
    if (s.following) return 10;
    const BOOL furled = s.moveState == 3 || s.sailLevel == 0;
    // Under way, party followers get the odd modes 1, 3 and 5 and everyone else the even modes 2,
    // 4 and 6. Furled sails win over the state: a follower at sail level 0 is in mode 5 even when
    // stateId is 0.
    if (s.partyFollower) return furled ? 5 : s.stateId == 0 ? 1 : 3;
    return furled ? 6 : s.stateId == 0 ? 2 : 4;
}

// The table is indexed by mode, so it needs an entry for each value ComputeMode can return.
// Entries 0 and 9 are zero both here and in GetControlFlags, so Rebuild leaves the panel empty in
// those modes.
DWORD CSeaCanvas::GetBackFlags(int mode)
{
    static constexpr DWORD kBack[12] = {0x00, 0x0B, 0x0B, 0x0A, 0x0A, 0x0A, 0x0A, 0x02, 0x04, 0x00, 0x0A, 0x08};
    return mode >= 0 && mode < 12 ? kBack[mode] : 0;
}

// Modes 1 and 2, 3 and 4, and 5 and 6 share their flags here and in the frame table, so a change
// within such a pair rebuilds the same layout.
DWORD CSeaCanvas::GetControlFlags(int mode)
{
    static constexpr DWORD kControls[12] = {0x0000, 0x3700, 0x3700, 0x3B00, 0x3B00, 0x3300,
                                            0x3300, 0x1200, 0x0200, 0x0000, 0x3300, 0x2100};
    return mode >= 0 && mode < 12 ? kControls[mode] : 0;
}

// Weather 4 or 5 decides the image whatever the sea level. Otherwise level 2 gives 256, level 3
// gives 257, level 7 gives 258 and level 11 gives 259.
DWORD CSeaCanvas::GetSeaStateImage(int weather, int seaLevel)
{
    if (weather == 4 || weather == 5) return 260;
    if (seaLevel < 3) return 256;
    if (seaLevel <= 6) return 257;
    if (seaLevel <= 10) return 258;
    return 259;
}

D3DCOLOR CSeaCanvas::GetIndicatorGlow(DWORD ms) { return SineAlpha(ms, 1500, 0.12, 80.0); }

D3DCOLOR CSeaCanvas::GetAreaGlow(DWORD ms) { return SineAlpha(ms, 1200, 0.15, 128.0); }

// Scales value to a width in pixels. The maximum is raised to at least 1 to avoid dividing by
// zero, a positive value too small for a whole pixel still shows one, and a negative value gives
// 0.
int CSeaCanvas::BarFill(int value, int maximum)
{
    maximum = std::max(maximum, 1);
    int fill = std::min(value, maximum) * kBarWidth / maximum;
    if (fill <= 0 && value > 0) fill = 1;
    return std::clamp(fill, 0, kBarWidth);
}

// Null when there is no own character or it is of another class, so callers have to test the
// result. It is looked up afresh on each use instead of being stored.
CRyCharacter* CSeaCanvas::Own() { return dynamic_cast<CRyCharacter*>(GetHudOwnCharacter()); }

// Gathers what ComputeMode needs, which keeps the mode rules free of game objects. Without an own
// character the fields after screenWidth keep the values SState starts with.
CSeaCanvas::SState CSeaCanvas::ReadState() const
{
    SState s;
    s.atSea = IsAtSea();
    s.battle = m_pScene && m_pScene->IsHudSeaBattleRunning();
    if (m_pScene) {
        const RECT screen = m_pScene->GetHudScreenRect();
        s.screenWidth = int(screen.right - screen.left);
    }
    const CRyCharacter* own = Own();
    if (!own) return s;
    s.seaFlag = own->HasSeaOwnFlag();
    s.stopped = own->IsStopped();
    s.outOfBattle = own->IsOutOfBattle();
    s.following = own->IsFollowingLeader();
    const CRyParty* party = GetAffairStack().GetParty();
    // Counts as a follower by party rank alone: a member of a non-empty party who is not its
    // leader. Whether the ship is actually trailing the leader is the separate following field.
    s.partyFollower = party && !party->IsEmpty() && !party->IsLeader(DWORD(own->GetId()));
    s.sailLevel = own->GetSailSetting();
    s.moveState = own->GetSailingState();
    s.stateId = own->GetStateId();
    return s;
}

// ---- Opening and closing -------------------------------------------------------------

CSeaCanvas::~CSeaCanvas() { ReleaseContents(); }

// Contents of an earlier opening are released first, and all three requests are reset so that no
// old serial or waiting value carries over into the new session.
void CSeaCanvas::OnOpen()
{
    ReleaseContents();
    m_nMode = 0;
    m_level = m_angle = m_follow = SPendingRequest{};
    COperationParts::OnOpen();
    BuildLink();
}

void CSeaCanvas::OnClose()
{
    ReleaseContents();
    m_nMode = 0;
    COperationParts::OnClose();
}

// Keeps the panel 4 pixels away from the right and bottom edges. On a 1024 by 768 screen it spans
// 852 to 1020 across and 628 to 764 down.
void CSeaCanvas::SetPanelRect()
{
    const RECT screen = m_pScene ? m_pScene->GetHudScreenRect() : RECT{};
    const LONG dx = screen.right - screen.left - 172, dy = screen.bottom - screen.top - 140;
    m_rcPanel = RECT{dx, dy, dx + 168, dy + 136};
}

// The rectangle must be set before the link is made from it, and the link must exist before
// Rebuild can add sprites. Setting the mode here spares the first Update a second build when the
// state has not changed.
void CSeaCanvas::BuildLink()
{
    SetPanelRect();
    m_pLink = NewDrawLink(m_rcPanel);
    m_buttons.SetDrawLink(m_pLink);
    m_nMode = ComputeMode(ReadState());
    Rebuild();
}

void CSeaCanvas::ReleaseContents()
{
    ClearContents();
    m_buttons.SetDrawLink(nullptr);
    if (m_pLink) DeleteDrawLink(m_pLink);
}

// Empties the panel but keeps the link, so Rebuild can fill it again. The button list holds plain
// pointers to objects that m_owned owns, so it is emptied before m_owned destroys them. The cached
// sprite pointers are nulled because other methods take a non-null pointer to mean that the sprite
// exists.
void CSeaCanvas::ClearContents()
{
    m_buttons.RemoveImages();
    m_buttons.RemoveAll();
    m_owned.clear();
    m_buttons.Reset();
    if (m_pLink) m_pLink->RemoveAll(TRUE);
    m_pLevelImage = m_pAngleImage = m_pCourse = m_pCourseGlow = nullptr;
    m_pSeaState = m_pArea = m_pAreaGlow = m_pBarBack = m_pBarFill = nullptr;
    std::fill(std::begin(m_pCells), std::end(m_pCells), nullptr);
    std::fill(std::begin(m_pFlash), std::end(m_pFlash), nullptr);
    m_nBarValue = 0;
    m_nBarMaximum = 1;
}

// ---- Building ---------------------------------------------------------------------------

void CSeaCanvas::Rebuild()
{
    // Clearing comes first so that nothing of the old mode stays behind. Without a link there is
    // nowhere to put sprites, and the panel stays empty.
    ClearContents();
    if (!m_pLink) return;
    AddFrame(GetBackFlags(m_nMode));
    BuildControls(GetControlFlags(m_nMode));
}

// Lays out one frame piece from a table of cells. For the rectangle 20, 32, 80, 72 the cell {36,
// 0, 0, 1, 1} becomes the 4 by 4 corner from 20, 32 to 24, 36, and {37, 1, 0, 3, 1} the top edge
// from x 24 to 80.
void CSeaCanvas::AddFramePiece(const RECT& r, const int (*cells)[5], int count)
{
    // Each cell: the frame image, then its left, top, right and bottom as
    // codes: 0 the piece's edge near, 1 four pixels in, 2 four pixels in
    // from the far edge, 3 the far edge.
    auto x = [&](int code) { return code == 0 ? r.left : code == 1 ? r.left + 4 : code == 2 ? r.right - 4 : r.right; };
    auto y = [&](int code) { return code == 0 ? r.top : code == 1 ? r.top + 4 : code == 2 ? r.bottom - 4 : r.bottom; };
    for (int i = 0; i < count; ++i) {
        const int* c = cells[i];
        const LONG left = x(c[1]), top = y(c[2]), right = x(c[3]), bottom = y(c[4]);
        // A piece too small for its 4 pixel borders would give cells of no or negative size, so
        // they are skipped.
        if (right <= left || bottom <= top) continue;
        CSprite* cell = m_pLink->AddSprite(DWORD(c[0]), int(left), int(top), kFrameLayer, kWhite);
        cell->SetGraphicInRect(DWORD(c[0]), int(left), int(top), int(right - left), int(bottom - top), kWhite);
    }
}

// Images 36 to 44 form a three by three frame, row by row. The left piece has no right or bottom
// edge, the right piece no left edge and the top piece no bottom edge, so pieces that meet at x 80
// or y 32 join without a border between them. The count passed with each table must match its
// rows.
void CSeaCanvas::AddFrame(DWORD back)
{
    static constexpr int kRight[][5] = {{37, 0, 0, 2, 1}, {38, 2, 0, 3, 1}, {40, 0, 1, 2, 2},
                                        {41, 2, 1, 3, 2}, {43, 0, 2, 2, 3}, {44, 2, 2, 3, 3}};
    static constexpr int kSmallRight[][5] = {{36, 0, 0, 1, 1}, {37, 1, 0, 2, 1}, {38, 2, 0, 3, 1},
                                             {39, 0, 1, 1, 2}, {40, 1, 1, 2, 2}, {41, 2, 1, 3, 2},
                                             {42, 0, 2, 1, 3}, {43, 1, 2, 2, 3}, {44, 2, 2, 3, 3}};
    static constexpr int kLeft[][5] = {{36, 0, 0, 1, 1}, {37, 1, 0, 3, 1}, {39, 0, 1, 1, 3}, {40, 1, 1, 3, 3}};
    static constexpr int kTop[][5] = {{36, 0, 0, 1, 1}, {37, 1, 0, 2, 1}, {38, 2, 0, 3, 1},
                                      {39, 0, 1, 1, 3}, {40, 1, 1, 2, 3}, {41, 2, 1, 3, 3}};
    if (back & BACK_LEFT) {
        AddFramePiece(RECT{20, 32, 80, 72}, kLeft, 4);
        m_pLink->AddSprite(0x20021, 0, 72, kFrameLayer, kWhite);
    }
    // The full right piece takes precedence, so the small one is drawn only when BACK_RIGHT is not
    // set.
    if (back & BACK_RIGHT)
        AddFramePiece(RECT{80, 32, 168, 136}, kRight, 6);
    else if (back & BACK_SMALL_RIGHT)
        AddFramePiece(RECT{140, 32, 168, 136}, kSmallRight, 9);
    if (back & BACK_TOP) AddFramePiece(RECT{20, 0, 168, 32}, kTop, 6);
}

// Expects three consecutive images: normal, pressed and hover. The sail button at 0x2000F
// therefore also uses 0x20010 and 0x20011, while the disabled look is the normal image tinted
// grey. A tipMessage of 0 means no tip text.
COperationButton* CSeaCanvas::AddButton(DWORD image, int x, int y, DWORD id, DWORD tipMessage)
{
    auto button = std::make_unique<COperationButton>();
    button->Image(COperationButton::IMAGE_NORMAL) = m_pLink->AddSprite(image, x, y, kButtonLayer, kWhite);
    button->Image(COperationButton::IMAGE_DISABLED) = m_pLink->AddSprite(image, x, y, kButtonLayer, kDisabledTint);
    button->Image(COperationButton::IMAGE_DOWN) = m_pLink->AddSprite(image + 1, x, y, kButtonLayer, kWhite);
    button->Image(COperationButton::IMAGE_HOVER) = m_pLink->AddSprite(image + 2, x, y, kButtonLayer, kWhite);
    button->SetCommandId(id);
    if (tipMessage) button->SetTipText(FormatGameMessage(tipMessage));
    // m_owned keeps the button alive while the list and the caller hold plain pointers, which are
    // valid only until the next ClearContents.
    COperationButton* result = button.get();
    m_buttons.AddTail(result);
    m_owned.push_back(std::move(button));
    result->Refresh();
    return result;
}

void CSeaCanvas::BuildControls(DWORD controls)
{
    const CRyCharacter* own = Own();
    if (controls & CONTROL_FOLLOW) {
        // One of the two follow buttons is built, depending on the current state. Outside battle,
        // starting or stopping to follow moves ComputeMode into or out of mode 10, and the rebuild
        // that follows swaps the button.
        if (own && own->IsFollowingLeader())
            AddButton(0x20003, 6, 108, CMD_FOLLOW_STOP, 4810);
        else
            AddButton(0x20000, 6, 108, CMD_FOLLOW_START, 4809);
        EnableFollowButtons();
    }
    if (controls & CONTROL_SAIL) {
        AddButton(0x2000F, 144, 52, CMD_SAIL_FULL, 0);
        AddButton(0x20015, 146, 76, CMD_SAIL_UP, 0);
        AddButton(0x20012, 146, 92, CMD_SAIL_DOWN, 0);
        AddButton(0x2000C, 144, 112, CMD_SAIL_NONE, 0);
        m_pLevelImage = m_pLink->AddSprite(0x20018, 144, 35, kImageLayer, kWhite);
        RefreshSailImage(FALSE);
        EnableSailButtons();
    }
    if (controls & CONTROL_ANGLE) {
        AddButton(0x20006, 94, 7, CMD_ANGLE_LEFT, 0);
        AddButton(0x20009, 144, 7, CMD_ANGLE_RIGHT, 0);
        m_pAngleImage = m_pLink->AddSprite(0x20022, 115, 4, kImageLayer, kWhite);
        RefreshSailImage(TRUE);
        // Each cell has a second copy at the same place, blended additively, which
        // UpdateCountCells uses as a red flash over the cell.
        for (int i = 0; i < kCells; ++i) {
            m_pCells[i] = m_pLink->AddSprite(kCellImage, 28 + 10 * i, 17, kImageLayer, kWhite);
            m_pFlash[i] = m_pLink->AddSprite(kCellImage, 28 + 10 * i, 17, kImageLayer, kWhite);
            Additive(m_pFlash[i]);
        }
        m_pBarBack = m_pLink->AddSprite(kBarBack, 28, 9, kImageLayer, kWhite);
        m_pBarFill = m_pLink->AddSprite(kBarFillImage, 29, 10, kImageLayer, kBarFill);
        m_pBarFill->SetHitTestable(FALSE);
        // ClearContents leaves the bar at 0 of 1, which SetBar(0, 1) would take as unchanged and
        // skip. The impossible value -1 forces it through, so the fill starts hidden.
        m_nBarValue = -1;
        SetBar(0, 1);
        m_buttons.SetButtonEnabled(CMD_ANGLE_LEFT, TRUE);
        m_buttons.SetButtonEnabled(CMD_ANGLE_RIGHT, TRUE);
        UpdateCountCells();
    }
    if (controls & CONTROL_COURSE) {
        const SIZE size = GetGraphicSize(kCourseImage);
        // Subtracting the image width keeps the right edge at x 160 whatever the size: an image 30
        // pixels wide would start at 130.
        m_pCourse = m_pLink->AddSprite(kCourseImage, 160 - int(size.cx), 4, kImageLayer, 0xFFC0C0C0);
        m_pCourseGlow =
            m_pLink->AddSprite(kCourseImage, 160 - int(size.cx), 4, kImageLayer, GetIndicatorGlow(timeGetTime()));
        Additive(m_pCourseGlow);
    }
    if (controls & CONTROL_SEA_STATE) {
        const int weather = own ? own->GetWeatherCondition() : 0;
        const int level = own ? own->m_bySeaCondition[0] : 0;
        m_pSeaState = m_pLink->AddSprite(GetSeaStateImage(weather, level), 124, 116, kImageLayer, kWhite);
    }
    if (controls & CONTROL_AREA) UpdateAreaIndicator();
}

// Returns null when the current mode has no such button. Don't keep the pointer across a Rebuild,
// which destroys the buttons.
COperationButton* CSeaCanvas::FindButton(DWORD id) const
{
    for (POSITION pos = m_buttons.GetHeadPosition(); pos;) {
        COperationButton* button = m_buttons.GetNext(pos);
        if (button->GetCommandId() == id) return button;
    }
    return nullptr;
}

// ---- The controls' state --------------------------------------------------------------

void CSeaCanvas::EnableSailButtons()
{
    const CRyCharacter* own = Own();
    const BOOL battle = m_pScene && m_pScene->IsHudSeaBattleRunning();
    // Following the leader takes the sails out of the player's hands, except during a battle. As
    // OnCommand checks the buttons too, the lock also holds for the keys.
    const BOOL locked = own && own->IsFollowingLeader() && !battle;
    const int level = own ? own->GetSailSetting() : 0;
    // At level 0 only full and up are enabled, at level 4 only down and none, and at levels 1 to 3
    // all four.
    m_buttons.SetButtonEnabled(CMD_SAIL_FULL, !locked && level <= 3);
    m_buttons.SetButtonEnabled(CMD_SAIL_UP, !locked && level <= 3);
    m_buttons.SetButtonEnabled(CMD_SAIL_DOWN, !locked && level > 0);
    m_buttons.SetButtonEnabled(CMD_SAIL_NONE, !locked && level > 0);
}

void CSeaCanvas::EnableFollowButtons()
{
    if (m_pScene && m_pScene->IsHudSeaBattleRunning()) {
        m_buttons.SetButtonEnabled(CMD_FOLLOW_STOP, FALSE);
        m_buttons.SetButtonEnabled(CMD_FOLLOW_START, FALSE);
        return;
    }
    const CRyCharacter* own = Own();
    m_buttons.SetButtonEnabled(CMD_FOLLOW_STOP, own && own->IsFollowingLeader());
    m_buttons.SetButtonEnabled(CMD_FOLLOW_START, CanRequestFollow());
}

// Following can be requested only by a party member who is not the leader and not already
// following, in a party of at least two, while the leader's m_dwValue matches the key of the
// current area.
BOOL CSeaCanvas::CanRequestFollow() const
{
    const CRyCharacter* own = Own();
    const CRyParty* party = GetAffairStack().GetParty();
    if (!own || own->IsFollowingLeader() || !party || party->GetCount() < 2) return FALSE;
    if (party->IsLeader(DWORD(own->GetId()))) return FALSE;
    SHudArea area;
    if (!m_pScene || !m_pScene->GetHudArea(area)) return FALSE;
    const CRyPartyMember* leader = party->GetLeader();
    return leader && area.key == leader->m_dwValue;
}

// Sets the picture from the character's current value: angle 3 shows image 0x20025. The image is
// replaced only when it differs, since this runs on every Update, and without an own character the
// last one stays.
void CSeaCanvas::RefreshSailImage(BOOL angle)
{
    const CRyCharacter* own = Own();
    CSprite* sprite = angle ? m_pAngleImage : m_pLevelImage;
    if (!sprite || !own) return;
    // Levels 0 to 4 from image 0x20018, angles 0 to 7 from 0x20022; a value
    // beyond shows the last image.
    const int last = angle ? 7 : 4;
    const DWORD first = angle ? 0x20022 : 0x20018;
    const int value = std::clamp(angle ? own->GetSailAngle() : own->GetSailSetting(), 0, last);
    const DWORD image = first + DWORD(value);
    if (sprite->GetGraphicId() != image) sprite->SetGraphicId(image);
}

// Spreads the sail fill over the cells. With a fill of 45, lit is 2: cells 0 to 2 are green, cells
// 0 and 1 also carry the red flash, and later ones are grey. The bar shows the same fill against
// 20 units per visible cell.
void CSeaCanvas::UpdateCountCells()
{
    const CRyCharacter* own = Own();
    if (!own) return;
    // A ship kind without a record shows no cells and no bar.
    const int cells = std::clamp(ShipKindCells(own->GetShipKind()), 0, kCells);
    const int value = own->GetSailFill();
    const int lit = value / kCellsPerCount;
    // The blink value is cut to one byte and becomes the alpha of pure red, so the flash pulses
    // with it.
    const DWORD flash = DWORD(GetBlinkAlpha() & 0xFF) << 24 | 0xFF0000u;
    for (int i = 0; i < kCells; ++i) {
        if (m_pCells[i]) {
            m_pCells[i]->SetVisible(i < cells);
            if (i < cells) m_pCells[i]->SetColour(i <= lit ? kGreen : kGrey);
        }
        if (m_pFlash[i]) {
            const BOOL on = i < cells && i < lit;
            m_pFlash[i]->SetVisible(on);
            if (on) m_pFlash[i]->SetColour(flash);
        }
    }
    if (cells == 0) {
        if (m_pBarBack) m_pBarBack->SetVisible(FALSE);
        if (m_pBarFill) m_pBarFill->SetVisible(FALSE);
        return;
    }
    if (m_pBarBack) m_pBarBack->SetVisible(TRUE);
    SetBar(value, cells * kCellsPerCount);
}

void CSeaCanvas::SetBar(int value, int maximum)
{
    maximum = std::max(maximum, 1);
    // The value is capped before the comparison, so a fill rising further above the maximum counts
    // as unchanged and the bar is not laid out again.
    value = std::min(value, maximum);
    if (value == m_nBarValue && maximum == m_nBarMaximum) return;
    m_nBarValue = value;
    m_nBarMaximum = maximum;
    if (!m_pBarBack || !m_pBarFill) return;
    const RECT back = m_pBarBack->GetRect();
    const int fill = BarFill(value, maximum);
    m_pBarFill->SetVisible(fill > 0);
    if (fill > 0)
        m_pBarFill->SetGraphicInRect(kBarFillImage, int(back.left) + 1, int(back.top) + 1, fill,
                                     int(back.bottom - back.top) - 2, kBarFill);
}

// Creates, pulses or removes the marker as the current area requires. The call also refreshes
// m_area. The pointers must be nulled after removal, because their being null is what lets the
// sprites be made again when a marked area returns.
void CSeaCanvas::UpdateAreaIndicator()
{
    if (!m_pLink) return;
    SHudArea& area = m_area;
    const BOOL marked = m_pScene && m_pScene->GetHudArea(area) && area.marker;
    if (!marked) {
        if (m_pArea) m_pLink->Remove(m_pArea, TRUE);
        if (m_pAreaGlow) m_pLink->Remove(m_pAreaGlow, TRUE);
        m_pArea = m_pAreaGlow = nullptr;
        return;
    }
    const D3DCOLOR glow = GetAreaGlow(timeGetTime());
    if (!m_pArea && !m_pAreaGlow) {
        m_pArea = m_pLink->AddSprite(kAreaImage, 22, 34, kImageLayer, 0xFFA0A0A0);
        m_pAreaGlow = m_pLink->AddSprite(kAreaImage, 22, 34, kImageLayer, glow);
        Additive(m_pAreaGlow);
        // The glow covers the plain image exactly, so it is left out of hit tests and the image
        // beneath answers them.
        m_pAreaGlow->SetHitTestable(FALSE);
    } else if (m_pAreaGlow) {
        m_pAreaGlow->SetColour(glow);
    }
}

// ---- The frame --------------------------------------------------------------------------

void CSeaCanvas::Update(float elapsed)
{
    // The mode is settled first, so that the refreshes below work on the sprites of the current
    // mode and not on those just discarded.
    const int mode = ComputeMode(ReadState());
    if (mode != m_nMode) {
        m_nMode = mode;
        Rebuild();
    }
    m_buttons.Update(GetOperationManager().IsAppActive());
    const DWORD controls = GetControlFlags(m_nMode);
    if (controls & CONTROL_SAIL) {
        RefreshSailImage(FALSE);
        EnableSailButtons();
    }
    if (controls & CONTROL_FOLLOW) EnableFollowButtons();
    if (controls & CONTROL_ANGLE) {
        RefreshSailImage(TRUE);
        m_buttons.SetButtonEnabled(CMD_ANGLE_LEFT, TRUE);
        m_buttons.SetButtonEnabled(CMD_ANGLE_RIGHT, TRUE);
        UpdateCountCells();
    }
    if ((controls & CONTROL_COURSE) && m_pCourseGlow) m_pCourseGlow->SetColour(GetIndicatorGlow(timeGetTime()));
    if (controls & CONTROL_AREA) UpdateAreaIndicator();
    // The requests run in every mode, even when their buttons are gone, so that cooldowns and
    // time-outs still expire.
    UpdateFollowRequest(elapsed);
    UpdateRequest(FALSE, elapsed);
    UpdateRequest(TRUE, elapsed);
    // UpdateTooltip uses the link without testing it, so this return has to come before it.
    if (!m_pLink) return;
    if (m_pSeaState) {
        const CRyCharacter* own = Own();
        const DWORD image = GetSeaStateImage(own ? own->GetWeatherCondition() : 0, own ? own->m_bySeaCondition[0] : 0);
        if (m_pSeaState->GetGraphicId() != image) m_pSeaState->SetGraphicId(image);
    }
    UpdateTooltip();
}

void CSeaCanvas::UpdateTooltip()
{
    const POINT cursor = GetHudCursorPosition();
    // The tip shows only when the sea state image itself is hit and no window covers the cursor.
    if (!m_pSeaState || !IsPointFreeOfWindows(cursor) || m_pLink->HitTestScreen(cursor) != m_pSeaState) return;
    const CRyCharacter* own = Own();
    const CParamDigit level(own ? own->m_bySeaCondition[0] : 0), second(own ? own->m_bySeaCondition[1] : 0);
    ShowTooltip(m_pSeaState->GetScreenRect(), FormatGameMessage(9582, &level, &second));
}

void CSeaCanvas::Draw()
{
    if (m_pLink) m_pLink->Draw(DrawDevice());
}

// A button held down when the application loses focus is let go here, because the mouse release
// may go to another window.
void CSeaCanvas::OnActivateApp(BOOL active)
{
    if (!active && !m_buttons.IsEmpty()) m_buttons.ReleaseAll();
}

// Only the link moves; the sprites keep their places within the panel. If the new width crosses
// 1024 during a battle, the next Update switches between modes 7 and 8.
void CSeaCanvas::OnScreenSizeChange()
{
    m_buttons.ReleaseAll();
    m_buttons.Reset();
    SetPanelRect();
    if (m_pLink) m_pLink->SetScreenRect(m_rcPanel);
}

// Tests the sprites and not the panel rectangle, so the gaps between the pieces do not count as
// the panel.
BOOL CSeaCanvas::IsOverPanel(POINT point) const { return m_pLink && m_pLink->HitTestScreen(point) != nullptr; }

// A press anywhere on the panel is taken, even between the buttons.
int CSeaCanvas::OnLButtonDown(UINT flags, POINT point)
{
    if (!IsOverPanel(point)) return 0;
    m_buttons.OnLButtonDown(flags, point);
    return 1;
}

// The buttons get the release even when the cursor has left the panel, so that a pressed one can
// let go. Id 0 means that no button was triggered, so command ids must not be 0.
int CSeaCanvas::OnLButtonUp(UINT flags, POINT point)
{
    const DWORD id = m_buttons.OnLButtonUp(flags, point);
    if (id != 0) {
        OnButtonCommand(id);
        return 1;
    }
    return IsOverPanel(point);
}

int CSeaCanvas::GetCursor(POINT point) { return IsOverPanel(point) ? 0 : 12; }

int CSeaCanvas::OnCommand(unsigned command, LONG_PTR value)
{
    // Indexed by the distance from COMMAND_SAIL_FULL, so the four key commands must have
    // consecutive values in the order full, none, up, down.
    static constexpr DWORD kKeyButtons[4] = {CMD_SAIL_FULL, CMD_SAIL_NONE, CMD_SAIL_UP, CMD_SAIL_DOWN};
    switch (command) {
    case COMMAND_LEVEL_ANSWER:
    case COMMAND_ANGLE_ANSWER:
        if (const auto* answer = reinterpret_cast<const SAnswer*>(value))
            OnAnswer(command == COMMAND_ANGLE_ANSWER, *answer);
        return 1;
    case COMMAND_SAIL_FULL:
    case COMMAND_SAIL_NONE:
    case COMMAND_SAIL_UP:
    case COMMAND_SAIL_DOWN: {
        const DWORD id = kKeyButtons[command - COMMAND_SAIL_FULL];
        if (m_buttons.IsButtonEnabled(id)) OnButtonCommand(id);
        return 1;
    }
    default: return 0;
    }
}

// ---- Requests ---------------------------------------------------------------------------

void CSeaCanvas::OnButtonCommand(DWORD id)
{
    // A follow command is only noted here, a later click replacing an earlier one, and
    // UpdateFollowRequest sends it. Steps of 4 and -4 rely on the clamp in ChangeSail: from level
    // 2 they end at 4 and 0.
    switch (id) {
    case CMD_FOLLOW_START:
    case CMD_FOLLOW_STOP: m_follow.value = int(id); break;
    case CMD_SAIL_FULL: ChangeSail(FALSE, 4); break;
    case CMD_SAIL_UP: ChangeSail(FALSE, 1); break;
    case CMD_SAIL_DOWN: ChangeSail(FALSE, -1); break;
    case CMD_SAIL_NONE: ChangeSail(FALSE, -4); break;
    case CMD_ANGLE_LEFT: ChangeSail(TRUE, -1); break;
    case CMD_ANGLE_RIGHT: ChangeSail(TRUE, 1); break;
    default: break;
    }
}

// Stores the new value in override slot 0, which means wanted but not yet sent, then tries to send
// it. During a cooldown the value waits there, and further clicks overwrite it, so only the last
// one goes out.
void CSeaCanvas::ChangeSail(BOOL angle, int step)
{
    CRyCharacter* own = Own();
    if (!own) return;
    if (angle) {
        // Angles form a circle of eight: a step left from 0 gives 7, and a step right from 7 gives
        // 0. One correction is enough because the step is 1 or -1.
        int value = own->GetSailAngle() + step;
        if (value < 0) value += 8;
        if (value > 7) value -= 8;
        own->SetSailAngleOverride(0, value);
    } else {
        own->SetSailOverride(0, std::clamp(own->GetSailSetting() + step, 0, 4));
    }
    TrySend(angle);
    if (angle) {
        RefreshSailImage(TRUE);
        m_buttons.SetButtonEnabled(CMD_ANGLE_LEFT, TRUE);
        m_buttons.SetButtonEnabled(CMD_ANGLE_RIGHT, TRUE);
    } else {
        RefreshSailImage(FALSE);
        EnableSailButtons();
    }
}

// Moves a value from slot 0 (wanted) to slot 1 (sent), where -1 means empty. Nothing goes out if
// no value is wanted, if it equals the one last sent, or while the cooldown runs. A new send
// replaces the serial, so the answer to an earlier request no longer matches.
void CSeaCanvas::TrySend(BOOL angle)
{
    CRyCharacter* own = Own();
    if (!own) return;
    SPendingRequest& request = Request(angle);
    const int wanted = angle ? own->GetSailAngleOverride(0) : own->GetSailOverride(0);
    const int sent = angle ? own->GetSailAngleOverride(1) : own->GetSailOverride(1);
    if (wanted < 0 || wanted == sent || request.cooldown > 0.0f) return;
    CRySocket* socket = GetAffairStack().GetSocket();
    request.serial = !socket ? -1 : angle ? socket->SendChara24(wanted) : socket->SendChara23(wanted);
    request.timeout = kReplySeconds;
    request.cooldown = kCooldownSeconds;
    if (angle) {
        own->SetSailAngleOverride(0, -1);
        own->SetSailAngleOverride(1, wanted);
    } else {
        own->SetSailOverride(0, -1);
        own->SetSailOverride(1, wanted);
    }
}

void CSeaCanvas::UpdateRequest(BOOL angle, float elapsed)
{
    SPendingRequest& request = Request(angle);
    // A request that could not go out (serial -1, or 0 when it could not be
    // packed) waits out the time-out too, and since the server never saw its
    // value the time-out takes the value back: the server's shows again.
    if (request.timeout >= 0.0f) {
        request.timeout -= elapsed;
        if (request.timeout < 0.0f) {
            // Must be read before the serial is reset below. A request that did go out keeps its
            // value in slot 1, and with the serial gone a late answer is ignored.
            const BOOL neverSent = request.serial <= 0;
            request.timeout = -1.0f;
            request.serial = -1;
            request.cooldown = 0.0f;
            CRyCharacter* own = Own();
            if (neverSent && own) {
                if (angle)
                    own->SetSailAngleOverride(1, -1);
                else
                    own->SetSailOverride(1, -1);
            }
        }
    }
    // TrySend comes after the subtraction, so the update in which the cooldown runs out also sends
    // the waiting value. Before that, TrySend returns because the cooldown is still positive.
    if (request.cooldown > 0.0f) {
        request.cooldown -= elapsed;
        TrySend(angle);
    }
}

// Settles the request whose serial matches. A value of 0 or more becomes the character's real
// setting, while a negative one leaves the setting alone; either way slot 1 is emptied so that the
// sent value no longer stands in for it.
void CSeaCanvas::OnAnswer(BOOL angle, const SAnswer& answer)
{
    SPendingRequest& request = Request(angle);
    // A request that never left (-1, or 0 unpacked) is never answered.
    if (request.serial <= 0 || answer.serial != request.serial) return;
    request.serial = -1;
    request.timeout = -1.0f;
    CRyCharacter* own = Own();
    if (own) {
        if (answer.value >= 0) {
            if (angle)
                own->SetSailAngle(answer.value);
            else
                own->SetSailSetting(answer.value);
        }
        if (angle)
            own->SetSailAngleOverride(1, -1);
        else
            own->SetSailOverride(1, -1);
    }
    // An answer ends the cooldown early, so a value chosen in the meantime goes out at once.
    if (request.cooldown >= 0.0f) request.cooldown = 0.0f;
    TrySend(angle);
}

void CSeaCanvas::UpdateFollowRequest(float elapsed)
{
    // The time-out serves here as a pause between sends, not as a wait for an answer. A click goes
    // out on the next update, or up to a second later if another was just sent. A value of -1
    // means nothing is waiting.
    m_follow.timeout -= elapsed;
    if (m_follow.timeout >= 0.0f) return;
    m_follow.timeout = 0.0f;
    if (m_follow.value == -1) return;
    if (CRySocket* socket = GetAffairStack().GetSocket()) {
        if (DWORD(m_follow.value) == CMD_FOLLOW_START)
            socket->SendChara71();
        else
            socket->SendChara72();
    }
    // The value is cleared even without a socket, so the request is then dropped and not retried.
    m_follow.value = -1;
    m_follow.timeout = 1.0f;
}
