/*
 * Runs two dialogs for the player's own ship, one changing its rig and capacities, the other
 * repairing chosen parts. Each opens with its action button disabled, polls the ship outline on
 * its timer, and builds its children once that is ready. Input then edits a working copy held by
 * the window, the ship in the first and the offer in the second, and a refresh redraws the panel
 * and tests the button against the player's gold. The action button hands the chosen values to the
 * command submissions; closing cancels the running command.
 */
#include "windows/harbour/shipremodel.h"

#include <algorithm>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rows.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsubmissions.h"
#include "settings/sound/soundsystem.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"
#include "windows/harbour/shiprows.h"
#include "windows/harbour/shipselectwindows.h"

using namespace shiprows;

IMPLEMENT_DYNAMIC(CShipRemodelInfoDrawChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CShipRemodelWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CListRepairChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CShipRepairChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CShipRepairWindow, CCommandBaseWindow)

namespace {

using windraw::PartAt;

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kTopStyle = 0x10;
constexpr DWORD kPanelStyle = 0x20;
constexpr int kCloseSound = 1537;
// The additive blend of the pulsing copies.
constexpr WORD kBlendSource = 5;
constexpr WORD kBlendDestination = 2;
// Both windows share this pair, so 12000 must stay equal to ID_REMODEL and ID_REPAIR, and 12001 to
// both ID_CLOSE values.
const SCommandButtonPair kButtons[] = {{1, 12000}, {4, 12001}};

void EnableAct(CCommandBaseWindow& window, BOOL enable)
{
    if (CDxWindow* act = window.GetDlgItem(12000)) act->EnableWindow(enable ? 1 : 0);
}

// Gives null without a game core, so callers must test the result; UpdateRemodel then shows an
// empty name and text.
const CDataRig* RigRecord(BYTE rigId)
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->m_tables.m_rigs.Find(rigId) : nullptr;
}

}  // namespace

// ---- The remodel's value panel ----------------------------------------------------------------------

CShipRemodelInfoDrawChild::~CShipRemodelInfoDrawChild() { EndFromDestructor(); }

void CShipRemodelInfoDrawChild::Draw(const CRyShipData& ship, int optionCount, BOOL capacityOffered)
{
    // Copied before the draw list is tested, so the tips in OnTimer use the latest ship even if
    // nothing can be drawn.
    m_ship = ship;
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(VALUES_ID, TRUE);
    // The performance rows shift right by 24 pixels per rig option: with 3 options they start at x
    // 110 and 176.
    const int right = 24 * optionCount;
    AddShipPerformance1Row(*list, int(ship.GetPerformance1()), 38 + right, 45, 3, VALUES_ID, kWhite);
    AddShipPerformance2Row(*list, int(ship.GetPerformance2()), 104 + right, 45, 3, VALUES_ID, kWhite);
    if (capacityOffered) {
        AddShipSailorsRow(*list, ship.GetSailors(), ship.GetMaxSailors(), ship.GetRequiredSailors(), 24, 218, 3,
                          VALUES_ID, kWhite);
        AddShipLoadRow(*list, ship.GetLoad(), ship.GetLoadCapacity(), 24, 246, 3, VALUES_ID);
        AddShipHoldRow(*list, ship.GetHoldLoad1(), ship.GetHoldLoad2(), ship.GetHoldCapacity(), 24, 274, 3, VALUES_ID);
    }
    // The price is capped as it is shown, so gold equal to kShownMaximum is enough for a dearer
    // remodel; CanRemodel uses the same cap.
    const D3DCOLOR price = LONGLONG(OwnGold()) < ShownPrice(ship.GetPrice()) ? kRed : kWhite;
    AddShipPriceRows(*list, ship.GetPrice(), 506, 662, 292, 3, VALUES_ID, price);
}

void CShipRemodelInfoDrawChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    if (!m_pParent || !m_pParent->IsActive()) return;
    // The user value is the one the row helpers attach. The sailor tip also needs the required
    // count, taken from the ship of the last Draw.
    hoverhelp::ShowHelp(*this, VALUES_ID, [&](DWORD user) -> CString {
        switch (user) {
        case USER_SAILORS: {
            const CParamDigit required(m_ship.GetRequiredSailors());
            return FormatGameMessage(CSelectShipBaseWindow::ValueTipMessage(user), &required);
        }
        case USER_PERFORMANCE1:
        case USER_PERFORMANCE1 + 1:
        case USER_LOAD:
        case USER_HOLD:
        case USER_GOLD: return FormatGameMessage(CSelectShipBaseWindow::ValueTipMessage(user));
        default: return CString();
        }
    });
}

// ---- Remodel ------------------------------------------------------------------------------------

CShipRemodelWindow::CShipRemodelWindow(const SShipRemodelRecord& record)
    : m_offer(record.remodel), m_ship(record.ship), m_byInitialRigId(record.ship.GetRigId())
{}

CShipRemodelWindow::~CShipRemodelWindow() { EndFromDestructor(); }

BOOL CShipRemodelWindow::CreateCentered(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kTopStyle, WINDOW_ID, parent);
}

void CShipRemodelWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    ShowNetWait(16, 16);
    CreateCommandButtons(kButtons, 2);
    EnableAct(*this, FALSE);
}

// Builds once, when the outline is ready; m_bBuilt is tested first, so a finished window no longer
// polls it. UpdateRemodel must follow BuildContent, because it fills the children made there and
// replaces the blanket enabling of the button with the result of CanRemodel.
void CShipRemodelWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (m_bBuilt || !m_outline.Ready()) return;
    BuildContent();
    UpdateRemodel();
    m_bBuilt = TRUE;
}

void CShipRemodelWindow::BuildContent()
{
    HideNetWait();
    EnableAct(*this, TRUE);
    CreateChildren();
    AddCapacityButtons();
    DrawLabels();
}

void CShipRemodelWindow::CreateChildren()
{
    m_look = shiplook::OwnLook();
    shiplook::RigIndex(m_look) = BYTE(m_ship.GetRigIndex());
    if (!m_preview.HasParentOrChild() && m_preview.CreateAt(316, 16, ID_PREVIEW, this)) {
        m_preview.SetShip(m_look, shiplook::OwnDisplayByte());
        m_preview.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_panel.HasParentOrChild() &&
        m_panel.Create(RECT{0, 0, WIDTH, 326}, MODE_CHILD, kPanelStyle, ID_PANEL, this)) {
        m_panel.ShowWindow(SHOW_NOACTIVATE);
        m_panel.Draw(m_ship, m_offer.CountOptions(), IsCapacityOffered());
    }
    if (!m_rigs.HasParentOrChild()) {
        // All options go into one row, in offer order, with the rig id as the cell's parameter;
        // OnCommand reads it back through GetParam.
        CStyleParamLink rows;
        CStyleParamArray row;
        for (int i = 0; i < m_offer.CountOptions(); ++i) {
            CStyleParam rig(m_offer.GetOptionInUse(i).GetRigId());
            row.Add(rig);
        }
        rows.Add(row);
        if (m_rigs.CreateFromParams(POINT{19, 39}, rows, ID_RIGS, this)) {
            m_rigs.ShowWindow(SHOW_NOACTIVATE);
            m_rigs.SelectParam(m_ship.GetRigId());
        }
    }
    if (!m_text.HasParentOrChild() && m_text.Create(RECT{24, 94, 288, 178}, 0x68, ID_TEXT, this))
        m_text.ShowWindow(SHOW_NOACTIVATE);
}

// Both buttons are created first and hidden if the capacity level is too low: level 4 hides them,
// level 5 shows them.
void CShipRemodelWindow::AddCapacityButtons()
{
    static const SButtonDef kCapacity[] = {{184, ID_SAILORS, 116, 220, FALSE}, {187, ID_LOAD, 116, 248, FALSE}};
    AddButtons(kCapacity, 2, 0x100000);
    if (IsCapacityOffered()) return;
    for (int id : {int(ID_SAILORS), int(ID_LOAD)})
        if (CDxWindow* button = GetDlgItem(id)) button->ShowWindow(SHOW_HIDE);
}

void CShipRemodelWindow::DrawLabels()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->AddVerticalLine(304, 16, 4, 296, 2, kWhite);
    const SLabelBoxEntry labels[] = {{16, 16, 9556, 0}, {16, 194, 9542, 0}};
    // The second label belongs to the capacity rows and goes with them, but both are measured, so
    // the first box has the same width either way.
    AddLabelBoxes(*list, labels, IsCapacityOffered() ? 2 : 1, MeasureTextColumn(labels, 2, 0, 16), 3, 16);
}

// Runs after the first build and after each accepted change. The price is set first, because the
// panel and CanRemodel read it from m_ship.
void CShipRemodelWindow::UpdateRemodel()
{
    m_ship.SetPrice(m_offer.GetRemodelCost(m_ship));
    const CDataRig* rig = RigRecord(m_ship.GetRigId());
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(RIG_NAME_ID, TRUE);
        if (CImageFont* name = list->AddText(rig ? rig->GetName().GetString() : u"", 24, 74, 3, kWhite, -1))
            name->SetId(RIG_NAME_ID);
    }
    if (m_text.HasParentOrChild()) m_text.SetText(rig ? rig->GetText().GetString() : u"");
    if (m_preview.HasParentOrChild()) m_preview.SetShip(m_look, shiplook::OwnDisplayByte());
    if (m_panel.HasParentOrChild()) m_panel.Draw(m_ship, m_offer.CountOptions(), IsCapacityOffered());
    EnableAct(*this, CanRemodel());
}

// A price of 0 with the rig the ship came with is refused as no change, while a free switch to
// another rig passes.
BOOL CShipRemodelWindow::CanRemodel() const
{
    const LONGLONG price = m_ship.GetPrice();
    if (LONGLONG(OwnGold()) < std::min<LONGLONG>(price, kShownMaximum)) return FALSE;
    // A new split can shrink the hold below its cargo: a hold of 40 with loads of 30 and 20 keeps
    // the button disabled.
    if (int(m_ship.GetHoldCapacity()) < int(m_ship.GetHoldLoad1()) + int(m_ship.GetHoldLoad2())) return FALSE;
    return price != 0 || m_ship.GetRigId() != m_byInitialRigId;
}

// The total is fixed, so the hold takes up the difference: with a total of 200 and a load capacity
// of 50, raising sailors from 40 to 60 cuts the hold from 110 to 90.
void CShipRemodelWindow::SetSailorCapacity(WORD capacity)
{
    if (capacity == m_ship.GetMaxSailors()) return;
    m_ship.SetMaxSailors(capacity);
    m_ship.SetHoldCapacity(WORD(m_ship.GetTotalCapacity() - capacity - m_ship.GetLoadCapacity()));
    UpdateRemodel();
}

void CShipRemodelWindow::SetLoadCapacity(WORD capacity)
{
    if (capacity == m_ship.GetLoadCapacity()) return;
    m_ship.SetLoadCapacity(capacity);
    m_ship.SetHoldCapacity(WORD(m_ship.GetTotalCapacity() - m_ship.GetMaxSailors() - capacity));
    UpdateRemodel();
}

void CShipRemodelWindow::SetRig(BYTE rigId)
{
    // ChooseRig must run first, as the rig index read next comes from m_ship; a refusal leaves
    // look, price and button as they are.
    if (!m_offer.ChooseRig(m_ship, rigId)) return;
    shiplook::RigIndex(m_look) = BYTE(m_ship.GetRigIndex());
    UpdateRemodel();
}

// With a base of 40, 10 sailors aboard and 15 required, the low end is max(20, 10, 18) = 20. With
// a total of 200, hold loads of 80 and a load of 40, the room is 80 and the high end min(60, 80) =
// 60.
SCalcParam CShipRemodelWindow::SailorLimits() const
{
    const LONG base = m_offer.GetBaseMaxSailors();
    const LONG required = m_ship.GetRequiredSailors();
    const LONG low = std::max({base / 2, LONG(m_ship.GetSailors()), required + required / 5});
    const LONG room = LONG(m_ship.GetTotalCapacity()) - (LONG(m_ship.GetHoldLoad1()) + m_ship.GetHoldLoad2()) -
                      LONG(m_ship.GetLoad());
    const LONG high = std::min(base * 3 / 2, room);
    // A negative room becomes 0 before the cast, which would turn it into a huge limit. OnCommand
    // compares value with the id passed here to tell the capacities apart.
    return SCalcParam(DWORD(low), DWORD(std::max<LONG>(high, 0)), DWORD(low), ID_SAILORS);
}

SCalcParam CShipRemodelWindow::LoadLimits() const
{
    const LONG base = m_offer.GetBaseLoadCapacity();
    const LONG low = std::max(base / 2, LONG(m_ship.GetLoad()));
    const LONG room = LONG(m_ship.GetTotalCapacity()) - (LONG(m_ship.GetHoldLoad1()) + m_ship.GetHoldLoad2()) -
                      LONG(m_ship.GetLoad());
    const LONG high = std::min(base * 3 / 2, room);
    return SCalcParam(DWORD(low), DWORD(std::max<LONG>(high, 0)), DWORD(low), ID_LOAD);
}

// One calculator object serves both buttons, so an open one is closed first; its limits are
// computed from the ship as it stands now.
void CShipRemodelWindow::OpenCalculator(int button)
{
    CloseCalculator();
    CDxWindow* control = GetDlgItem(button);
    if (!control) return;
    RECT rect{};
    control->GetWindowRect(&rect);
    const SCalcParam param = button == ID_SAILORS ? SailorLimits() : LoadLimits();
    if (m_calc.CreatePopup(POINT{rect.right, rect.bottom - CALC_HEIGHT}, ID_CALC, param, this))
        m_calc.ShowWindow(SHOW_ACTIVATE);
}

void CShipRemodelWindow::CloseCalculator()
{
    if (!m_calc.HasParentOrChild()) return;
    m_calc.Destroy();
    ShowWindow(SHOW_ACTIVATE);
}

// The hold is not sent, because it is what the other two capacities leave of the total.
void CShipRemodelWindow::Submit()
{
    const int position = m_offer.FindOption(m_ship.GetRigId());
    // A rig that has no option in use keeps the index the yard gave.
    const int rigIndex = position >= 0 ? position : int(m_ship.GetRigIndex());
    CommandSubmissions().SubmitShipRemodel(rigIndex, m_ship.GetMaxSailors(), m_ship.GetLoadCapacity());
}

int CShipRemodelWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kCloseSound, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CShipRemodelWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_CALC:
        if (code == CRyCalcWin::CODE_OK) {
            // Read before CloseCalculator destroys the calculator.
            const WORD capacity = WORD(m_calc.GetValue());
            if (value == ID_SAILORS) SetSailorCapacity(capacity);
            if (value == ID_LOAD) SetLoadCapacity(capacity);
        }
        if (code == CRyCalcWin::CODE_OK || code == CRyCalcWin::CODE_CANCEL) CloseCalculator();
        return;
    case ID_RIGS:
        // The value packs the cell's two indices in 16-bit halves, low half first: 0x00020001 asks
        // for GetParam(1, 2).
        if (code == 0) SetRig(BYTE(m_rigs.GetParam(value & 0xFFFF, (value >> 16) & 0xFFFF)));
        return;
    case ID_SAILORS:
    case ID_LOAD:
        if (code == 0) OpenCalculator(id);
        return;
    case ID_REMODEL:
        if (code == 0) Submit();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- The repair list ----------------------------------------------------------------------------------

CListRepairItem::CListRepairItem(const CShipRepairPartData* entry, DWORD index) : m_pEntry(entry)
{
    // The order must follow the PART_ constants, because BuildParts looks the positions up by
    // them. The price is placed by its bottom right corner.
    static constexpr SPartDef kParts[] = {
        {-4, -4, 0}, {0, 0, 0}, {NAME_X, 6, 0}, {148, 42, CItemParts::PART_BOTTOM_RIGHT}, {152, 26, 0}};
    m_dwUser = index;
    SetPrims(kParts, 5);
}

int CListRepairItem::RowWidth(const CShipRepairPartData& entry)
{
    return std::max(int(MIN_WIDTH), MeasureTextWidth(entry.GetName().GetString()) + NAME_X);
}

void CListRepairItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) {
        if (CDrawPrimitive* frame = GetPrim(PART_FRAME).primitive) frame->SetVisible(m_pEntry->GetSelected() != 0);
        return;
    }
    ClearPrims();
    const POINT at = PartAt(*this, PART_FRAME);
    const int width = RowWidth(*m_pEntry);
    // The frame is made for unchosen rows too, hidden, so that the branch above can show it
    // without a rebuild. It reaches 4 pixels past the row on each side: 176 by 56 for a row 168
    // wide.
    if (CWindowBrush* frame = list->AddWindowBrush(2, at.x, at.y, width + 8, CListRepairChild::ROW_HEIGHT + 8, 10,
                                                   CListBaseChild::kMarkColour)) {
        frame->SetVisible(m_pEntry->GetSelected() != 0);
        GetPrim(PART_FRAME).primitive = frame;
    }
    GetPrim(PART_STILL).primitive =
        list->AddStillAt(2, 99, DWORD(702 + m_pEntry->GetIndex()), PartAt(*this, PART_STILL), 12, kWhite);
    GetPrim(PART_NAME).primitive =
        list->AddTextAt(m_pEntry->GetName().GetString(), PartAt(*this, PART_NAME), 12, kWhite, -1);
    GetPrim(PART_PRICE).primitive = list->AddGold8RightAt(int(std::min<LONGLONG>(m_pEntry->GetCost(), kShownMaximum)),
                                                          PartAt(*this, PART_PRICE), 12, kWhite);
    GetPrim(PART_COIN).primitive = list->AddSpriteAt(340, PartAt(*this, PART_COIN), 12, kWhite);
}

CListRepairChild::~CListRepairChild() { EndFromDestructor(); }

void CListRepairChild::SetParts(const CShipRepairPartDataArray& parts)
{
    RefillItems(*this, ERefillSelection::Keep, [&] {
        m_entries.clear();
        for (INT_PTR i = 0; i < parts.GetSize(); ++i) m_entries.push_back(parts[i]);
        // The items are made in a second loop, once the vector has its final size: push_back may
        // move the elements, which would leave the pointers held by earlier items dangling.
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            AddItem(new CListRepairItem(&m_entries[i], DWORD(i)), CListRepairItem::RowWidth(m_entries[i]));
    });
}

// ---- The repair panel -----------------------------------------------------------------------------

CShipRepairChild::~CShipRepairChild() { EndFromDestructor(); }

void CShipRepairChild::Draw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveAll(TRUE);
    // RemoveAll has dropped the pulsing copies, so their pointers are cleared before OnUpdate can
    // write through them.
    for (CDrawPrimitive*& blink : m_pBlink) blink = nullptr;
    if (!m_pOffer) return;
    const CShipRepairCost& offer = *m_pOffer;
    list->AddLabelBoxXYWH(0, 0, 80, 20, 1, 9522, 16, 0, kBlack);

    const CCoreCharacter* own = shiplook::Own();
    const int maximum = own ? own->m_values.wShipRecord[0] : 0;
    const BOOL hullChosen = offer.HasCost(0) && offer.GetSelected(0);
    // With 40 of 100 the panel shows 40 until the hull is chosen and 100 after. The caption turns
    // red at a fifth or less: 20 of 100 is red, 21 is white.
    const int durability = hullChosen ? maximum : (own ? own->m_values.wShipDurability : 0);
    CString text;
    text.Format(u"%4d/%4d", durability, maximum);
    const SIconCaptionRow row{
        DURABILITY_ICON, text.GetString(), 0, USER_DURABILITY_TIP, durability > maximum / 5 ? kWhite : kRed, 0};
    AddIconCaptionRow(*list, row, 8, 24, 1);
    SRyBarParam bar;
    bar.x = 8, bar.y = 44, bar.width = 102, bar.height = 6;
    // Without a character the maximum is 0, and the bar still gets 1. The value is kept from going
    // below 0 because it is cast to unsigned.
    bar.maximum = DWORD(std::max(maximum, 1));
    bar.value = DWORD(std::max(durability, 0));
    bar.barColour = kRed;
    if (CRyBar* gauge = list->AddBar(bar, 1)) gauge->SetId(TIP_ID);
    if (offer.HasCost(0) && !offer.GetSelected(0)) {
        if (CRyBar* pulse = list->AddBar(bar, 1)) {
            pulse->SetId(TIP_ID);
            pulse->SetUserValue(USER_DURABILITY_TIP);
            pulse->SetBlend(kBlendSource, kBlendDestination);
            m_pBlink[0] = pulse;
        }
    }
    const DWORD sprites[2] = {PART1_SPRITE, PART2_SPRITE};
    for (int part = 1; part <= 2; ++part) {
        if (!offer.HasCost(unsigned(part))) continue;
        // Part 2 moves up to y 66 when part 1 needs no repair, and stands below it at 90 when both
        // do.
        const int y = part == 2 && offer.HasCost(1) ? 90 : 66;
        const BOOL chosen = offer.GetSelected(unsigned(part)) != 0;
        list->AddSprite(sprites[part - 1], 8, y, 1, chosen ? kChosen : kNotChosen);
        if (chosen) continue;
        if (CSprite* pulse = list->AddSprite(sprites[part - 1], 8, y, 1, kNotChosen)) {
            pulse->SetBlend(kBlendSource, kBlendDestination);
            m_pBlink[part] = pulse;
        }
    }
    const LONGLONG total = offer.GetSelectedTotal();
    AddShipPriceRows(*list, total, 503, 338, 296, 1, TIP_ID, total > LONGLONG(OwnGold()) ? kRed : kWhite);
}

// Scales the blink alpha to two thirds, so 150 becomes 100. The bar takes that as its alpha; the
// markers get it as the top byte over a fixed grey, here 0x64A0A0A0. Null entries do not pulse.
void CShipRepairChild::OnUpdate(DWORD ms)
{
    CRyBaseWindow::OnUpdate(ms);
    const int alpha = GetBlinkAlpha() * 2 / 3;
    if (m_pBlink[0]) m_pBlink[0]->SetAlpha(BYTE(alpha));
    for (int i = 1; i <= 2; ++i)
        if (m_pBlink[i]) m_pBlink[i]->SetColour(D3DCOLOR(alpha) << 24 | 0xA0A0A0);
}

void CShipRepairChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    if (!m_pParent || !m_pParent->IsActive()) return;
    hoverhelp::ShowHelp(*this, TIP_ID, [](DWORD user) -> CString {
        if (user == USER_GOLD_TIP) return FormatGameMessage(424);
        if (user == USER_DURABILITY_TIP) return FormatGameMessage(9522);
        return CString();
    });
}

// ---- Repair -------------------------------------------------------------------------------------

CShipRepairWindow::~CShipRepairWindow() { EndFromDestructor(); }

BOOL CShipRepairWindow::CreateCentered(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kTopStyle, WINDOW_ID, parent);
}

void CShipRepairWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    CreateCommandButtons(kButtons, 2);
    UpdateRepairButton();
}

void CShipRepairWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (m_bBuilt) return;
    if (!m_outline.Ready()) {
        ShowNetWait(16, 16);
        return;
    }
    HideNetWait();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) list->RemoveAll(TRUE);
    BuildContent();
    if (list) {
        list->AddVerticalLine(216, 16, 4, 316, 2, kWhite);
        list->AddLabelBoxXYWH(16, 16, 184, 20, 3, 9555, 16, 0, kBlack);
    }
    // Set before the button update, which keeps the button disabled while m_bBuilt is false.
    m_bBuilt = TRUE;
    UpdateRepairButton();
}

void CShipRepairWindow::BuildContent()
{
    if (!m_preview.HasParentOrChild() && m_preview.CreateAt(228, 16, ID_PREVIEW, this)) {
        m_preview.SetShip(shiplook::OwnLook(), shiplook::OwnDisplayByte());
        m_preview.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_panel.HasParentOrChild() && m_panel.Create(RECT{236, 16, 574, 332}, MODE_CHILD, 0x20, ID_PANEL, this)) {
        m_panel.ShowWindow(SHOW_NOACTIVATE);
        // The panel keeps a pointer to this window's own offer, so ToggleEntry can edit m_offer
        // and just redraw. m_offer is declared before m_panel and so outlives it.
        m_panel.SetOffer(&m_offer);
        m_panel.Draw();
    }
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 200, 216}, 0x60, ID_LIST, this))
        m_list.ShowWindow(SHOW_NOACTIVATE);
    m_entries.RemoveAll();
    // Only parts with a cost get a row, so row and part number can differ: with parts 0 and 2
    // damaged, row 1 carries index 2 and name message 9508.
    for (unsigned part = 0; part < 3; ++part) {
        if (!m_offer.HasCost(part)) continue;
        CShipRepairPartData entry;
        entry.SetIndex(LONG(part));
        const CString name = FormatGameMessage(FIRST_PART_NAME + part);
        entry.SetName(name.GetString());
        entry.SetCost(m_offer.GetCost(part));
        entry.SetSelected(0);
        m_entries.Add(entry);
    }
    m_list.SetParts(m_entries);
    m_list.SetFocus();
}

void CShipRepairWindow::ToggleEntry(DWORD index)
{
    const CShipRepairPartData* clicked = m_list.GetEntry(index);
    if (!clicked) return;
    // The part and its new mark are read out now, because clicked points into the list's own copy,
    // which SetParts below replaces.
    const LONG part = clicked->GetIndex();
    const DWORD selected = clicked->GetSelected() ? 0 : 1;
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
        if (m_entries[i].GetIndex() == part) m_entries[i].SetSelected(selected);
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
        m_offer.SetSelected(unsigned(m_entries[i].GetIndex()), m_entries[i].GetSelected());
    m_list.SetParts(m_entries);
    if (m_panel.HasParentOrChild()) m_panel.Draw();
    UpdateRepairButton();
}

void CShipRepairWindow::UpdateRepairButton()
{
    const LONGLONG total = std::min<LONGLONG>(m_offer.GetSelectedTotal(), kShownMaximum);
    EnableAct(*this, m_bBuilt && m_offer.AnySelected() && LONGLONG(OwnGold()) >= total);
}

int CShipRepairWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kCloseSound, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CShipRepairWindow::OnCommand(int id, int code, int value)
{
    // Nonzero codes are dropped for all ids, including those that would go to the base class.
    if (code != 0) return;
    switch (id) {
    case ID_LIST: ToggleEntry(DWORD(value)); return;
    case ID_REPAIR:
        // One flag for each of the parts 0, 1 and 2, in that order; no price is sent.
        CommandSubmissions().SubmitShipRepair(m_offer.GetSelected(0) != 0, m_offer.GetSelected(1) != 0,
                                              m_offer.GetSelected(2) != 0);
        return;
    case ID_CLOSE: CommandRun().CancelCommand(); return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
