/*
 * Runs the ordering of a new ship as a sequence of steps (kind, material, capacity, name) inside
 * one command window. The window holds the single CNewShipData that the steps read and change: a
 * working ship, its look, the candidates and the material offers. On its timer it first fetches
 * missing candidate values and only then builds the first step. A step reports to the window by
 * posted commands and by SetOrderPrice, and the window answers by updating buttons and price or by
 * replacing the step. A step's leave hook must run before it is replaced, because that is where
 * choices are written to the working ship or undone. The last step submits type, material,
 * capacity and name as the order.
 */
#include "windows/harbour/newshipwindow.h"

#include <algorithm>
#include <string_view>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/sprite.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/skilltips.h"
#include "settings/sound/soundsystem.h"
#include "ui/screenoverlays.h"
#include "ui/titlewindow.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/detailfetch.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

using namespace shiprows;

IMPLEMENT_DYNAMIC(CListMaterialChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CNewShipChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CNewShipChildKind, CNewShipChild)
IMPLEMENT_DYNAMIC(CNewShipChildMaterial, CNewShipChild)
IMPLEMENT_DYNAMIC(CNewShipChildCapa, CNewShipChild)
IMPLEMENT_DYNAMIC(CNewShipChildName, CNewShipChild)
IMPLEMENT_DYNAMIC(CNewShipInfoChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CNewShipWindow, CCommandBaseWindow)

namespace {

using hoverhelp::CursorInFrame;
using windraw::PartAt;

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kListStyle = 0x10060;
constexpr DWORD kChildStyle = 0x20;
constexpr DWORD kCoinSprite = 340;
constexpr DWORD kCaptionSprite = 386;
// Indexed by m_nStep, so the order of the entries has to follow the step numbers.
constexpr int kStepTitles[4] = {3711, 3713, 3712, 3714};

// The result points into the offers of the given data, so it is good only as long as that array is
// unchanged. It is null when there are no offers at all, and the callers then work with a price of
// 0.
const CCommandNewShip::CMaterial* MaterialOf(const CNewShipData& data, BYTE id)
{
    if (const CCommandNewShip::CMaterial* material = data.FindMaterial(id)) return material;
    // A look whose material has no offer takes the first.
    return data.GetMaterials().GetSize() > 0 ? &data.GetMaterials()[0] : nullptr;
}

// S(v): the value scaled by a performance percent, within 0 to 250.
LONG Scaled(LONG value, LONG percent) { return std::clamp<LONG>(value * percent / 100, 0, 250); }

void DrawVerticalLine(CRyDrawLink& list) { list.AddVerticalLine(308, 16, 4, 312, 1, kWhite); }

}  // namespace

// ---- The material list ------------------------------------------------------------------------

CListMaterialItem::CListMaterialItem(const CShipMaterialItem* item, DWORD index) : m_pItem(item)
{
    static constexpr SPartDef kParts[] = {
        {0, 0, 0}, {52, 6, 0}, {224, 42, CItemParts::PART_BOTTOM_RIGHT}, {228, 26, 0}};
    // The row carries its index in the list's entries as its user value.
    m_dwUser = index;
    SetPrims(kParts, 4);
}

void CListMaterialItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // When Place returns true the parts are left as they are; otherwise they are cleared and built
    // again below.
    if (Place(rect, list)) return;
    ClearPrims();
    // One colour for still, name, price and coin, so a material the player cannot pay for is grey
    // as a whole.
    const D3DCOLOR colour = m_pItem->IsAffordable() ? kWhite : kGrey;
    GetPrim(PART_STILL).primitive =
        list->AddStillAt(2, 2, DWORD(m_pItem->GetId()), PartAt(*this, PART_STILL), 12, colour);
    GetPrim(PART_NAME).primitive =
        list->AddTextAt(m_pItem->GetText().GetString(), PartAt(*this, PART_NAME), 10, colour, -1);
    GetPrim(PART_PRICE).primitive =
        list->AddGold8RightAt(int(ShownPrice(m_pItem->GetPrice())), PartAt(*this, PART_PRICE), 10, colour);
    GetPrim(PART_COIN).primitive = list->AddSpriteAt(kCoinSprite, PartAt(*this, PART_COIN), 10, colour);
}

CListMaterialChild::~CListMaterialChild() { EndFromDestructor(); }

// A long name widens its row: the text starts at NAME_X, so the row needs the text width plus that
// offset, and never less than MIN_ROW_WIDTH.
int CListMaterialChild::RowWidth(const CShipMaterialItem& item)
{
    return std::max(int(MIN_ROW_WIDTH), MeasureTextWidth(item.GetText().GetString()) + NAME_X);
}

// Each row keeps the address of its entry in m_items. The old rows therefore go before the entries
// are cleared, and new rows are added only in a second loop, once m_items has stopped growing.
void CListMaterialChild::SetItems(const CShipMaterialItemList& items)
{
    RemoveAllItems();
    m_items.clear();
    for (POSITION pos = items.GetHeadPosition(); pos;) m_items.push_back(items.GetNext(pos));
    for (std::size_t i = 0; i < m_items.size(); ++i)
        AddItem(new CListMaterialItem(&m_items[i], DWORD(i)), RowWidth(m_items[i]));
}

// A null item means that the cursor left the rows, which closes the tip. Opening and closing use
// the same owner slot, so the list closes only what was opened for it.
void CListMaterialChild::OnHoverItem(CSelectListItem* item)
{
    if (!item) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    RECT screen;
    if (!item->GetScreenRect(&screen)) return;
    SShipMaterialTipData data;
    data.materialId = static_cast<CListMaterialItem*>(item)->GetItem().GetId();
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_SHIP_MATERIAL_EXP, screen, data, GetTipOwnerSlot());
}

// ---- The step base ------------------------------------------------------------------------------

CNewShipChild::~CNewShipChild() { EndFromDestructor(); }

// Looks the candidate up by the working ship's type, giving its values as offered, without the
// chosen material or capacity. It can be null, so callers test it.
const CRyShipData* CNewShipChild::Candidate() const { return m_pData->FindCandidate(m_pData->GetShip().GetShipType()); }

// Steps ask for a change by a posted command instead of calling NextStep, because going on
// destroys the very step whose handler is running. Code 0 goes on at once, code 1 refreshes the
// buttons, and code 2 goes on if the step allows it.
void CNewShipChild::PostStep(int code) { m_window.PostCommand(CNewShipWindow::ID_STEP, code, 0); }

void CNewShipChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    UpdateValueTip();
}

// Runs on every timer tick and finds the value under the cursor by hit test. Only primitives whose
// id has the VALUES_ID bit count, and their user value selects the message; a message of 0 means
// that the value has no tip.
void CNewShipChild::UpdateValueTip()
{
    if (!m_window.IsActive()) return;
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    if (!hit || !(hit->GetId() & VALUES_ID)) return;
    const DWORD message = CSelectShipBaseWindow::ValueTipMessage(hit->GetUserValue());
    if (!message) return;
    // This message has a parameter, the required sailors of the working ship. SelectCandidate
    // keeps that number current even before the rest of the candidate is copied.
    if (message == 9547) {
        const CParamDigit required(m_pData->GetShip().GetRequiredSailors());
        ShowTooltip(hit->GetScreenRect(), FormatGameMessage(message, &required));
        return;
    }
    ShowTooltip(hit->GetScreenRect(), FormatGameMessage(message));
}

// ---- Kind -------------------------------------------------------------------------------------

CNewShipChildKind::~CNewShipChildKind() { EndFromDestructor(); }

// Builds the list, the parts button and the fixed labels, then selects the row of the working
// ship's type. That last call also fills in the values and the price, so it comes after the list
// exists.
void CNewShipChildKind::OnCreate()
{
    CNewShipChild::OnCreate();
    if (m_list.Create(RECT{16, 40, 16 + 276, 40 + 288}, kListStyle, ID_LIST, this)) {
        m_list.SetShowPrice(1);
        m_list.SetShips(m_pData->GetCandidates());
        m_list.ShowWindow(SHOW_NOACTIVATE);
        m_list.SetFocus();
    }
    SButtonFace face(103);
    face[1] = 104;
    face[2] = 105;
    AddFaceButton(POINT{328, 304}, 0x100000, ID_PARTS, this, face);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 276, 20, 1, 9502, 16, 0, kBlack);
        DrawVerticalLine(*list);
        const SLabelBoxEntry labels[] = {
            {328, 48, 9503, 0}, {524, 48, 9522, 0}, {328, 130, 9543, 0}, {328, 196, 9504, 0}};
        AddLabelBoxes(*list, labels, 4, 0, 1, 16);
        // Shown from a build count of 3 on, the same limit at which UpdateStepButtons keeps the
        // next button disabled.
        if (m_pData->GetBuildCount() > 2) list->AddText(FormatGameMessage(3722), 328, 244, 1, kWhite, -1);
    }
    // After coming back from a later step the working ship still has the type chosen before, so
    // the same row is selected again.
    SelectCandidateByType(m_pData->GetShip().GetShipType());
}

// Falls back to index 0 when no candidate has the type. The found index is used for both the
// candidates and the list rows, so the two must stay in the same order.
void CNewShipChildKind::SelectCandidateByType(BYTE type)
{
    int index = 0;
    const CRyShipDataArray& candidates = m_pData->GetCandidates();
    for (INT_PTR i = 0; i < candidates.GetSize(); ++i)
        if (candidates[i].GetShipType() == type) {
            index = int(i);
            break;
        }
    SelectCandidate(index);
    if (m_list.HasParentOrChild()) {
        m_list.SetCurSel(index);
        m_list.EnsureVisible();
    }
}

// Makes a candidate the current choice without copying it: the working ship receives only the
// required sailors here, and the rest in OnLeaveForward. An index out of range changes nothing.
void CNewShipChildKind::SelectCandidate(int index)
{
    const CRyShipDataArray& candidates = m_pData->GetCandidates();
    if (index < 0 || index >= candidates.GetSize()) return;
    m_nSelected = index;
    const CRyShipData& candidate = candidates[index];
    // The sailors tip in UpdateValueTip reads this number from the working ship, so it has to
    // follow the selection.
    m_pData->GetShip().SetRequiredSailors(candidate.GetRequiredSailors());
    m_window.SetOrderPrice(candidate.GetPrice(), candidate.GetPriceCount());
    DrawValues();
}

void CNewShipChildKind::DrawValues()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The values of the previous selection share this id and are removed first, otherwise the new
    // ones would be drawn on top of them.
    list->RemoveById(VALUES_ID, TRUE);
    const CRyShipDataArray& candidates = m_pData->GetCandidates();
    if (m_nSelected >= candidates.GetSize()) return;
    // Reads the candidate itself, because the working ship still holds the values of an earlier
    // choice until the step is left.
    const CRyShipData& ship = candidates[m_nSelected];
    const int x0 = 328;
    const DWORD id = VALUES_ID;
    AddShipTypeCaption(*list, ship.GetShipType(), ship.GetTypeCategory(), x0, 16, 1, id);
    AddShipPerformance1Row(*list, int(ship.GetPerformance1()), x0 + 8, 72, 1, id, kWhite);
    AddShipPerformance2Row(*list, int(ship.GetPerformance2()), x0 + 68, 72, 1, id, kWhite);
    AddShipPerformance3Row(*list, ship.GetPerformance3(), x0 + 128, 72, 1, id, kWhite);
    AddShipPerformance4Row(*list, ship.GetPerformance4(), x0 + 8, 94, 1, id, kWhite);
    AddShipPerformance5Row(*list, ship.GetPerformance5(), x0 + 68, 94, 1, id, kWhite);
    AddShipPerformance6Row(*list, ship.GetPerformance6(), x0 + 128, 94, 1, id, kWhite);
    AddShipDurabilityRow(*list, ship.GetDurability(), ship.GetMaxDurability(), x0 + 204, 72, 1, id);
    AddShipSailorsRow(*list, ship.GetSailors(), ship.GetMaxSailors(), ship.GetRequiredSailors(), x0 + 8, 154, 1, id,
                      kWhite);
    AddShipLoadRow(*list, ship.GetLoad(), ship.GetLoadCapacity(), x0 + 100, 154, 1, id);
    AddShipHoldRow(*list, ship.GetHoldLoad1(), ship.GetHoldLoad2(), ship.GetHoldCapacity(), x0 + 192, 154, 1, id);
    const int requirements[3] = {ship.GetRequiredLevel(0), ship.GetRequiredLevel(1), ship.GetRequiredLevel(2)};
    AddShipRequirementRow(*list, requirements, x0 + 8, 220, 1, id);
}

// Returns 1 when the player's three levels meet the candidate's requirements. Otherwise it returns
// 0 and opens a question; the step is then left later, through the answer, and not by the caller.
int CNewShipChildKind::CanLeaveForward()
{
    const CRyShipDataArray& candidates = m_pData->GetCandidates();
    if (m_nSelected >= candidates.GetSize()) return 0;
    DWORD levels[3];
    OwnLevels(levels);
    if (candidates[m_nSelected].MeetsRequirements(levels)) return 1;
    m_question.AskOver(ID_QUESTION, this, FormatGameMessage(3719));
    // The window stays disabled while the question is open. Answer code 0 has it enabled by
    // OnStepNotify, answer code 1 by OnCommand below.
    m_window.EnableWindow(0);
    return 0;
}

// Copies the chosen candidate over the working ship, so going forward from here again starts from
// its plain values and drops an earlier capacity or name.
void CNewShipChildKind::OnLeaveForward()
{
    const CRyShipDataArray& candidates = m_pData->GetCandidates();
    if (m_nSelected >= candidates.GetSize()) return;
    // Every value but the fitted parts, with an empty name.
    m_pData->GetShip() = candidates[m_nSelected];
    // The empty name keeps the order button disabled until the player has typed one.
    m_pData->GetShip().SetName(u"");
    // The look made here carries the material id in its first byte, from which the material step
    // takes its first selection.
    m_pData->GetShip().ToShipInfo(m_pData->GetShipInfo());
}

// Shows the parts of the selected candidate in a popup and hides the command window meanwhile. A
// popup that is still open is destroyed first. The parts themselves may come later, through the
// window's OnWindowAnswer.
void CNewShipChildKind::OpenPartsPopup()
{
    const CRyShipDataArray& candidates = m_pData->GetCandidates();
    if (m_nSelected >= candidates.GetSize()) return;
    candidates[m_nSelected].ToShipInfo(m_info);
    if (m_popup.HasParentOrChild()) m_popup.Destroy();
    // Leaving here on failure keeps the command window visible, since it is hidden only after the
    // popup exists.
    if (!m_popup.CreateFor(&m_pData->GetCandidates()[m_nSelected], &m_info, this)) return;
    m_popup.ShowWindow(SHOW_ACTIVATE);
    m_window.ShowWindow(SHOW_HIDE);
    ShowTitleWindow(29, 2704, FALSE);
}

// Undoes what OpenPartsPopup did to the screen: the command window is shown again and the title
// returns to that of the kind step.
void CNewShipChildKind::ClosePartsPopup()
{
    if (m_popup.HasParentOrChild()) m_popup.Destroy();
    m_window.ShowWindow(SHOW_ACTIVATE);
    ShowTitleWindow(CNewShipWindow::TITLE_IMAGE, kStepTitles[0], FALSE);
}

void CNewShipChildKind::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_SELECT) {
            if (const auto* row = dynamic_cast<const CListCommandShipItem*>(m_list.GetSelectedItem()))
                SelectCandidateByType(row->GetShip().GetShipType());
        } else if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER) {
            // Posts code 2 and not 0, so a double click or Enter still passes the button state and
            // the level check.
            PostStep(2);
        }
        return;
    case ID_PARTS:
        if (code == 0) OpenPartsPopup();
        return;
    case ID_QUESTION:
        // Code 0 accepts the missing levels. It posts step code 0, which skips CanLeaveForward;
        // with code 2 the same question would come up again.
        if (code == 0) {
            m_question.CloseOver(this);
            PostStep(0);
        } else if (code == 1) {
            m_question.CloseOver(this);
            m_window.EnableWindow(1);
            m_window.SetFocus();
        }
        return;
    case CShipPartsPopupWindow::WINDOW_ID: ClosePartsPopup(); return;
    default: CNewShipChild::OnCommand(id, code, value);
    }
}

// ---- Material ---------------------------------------------------------------------------------

CNewShipChildMaterial::~CNewShipChildMaterial() { EndFromDestructor(); }

// Prices each offer from the working ship's price and the offer's rate, then fills the list. The
// entries are added in the order of the offers, which lets SelectMaterial use one index for both.
void CNewShipChildMaterial::OnCreate()
{
    CNewShipChild::OnCreate();
    const CGameCore* core = CDataContext::Current().GetGameCore();
    const LONGLONG gold = LONGLONG(OwnGold());
    const LONGLONG shipPrice = m_pData->GetShip().GetPrice();
    const CNewShipMaterialArray& offers = m_pData->GetMaterials();
    for (INT_PTR i = 0; i < offers.GetSize(); ++i) {
        const BYTE id = offers[i].GetMaterialId();
        // A material without a record in the game tables is still offered, with an empty name.
        const CDataShipMaterial* record = core ? core->m_tables.m_shipMaterials.Find(id) : nullptr;
        CShipMaterialItem item(id, record ? CString(record->GetName()) : CString());
        item.SetPrice(GetMaterialPrice(shipPrice, offers[i].GetPriceRate()));
        // Gold equal to the price is enough. The flag only colours the row; whether the player may
        // go on is decided in UpdateStepButtons.
        item.SetAffordable(gold >= item.GetPrice() ? 1 : 0);
        m_items.AddTail(item);
    }
    if (m_list.Create(RECT{16, 40, 16 + 276, 40 + 288}, kListStyle, ID_LIST, this)) {
        m_list.SetItems(m_items);
        m_list.ShowWindow(SHOW_NOACTIVATE);
        m_list.SetFocus();
    }
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 276, 20, 1, 9540, 16, 0, kBlack);
        DrawVerticalLine(*list);
        const SLabelBoxEntry labels[] = {{328, 16, 736, 0}, {464, 16, 9522, 0}};
        AddLabelBoxes(*list, labels, 2, 0, 1, 16);
    }
    SelectMaterialById(m_pData->GetShipInfo().m_byBytes[0]);
}

// Finds the offer with this id and selects it in the step and in the list. An id that is not
// offered selects the first one, the same rule as in MaterialOf.
void CNewShipChildMaterial::SelectMaterialById(BYTE id)
{
    int index = 0;
    const CNewShipMaterialArray& offers = m_pData->GetMaterials();
    for (INT_PTR i = 0; i < offers.GetSize(); ++i)
        if (offers[i].GetMaterialId() == id) {
            index = int(i);
            break;
        }
    SelectMaterial(index);
    if (m_list.HasParentOrChild()) {
        m_list.SetCurSel(index);
        m_list.EnsureVisible();
    }
}

// Takes the price from the list entry and the id from the offer of the same index. Only price,
// look and preview change here; the ship's values follow in OnLeaveForward.
void CNewShipChildMaterial::SelectMaterial(int index)
{
    const CNewShipMaterialArray& offers = m_pData->GetMaterials();
    const CShipMaterialItem* entry = m_list.GetEntry(DWORD(index));
    if (index < 0 || index >= offers.GetSize() || !entry) return;
    m_nSelected = index;
    // The figure set by the kind step is passed through unchanged, as only the price depends on
    // the material.
    m_window.SetOrderPrice(entry->GetPrice(), m_window.GetFigure());
    // The first byte of the look is where the chosen material is kept: the preview, the capacity
    // step and the final order read it from there.
    m_pData->GetShipInfo().m_byBytes[0] = offers[index].GetMaterialId();
    m_window.UpdatePreview();
    DrawPanel();
}

// Shows what the selected material would make of the ship. The calculation starts from the
// candidate and not from the working ship, so trying several materials does not scale a value
// twice.
void CNewShipChildMaterial::DrawPanel()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(VALUES_ID, TRUE);
    const CRyShipData* candidate = Candidate();
    const CNewShipMaterialArray& offers = m_pData->GetMaterials();
    if (!candidate || m_nSelected >= offers.GetSize()) return;
    const CCommandNewShip::CMaterial& material = offers[m_nSelected];
    const LONG rate = material.GetPerformanceRate();
    // Base and extra are scaled and limited separately, then added. With rate 110, a base of 100
    // and an extra of 20 give 110 + 22 = 132, while a base of 240 gives 264 and is cut to 250.
    const int p1 =
        int(Scaled(candidate->GetPerformance1Base(), rate) + Scaled(candidate->GetPerformance1Extra(), rate));
    const int p2 =
        int(Scaled(candidate->GetPerformance2Base(), rate) + Scaled(candidate->GetPerformance2Extra(), rate));
    // Limited to 1000 after whole-number division: 800 at a rate of 130 would be 1040 and becomes
    // 1000. The row below shows it as both current and maximum durability.
    const int durability =
        int(std::clamp<LONG>(LONG(candidate->GetMaxDurability()) * material.GetDurabilityRate() / 100, 0, 1000));
    AddShipPerformance1Row(*list, p1, 336, 40, 1, VALUES_ID, kWhite);
    AddShipPerformance2Row(*list, p2, 396, 40, 1, VALUES_ID, kWhite);
    AddShipDurabilityRow(*list, durability, durability, 472, 40, 1, VALUES_ID);
}

// Applies the material to the shared data once, when the step is left, and not on each selection.
void CNewShipChildMaterial::OnLeaveForward()
{
    const CNewShipMaterialArray& offers = m_pData->GetMaterials();
    if (m_nSelected < offers.GetSize()) m_pData->ApplyMaterial(offers[m_nSelected]);
}

void CNewShipChildMaterial::OnCommand(int id, int code, int value)
{
    if (id != ID_LIST) {
        CNewShipChild::OnCommand(id, code, value);
        return;
    }
    if (code == CListBaseChild::CODE_SELECT) {
        if (const auto* row = dynamic_cast<const CListMaterialItem*>(m_list.GetSelectedItem()))
            SelectMaterialById(BYTE(row->GetItem().GetId()));
    } else if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER) {
        PostStep(2);
    }
}

// ---- Capacity ---------------------------------------------------------------------------------

CNewShipChildCapa::~CNewShipChildCapa() { EndFromDestructor(); }

// Besides building the controls, remembers the capacity, performance 4 and price that hold without
// a change, so that OnLeaveBack can restore them and ApplyCapacity has a capacity to compare with.
void CNewShipChildCapa::OnCreate()
{
    CNewShipChild::OnCreate();
    if (m_text.Create(RECT{16, 52, 280, 176}, 0x68, ID_TEXT, this)) {
        m_text.SetText(FormatGameMessage(3720));
        m_text.ShowWindow(SHOW_NOACTIVATE);
    }
    const CParamDigit zero(0);
    SButtonFace face(178);
    face[1] = 179;
    face[2] = 180;
    // The button stands to the right of the caption, whose width is measured with the number 0.
    AddFaceButton(POINT{24 + MeasureTextWidth(FormatGameMessage(9545, &zero)), 16}, 0x100000, ID_CALC_BUTTON, this,
                  face);
    if (const CRyShipData* candidate = Candidate()) {
        m_wDefaultCapacity = candidate->GetTotalCapacity();
        m_wDefaultPerformance4 = candidate->GetPerformance4();
    }
    const CCommandNewShip::CMaterial* material = MaterialOf(*m_pData, m_pData->GetShipInfo().m_byBytes[0]);
    // Only remembered, not sent to the window. Coming back from the name step thus keeps the price
    // of the capacity chosen before.
    m_llDefaultPrice = material ? GetMaterialPrice(m_pData->GetShip().GetPrice(), material->GetPriceRate()) : 0;
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        DrawVerticalLine(*list);
        const SLabelBoxEntry labels[] = {{328, 16, 9543, 0}, {328, 82, 736, 0}};
        AddLabelBoxes(*list, labels, 2, 0, 1, 16);
    }
    DrawCapacity();
}

// Redraws everything that depends on the capacity. Caption and values have ids of their own, and
// both groups are removed before drawing.
void CNewShipChildCapa::DrawCapacity()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(CAPTION_ID, TRUE);
    list->RemoveById(VALUES_ID, TRUE);
    const CRyShipData& ship = m_pData->GetShip();
    const CParamDigit total(ship.GetTotalCapacity());
    const CString caption = FormatGameMessage(9545, &total);
    if (CSprite* back = list->AddSprite(kCaptionSprite, 16, 16, 1, kWhite)) {
        // The backing is stretched to the text: it starts 2 pixels left of it and is 4 wider,
        // which leaves 2 pixels on each side. A caption 100 wide gets a backing of 104.
        back->SetGraphicInRect(kCaptionSprite, 16, 16, MeasureTextWidth(caption.GetString()) + 4, 20, kWhite);
        back->SetId(CAPTION_ID);
    }
    if (CImageFont* text = list->AddText(caption.GetString(), 18, 18, 1, kWhite, -1)) text->SetId(CAPTION_ID);
    AddShipSailorsRow(*list, ship.GetSailors(), ship.GetMaxSailors(), ship.GetRequiredSailors(), 336, 40, 1, VALUES_ID,
                      kWhite);
    AddShipLoadRow(*list, ship.GetLoad(), ship.GetLoadCapacity(), 428, 40, 1, VALUES_ID);
    AddShipHoldRow(*list, ship.GetHoldLoad1(), ship.GetHoldLoad2(), ship.GetHoldCapacity(), 520, 40, 1, VALUES_ID);
    AddShipPerformance4Row(*list, ship.GetPerformance4(), 336, 106, 1, VALUES_ID, kWhite);
}

// Opens the number pad at the top right corner of its button, starting from the current capacity
// and bounded by the data's minimum and maximum. An earlier pad, perhaps only hidden, is destroyed
// first.
void CNewShipChildCapa::OpenCalculator()
{
    CDxWindow* button = GetDlgItem(ID_CALC_BUTTON);
    if (!button) return;
    if (m_calc.HasParentOrChild()) m_calc.Destroy();
    RECT rect{};
    button->GetWindowRect(&rect);
    const LONG low = m_pData->GetMinTotalCapacity();
    const LONG high = m_pData->GetMaxTotalCapacity();
    const SCalcParam param(DWORD(m_pData->GetShip().GetTotalCapacity()), DWORD(high), DWORD(low), 0);
    if (m_calc.CreatePopup(POINT{rect.right, rect.top}, ID_CALC, param, this)) m_calc.ShowWindow(SHOW_ACTIVATE);
}

// Applies the new capacity to the shared data, then prices it from the ship's price, the
// material's rate, the new total and the remembered default capacity. The redraw comes after the
// change, because it reads the working ship.
void CNewShipChildCapa::ApplyCapacity(LONG total)
{
    m_pData->ApplyCapacity(total);
    const CCommandNewShip::CMaterial* material = MaterialOf(*m_pData, m_pData->GetShipInfo().m_byBytes[0]);
    const LONGLONG price = material ? GetCapacityPrice(ClampInt64To999999999(m_pData->GetShip().GetPrice()),
                                                       material->GetPriceRate(), total, m_wDefaultCapacity)
                                    : 0;
    m_window.SetOrderPrice(price, m_window.GetFigure());
    DrawCapacity();
    HideCalculator();
}

// Hides the pad instead of destroying it, as this runs while the pad's own command is being
// handled. OpenCalculator destroys it before creating the next.
void CNewShipChildCapa::HideCalculator()
{
    if (m_calc.HasParentOrChild()) m_calc.ShowWindow(SHOW_HIDE);
    m_window.SetFocus();
}

// Takes back the capacity choice when the player returns to the material step: total capacity,
// performance 4 and hold capacity return to the candidate's values, and the price to that of the
// default capacity.
void CNewShipChildCapa::OnLeaveBack()
{
    CRyShipData& ship = m_pData->GetShip();
    ship.SetTotalCapacity(m_wDefaultCapacity);
    ship.SetPerformance4(m_wDefaultPerformance4);
    if (const CRyShipData* candidate = Candidate()) ship.SetHoldCapacity(candidate->GetHoldCapacity());
    m_window.SetOrderPrice(m_llDefaultPrice, m_window.GetFigure());
}

void CNewShipChildCapa::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_CALC_BUTTON:
        if (code == 0) OpenCalculator();
        return;
    case ID_CALC:
        if (code == CRyCalcWin::CODE_OK)
            ApplyCapacity(LONG(m_calc.GetValue()));
        else if (code == CRyCalcWin::CODE_CANCEL)
            HideCalculator();
        return;
    default: CNewShipChild::OnCommand(id, code, value);
    }
}

// ---- Name -------------------------------------------------------------------------------------

CNewShipChildName::~CNewShipChildName() { EndFromDestructor(); }

void CNewShipChildName::OnCreate()
{
    CNewShipChild::OnCreate();
    if (m_edit.Create(RECT{12, 32, 188, 64}, 0x68, ID_EDIT, this)) {
        m_edit.ShowWindow(SHOW_NOACTIVATE);
        m_edit.SetFocus();
    }
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddText(FormatGameMessage(9501), 16, 16, 1, kWhite, -1);
        DrawVerticalLine(*list);
    }
}

// Every change of the text is stored in the working ship before code 1 is posted, since the window
// decides from the stored name whether the order button is enabled.
void CNewShipChildName::OnCommand(int id, int code, int value)
{
    if (id != ID_EDIT) {
        CNewShipChild::OnCommand(id, code, value);
        return;
    }
    if (code != CRyEditBox::CODE_CHANGED) return;
    const std::u16string text = m_edit.GetText();
    m_pData->GetShip().SetName(text.c_str());
    PostStep(1);
}

// ---- The order price --------------------------------------------------------------------------

CNewShipInfoChild::~CNewShipInfoChild() { EndFromDestructor(); }

// Shows the gold tip while the cursor is over a primitive marked USER_GOLD, and does nothing while
// the window is not active.
void CNewShipInfoChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    if (!m_window.IsActive()) return;
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    if (hit && hit->GetUserValue() == USER_GOLD) ShowTooltip(hit->GetScreenRect(), FormatGameMessage(424));
}

// ---- The window -------------------------------------------------------------------------------

CNewShipWindow::CNewShipWindow(const CNewShipData& data) : m_data(data)
{
    // The working ship starts as the first candidate. Empty data is let through here and refused
    // by CreateCentered.
    if (m_data.GetCandidates().GetSize() > 0) m_data.GetShip() = m_data.GetCandidates()[0];
}

CNewShipWindow::~CNewShipWindow() { EndFromDestructor(); }

BOOL CNewShipWindow::CreateCentered(CDxWindow* parent)
{
    // The steps read the material offers and the candidates: a record
    // without them opens nothing.
    if (m_data.GetCandidates().GetSize() == 0 || m_data.GetMaterials().GetSize() == 0) return FALSE;
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, 0x10, WINDOW_ID, parent);
}

void CNewShipWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    ReplaceCommandButtons();
    // Back and next stay disabled while the details are being fetched. The first selection of the
    // kind step enables what applies, through SetOrderPrice and UpdateStepButtons.
    for (int id : {int(ID_BACK), int(ID_NEXT)})
        if (CDxWindow* button = GetDlgItem(id)) button->EnableWindow(0);
}

// Step and preview are destroyed as windows before their objects are released. The
// HasParentOrChild test leaves out a window that is not or no longer created.
void CNewShipWindow::OnDestroy()
{
    CCommandBaseWindow::OnDestroy();
    if (m_pStep) {
        if (m_pStep->HasParentOrChild()) m_pStep->Destroy();
        m_pStep.reset();
    }
    if (m_pPreview) {
        if (m_pPreview->HasParentOrChild()) m_pPreview->Destroy();
        m_pPreview.reset();
    }
}

// A maximum durability of 0 marks a candidate whose values have not arrived yet.
BOOL CNewShipWindow::HasMissingDetails() const
{
    const CRyShipDataArray& candidates = m_data.GetCandidates();
    for (INT_PTR i = 0; i < candidates.GetSize(); ++i)
        if (candidates[i].GetMaxDurability() == 0) return TRUE;
    return FALSE;
}

// Asks for the values of at most MAX_DETAIL_TYPES candidates at a time; OnTimer calls again for
// the rest once an answer has come. Returns 1 when sent or when nothing is missing, 0 when the
// request could not begin, in which case nothing is marked pending and a later tick can try again.
int CNewShipWindow::RequestShipDetails()
{
    std::vector<DWORD> types;
    const CRyShipDataArray& candidates = m_data.GetCandidates();
    for (INT_PTR i = 0; i < candidates.GetSize() && int(types.size()) < MAX_DETAIL_TYPES; ++i)
        if (candidates[i].GetMaxDurability() == 0) types.push_back(candidates[i].GetShipType());
    if (types.empty()) return 1;
    if (!BeginDetailsRequest(*this, CommandSends().SendItemList(types.data(), int(types.size())))) return 0;
    m_bDetailsPending = TRUE;
    return 1;
}

// Drives the start of the window: request missing details, wait for them, repeat while some are
// missing, then build the first step once. While an error is shown, nothing goes on.
void CNewShipWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (IsErrorShown()) return;
    // Details that never come end in the time-out's error.
    if (m_bDetailsPending && CheckRequestTimeout()) {
        HideNetWait();
        return;
    }
    if (m_bBuilt || m_bDetailsPending) return;
    if (HasMissingDetails()) {
        ShowNetWait(16, 16);
        RequestShipDetails();
        return;
    }
    HideNetWait();
    // The constructor copied the first candidate perhaps before its details came, so it is copied
    // again now that they are complete.
    m_data.GetShip() = m_data.GetCandidates()[0];
    BuildStepView();
    m_bBuilt = TRUE;
}

BOOL CNewShipWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    // This answer belongs to the parts popup. It counts as handled even if the popup has been
    // closed or the step has changed in the meantime.
    if (std::string_view(answer.operation) == "DeliverShipListValues") {
        // The parts of the candidate the kind step's popup shows.
        const auto* const* ship = answer.records.size() > 0 ? std::any_cast<CRyShipData*>(&answer.records[0]) : nullptr;
        const auto* const* look = answer.records.size() > 1 ? std::any_cast<CShipInfo*>(&answer.records[1]) : nullptr;
        auto* kind = dynamic_cast<CNewShipChildKind*>(m_pStep.get());
        if (ship && *ship && look && *look && kind && kind->GetPartsPopup().HasParentOrChild())
            kind->GetPartsPopup().SetPartsInfo(**ship, **look);
        return TRUE;
    }
    // The record holds a pointer to the array. The cast gives null for another type, and such
    // answers go to the base class.
    const auto* const* ships = answer.records.empty() ? nullptr : std::any_cast<CRyShipDataArray*>(&answer.records[0]);
    if (!ships || !*ships) return CCommandBaseWindow::OnWindowAnswer(answer);
    return OnShipDetails(**ships, answer.serial, answer.result) != 0;
}

// Puts the received values into the candidates of the same ship type. An answer with another
// serial than the pending request's is swallowed with 1; a failed result or a type that is not
// among the candidates returns 0 with the request still open.
int CNewShipWindow::OnShipDetails(const CRyShipDataArray& ships, int serial, int result)
{
    if (IsRequestPending() && serial != GetRequestSerial()) return 1;
    if (result != 1) return 0;
    CRyShipDataArray& candidates = m_data.GetCandidates();
    for (INT_PTR a = 0; a < ships.GetSize(); ++a) {
        INT_PTR found = -1;
        for (INT_PTR i = 0; i < candidates.GetSize() && found < 0; ++i)
            if (candidates[i].GetShipType() == ships[a].GetShipType()) found = i;
        if (found < 0) return 0;
        // Every value but the fitted parts (the assignment keeps them).
        candidates[found] = ships[a];
    }
    EndRequest(TRUE);
    // Lets OnTimer go on: its next tick asks for the candidates still missing or builds the first
    // step.
    m_bDetailsPending = FALSE;
    return 1;
}

// Steps forward, staying at the name step at the end, and passes over the capacity step when the
// capacity percent is below 5. From the material step, 4 percent leads to the name and 5 percent
// to the capacity.
int CNewShipWindow::StepAfter(int step) const
{
    const int next = std::min(step + 1, int(STEP_NAME));
    return next == STEP_CAPACITY && m_data.GetCapacityPercent() < 5 ? STEP_NAME : next;
}

// The mirror of StepAfter with the same limit of 5, so that going back never lands on a capacity
// step that was passed over.
int CNewShipWindow::StepBefore(int step) const
{
    const int previous = std::max(step - 1, int(STEP_KIND));
    return previous == STEP_CAPACITY && m_data.GetCapacityPercent() < 5 ? STEP_MATERIAL : previous;
}

// Replaces the step window by the one for m_nStep. The old step object is released here, so
// nothing may use it after this call.
void CNewShipWindow::BuildStepView()
{
    if (m_info.HasParentOrChild()) m_info.Destroy();
    // The price area is made before the step, because the kind and material steps set the price
    // while they are being created and the area must be there to draw it.
    if (m_info.CDxWindow::Create(RECT{308, 264, 680, 328}, MODE_CHILD, kChildStyle, ID_INFO, this)) {
        m_info.ShowWindow(SHOW_NOACTIVATE);
        DrawOrderInfo(m_info);
    }
    if (m_pStep) {
        if (m_pStep->HasParentOrChild()) m_pStep->Destroy();
        m_pStep.reset();
    }
    switch (m_nStep) {
    case STEP_KIND: m_pStep = std::make_unique<CNewShipChildKind>(*this, &m_data); break;
    case STEP_MATERIAL: m_pStep = std::make_unique<CNewShipChildMaterial>(*this, &m_data); break;
    case STEP_CAPACITY: m_pStep = std::make_unique<CNewShipChildCapa>(*this, &m_data); break;
    default: m_pStep = std::make_unique<CNewShipChildName>(*this, &m_data); break;
    }
    if (m_pStep->CDxWindow::Create(RECT{0, 0, 676, 344}, MODE_CHILD, kChildStyle, ID_STEP, this))
        m_pStep->ShowWindow(SHOW_NOACTIVATE);
}

// Removes whichever of the four buttons exist and creates the three for the current step. On the
// name step the order button takes the place of next. New buttons do not carry over the old state,
// so GoToStep updates them right after.
void CNewShipWindow::ReplaceCommandButtons()
{
    for (int id : {int(ID_BACK), int(ID_NEXT), int(ID_CANCEL), int(ID_ORDER)})
        if (CDxWindow* button = GetDlgItem(id)) button->Destroy();
    static const SCommandButtonPair kSteps[] = {{7, ID_BACK}, {10, ID_NEXT}, {13, ID_CANCEL}};
    static const SCommandButtonPair kName[] = {{7, ID_BACK}, {34, ID_ORDER}, {13, ID_CANCEL}};
    CreateCommandButtons(m_nStep == STEP_NAME ? kName : kSteps, 3);
}

// A button that does not exist counts as disabled, as with next on the name step.
BOOL CNewShipWindow::ButtonEnabled(int id) const
{
    const CDxWindow* button = const_cast<CNewShipWindow*>(this)->GetDlgItem(id);
    return button && button->IsWindowEnabled();
}

// Back is disabled on the first step only. Up to the capacity step, next needs a build count below
// 3 and enough gold; on the name step, order needs a name that is not empty.
void CNewShipWindow::UpdateStepButtons()
{
    if (CDxWindow* back = GetDlgItem(ID_BACK)) back->EnableWindow(m_nStep != STEP_KIND);
    if (m_nStep <= STEP_CAPACITY) {
        // The price is compared as it can be shown: a negative one counts as 0, and 1200000000
        // counts as 999999999.
        const DWORD price = ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(m_llPrice, 0)));
        const BOOL can = m_data.GetBuildCount() < 3 && OwnGold() >= price;
        if (CDxWindow* next = GetDlgItem(ID_NEXT)) next->EnableWindow(can);
    } else if (CDxWindow* order = GetDlgItem(ID_ORDER)) {
        order->EnableWindow(m_data.GetShip().GetName()[0] != 0);
    }
}

// Does nothing on the kind step, which has no preview.
void CNewShipWindow::UpdatePreview()
{
    if (m_pPreview && m_pPreview->HasParentOrChild())
        m_pPreview->SetShip(m_data.GetShipInfo(), m_data.GetShip().GetLookValue());
}

// Rebuilds the window for m_nStep, which must already be set. The leave hook of the old step must
// have run, as BuildStepView destroys that step.
void CNewShipWindow::GoToStep()
{
    ReplaceCommandButtons();
    UpdateStepButtons();
    if (m_pPreview) {
        if (m_pPreview->HasParentOrChild()) m_pPreview->Destroy();
        m_pPreview.reset();
    }
    // The preview comes before the step, so that the material step's first selection already
    // reaches it through UpdatePreview.
    if (m_nStep >= STEP_MATERIAL) {
        m_pPreview = std::make_unique<CRy3DShipWindow>();
        if (m_pPreview->CreateAt(320, 16, ID_PREVIEW, this)) {
            UpdatePreview();
            m_pPreview->ShowWindow(SHOW_NOACTIVATE);
        }
    }
    BuildStepView();
    ShowTitleWindow(TITLE_IMAGE, kStepTitles[m_nStep], FALSE);
}

// Does not ask CanLeaveForward; that is up to the callers, except after the level question has
// been accepted. On the last step StepAfter returns the same step and nothing happens.
void CNewShipWindow::NextStep()
{
    const int next = StepAfter(m_nStep);
    if (next == m_nStep) return;
    m_nStep = next;
    if (m_pStep) m_pStep->OnLeaveForward();
    GoToStep();
}

void CNewShipWindow::PreviousStep()
{
    if (m_nStep == STEP_KIND) return;
    // The number changes before the hook runs, so a SetOrderPrice from OnLeaveBack already updates
    // the buttons by the rules of the step being entered.
    m_nStep = StepBefore(m_nStep);
    if (m_pStep) m_pStep->OnLeaveBack();
    GoToStep();
}

void CNewShipWindow::OnStepNotify(int code)
{
    switch (code) {
    case 0:
        // Code 0 comes from the accepted level question, for which the window had been disabled.
        EnableWindow(1);
        SetFocus();
        NextStep();
        break;
    case 1: UpdateStepButtons(); break;
    case 2:
        // A double click in a list must not get past a disabled next button, so its state is
        // tested here.
        if (ButtonEnabled(ID_NEXT) && m_pStep && m_pStep->CanLeaveForward()) NextStep();
        break;
    default: break;
    }
}

// The one way for steps to change the price. It redraws the price area and then checks the buttons
// again, as next depends on the price.
void CNewShipWindow::SetOrderPrice(LONGLONG price, int figure)
{
    m_llPrice = price;
    m_nFigure = figure;
    if (m_info.HasParentOrChild()) DrawOrderInfo(m_info);
    UpdateStepButtons();
}

void CNewShipWindow::DrawOrderInfo(CRyBaseWindow& info)
{
    CRyDrawLink* list = info.GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(FIGURE_ID, TRUE);
    list->RemoveById(PRICE_ID, TRUE);
    const CParamDigit figure(m_nFigure);
    const int width = MeasureTextWidth(FormatGameMessage(611, &figure));
    // Right-aligned at x 348: a message 60 wide starts at 288.
    AddShipDigitMessageRow(*list, m_nFigure, 348 - width, 0, 1, FIGURE_ID);
    const DWORD price = ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(m_llPrice, 0)));
    // Red when the gold does not cover the price, by the same limited price that UpdateStepButtons
    // uses.
    AddShipPriceRows(*list, m_llPrice, 503, 348, 44, 1, PRICE_ID, OwnGold() < price ? kRed : kWhite);
}

// Returns 0 for an accepted name, otherwise the number of the message that tells why it is
// refused.
DWORD CNewShipWindow::CheckName(const CString& name) { return CShipNameBaseWindow::RefusalOf(name); }

// Checks the name and then submits the order. A refused name opens a message box and leaves the
// step as it is, so the player can change the name and order again.
void CNewShipWindow::OrderShip()
{
    const CString name(m_data.GetShip().GetName());
    if (name.IsEmpty()) return;
    if (const DWORD refusal = CheckName(name)) {
        if (!m_confirm.HasParentOrChild() && m_confirm.Create(ID_CONFIRM, this, FormatGameMessage(refusal), 1)) {
            m_confirm.ShowWindow(SHOW_ACTIVATE);
            PlaySoundEffect(1539, 0);
            // The window stays disabled until the box is answered, which OnCommand handles under
            // ID_CONFIRM. If the box could not be created the window stays usable.
            EnableWindow(0);
        }
        return;
    }
    const CRyShipData& ship = m_data.GetShip();
    // The order holds type, material id, total capacity and name; the price shown is not part of
    // it.
    CommandSubmissions().SubmitNewShip(ship.GetShipType(), m_data.GetShipInfo().m_byBytes[0], ship.GetTotalCapacity(),
                                       name);
}

// Closing cancels the running command instead of destroying the window directly.
int CNewShipWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CNewShipWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_BACK:
        if (code == 0) PreviousStep();
        return;
    case ID_NEXT:
        if (code == 0 && m_pStep && m_pStep->CanLeaveForward()) NextStep();
        return;
    case ID_ORDER:
        if (code == 0) OrderShip();
        return;
    case ID_CONFIRM:
        if (code == 0) {
            m_confirm.Destroy();
            EnableWindow(1);
            SetFocus();
        }
        return;
    case ID_STEP: OnStepNotify(code); return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
