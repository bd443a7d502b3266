/*
 * Drives one ship's information display from a timer: each tick looks the owner up again, waits
 * until the ship outline is ready, builds the children and rows once, and later serves hover help
 * or a request timeout. The drawn figures come from the record copied at construction, except the
 * 3D look and the first supply, which are read from the live character. A rename runs from the
 * button through the prompt to Rename, which sends the name and disables the window; the answer
 * reaches ApplyShipName, which redraws and enables it again. Draw entries are grouped by id, so a
 * group can be removed and redrawn without touching the others.
 */
#include "windows/harbour/shipinfowindow.h"

#include <any>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "settings/options.h"
#include "windows/common/hoverhelp.h"
#include "windows/harbour/shiprows.h"
#include "windows/harbour/shipoutline.h"

IMPLEMENT_DYNAMIC(CTroubleIconChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CShipInfoWindow, CCommandBaseWindow)

using namespace shiprows;

namespace {

constexpr DWORD kStyle = 0x10;
constexpr int kOwnerStateFlag = 8;
// The category of each trouble bit, 0 to 22.
constexpr int kTroubleCategory[CTroubleIconChild::TROUBLE_BITS] = {0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0,
                                                                   1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
// The hover texts of the rows by user value (0: none; the sailors' text is
// a format).
constexpr DWORD kRowTexts[] = {0,    9502, 9513, 9515, 9517, 9518, 9520, 9521, 9522, 9548,
                               9549, 9552, 0,    0,    0,    0,    9535, 9537, 9538};

}  // namespace

// ---- The trouble icons ---------------------------------------------------------------------------

CTroubleIconChild::~CTroubleIconChild() { EndFromDestructor(); }

int CTroubleIconChild::CategoryOf(int bit) { return bit >= 0 && bit < TROUBLE_BITS ? kTroubleCategory[bit] : -1; }

// Bit n has message TEXT_BASE + n. With mask 0x9 and category 0, bit 0 gives message 30030, while
// bit 3 is skipped because its category is 1. The line break goes in only before a second or later
// text, so a single trouble has no trailing break.
CString CTroubleIconChild::TroubleText(DWORD mask, int category)
{
    CString text;
    for (int bit = 0; bit < TROUBLE_BITS; ++bit) {
        if (!(mask & (1u << bit)) || CategoryOf(bit) != category) continue;
        const CString line = FormatGameMessage(TEXT_BASE + DWORD(bit));
        if (text.IsEmpty()) {
            text = line;
        } else {
            text += u"\n";
            text += line;
        }
    }
    return text;
}

// The mask is stored before the draw list is checked, because OnTimer builds the hover texts from
// it. Old icons are removed by id first, so a repeated call replaces them instead of stacking.
void CTroubleIconChild::SetTroubles(DWORD mask)
{
    m_dwTroubles = mask;
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(ID_ICON, TRUE);
    BOOL categories[2] = {FALSE, FALSE};
    // The loop stops at TROUBLE_BITS, so CategoryOf yields only 0 or 1 here and can index the
    // array; higher bits in the mask are ignored.
    for (int bit = 0; bit < TROUBLE_BITS; ++bit)
        if (mask & (1u << bit)) categories[CategoryOf(bit)] = TRUE;
    auto icon = [&](DWORD graphic, int x, DWORD user) {
        if (CDrawPrimitive* sprite = list->AddSprite(graphic, x, 0, 1, kWhite)) {
            sprite->SetId(ID_ICON);
            // The user value is the category number, which OnTimer hands back to TroubleText.
            sprite->SetUserValue(user);
        }
    };
    if (categories[0]) icon(ICON_FIRST, 330, 0);
    // The second icon moves left to 302 only when the first one occupies 330; alone it takes 330
    // itself.
    if (categories[1]) icon(ICON_SECOND, categories[0] ? 302 : 330, 1);
}

void CTroubleIconChild::OnTimer(DWORD /*ms*/)
{
    const CDxWindow* top = GetParent();
    if (!top || !top->IsActive()) return;
    hoverhelp::ShowHelp(*this, ID_ICON, [&](DWORD user) { return TroubleText(m_dwTroubles, int(user)); });
}

// ---- The window ----------------------------------------------------------------------------------

CShipInfoWindow::CShipInfoWindow(DWORD ownerId, const CShipInfoWindowData& data, IShipNamePrompt* prompt)
    : m_dwOwnerId(ownerId), m_ship(data.GetShip()), m_nSupply2(LONG(data.GetInfoValue1())),
      m_nSupply3(LONG(data.GetInfoValue2())), m_pPrompt(prompt)
{}

CShipInfoWindow::~CShipInfoWindow()
{
    // The prompt is closed but not deleted, since the window only borrows it.
    if (m_pPrompt) m_pPrompt->Close();
    EndFromDestructor();
}

BOOL CShipInfoWindow::CreateCentered(CDxWindow* parent)
{
    RECT rect{0, 0, 722, 370};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

// The character is looked up on each call and no pointer is kept, so one that has gone shows up as
// null. Callers must handle null, which also covers a missing game core.
CCoreCharacter* CShipInfoWindow::Owner() const
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->FindCharacter(int(m_dwOwnerId)) : nullptr;
}

void CShipInfoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    ShowNetWait(16, 16);
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    // The state flag is cleared only for another player's or character's ship, and only when a
    // core exists and reports that it is not at sea.
    const CGameCore* core = CDataContext::Current().GetGameCore();
    if (CCoreCharacter* owner = Owner(); owner && !owner->IsOwnCharacter() && core && !core->IsAtSea())
        owner->ClearStateFlags(kOwnerStateFlag);
}

void CShipInfoWindow::OnTimer(DWORD ms)
{
    CCoreCharacter* owner = Owner();
    if (!owner) {
        // Without an owner there is nothing left to show, so the command ends and the tick returns
        // at once, skipping the base class timer.
        CommandRun().CancelCommand();
        return;
    }
    const CGameCore* core = CDataContext::Current().GetGameCore();
    // Readiness is tested on each tick, not just before the first build. If the outline stops
    // being ready, the contents are taken down and built again once it returns.
    if (!ShipOutlineReady(*owner, core ? core->GetDetailRequester() : nullptr)) {
        ShowNetWait(16, 16);
        Unbuild();
    } else if (!m_bBuilt) {
        HideNetWait();
        Build();
        m_bBuilt = TRUE;
    } else if (IsRequestPending()) {
        // While a rename is pending, only its timeout is checked and hover help is not updated.
        CheckRequestTimeout();
    } else if (IsActive()) {
        hoverhelp::ShowHelp(*this, ID_ROWS, [&](DWORD user) { return HoverText(user); });
    }
    CCommandBaseWindow::OnTimer(ms);
}

// A user value past the table or with a 0 entry gives an empty text: 12 gives none, 16 gives
// message 9535.
CString CShipInfoWindow::HoverText(DWORD user) const
{
    if (user >= sizeof kRowTexts / sizeof kRowTexts[0] || kRowTexts[user] == 0) return CString();
    if (user == USER_SAILORS) {
        const CCoreCharacter* owner = Owner();
        // The parameters are named locals because the formatter takes their addresses. The supply
        // is rounded as in the row, so 41 is given as 5.
        const CParamDigit required(m_ship.GetRequiredSailors());
        const CParamDigit supply(owner ? SupplyShown(owner->m_values.wShipMirror) : 0);
        return FormatGameMessage(kRowTexts[user], &required, &supply);
    }
    return FormatGameMessage(kRowTexts[user]);
}

// Each part is tested before removal, so this can run on every waiting tick. The rename button
// stays, which is why Build looks for it before adding one.
void CShipInfoWindow::Unbuild()
{
    if (m_preview.HasParentOrChild()) m_preview.Destroy();
    if (m_troubles.HasParentOrChild()) m_troubles.Destroy();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(ID_FIXED, TRUE);
        list->RemoveById(ID_ROWS, TRUE);
    }
    m_bBuilt = FALSE;
}

void CShipInfoWindow::Build()
{
    const CCoreCharacter* owner = Owner();
    if (!m_preview.HasParentOrChild() && m_preview.CreateAt(8, 26, ID_PREVIEW, this)) {
        BYTE lookValue = 0;
        const CShipInfo look = owner ? ShipLookOf(*owner, &lookValue) : CShipInfo();
        m_preview.SetShip(look, lookValue);
        m_preview.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_troubles.HasParentOrChild() &&
        m_troubles.Create(RECT{0, 300, 358, 324}, MODE_CHILD, 0x20, ID_TROUBLES, this)) {
        // The troubles come from the opening record, unlike the 3D look above, which is taken from
        // the live owner.
        m_troubles.SetTroubles(m_ship.GetTroubleFlags());
        m_troubles.ShowWindow(SHOW_NOACTIVATE);
    }
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(ID_FIXED, TRUE);
        static const SLabelBoxEntry kCaptions[] = {{390, 72, 9503, ID_FIXED},
                                                   {586, 72, 9522, ID_FIXED},
                                                   {390, 154, 9543, ID_FIXED},
                                                   {390, 220, 9526, ID_FIXED}};
        AddLabelBoxes(*list, kCaptions, 4, 0, 3, 16);
        if (CDrawPrimitive* line = list->AddVerticalLine(370, 16, 4, 308, 1, kWhite)) line->SetId(ID_FIXED);
    }
    DrawRows();
    if (owner && owner->IsOwnCharacter() && m_pPrompt && !GetDlgItem(ID_RENAME)) {
        static const SButtonDef kRename[] = {{49, ID_RENAME, 390, 300, FALSE}};
        AddButtons(kRename, 1, 0x100000);
    }
}

// Used by Build and again after a rename, so it clears all the rows first. The first supply is
// read from the owner at this moment and stays as drawn until the next redraw.
void CShipInfoWindow::DrawRows()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(ID_ROWS, TRUE);
    const CCoreCharacter* owner = Owner();
    const DWORD id = ID_ROWS;
    AddShipRowString(*list, m_ship.GetName(), 390, 16, 3, id);
    AddShipTypeCaption(*list, m_ship.GetShipType(), m_ship.GetTypeCategory(), 398, 40, 3, id);
    AddShipPerformance1Row(*list, int(m_ship.GetPerformance1()), 398, 96, 3, id, kWhite);
    AddShipPerformance2Row(*list, int(m_ship.GetPerformance2()), 458, 96, 3, id, kWhite);
    AddShipPerformance3Row(*list, m_ship.GetPerformance3(), 518, 96, 3, id, kWhite);
    AddShipPerformance4Row(*list, m_ship.GetPerformance4(), 398, 118, 3, id, kWhite);
    AddShipPerformance5Row(*list, m_ship.GetPerformance5(), 458, 118, 3, id, kWhite);
    AddShipPerformance6Row(*list, m_ship.GetPerformance6(), 518, 118, 3, id, kWhite);
    AddShipDurabilityRow(*list, m_ship.GetDurability(), m_ship.GetMaxDurability(), 594, 96, 3, id);
    AddShipSailorsRow(*list, m_ship.GetSailors(), m_ship.GetMaxSailors(), m_ship.GetRequiredSailors(), 398, 178, 3, id,
                      kWhite);
    AddShipLoadRow(*list, m_ship.GetLoad(), m_ship.GetLoadCapacity(), 490, 178, 3, id);
    AddShipHoldRow(*list, m_ship.GetHoldLoad1(), m_ship.GetHoldLoad2(), m_ship.GetHoldCapacity(), 582, 178, 3, id);
    // Rounding up keeps a small remainder visible: 1 shows as 1, 90 as 9, 91 as 10 and 0 as 0.
    const int supplies[3] = {int(SupplyShown(owner ? owner->m_values.wShipMirror : 0)), int(SupplyShown(m_nSupply2)),
                             int(SupplyShown(m_nSupply3))};
    AddShipTripleValueRow(*list, supplies, 398, 244, 3, id);
}

BOOL CShipInfoWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (answer.result != 1) return FALSE;
    const CString* name = nullptr;
    if (!answer.records.empty()) {
        // The pointer form of any_cast returns null on a type mismatch instead of throwing, so the
        // name can be tried as a pointer, a const pointer and then a value.
        if (auto* const* p = std::any_cast<CString*>(&answer.records[0])) name = *p;
        if (auto* const* p = std::any_cast<const CString*>(&answer.records[0])) name = *p;
        if (!name) name = std::any_cast<CString>(&answer.records[0]);
    }
    if (name) ApplyShipName(answer.serial, *name);
    return TRUE;
}

int CShipInfoWindow::ApplyShipName(int serial, const CString& name)
{
    // An answer counts only while a request is pending and its serial matches; otherwise the name
    // and the enabled state stay as they are.
    if (!IsRequestPending() || serial != GetRequestSerial()) return 1;
    m_ship.SetName(name.GetString());
    DrawRows();
    EndRequest(TRUE);
    EnableWindow(1);
    SetActiveWindow();
    return 1;
}

void CShipInfoWindow::Rename(const CString& name)
{
    if (name.IsEmpty() || name == CString(m_ship.GetName())) return;
    const int serial = CommandSends().SendShipName(name);
    // A serial of 0 or -1 means the send failed: an error is shown, no request begins and the
    // window stays enabled.
    if (serial == 0 || serial == -1) {
        ShowError(FormatGameMessage(1139));
        return;
    }
    BeginRequest(serial);
    EnableWindow(0);
}

int CShipInfoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CShipInfoWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_RENAME:
        // The window is disabled only if the prompt really opened; otherwise it would be left
        // waiting for a prompt command.
        if (code == 0 && m_pPrompt && m_pPrompt->Open(this, CString(m_ship.GetName()))) EnableWindow(0);
        return;
    case ID_NAME_PROMPT: {
        if (!m_pPrompt) return;
        // The name is copied out before the prompt closes. The window is enabled before Rename,
        // which disables it again only when a name was sent, so a cancelled, empty or unchanged
        // name leaves it usable.
        const CString name = m_pPrompt->GetName();
        m_pPrompt->Close();
        EnableWindow(1);
        SetActiveWindow();
        if (code == 0) Rename(name);
        return;
    }
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}
