/*
 * Drives three command windows on one pattern: the constructor unpacks the init record, OnCreate
 * sets up the controls, a choice edits a local look that is handed to the 3D preview, and
 * SendOrder submits the result. The tailor also asks the server for data before any order: its
 * timer fetches missing piece details in batches, and picking a piece fetches that piece's
 * candidates, which are cached by item key. Both answers arrive through OnWindowAnswer and are
 * checked against the pending serial, if there is one. Records are handed around as pointers into
 * arrays owned by the window or its grids, so they last only until that array is replaced.
 */
#include "windows/shop/clothwindows.h"

#include <any>
#include <string_view>

#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "game/commands/commandtargets.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/equiptips.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/uifields.h"
#include "settings/sound/soundsystem.h"
#include "ui/screenoverlays.h"
#include "ui/windowmanager.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CGrideTailorChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CTailorWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CHairColorWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CSelectHairTypeWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr DWORD kGridStyle = 0x50060;
constexpr int kCloseSound = 1537;
// HairColourOf and SetHairColour must use the same entry, or a colour just applied would not be
// the one read back as the choice.
constexpr int kHairPart = 2;

// The pointer form of any_cast matches the stored type exactly, so an array passed as a const
// pointer needs its own try. Only the first record is looked at. The array is not copied, and null
// means there was none of either type.
const CEquipDataArray* RecordsOf(const SCommandWindowAnswer& answer)
{
    if (answer.records.empty()) return nullptr;
    if (const auto* const* records = std::any_cast<CEquipDataArray*>(&answer.records[0])) return *records;
    if (const auto* const* records = std::any_cast<const CEquipDataArray*>(&answer.records[0])) return *records;
    return nullptr;
}

CCoreCharacter* OwnCharacter()
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->GetMyCharacter() : nullptr;
}

// The character's body and worn look as a preview's records.
void CopyOwnLook(SCharaAppearance& appearance, SEquipLook& equipment)
{
    // Cleared before the character is looked up, so that a missing character gives an empty look
    // and not the remains of an earlier call.
    appearance = SCharaAppearance();
    equipment.Init();
    const CCoreCharacter* own = OwnCharacter();
    if (!own) return;
    CopyPartColors5(*own, appearance);
    // Bounded by both arrays; preview entries beyond the worn ones keep what Init gave them.
    for (int i = 0; i < SEquipLook::PARTS && i < CHARA_LOOK_WORN; ++i) {
        equipment.m_entry[i].wNumber = own->m_values.worn[i].wNumber;
        for (int c = 0; c < 4; ++c) equipment.m_entry[i].byColour[c] = own->m_values.worn[i].byColour[c];
    }
}

// 12000 is ID_ORDER in all three windows. A window whose button does not exist yet is passed over.
void EnableOrder(CDxWindow& window, BOOL enable)
{
    if (CDxWindow* order = window.GetDlgItem(12000)) order->EnableWindow(enable ? 1 : 0);
}

// Values in rows of four selector parameters.
CStyleParamLink RowsOfFour(const std::vector<DWORD>& values)
{
    // The place of a value follows from its index: index 5 lands in column 1 of row 1, since 1 + 4
    // x 1 = 5. ApplyColor reverses this, so the row length here and COLUMNS must agree.
    CStyleParamLink rows;
    CStyleParamArray row;
    for (DWORD value : values) {
        CStyleParam param(value);
        row.Add(param);
        if (row.GetSize() == 4) {
            rows.Add(row);
            row.RemoveAll();
        }
    }
    // Six values give a row of four and a row of two; eight give two full rows, and an empty list
    // gives no row at all.
    if (row.GetSize() > 0) rows.Add(row);
    return rows;
}

}  // namespace

// ---- Tailor grids ------------------------------------------------------------------------------

CGridTailorItem::CGridTailorItem(const CEquipData* data, DWORD index) : m_pData(data)
{
    // The order fixes the indexes BuildParts uses: 0 still, 1 refusal mark, 2 worn mark, 3 frame.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 30, 2}, {2, 2, 2}, {2, 2, 0}};
    SetPrims(kParts, 4);
    SetUserData(index);
}

void CGridTailorItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    // A nonzero result from Place ends the work here, with the primitives left as they are;
    // otherwise they are built anew below.
    if (Place(cell, list)) return;
    ClearPrims();
    const CEquipData& data = *m_pData;
    SStillKey key;
    // An item without a still key leaves part 0 empty, but the marks and the frame are drawn all
    // the same.
    if (MakeItemStillKey(DWORD(data.m_nItemId), &key))
        GetPrim(0).primitive = list->AddStillByKeyAt(key, windraw::PartAt(*this, 0), 7, kWhite);
    if (!data.m_nAvailable)
        GetPrim(1).primitive = list->AddSpriteAt(GRAPHIC_REFUSED, windraw::PartAt(*this, 1), 7, kWhite);
    if (data.m_bySlot != EQUIP_NO_SLOT)
        GetPrim(2).primitive = list->AddSpriteAt(GRAPHIC_WORN, windraw::PartAt(*this, 2), 7, kWhite);
    GetPrim(3).primitive = list->AddSpriteAt(GRAPHIC_FRAME, windraw::PartAt(*this, 3), 6, kWhite);
}

CGrideTailorChild::~CGrideTailorChild()
{
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    // Called while this class's members and overrides still exist; virtual calls made from a base
    // destructor would no longer reach them.
    EndFromDestructor();
}

void CGrideTailorChild::SetArray(const CEquipDataArray& array)
{
    // The cells hold pointers into m_array, so they go before the assignment replaces the records
    // they point to. For the same reason the array must not be resized while cells exist.
    RemoveAllItems();
    m_array = array;
    for (INT_PTR i = 0; i < m_array.GetSize(); ++i) AddItem(new CGridTailorItem(&m_array[i], DWORD(i)));
    SetCurSel(-1);
}

const CEquipData* CGrideTailorChild::GetRecord(int index) const
{
    // Takes any index: -1 or one past the end gives null, so callers test the result and not the
    // index.
    return index >= 0 && index < m_array.GetSize() ? &m_array[index] : nullptr;
}

void CGrideTailorChild::OnHoverItem(CSelectGridItem* item)
{
    // The cast relies on SetArray having filled the grid with CGridTailorItem cells. No cell, or
    // one without a screen rectangle, closes the tip this grid opened.
    const auto* cell = static_cast<const CGridTailorItem*>(item);
    RECT screen{};
    if (!cell || !cell->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_EQUIP, screen, SEquipTipData(*cell->GetData()),
                                          GetTipOwnerSlot());
}

const CTailorCandidacy* CTailorCandidacyList::Find(const CItemID& key) const
{
    for (const CTailorCandidacy& entry : m_entries)
        if (entry.m_key == key) return &entry;
    return nullptr;
}

void CTailorCandidacyList::Add(const CItemID& key, const CEquipDataArray& candidates)
{
    // Growing the vector can move its entries, so a pointer from Find must not be kept across an
    // Add. A key added twice keeps both entries, and Find goes on returning the older one.
    m_entries.push_back(CTailorCandidacy{key, candidates});
}

// ---- The tailor --------------------------------------------------------------------------------

CTailorWindow::CTailorWindow(const SCommandWindowInit& init, CRySocket* socket, equipslots::LookIdOf looks)
    : m_pSocket(socket), m_lookIdOf(std::move(looks))
{
    // A record of another type leaves the piece list empty, in which case OnTimer has no details
    // to ask for.
    if (const auto* equipment = std::any_cast<CEquipDataArray>(&init.record)) m_equip = *equipment;
    // A set flag holds OnTimer back from asking or building until OnDetails clears it.
    if (!init.values.empty()) m_bRequest = init.values[0] != 0;
    if (init.values.size() > 1) m_dwOrder = DWORD(init.values[1]);
    m_look.Init();
}

CTailorWindow::~CTailorWindow() { EndFromDestructor(); }

BOOL CTailorWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, STYLE, WINDOW_ID, parent);
}

void CTailorWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_ORDER}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    EnableOrder(*this, FALSE);
    // Stays up through all the detail batches; BuildContents takes it down.
    ShowNetWait(16, 16);
}

int CTailorWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kCloseSound, 0);
    CommandRun().CancelCommand();
    return 1;
}

BOOL CTailorWindow::NeedsDetails() const
{
    // An item id of 0 marks a piece known only by its key.
    for (INT_PTR i = 0; i < m_equip.GetSize(); ++i)
        if (m_equip[i].m_nItemId == 0) return TRUE;
    return FALSE;
}

// Asks for one batch of at most MAX_DETAILS pieces. With 40 unknown pieces the batches hold 17, 17
// and 6 keys: each complete answer fills in its ids, and the next timer tick picks up those still
// at 0.
void CTailorWindow::RequestNextDetails()
{
    std::vector<CItemID> keys;
    for (INT_PTR i = 0; i < m_equip.GetSize() && keys.size() < MAX_DETAILS; ++i)
        if (m_equip[i].m_nItemId == 0) keys.push_back(m_equip[i].m_key);
    if (keys.empty()) return;
    const int serial = CommandSends().SendItemKeys(keys.data(), int(keys.size()));
    // A request that did not go out would be waited for in vain.
    if (serial == 0 || serial == -1) {
        // m_bRequest stays clear here, and the error on show is what keeps OnTimer from sending
        // again on every tick.
        ShowError(FormatGameMessage(MESSAGE_SEND_FAILED));
        return;
    }
    // OnDetails compares later answers with this serial and ignores the ones that belong to
    // another request.
    BeginRequest(serial);
    m_bRequest = TRUE;
}

void CTailorWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    // Until the contents are built, a tick with no request out either sends one batch or, once
    // every id is known, builds the window. While a batch is out the tick only serves the hover
    // help.
    if (!m_bBuilt && !m_bRequest) {
        if (IsErrorShown()) return;
        if (NeedsDetails()) {
            RequestNextDetails();
            return;
        }
        m_bBuilt = TRUE;
        BuildContents();
        return;
    }
    hoverhelp::ShowHelp(*this, STATS_ID, [](DWORD user) { return equipslots::StatHelp(user); });
}

BOOL CTailorWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    // A string_view must not be made from a null pointer, hence the empty string. An operation not
    // named below is accepted and ignored.
    const std::string_view operation(answer.operation ? answer.operation : "");
    const CEquipDataArray* records = RecordsOf(answer);
    if (operation == "DeliverTailorEquip") {
        if (!records) return answer.result == 1;
        return OnDetails(*records, answer.serial, answer.result) != 0;
    }
    if (operation == "DeliverTailor") {
        const CEquipDataArray none;
        CItemID key;
        // The three values are the parts of the piece's key. Without records the candidate list is
        // passed on empty, which brings up the note.
        for (std::size_t i = 0; i < 3 && i < answer.values.size(); ++i) key.m_dwKey[i] = DWORD(answer.values[i]);
        return OnCandidates(key, records ? *records : none, answer.serial, answer.result) != 0;
    }
    return TRUE;
}

int CTailorWindow::OnDetails(const CEquipDataArray& records, int serial, int result)
{
    if (IsRequestPending() && serial != GetRequestSerial()) return 1;
    if (result != 1 || records.GetSize() == 0) return 0;
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        const CItemID& key = records[i].m_key;
        // Records are matched by key, so they may come in any order. A key that is not among the
        // pieces refuses the answer, with the records before it already stored.
        CEquipData* piece = m_equip.FindByItemKey(key.m_dwKey[0], key.m_dwKey[1], key.m_dwKey[2]);
        if (!piece) return 0;
        *piece = records[i];
    }
    EndRequest(TRUE);
    // Lets the next timer tick go on, with another batch or with building the contents.
    m_bRequest = FALSE;
    return 1;
}

void CTailorWindow::BuildContents()
{
    HideNetWait();
    // Sorted before CreateChildren, because the piece grid takes its own copy there and would keep
    // the old order.
    m_equip.Sort();
    UpdateLook();
    CreateChildren();
    DrawStatic();
    Refresh();
}

void CTailorWindow::CreateChildren()
{
    // HasParentOrChild serves as the test for a child that already exists, so a repeated call
    // creates only what is missing.
    if (!m_preview.HasParentOrChild() && m_preview.CreateAt(POINT{348, 8}, CRy3DWindow::PREVIEW_ID, this)) {
        m_preview.SetLook(&m_appearance, &m_look, CRy3DCharaWindow::LABEL_NONE);
        m_preview.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_pieces.HasParentOrChild() && m_pieces.Create(RECT{16, 40, 320, 160}, kGridStyle, ID_PIECES, this)) {
        m_pieces.ShowWindow(SHOW_NOACTIVATE);
        m_pieces.SetArray(m_equip);
        CDxWindowManager::GetInstance().SetFocusWindow(&m_pieces);
    }
    if (!m_candidates.HasParentOrChild() &&
        m_candidates.Create(RECT{16, 202, 320, 322}, kGridStyle, ID_CANDIDATES, this)) {
        m_candidates.ShowWindow(SHOW_NOACTIVATE);
        m_candidates.SetArray(CEquipDataArray());
    }
    // The note covers the same rectangle as the candidate grid. Once a piece is picked,
    // SelectPiece and OnCandidates show one of the two and hide the other.
    if (!m_note.HasParentOrChild() && m_note.Create(RECT{16, 202, 320, 322}, 0x68, ID_NOTE, this)) {
        m_note.SetText(FormatGameMessage(TEXT_NO_CANDIDATE));
        m_note.ShowWindow(SHOW_NOACTIVATE);
    }
}

void CTailorWindow::DrawStatic()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const SLabelBoxEntry labels[] = {{16, 16, 432, 0}, {16, 178, 4606, 0}};
    AddLabelBoxes(*list, labels, 2, 304, 2, 16);
    list->AddVerticalLine(336, 16, 4, 322, 1, kWhite);
}

const CEquipData* CTailorWindow::FindPiece() const
{
    // The selection is kept as a key, so it still holds after the records are sorted or
    // overwritten. A null key means no piece has been picked.
    if (m_key.IsNull()) return nullptr;
    for (INT_PTR i = 0; i < m_equip.GetSize(); ++i)
        if (m_equip[i].m_key == m_key) return &m_equip[i];
    return nullptr;
}

const CEquipData* CTailorWindow::GetChosen() const
{
    // m_nChosen only has meaning for the array now in the candidate grid, so whoever replaces that
    // array must reset it to -1.
    return m_nChosen >= 0 ? m_candidates.GetRecord(m_nChosen) : nullptr;
}

void CTailorWindow::UpdateLook()
{
    // Each update starts from the character's own look, so the change of an earlier choice does
    // not linger in another slot. The chosen candidate is shown if there is one, else the selected
    // piece.
    CopyOwnLook(m_appearance, m_look);
    const CEquipData* shown = GetChosen();
    if (!shown) shown = FindPiece();
    if (!shown) return;
    // The integer division yields the look slot: item 305012 gives 3, so entry 3 is changed. Ids
    // outside LOOK_SLOTS leave the look alone.
    const int kind = shown->m_nItemId / 100000;
    if (kind < 0 || kind >= equipslots::LOOK_SLOTS) return;
    if (!shown->m_nAvailable) {
        m_look.m_entry[kind].wNumber = 0;
        return;
    }
    const int look = m_lookIdOf ? m_lookIdOf(shown->m_nItemId) : -1;
    // Only the number is replaced, so the entry keeps the colours of the worn piece. Without a
    // lookup function, or with a negative result, the worn number stays too.
    if (look >= 0) m_look.m_entry[kind].wNumber = WORD(look);
}

// Gives the total as it would be with the shown piece in place of the one worn in the same slot. A
// total of 120, a candidate worth 15 and a worn piece worth 10 give 125. With no piece selected
// both sides are the same blank record, and the total comes out unchanged.
LONG CTailorWindow::GetStatRow(int row) const
{
    const CEquipData none;
    const CEquipData* piece = FindPiece();
    const CEquipData* worn = &none;
    if (piece) {
        const int kind = GetItemKind(piece->m_nItemId);
        // Looks for the first worn piece whose slot equals the selected piece's kind; if there is
        // none, the blank record is subtracted.
        for (INT_PTR i = 0; i < m_equip.GetSize(); ++i)
            if (m_equip[i].m_dwWorn != 0 && m_equip[i].m_bySlot == kind) {
                worn = &m_equip[i];
                break;
            }
    }
    const CEquipData* shown = GetChosen();
    if (!shown) shown = piece ? piece : &none;
    const LONG totals[equipslots::STATS] = {m_equip.GetHeaderValue1(), m_equip.GetHeaderValue2(),
                                            m_equip.GetHeaderValue3(), m_equip.GetHeaderValue4()};
    if (row < 0 || row >= equipslots::STATS) return 0;
    return totals[row] + equipslots::StatOf(*shown, row) - equipslots::StatOf(*worn, row);
}

void CTailorWindow::DrawStats()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    LONG rows[equipslots::STATS];
    for (int row = 0; row < equipslots::STATS; ++row) rows[row] = GetStatRow(row);
    // OnTimer passes the same STATS_ID to the hover help, so the two must be changed together.
    equipslots::DrawStatRows(*list, rows, POINT{592, 252}, STATS_ID, 2);
}

// To be called after each change of m_key or m_nChosen: look, totals, preview and order button are
// all derived from those two.
void CTailorWindow::Refresh()
{
    UpdateLook();
    DrawStats();
    if (m_preview.HasParentOrChild()) m_preview.SetLook(&m_appearance, &m_look, CRy3DCharaWindow::LABEL_NONE);
    EnableOrder(*this, GetChosen() != nullptr);
}

// Candidates already in the cache are shown at once; otherwise the server is asked and the grid
// stays empty until OnCandidates fills it. The piece becomes the selected one even if the request
// could not be sent.
void CTailorWindow::SelectPiece(int index)
{
    const CEquipData* piece = m_pieces.GetRecord(index);
    if (!piece) return;
    const CItemID key = piece->m_key;
    const CTailorCandidacy* cached = m_cache.Find(key);
    if (!cached) {
        const DWORD own = CommandTargets().GetOwnId();
        // A missing socket counts as -1, so it ends in the same error as a failed send.
        const int serial =
            m_pSocket ? m_pSocket->SendUIQuery(COMMAND_CODE, 0, own, CUIFields().Key(key).Dword(m_dwOrder)) : -1;
        if (serial == 0 || serial == -1) {
            // Nothing will answer: say so instead of waiting disabled.
            ShowError(FormatGameMessage(MESSAGE_SEND_FAILED));
        } else {
            // Keeps the player from picking another piece while the answer is out; OnCandidates
            // enables the window again.
            EnableWindow(FALSE);
            ShowNetWait(20, 206);
        }
    }
    m_key = key;
    // The index belonged to the previous piece's candidates and would name an unrelated record in
    // the new list.
    m_nChosen = -1;
    if (m_candidates.HasParentOrChild()) {
        m_candidates.ShowWindow(SHOW_NOACTIVATE);
        m_candidates.SetArray(cached ? cached->m_candidates : CEquipDataArray());
    }
    if (m_note.HasParentOrChild()) m_note.ShowWindow(SHOW_HIDE);
    Refresh();
}

int CTailorWindow::OnCandidates(const CItemID& key, const CEquipDataArray& candidates, int serial, int result)
{
    if (IsRequestPending() && serial != GetRequestSerial()) return 1;
    // Returns with the window still disabled and the wait sign up, because a 0 ends the command.
    if (result != 1) return 0;
    HideNetWait();
    EnableWindow(TRUE);
    SetActiveWindow();
    // An empty list is not cached, so picking the same piece again sends a new request.
    if (candidates.GetSize() == 0) {
        if (m_note.HasParentOrChild()) m_note.ShowWindow(SHOW_NOACTIVATE);
        if (m_candidates.HasParentOrChild()) m_candidates.ShowWindow(SHOW_HIDE);
        return 1;
    }
    // Stored under the key that came with the answer, which is the key SelectPiece looks up next
    // time.
    m_cache.Add(key, candidates);
    if (m_note.HasParentOrChild()) m_note.ShowWindow(SHOW_HIDE);
    if (m_candidates.HasParentOrChild()) {
        m_candidates.ShowWindow(SHOW_NOACTIVATE);
        m_candidates.SetArray(candidates);
    }
    // A choice named a record of the array just replaced.
    if (m_nChosen >= 0) {
        m_nChosen = -1;
        Refresh();
    }
    return 1;
}

void CTailorWindow::ChooseCandidate(int index)
{
    const CEquipData* candidate = m_candidates.GetRecord(index);
    // Returning here leaves the earlier choice and its preview in place.
    if (!candidate || GetItemKind(candidate->m_nItemId) > 5) return;
    m_nChosen = index;
    Refresh();
}

void CTailorWindow::SendOrder()
{
    const CEquipData* chosen = GetChosen();
    // Enter and a double click in the grid also lead here, past the disabled order button, so the
    // choice has to be tested again.
    if (!chosen) return;
    CommandSubmissions().SubmitTailor(m_key, DWORD(chosen->m_nItemId), m_dwOrder);
}

void CTailorWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_ORDER:
        if (code == 0) SendOrder();
        return;
    case ID_CLOSE:
        if (code == 0) CommandRun().CancelCommand();
        return;
    case ID_PIECES:
        if (code == CSelectGridChild::CODE_SELECT) SelectPiece(value);
        return;
    case ID_CANDIDATES:
        if (code == CSelectGridChild::CODE_SELECT) ChooseCandidate(value);
        // The value is not used: the order goes out for the candidate that an earlier select code
        // stored in m_nChosen.
        if (code == CSelectGridChild::CODE_ENTER || code == CSelectGridChild::CODE_DOUBLE_CLICK) SendOrder();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}

// ---- Hair colour -------------------------------------------------------------------------------

DWORD HairColourOf(const SCharaAppearance& appearance)
{
    const BYTE* c = appearance.m_entry[kHairPart].byColour;
    // Bytes 12, 34, 56, FF (hex) give 0xFF123456: alpha sits last in the array but highest in the
    // value.
    return DWORD(c[3]) << 24 | DWORD(c[0]) << 16 | DWORD(c[1]) << 8 | DWORD(c[2]);
}

void SetHairColour(SCharaAppearance& appearance, DWORD argb)
{
    // The exact inverse of HairColourOf. The round trip loses no bits, which the equality tests in
    // Refresh and SendOrder depend on.
    BYTE* c = appearance.m_entry[kHairPart].byColour;
    c[0] = BYTE(argb >> 16);
    c[1] = BYTE(argb >> 8);
    c[2] = BYTE(argb);
    c[3] = BYTE(argb >> 24);
}

CHairColorWindow::CHairColorWindow(const SCommandWindowInit& init)
{
    // A record of another type leaves no colours, and CreateChildren then makes no selector.
    if (const auto* hair = std::any_cast<CCommandCharaHair>(&init.record))
        for (INT_PTR i = 0; i < hair->GetColorArray().GetSize(); ++i) m_colours.push_back(hair->GetColorArray()[i]);
    if (!init.values.empty()) m_dwOrder = DWORD(init.values[0]);
    m_look.Init();
}

CHairColorWindow::~CHairColorWindow() { EndFromDestructor(); }

BOOL CHairColorWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, STYLE, WINDOW_ID, parent);
}

void CHairColorWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_ORDER}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    CopyOwnLook(m_appearance, m_look);
    // Taken before CreateChildren, which may already apply the first colour on offer; Refresh
    // needs the untouched colour to tell whether anything changed.
    m_dwCurrent = HairColourOf(m_appearance);
    CreateChildren();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        const SLabelBoxEntry label[] = {{16, 16, 9081, 0}};
        AddLabelBoxes(*list, label, 1, 32, 2, 16);
        list->AddVerticalLine(158, 16, 4, 322, 1, kWhite);
    }
    Refresh();
}

void CHairColorWindow::CreateChildren()
{
    if (!m_preview.HasParentOrChild() && m_preview.CreateAt(POINT{170, 8}, CRy3DWindow::PREVIEW_ID, this))
        m_preview.ShowWindow(SHOW_NOACTIVATE);
    // Without colours on offer there is nothing to choose.
    if (m_selector.HasParentOrChild() || m_colours.empty()) return;
    std::vector<DWORD> values;
    for (const CCommandCharaHair::SColor& colour : m_colours) values.push_back(colour.colour);
    if (!m_selector.CreateFromParams(POINT{19, 39}, RowsOfFour(values), ID_COLOURS, this)) return;
    m_selector.ShowWindow(SHOW_NOACTIVATE);
    // If the current colour cannot be selected, the first one on offer is selected and applied, so
    // that selector and preview agree from the start.
    if (!m_selector.SelectParam(m_dwCurrent)) {
        m_selector.SetSelection(0, 0);
        ApplyColor(0, 0);
    }
}

void CHairColorWindow::ApplyColor(int column, int row)
{
    // Column 2 of row 1 is index 2 + 4 x 1 = 6, the seventh colour. The size test catches the free
    // places of a short last row.
    const int index = column + COLUMNS * row;
    if (column < 0 || row < 0 || std::size_t(index) >= m_colours.size()) return;
    SetHairColour(m_appearance, m_colours[std::size_t(index)].colour);
}

void CHairColorWindow::Refresh()
{
    if (m_preview.HasParentOrChild()) m_preview.SetLook(&m_appearance, &m_look, CRy3DCharaWindow::LABEL_NONE);
    EnableOrder(*this, GetChosenColour() != m_dwCurrent);
}

void CHairColorWindow::SendOrder()
{
    const DWORD chosen = GetChosenColour();
    // The choice is held only as the previewed colour, so it is looked up again to find the value
    // the order must carry. If two entries share a colour the first one counts; if none matches,
    // the command is cancelled and nothing is submitted.
    for (const CCommandCharaHair::SColor& colour : m_colours)
        if (colour.colour == chosen) {
            CommandSubmissions().SubmitHairColor(colour.value, m_dwOrder);
            return;
        }
    CommandRun().CancelCommand();
}

int CHairColorWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kCloseSound, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CHairColorWindow::OnCommand(int id, int code, int value)
{
    if (code != 0) {
        CCommandBaseWindow::OnCommand(id, code, value);
        return;
    }
    switch (id) {
    case ID_ORDER: SendOrder(); return;
    case ID_CLOSE: CommandRun().CancelCommand(); return;
    case ID_COLOURS:
        // The value carries the column in its low 16 bits and the row in the next 16: 0x00010002
        // is column 2, row 1.
        ApplyColor(value & 0xFFFF, (value >> 16) & 0xFFFF);
        Refresh();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}

// ---- Hair type ---------------------------------------------------------------------------------

CSelectHairTypeWindow::CSelectHairTypeWindow(const SCommandWindowInit& init, equipslots::LookIdOf looks)
    : m_lookIdOf(std::move(looks))
{
    if (const auto* data = std::any_cast<CSelectHairTypeData>(&init.record)) m_data = *data;
    // Spreads the first four dwords into 16 bytes, lowest byte first: 0x04030201 becomes 1, 2, 3,
    // 4. HAIR_BYTE, 9, is therefore bits 8 to 15 of m_dwLook[2].
    for (int i = 0; i < PACKED_BYTES; ++i) m_packed[i] = BYTE(m_data.m_dwLook[i / 4] >> (8 * (i % 4)));
    m_look.Init();
}

CSelectHairTypeWindow::~CSelectHairTypeWindow() { EndFromDestructor(); }

BOOL CSelectHairTypeWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, STYLE, WINDOW_ID, parent);
}

void CSelectHairTypeWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    CreateChildren();
    static const SCommandButtonPair kButtons[] = {{1, ID_ORDER}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        const SLabelBoxEntry label[] = {{16, 16, 9082, 0}};
        AddLabelBoxes(*list, label, 1, 0, 2, 16);
        if (CDrawPrimitive* line = list->AddVerticalLine(158, 16, 4, 322, 1, kWhite)) line->SetId(0x80000000u);
    }
    if (CDxWindow* order = GetDlgItem(ID_ORDER)) order->SetFocus();
    // Comes last because the button only exists after CreateCommandButtons; until a changed type
    // is selected it is disabled.
    UpdateOrder();
}

void CSelectHairTypeWindow::CreateChildren()
{
    if (!m_preview.HasParentOrChild() && m_preview.CreateAt(POINT{170, 8}, CRy3DWindow::PREVIEW_ID, this)) {
        // Body and equipment both come from the record here, not from the own character as in the
        // other two windows.
        m_appearance.Unpack(m_packed);
        m_look.Init();
        for (int i = 0; i < equipslots::LOOK_SLOTS; ++i) {
            // The first four dwords hold the packed appearance, so the item ids start at 4. An id
            // of 0, or one without a look, leaves the entry as Init set it.
            const LONG itemId = LONG(m_data.m_dwLook[4 + i]);
            const int look = itemId != 0 && m_lookIdOf ? m_lookIdOf(itemId) : -1;
            if (look >= 0) m_look.m_entry[i].wNumber = WORD(look);
        }
        m_preview.SetLook(&m_appearance, &m_look, CRy3DCharaWindow::LABEL_NONE);
        m_preview.ShowWindow(SHOW_NOACTIVATE);
    }
    // A list the record could not hold (none, or more than 13) offers
    // nothing to choose.
    const int count = m_data.GetTypeCount();
    if (m_selector.HasParentOrChild() || count < 1 || count > CSelectHairTypeData::MAX_TYPES) return;
    std::vector<DWORD> indexes;
    // The selector holds indexes into the type list, not the types themselves; ChooseAt turns them
    // back with GetType.
    for (int i = 0; i < count; ++i) indexes.push_back(DWORD(i));
    if (!m_selector.CreateFromParams(POINT{19, 39}, RowsOfFour(indexes), ID_TYPES, this)) return;
    // The low byte of m_dwValue is the current hair type. If it is not in the list, nothing is
    // preselected.
    const int current = m_data.FindType(int(m_data.m_dwValue & 0xFF));
    if (current >= 0) m_selector.SelectParam(DWORD(current));
    m_selector.ShowWindow(SHOW_NOACTIVATE);
}

BOOL CSelectHairTypeWindow::IsChanged() const
{
    // Compares types and not indexes, so picking the current type again does not count as a
    // change.
    return m_nSelected >= 0 && m_data.GetType(m_nSelected) != int(m_data.m_dwValue & 0xFF);
}

void CSelectHairTypeWindow::UpdateOrder() { EnableOrder(*this, IsChanged()); }

void CSelectHairTypeWindow::ChooseAt(int column, int row)
{
    if (!m_selector.HasParentOrChild()) return;
    const int index = int(m_selector.GetParam(column, row));
    const int type = m_data.GetType(index);
    // A negative type means the place holds no entry: the preview and the earlier selection stay.
    if (type >= 0) {
        // Only the hair byte changes and the whole appearance is unpacked again, so m_packed
        // remains the one source of the previewed body.
        m_packed[HAIR_BYTE] = BYTE(type);
        m_appearance.Unpack(m_packed);
        if (m_preview.HasParentOrChild()) m_preview.SetLook(&m_appearance, &m_look, CRy3DCharaWindow::LABEL_NONE);
        m_nSelected = m_data.FindType(type);
    }
    UpdateOrder();
}

void CSelectHairTypeWindow::SendOrder()
{
    const int type = m_data.GetType(m_nSelected);
    // With no valid type for the selected index nothing is submitted and the window stays open.
    if (type < 0) return;
    CommandSubmissions().SubmitHairType(m_data.m_dwValues[0], type);
}

int CSelectHairTypeWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kCloseSound, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CSelectHairTypeWindow::OnCommand(int id, int code, int value)
{
    if (code != 0) {
        CCommandBaseWindow::OnCommand(id, code, value);
        return;
    }
    switch (id) {
    case ID_ORDER: SendOrder(); return;
    case ID_TYPES: ChooseAt(value & 0xFFFF, (value >> 16) & 0xFFFF); return;
    // ID_CLOSE also takes this way: it has no case here, and GetCloseCommandId names it to the
    // base class.
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}
