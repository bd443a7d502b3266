/*
 * Asks the server once for the player's diary state, filters the diary table by it and shows one
 * row per chapter beside the text of the selected one. OnTimer sends the request, OnWindowAnswer
 * stores the answer in m_state, and a later tick rebuilds both lists once. Chapters have to be
 * built before the text, because the text follows the selected row. Closing, a failed send and a
 * timeout all end the command through Close.
 */
#include "windows/info/diarywindow.h"

#include <algorithm>
#include <cstring>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rydrawlink.h"
#include "game/commands/commandrun.h"
#include "net/protocol/rysocket.h"
#include "settings/options.h"

IMPLEMENT_DYNAMIC(CDiaryListChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CDiaryWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kSelectableList = 0x10060;
constexpr DWORD kTextBoxStyle = 0x68;
constexpr int kRowLayer = 12;

// Such a record makes no chapter row of its own, but BuildChapterText still includes its text when
// the chapter matches.
BOOL IsPlain(const CDataDiary& record) { return record.m_d == 0 && record.m_e == 0 && record.m_f == 0; }

}  // namespace

// ---- State ---------------------------------------------------------------------------------------

void SDiaryState::Assign(const CDiaryData& data)
{
    // The byte is read as signed, so 0xFF becomes -1; Reaches converts the record's byte the same
    // way before comparing.
    level = static_cast<signed char>(data.m_byValue);
    std::memcpy(flagsA, data.m_block14, sizeof flagsA);
    // Cleared first because the source block may be shorter than flagsB; bytes the copy does not
    // reach then read as unset.
    std::memset(flagsB, 0, sizeof flagsB);
    std::memcpy(flagsB, data.m_block2, std::min(sizeof flagsB, sizeof data.m_block2));
}

// Flag numbers start at 1, lowest bit first: number 10 is bit 9, which is mask 2 in byte 1. A
// number outside 1..bytes * 8 counts as unset, so the array is not read past its end.
BOOL SDiaryState::IsFlagSet(const BYTE* flags, int bytes, int number)
{
    if (number < 1 || number > bytes * 8) return FALSE;
    const int bit = number - 1;
    return (flags[bit / 8] & (1 << (bit % 8))) != 0;
}

// A record below the current level passes without a look at the flags, and one above it fails. At
// the same level both flags have to be set, where a number of 0 asks for nothing. At level 3, a
// record of level 2 passes and one of level 4 does not.
BOOL SDiaryState::Reaches(const CDataDiary& record) const
{
    // Both levels as signed bytes.
    const int recordLevel = record.m_d >= 0x80 ? int(record.m_d) - 0x100 : int(record.m_d);
    if (recordLevel < level) return TRUE;
    if (recordLevel != level) return FALSE;
    const BOOL a = record.m_e == 0 || IsFlagSet(flagsA, FLAGS_A, record.m_e);
    const BOOL b = record.m_f == 0 || IsFlagSet(flagsB, FLAGS_B, record.m_f);
    return a && b;
}

// ---- Rows ----------------------------------------------------------------------------------------

CDiaryListItem::CDiaryListItem(const CDataDiary* record, const CString& owner) : m_pRecord(record), m_strOwner(owner)
{
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {52, 6, 0}, {52, 26, 0}};
    // The order of kParts gives the indices 0, 1 and 2 that BuildParts uses for picture, caption
    // and text.
    SetPrims(kParts, 3);
}

void CDiaryListItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // New parts are made only when Place returns FALSE; it is called again at the end to set out
    // the ones just added.
    if (Place(rect, list)) return;
    ClearPrims();
    POINT at;
    GetPrimPos(&at, 0);
    GetPrim(0).primitive = list->AddStillAt(2, 7, m_pRecord->m_h, at, kRowLayer, kWhite);
    GetPrimPos(&at, 1);
    const CParamDigit chapter(m_pRecord->m_g);
    // Chapter 0 has a caption of its own without a number.
    const LPCWSTR caption = m_pRecord->m_g == 0 ? FormatGameMessage(867) : FormatGameMessage(866, &chapter);
    GetPrim(1).primitive = list->AddTextAt(caption, at, kRowLayer, kWhite, -1);
    GetPrimPos(&at, 2);
    const CParamString owner(m_strOwner.GetString());
    GetPrim(2).primitive =
        list->AddTextAt(FormatGameMessage2(m_pRecord->m_dwTextId, &owner), at, kRowLayer, kWhite, -1);
    Place(rect, list);
}

CDiaryListChild::~CDiaryListChild() { EndFromDestructor(); }

// ---- Window --------------------------------------------------------------------------------------

CDiaryWindow::CDiaryWindow(const CGameCore* core, CRySocket* socket) : m_pCore(core), m_pSocket(socket) {}

CDiaryWindow::~CDiaryWindow() { EndFromDestructor(); }

BOOL CDiaryWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(788, 374), MODE_TOP, kStyle, WINDOW_ID, parent);
}

BYTE CDiaryWindow::OwnNation() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    // Without an own character the nation is 0, so ReachedRecords then matches only records that
    // hold 0 there.
    return own ? own->GetNation() : 0;
}

CString CDiaryWindow::OwnName() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return own ? own->GetName() : CString();
}

void CDiaryWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 340, 20, 1, 865, 16, 0, kBlack);
        list->AddVerticalLine(372, 16, 4, 312, 1, kWhite);
        list->AddLabelBoxXYWH(392, 16, 376, 20, 1, 868, 16, 0, kBlack);
    }
    if (m_chapters.Create(RECT{16, 40, 356, 328}, kSelectableList, ID_CHAPTERS, this)) {
        m_chapters.ShowWindow(SHOW_NOACTIVATE);
        m_chapters.SetFocus();
    }
    if (m_text.Create(RECT{392, 40, 768, 324}, kTextBoxStyle, ID_TEXT, this)) m_text.ShowWindow(SHOW_NOACTIVATE);
    static const SCommandButtonPair kButtons[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 1);
    // First fill, before the server has answered; OnTimer repeats both calls when the request is
    // done.
    BuildChapters();
    BuildChapterText();
}

void CDiaryWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (m_bLoaded) return;
    // Neither pending nor done means nothing has been sent yet. No socket counts as a failed send,
    // serial -1, and closes the window.
    if (!IsRequestPending() && !IsRequestDone()) {
        const int serial = m_pSocket ? m_pSocket->SendDiaryRequest() : -1;
        if (serial == -1) {
            Close(0);
            return;
        }
        BeginRequest(serial);
        return;
    }
    if (IsRequestPending()) {
        if (CheckRequestTimeout()) Close(0);
        return;
    }
    // Set before the rebuild so that this happens once; later ticks return at the top.
    m_bLoaded = TRUE;
    BuildChapters();
    BuildChapterText();
}

BOOL CDiaryWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    // Only the answer to the running request may change the state; a stale serial or an empty
    // answer leaves m_state as it was.
    if (IsRequestPending() && answer.serial == GetRequestSerial() && !answer.records.empty()) {
        const CDiaryData* data = nullptr;
        // any_cast needs the exact type, so the const and the non-const pointer are each tried.
        if (const auto* p = std::any_cast<const CDiaryData*>(&answer.records[0])) data = *p;
        if (const auto* p = std::any_cast<CDiaryData*>(&answer.records[0])) data = *p;
        if (data && answer.result == 1) m_state.Assign(*data);
    }
    // Passed on for every answer, and after the state is stored, so the data is in place when the
    // timer rebuilds.
    OnRequestAnswer(answer.result, answer.serial);
    return TRUE;
}

// The pointers refer to records of the core's table; callers must not delete them.
std::vector<const CDataDiary*> CDiaryWindow::ReachedRecords() const
{
    std::vector<const CDataDiary*> out;
    if (!m_pCore) return out;
    const BYTE nation = OwnNation();
    // The table's map walks by ascending record id.
    for (const auto& [id, base] : m_pCore->m_tables.m_diary) {
        const auto* record = static_cast<const CDataDiary*>(base);
        if (record && record->m_c == nation && m_state.Reaches(*record)) out.push_back(record);
    }
    return out;
}

void CDiaryWindow::BuildChapters()
{
    if (!m_chapters.HasParentOrChild()) return;
    m_chapters.RemoveAllItems();
    std::vector<const CDataDiary*> taken;
    // The first record that is not plain stands for its chapter, which is the one with the lowest
    // id. Chapters 2, 1, 2, 3 in id order give three rows, sorted to 1, 2, 3.
    for (const CDataDiary* record : ReachedRecords()) {
        if (IsPlain(*record)) continue;
        const auto same = [record](const CDataDiary* t) { return t->m_g == record->m_g; };
        if (std::none_of(taken.begin(), taken.end(), same)) taken.push_back(record);
    }
    std::stable_sort(taken.begin(), taken.end(),
                     [](const CDataDiary* a, const CDataDiary* b) { return a->m_g < b->m_g; });
    const CString owner = OwnName();
    for (const CDataDiary* record : taken) m_chapters.AddItem(new CDiaryListItem(record, owner), ROW_WIDTH);
    if (m_chapters.GetCount() > 0) {
        // Selects the highest chapter, so the window opens on the furthest one reached.
        m_chapters.SetCurSel(m_chapters.GetCount() - 1);
        m_chapters.EnsureVisible();
    }
}

void CDiaryWindow::BuildChapterText()
{
    m_strText.Empty();
    // With no row selected the cast gives null and the text stays empty.
    const auto* row = dynamic_cast<const CDiaryListItem*>(m_chapters.GetSelectedItem());
    if (row) {
        const CParamString owner(OwnName().GetString());
        for (const CDataDiary* record : ReachedRecords()) {
            if (record->m_g != row->GetRecord().m_g) continue;
            // Each text ends with a line break and each later one adds another in front, so two
            // texts are parted by a blank line: A, break, break, B, break.
            if (!m_strText.IsEmpty()) m_strText += u"\n";
            m_strText += FormatGameMessage2(record->m_b, &owner);
            m_strText += u"\n";
        }
    }
    // The string is built even without the text box; only the display is skipped.
    if (!m_text.HasParentOrChild()) return;
    m_text.SetText(m_strText.GetString());
    m_text.ScrollToLine(0);
}

int CDiaryWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    if (ICommandRun* controller = &CommandRun()) controller->CancelCommand();
    return 1;
}

void CDiaryWindow::OnCommand(int id, int code, int value)
{
    // A new selection only rebuilds the text and is not passed on to the base class.
    if (id == ID_CHAPTERS && code == CListBaseChild::CODE_SELECT) {
        BuildChapterText();
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}
