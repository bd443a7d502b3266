/*
 * Shows the map of one world area with its town marks and lets the player move to other areas by
 * arrows or a drop-down list. The outer window keeps the list of visible areas and the current
 * area, and a child screen draws the picture and the marks. Changes of area go through the
 * window's ShowArea, which first corrects the area to a visible one, then updates the screen, the
 * name and the arrow colours. The timers of both classes find the part under the pointer and
 * handle highlights and town tips. The shared settings object holds the hide-unexplored switch,
 * which the screen reads whenever it redraws.
 */
#include "windows/info/mapinfowindow.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/buttonfaces.h"
#include "draw2d/rydrawlink.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/worldtips.h"
#include "settings/options.h"
#include "ui/dxbutton.h"
#include "ui/itemparts.h"
#include "windows/common/hoverhelp.h"
#include "world/field/rymap.h"

IMPLEMENT_DYNAMIC(CMapScreenChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CMapInfoWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kScreenStyle = 0x20;
constexpr DWORD kComboStyle = 0x90;
// Values of m_a in a map table record. They decide what m_b means: a sub-area id for this kind, a
// town id for the next.
constexpr int kKindSubArea = 0;
constexpr int kKindTown = 1;
// Height limit of the area list in rows, not a limit on its entries.
constexpr int kVisibleRowsMax = 5;

// Client positions in the order top, bottom, left, right, then the corners top left, top right,
// bottom left, bottom right. The same index selects the arrow graphic and the neighbour entry in
// the area record, so the order cannot be changed here alone.
const POINT kArrowPoints[CMapInfoWindow::ARROWS] = {{270, 44}, {270, 316}, {12, 174}, {540, 174},
                                                    {16, 48},  {532, 48},  {16, 308}, {532, 308}};

const CDataMapTable* AreaTable(const CGameCore* core, int area)
{
    return core ? core->m_tables.GetMapTable(area) : nullptr;
}

// Area 0 stands for no area. The test for a positive number also keeps a negative one from turning
// into a huge id in the cast to DWORD.
const CDataWorldMap* WorldArea(const CGameCore* core, int area)
{
    return core && area > 0 ? core->m_tables.m_worldMaps.Find(DWORD(area)) : nullptr;
}

// Only the presence of the key counts; the stored value is fetched because Lookup needs somewhere
// to put it, and is then dropped.
BOOL IsKnownArea(const CMapInfo& info, int area)
{
    int value = 0;
    return info.m_areas.Lookup(area, value);
}

// Visible: no map table, or a sub-area of its table is known.
BOOL IsAreaVisible(const CGameCore* core, const CMapInfo& info, int area)
{
    const CDataMapTable* table = AreaTable(core, area);
    // An area without a table has nothing that could be unexplored, so it counts as visible. One
    // whose table has only town records ends at the FALSE below, however many of those towns are
    // known.
    if (!table) return TRUE;
    for (const auto& [id, base] : *table) {
        const auto* record = static_cast<const CDataMap*>(base);
        if (record->m_a == kKindSubArea && IsKnownArea(info, record->m_b)) return TRUE;
    }
    return FALSE;
}

}  // namespace

// ---- Map screen ----------------------------------------------------------------------------------

CMapScreenChild::~CMapScreenChild() { EndFromDestructor(); }

// Starts from 235 for state 0 or 236 for another state and adds 2 for the listed town kinds. Kind
// 10 with state 1 gives 238, and kind 3 with state 0 gives 235.
DWORD CMapScreenChild::TownGraphic(int state, LONG townKind)
{
    const DWORD base = state != 0 ? 236 : 235;
    const bool special = townKind == 9 || townKind == 10 || townKind == 11 || townKind == 14 || townKind == 15;
    return special ? base + 2 : base;
}

void CMapScreenChild::ShowArea(int area)
{
    m_nArea = area;
    Redraw();
}

// Rebuilds the whole client list for the current area, from the background on layer 1 to the town
// marks on layer 4. Parts that are mere picture are made not hit-testable, so the pointer search
// in OnTimer can find the marks.
void CMapScreenChild::Redraw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveAll(TRUE);
    // The remembered id belongs to a mark just removed. Kept, it could equal a record id in the
    // new area's table, and OnTimer would then skip opening that town's tip.
    m_hovered.reset();
    if (!WorldArea(m_pCore, m_nArea)) return;
    if (CFlatTile* back = list->AddFlatTile(RECT{0, 0, WIDTH, HEIGHT}, 1, kBackground)) back->SetHitTestable(FALSE);
    const CDataMapTable* table = AreaTable(m_pCore, m_nArea);
    if (table && SMapInfoSettings::Current().hideUnexplored) {
        for (const auto& [id, base] : *table) {
            const auto* r = static_cast<const CDataMap*>(base);
            if (r->m_a != kKindSubArea || IsKnownArea(m_info, r->m_b)) continue;
            if (CFlatTile* tile = list->AddFlatTile(RECT{r->m_left, r->m_top, r->m_right, r->m_bottom}, 2, kUnexplored))
                tile->SetHitTestable(FALSE);
        }
    }
    // Eight pictures form a grid of four columns and two rows. Each area owns a block of ten
    // numbers: area 3 uses 20 to 27, and i = 5 is picture 25 in the second column of the second
    // row.
    for (int i = 0; i < 8; ++i)
        if (CStillSprite* tile =
                list->AddStill(3, 1, DWORD(m_nArea * 10 - 10 + i), (i % 4) * TILE, (i / 4) * TILE, 3, kWhite))
            tile->SetHitTestable(FALSE);
    if (!table) return;
    for (const auto& [id, base] : *table) {
        const auto* r = static_cast<const CDataMap*>(base);
        CMapInfo::STown town;
        // A town appears only if the player's data lists it; the entry found here also supplies
        // the mark's state and colour.
        if (r->m_a != kKindTown || !m_info.m_towns.Lookup(r->m_b, town)) continue;
        const CDataTown* record = m_pCore->m_tables.m_towns.Find(r->m_b);
        // A town without a table record still gets a mark, as kind 0, which selects the ordinary
        // graphic.
        const LONG kind = record ? record->m_values[1] : 0;
        const D3DCOLOR colour = town.nFlag ? kWhite : kInaccessible;
        if (CSprite* mark = list->AddSprite(TownGraphic(int(town.nValueA), kind), r->m_left, r->m_top, 4, colour)) {
            mark->SetId(ID_TOWN);
            // The value stored is the key in the map table, not the town id, because OpenTownTip
            // looks the record up again by that key.
            mark->SetUserValue(id);
        }
    }
}

// Returns FALSE when the key names no town record of the current area, which makes OnTimer treat
// the pointer as being over nothing. A town the player's data does not list still gets a tip, with
// the default state and nation.
BOOL CMapScreenChild::OpenTownTip(DWORD record, const RECT& anchor)
{
    const CDataMapTable* table = AreaTable(m_pCore, m_nArea);
    const auto* r = table ? static_cast<const CDataMap*>(table->FindBase(record)) : nullptr;
    if (!r || r->m_a != kKindTown) return FALSE;
    STownTipData data;
    CMapInfo::STown town;
    if (m_info.m_towns.Lookup(r->m_b, town)) {
        data.state = town.nValueA;
        data.nationId = town.nFlag;
    }
    // The tip reads the name while it is built, here.
    const CString name = m_pCore ? m_pCore->GetTownName(r->m_b) : CString();
    data.townName = name.GetString();
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_TOWN, anchor, data, GetTipOwnerSlot());
    return TRUE;
}

void CMapScreenChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Last tick's glow goes first: a new one with the present blink strength is added below, and
    // without this they would pile up.
    list->RemoveByMask(ID_HIGHLIGHT, TRUE);
    const CDrawPrimitive* hit = IsActive() ? hoverhelp::PartUnderCursor(*this) : nullptr;
    const BOOL onMark = hit && (hit->GetId() & (ID_TOWN | ID_HIGHLIGHT));
    // The order of the two tests matters: while the pointer stays on the same mark the first is
    // true and the tip is not opened again. An empty m_hovered equals no value, so the first mark
    // touched always takes the second path.
    if (onMark && (m_hovered == hit->GetUserValue() || OpenTownTip(hit->GetUserValue(), hit->GetScreenRect()))) {
        m_hovered = hit->GetUserValue();
    } else {
        // Close is requested only on the tick the pointer leaves a mark, not on every idle tick.
        if (m_hovered) GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        m_hovered.reset();
        return;
    }
    // The hovered mark once more on top, blinking.
    const auto* mark = dynamic_cast<const CSprite*>(hit);
    if (!mark) return;
    // Half the blink value becomes the alpha byte over white: a blink value of 200 gives 100, or
    // 0x64FFFFFF.
    if (CSprite* glow = list->AddSprite(mark->GetGraphicId(), mark->GetRect().left, mark->GetRect().top, 5,
                                        (D3DCOLOR(GetBlinkAlpha() / 2) << 24) | 0x00FFFFFFu)) {
        // With a destination factor of one the glow is added to the mark beneath, so it can
        // brighten the mark but not darken it.
        glow->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        glow->SetId(ID_HIGHLIGHT);
        glow->SetUserValue(*m_hovered);
    }
}

// ---- Window --------------------------------------------------------------------------------------

CMapInfoWindow::CMapInfoWindow(const CGameCore* core, CRyMap* map, const CMapInfo& info)
    : m_pCore(core), m_pMap(map), m_info(info), m_screen(core, info)
{}

// Runs the shutdown while m_screen and m_areaList still exist; members are destroyed only after
// this body ends.
CMapInfoWindow::~CMapInfoWindow() { EndFromDestructor(); }

BOOL CMapInfoWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(568, 374), MODE_TOP, kStyle, WINDOW_ID, parent);
}

BOOL CMapInfoWindow::IsVisible(int area) const
{
    return std::any_of(m_visible.begin(), m_visible.end(),
                       [area](const CMapParts& p) { return LONG(p.pRecord->GetId()) == area; });
}

// Refreshes the flag on every area and copies the visible ones in table order. Because these are
// copies, a later change in m_areas does not show in m_visible until this runs again.
void CMapInfoWindow::RebuildVisible()
{
    m_visible.clear();
    for (CMapParts& parts : m_areas) {
        parts.bVisible = IsAreaVisible(m_pCore, m_info, int(parts.pRecord->GetId()));
        if (parts.bVisible) m_visible.push_back(parts);
    }
}

// Keeps the current area if it is visible, otherwise takes the first visible one, or 0 when there
// is none. With areas 2 and 5 visible, a current area of 3 becomes 2.
void CMapInfoWindow::ApplyCurrentAreaRule()
{
    if (m_visible.empty())
        m_nArea = 0;
    else if (!IsVisible(m_nArea))
        m_nArea = int(m_visible.front().pRecord->GetId());
}

void CMapInfoWindow::OnCreate()
{
    if (m_pCore)
        for (const auto& [id, base] : m_pCore->m_tables.m_worldMaps)
            m_areas.push_back({static_cast<const CDataWorldMap*>(base), FALSE});
    // Has to come before the width is measured, since the frame, the list button and the drop-down
    // all take their width from the visible names.
    RebuildVisible();
    m_nNameWidth = MIN_NAME_WIDTH;
    for (const CMapParts& parts : m_visible)
        m_nNameWidth = std::max(m_nNameWidth, MeasureTextWidth(parts.pRecord->GetName().GetString()) + 16);

    CCommandBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list)
        if (CWindowBrush* frame = list->AddWindowBrush(1, 26, 16, m_nNameWidth, 24, 3, kWhite))
            frame->SetFollowSize(FALSE);
    SButtonFace face(178);
    face[1] = 179;
    face[2] = 180;
    // The frame starts at 26, so 34 plus the name width leaves a gap of 8 between the frame and
    // the button.
    AddFaceButton(POINT{m_nNameWidth + 34, 16}, 0x100000, ID_AREA_LIST, this, face);
    if (m_screen.Create(RECT{26, 58, 26 + CMapScreenChild::WIDTH, 58 + CMapScreenChild::HEIGHT}, MODE_CHILD,
                        kScreenStyle, ID_SCREEN, this))
        m_screen.ShowWindow(SHOW_NOACTIVATE);
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    if (list) {
        CImageFont* label = list->AddMessageTextBottomRight(3113, 538, 36, 1, kWhite, -1);
        // The check box is placed from the label's measured left edge. If the label could not be
        // made, an empty rectangle at the same corner puts the box at 518, 20.
        const RECT at = label ? label->GetRect() : RECT{538, 20, 538, 36};
        AddCheckBox(POINT{at.left - 20, at.top}, 0x10000, ID_HIDE, this);
        if (auto* box = dynamic_cast<CDxButton*>(GetDlgItem(ID_HIDE)))
            box->SetCheck(SMapInfoSettings::Current().hideUnexplored ? 1 : 0);
        for (int i = 0; i < ARROWS; ++i) {
            m_arrows[i] = list->AddSprite(ARROW_GRAPHIC + DWORD(i), kArrowPoints[i].x, kArrowPoints[i].y, 1, kWhite);
            if (!m_arrows[i]) continue;
            m_arrows[i]->SetId(ID_ARROW);
            m_arrows[i]->SetUserValue(DWORD(i));
        }
    }
    // Without a map or a current area, m_nArea keeps its earlier value and ShowArea corrects it if
    // it is not visible.
    const CRyField* field = m_pMap ? m_pMap->GetCurrentArea() : nullptr;
    if (field) m_nArea = int(field->mapAreaId);
    // Comes after the screen and the arrows are made, because ShowArea passes the area to the one
    // and colours the other.
    ShowArea(m_nArea);
    UpdateListButton();
}

void CMapInfoWindow::OnDestroy()
{
    if (m_areaList.HasParentOrChild()) m_areaList.Destroy();
    // The sprites belong to the draw list. Clearing the pointers before the base teardown makes
    // the null checks in SetArrowColour and OnLButtonDown skip them afterwards.
    for (CSprite*& arrow : m_arrows) arrow = nullptr;
    CCommandBaseWindow::OnDestroy();
}

void CMapInfoWindow::UpdateListButton()
{
    if (CDxWindow* button = GetDlgItem(ID_AREA_LIST)) button->EnableWindow(m_visible.size() > 1);
}

// Gives the area an arrow leads to, or 0 if there is no current area, the direction is out of
// range, no neighbour is set or the neighbour is not visible. The range check guards the array
// read, as callers may pass -1 for no arrow.
int CMapInfoWindow::NeighbourOf(int direction) const
{
    const CDataWorldMap* current = WorldArea(m_pCore, m_nArea);
    if (!current || direction < 0 || direction >= ARROWS) return 0;
    const int area = int(current->m_values[direction]);
    return area != 0 && IsVisible(area) ? area : 0;
}

D3DCOLOR CMapInfoWindow::ArrowColour(int i) const { return NeighbourOf(i) ? kWhite : kGrey; }

void CMapInfoWindow::SetArrowColour(int i, D3DCOLOR colour)
{
    // Callers rely on this check: m_nHovered is -1 when no arrow is lit, and a sprite may be
    // missing.
    if (i >= 0 && i < ARROWS && m_arrows[i]) m_arrows[i]->SetColour(colour);
}

void CMapInfoWindow::ShowArea(int area)
{
    m_nArea = area;
    ApplyCurrentAreaRule();
    // Uses m_nArea rather than the argument, since the rule above may have replaced it.
    if (m_screen.HasParentOrChild()) m_screen.ShowArea(m_nArea);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(ID_NAME, TRUE);
        const CDataWorldMap* record = WorldArea(m_pCore, m_nArea);
        if (CImageFont* name = list->AddText(record ? record->GetName().GetString() : u"", 30, 20, 4, kWhite, -1))
            name->SetId(ID_NAME);
    }
    // No arrow counts as lit after an area change; if the pointer is still on a usable one, the
    // next timer tick lights it again.
    m_nHovered = -1;
    for (int i = 0; i < ARROWS; ++i) SetArrowColour(i, ArrowColour(i));
}

void CMapInfoWindow::OnTimer(DWORD ms)
{
    const CDrawPrimitive* hit = IsActive() ? hoverhelp::PartUnderCursor(*this) : nullptr;
    const int under = hit && hit->GetId() == ID_ARROW ? int(hit->GetUserValue()) : -1;
    if (under != m_nHovered) {
        SetArrowColour(m_nHovered, ArrowColour(m_nHovered));
        m_nHovered = -1;
        // An arrow that leads nowhere keeps its grey and is not remembered, so m_nHovered only
        // ever names an arrow with a neighbour.
        if (under >= 0 && NeighbourOf(under)) {
            SetArrowColour(under, kLit);
            m_nHovered = under;
        }
    }
    CCommandBaseWindow::OnTimer(ms);
}

int CMapInfoWindow::OnLButtonDown(UINT flags, POINT point)
{
    // The window's own arrows, by their rectangles.
    for (int i = 0; i < ARROWS; ++i) {
        if (!m_arrows[i]) continue;
        const RECT r = m_arrows[i]->GetRect();
        if (!PtInRect(&r, point)) continue;
        if (const int area = NeighbourOf(i)) {
            ShowArea(area);
            PlaySoundEffect(1536, 0);
        }
        // A click on an arrow is used up even when it leads nowhere; it then changes nothing and
        // makes no sound.
        return 1;
    }
    return CCommandBaseWindow::OnLButtonDown(flags, point);
}

void CMapInfoWindow::OnActivate(int active)
{
    CCommandBaseWindow::OnActivate(active);
    if (active) return;
    // White is the right resting colour here because a hovered arrow always has a neighbour; -1 is
    // ignored.
    SetArrowColour(m_nHovered, kWhite);
    m_nHovered = -1;
}

void CMapInfoWindow::OpenAreaList()
{
    if (m_visible.size() < 2 || m_areaList.HasParentOrChild()) return;
    // The current area is left out of the list, hence the minus one. With 4 visible areas the list
    // is 3 rows high, with 9 it stays at 5.
    const int rows = std::min(int(m_visible.size()) - 1, kVisibleRowsMax);
    POINT at{26, 40};
    ClientToScreen(&at);
    const RECT rect{at.x, at.y, at.x + m_nNameWidth + 16, at.y + CalcComboListHeight(rows)};
    if (!m_areaList.Create(rect, kComboStyle, ID_LIST, this)) return;
    // The area id travels as item data, because the row number does not match the position in
    // m_visible once the current area is skipped.
    for (const CMapParts& parts : m_visible)
        if (LONG(parts.pRecord->GetId()) != m_nArea)
            m_areaList.AddString(parts.pRecord->GetName().GetString(), parts.pRecord->GetId());
    // The window is disabled only after the list was created, since the choose or close notice
    // from the list is what enables it again in OnCommand.
    EnableWindow(0);
    m_areaList.ShowWindow(SHOW_ACTIVATE);
}

int CMapInfoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    if (ICommandRun* controller = &CommandRun()) controller->CancelCommand();
    return 1;
}

void CMapInfoWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_HIDE:
        if (code == 0) {
            const auto* box = dynamic_cast<const CDxButton*>(GetDlgItem(ID_HIDE));
            SMapInfoSettings::Current().hideUnexplored = box && box->GetCheck() ? TRUE : FALSE;
            // Visibility is worked out anew, then ShowArea redraws the screen, which is when the
            // new setting takes effect on the picture.
            RebuildVisible();
            ShowArea(m_nArea);
            UpdateListButton();
        }
        return;
    case ID_AREA_LIST:
        if (code == 0) OpenAreaList();
        return;
    case ID_LIST:
        if (code == CRyComboBox::CODE_CHOOSE) {
            const int selection = m_areaList.GetCurSel();
            const CRyComboItem* item = m_areaList.GetItem(selection);
            // The area is read from the item before the list is destroyed below. A selection
            // without an item leaves the area as it was.
            if (item) ShowArea(int(item->data));
        }
        // Choosing and closing both end here, so the window is enabled and made active again even
        // when nothing was picked.
        if (code == CRyComboBox::CODE_CHOOSE || code == CRyComboBox::CODE_CLOSE) {
            m_areaList.Destroy();
            EnableWindow(1);
            SetActiveWindow();
        }
        return;
    // Notices from the map screen stop here and do not reach the base class.
    case ID_SCREEN: return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
