/*
 * Lays out the selected list of the chat line store as text primitives on a draw link, keeping
 * primitives just for lines that meet the visible area. Store notices, scrolling and resizing
 * adjust the scroll bar or the draw link's origin and mark the window dirty; the next OnUpdate
 * then does the layout. The shown lines are collected afresh from the store for each measurement
 * and layout, while the parts made for them are kept by line id in between. A list has to be
 * selected before anything shows, which OnCreate does.
 */
#include "community/chatlogwindow.h"

#include <algorithm>

#include "data/clientflags.h"
#include "draw2d/imagefont.h"
#include "ui/ryscroll.h"

IMPLEMENT_DYNAMIC(CChatLogWindow, CRyBaseWindow)

namespace {

// Client flags that hide a chat kind from the "All" list.
constexpr DWORD kHideShout = 0x10000;
constexpr DWORD kHideNationShout = 0x20000;
constexpr DWORD kHideCompany = 0x40000;
constexpr DWORD kHideKind7 = 0x80000;

// Applied to list 0 alone. The flags are read anew for each line, so a changed flag takes hold at
// the next dirty layout.
bool PassesKindFilter(const CChatLineInfo& line)
{
    const CClientFlags& flags = GetClientFlags();
    switch (line.m_byKind) {
    case 1: return !flags.IsSet(kHideShout);
    case 2: return !flags.IsSet(kHideNationShout);
    case 4: return !flags.IsSet(kHideCompany);
    case 7: return !flags.IsSet(kHideKind7);
    default: return true;
    }
}

// Works on its own copy of the label, so that ">> Anna" and "room1:Anna" both compare equal to a
// filter of "Anna".
CString StripSpeakerDecoration(CString speaker)
{
    for (const char16_t* mark : {u">> ", u" >>", u"room1:", u"room2:", u"room3:"}) speaker.Replace(mark, u"");
    return speaker;
}

// Edges that merely touch do not count: with a visible area of 0 to 200, a line at y 200 is
// outside and one at 185 to 201 is inside. An empty rectangle at the origin meets no line.
bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RECT Union(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

// Has to run in this destructor: once the base destructors run, virtual calls no longer reach this
// class's overrides.
CChatLogWindow::~CChatLogWindow() { EndFromDestructor(); }

BOOL CChatLogWindow::Create(CRyScroll* scroll, CDxWindow* parent)
{
    // Stored before the base Create, so that an OnCreate run from there finds the bar for
    // SelectList. The bar is not owned and may be null.
    m_pScroll = scroll;
    const RECT rect{0, 0, 32, 32};
    return CDxWindow::Create(rect, MODE_CHILD, STYLE_HIT_OUTSIDE_PARENT, WINDOW_ID, parent);
}

const SFrameMetrics& CChatLogWindow::GetFrameMetrics()
{
    static const SFrameMetrics metrics{0, 0, 0, 32, 32};
    return metrics;
}

void CChatLogWindow::OnCreate()
{
    CRyBaseWindow::OnCreate();
    SelectList(0);
    GetChatLineStore().RegisterLogWindow(this);
}

void CChatLogWindow::OnDestroy()
{
    // Unregistering comes first, so the store keeps no pointer to a window that is going away.
    GetChatLineStore().UnregisterLogWindow(this);
    for (auto& [id, parts] : m_parts) ReleaseParts(parts);
    m_parts.clear();
    CRyBaseWindow::OnDestroy();
}

void CChatLogWindow::SetListOrigin(int y)
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->SetOriginXY(0, y);
}

// Takes the primitives off the draw link and nulls the pointers, but leaves the map entry; erasing
// that is the caller's part.
void CChatLogWindow::ReleaseParts(CDisplayParts& parts)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    for (CImageFont** p : {&parts.m_pSpeaker, &parts.m_pText}) {
        if (*p && list) list->Remove(*p, TRUE);
        *p = nullptr;
    }
}

void CChatLogWindow::RemoveAllParts()
{
    for (auto& [id, parts] : m_parts) ReleaseParts(parts);
    m_parts.clear();
    m_bDirty = TRUE;
}

void CChatLogWindow::SelectList(int index)
{
    if (index < 0 || index >= CChatLineStore::LIST_COUNT) return;
    RemoveAllParts();
    // Set before measuring, because GetContentRect counts the lines of the current list.
    m_nList = index;
    int position = 0;
    if (m_pScroll) {
        const int page = GetRect().bottom - GetRect().top;
        // The range is never below the page, so a short list gives position 0.
        const int range = std::max<int>(GetContentRect().bottom, page);
        position = std::max(0, range - page);
        const SScrollInfo info{range, page, position, m_pScroll->GetStep()};
        m_pScroll->SetScrollInfo(&info);
    }
    SetListOrigin(position);
}

void CChatLogWindow::OnScrollChanged()
{
    if (m_pScroll) SetListOrigin(m_pScroll->GetPos());
    m_bDirty = TRUE;
}

void CChatLogWindow::OnLinesChanged()
{
    if (m_pScroll) {
        const int oldRange = m_pScroll->GetRange();
        const int oldPage = m_pScroll->GetPage();
        int position = m_pScroll->GetPos();
        const int page = GetRect().bottom - GetRect().top;
        const int range = std::max<int>(GetContentRect().bottom, page);
        // Follows new lines only if the bar stood at the bottom. With page 200, 25 lines give
        // range 496 and bottom position 296; a 26th line makes the range 516 and the position 316.
        // A reader scrolled up to 100 stays there.
        if (position + oldPage >= oldRange) position = range - page;
        const SScrollInfo info{range, page, position, m_pScroll->GetStep()};
        m_pScroll->SetScrollInfo(&info);
        SetListOrigin(position);
    }
    m_bDirty = TRUE;
}

// Works from the id alone and needs no line info. The bar is left as it is here; OnLinesChanged
// sets the new range.
void CChatLogWindow::OnLineEvicted(DWORD id)
{
    const auto it = m_parts.find(id);
    if (it != m_parts.end()) {
        ReleaseParts(it->second);
        m_parts.erase(it);
    }
    m_bDirty = TRUE;
}

void CChatLogWindow::OnSize(int moved, int resized)
{
    // Read before SetScrollInfo below replaces the bar's page with the new one.
    const int oldPage = m_pScroll ? m_pScroll->GetPage() : 0;
    CRyBaseWindow::OnSize(moved, resized);
    if (m_pScroll) {
        const int range = GetContentRect().bottom;
        const int page = GetRect().bottom - GetRect().top;
        // Keeps the bottom edge of the view in place: position 100 with page 200 ends at 300, so a
        // new page of 150 gives position 150. The limits keep it from running past the content or
        // below 0.
        const int position = std::max(0, std::min(m_pScroll->GetPos() + oldPage - page, range - page));
        const SScrollInfo info{range, page, position, m_pScroll->GetStep()};
        m_pScroll->SetScrollInfo(&info);
        SetListOrigin(position);
    }
    m_bDirty = TRUE;
}

// The result points into the store's lines, so use it at once and don't keep it across evictions.
// Being ordered by id, it runs from oldest to newest.
std::map<DWORD, const CChatLineInfo*> CChatLogWindow::CollectShownLines() const
{
    std::map<DWORD, const CChatLineInfo*> shown;
    if (m_nList < 0) return shown;
    const CChatLineStore& store = GetChatLineStore();
    const CString filter = store.GetSpeakerFilter();
    int takenSerial = -1;
    bool taking = false;
    for (const CChatLineInfo* line : store.GetLineList(m_nList)) {
        const bool passes = m_nList != 0 || PassesKindFilter(*line);
        if (filter.IsEmpty()) {
            if (passes) shown.emplace(line->m_dwId, line);
            continue;
        }
        // Under a speaker filter, a matching first line opens its message, and the continuation
        // lines, which carry no label, follow by serial. Continuations whose first line is no
        // longer in the list are therefore not shown.
        if (passes && line->m_nSpeakerLength > 0 && StripSpeakerDecoration(store.GetSpeakerPart(*line)) == filter) {
            shown.emplace(line->m_dwId, line);
            takenSerial = line->m_nSerial;
            taking = true;
        } else if (taking && line->m_nSpeakerLength == 0 && line->m_nSerial == takenSerial) {
            shown.emplace(line->m_dwId, line);
        } else {
            taking = false;
        }
    }
    return shown;
}

RECT CChatLogWindow::GetContentRect() const
{
    const int n = static_cast<int>(CollectShownLines().size());
    const int width = GetRect().right - GetRect().left;
    // The last line has no gap below it: three lines give 3 * 20 - 4 = 56. No lines give 0 rather
    // than -4.
    return RECT{0, 0, width, n > 0 ? n * LINE_STEP - LINE_GAP : 0};
}

void CChatLogWindow::CreateParts(const CChatLineInfo& line, int x, int y)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const CChatLineStore& store = GetChatLineStore();
    D3DCOLOR colour = GetClientFlags().GetChatColourFor(line.m_byKind, line.m_byListMask);
    // Attribute bit 0 draws the line translucent: the colour is kept and alpha becomes 0x99, 153
    // of 255.
    if (line.m_byAttributes & 1) colour = (colour & 0x00FFFFFF) | 0x99000000;
    CDisplayParts parts;
    parts.m_dwId = line.m_dwId;
    const CString text = store.GetTextPart(line);
    const CString speaker = store.GetSpeakerPart(line);
    bool any = false;
    if (!text.IsEmpty()) {
        parts.m_pText = list->AddText(text.GetString(), x + line.m_nIndent, y, 1, colour, -1);
        parts.m_bounds = parts.m_pText->GetRect();
        any = true;
    }
    if (!speaker.IsEmpty()) {
        parts.m_pSpeaker = list->AddText(speaker.GetString(), x, y, 1, colour, -1);
        parts.m_bounds = any ? Union(parts.m_bounds, parts.m_pSpeaker->GetRect()) : parts.m_pSpeaker->GetRect();
    }
    // Stored even when both texts were empty, so that the line counts as made and is not tried
    // again at each layout.
    m_parts[line.m_dwId] = parts;
}

void CChatLogWindow::OnUpdate(DWORD)
{
    if (m_nList < 0 || !m_bDirty) return;
    const std::map<DWORD, const CChatLineInfo*> shown = CollectShownLines();
    const int width = GetRect().right - GetRect().left;
    // Must agree with GetContentRect, which sets the scroll range; it is worked out here from the
    // lines already collected.
    const int height = shown.empty() ? 0 : static_cast<int>(shown.size()) * LINE_STEP - LINE_GAP;
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    // Without a draw link the area is empty, so no line counts as visible.
    const RECT visible = list ? list->GetOriginRect() : RECT{};

    // Lines of parts that are no longer shown go.
    for (auto it = m_parts.begin(); it != m_parts.end();) {
        if (!shown.count(it->first)) {
            ReleaseParts(it->second);
            it = m_parts.erase(it);
        } else {
            ++it;
        }
    }
    // First the parts that stay are moved and the others released, then the
    // newly visible lines get theirs.
    for (int pass = 0; pass < 2; ++pass) {
        // Layout runs upwards from the newest line. Three lines have height 56 and stand at y 40,
        // 20 and 0.
        int y = height - LINE_HEIGHT;
        for (auto it = shown.rbegin(); it != shown.rend(); ++it, y -= LINE_STEP) {
            const CChatLineInfo& line = *it->second;
            const RECT rc{0, y, width, y + LINE_HEIGHT};
            const bool isVisible = Meets(rc, visible);
            const auto found = m_parts.find(line.m_dwId);
            if (pass == 0) {
                if (found == m_parts.end()) continue;
                if (!isVisible) {
                    ReleaseParts(found->second);
                    // Erasing here is fine because the loop walks the shown lines, not m_parts.
                    m_parts.erase(found);
                    continue;
                }
                CDisplayParts& parts = found->second;
                RECT bounds{};
                bool any = false;
                if (parts.m_pSpeaker) {
                    parts.m_pSpeaker->MoveTo(0, y);
                    bounds = parts.m_pSpeaker->GetRect();
                    any = true;
                }
                if (parts.m_pText) {
                    // The text keeps its x, which already includes the line's indent; only y
                    // changes.
                    parts.m_pText->MoveTo(parts.m_pText->GetRect().left, y);
                    bounds = any ? Union(bounds, parts.m_pText->GetRect()) : parts.m_pText->GetRect();
                }
                parts.m_bounds = bounds;
            } else if (isVisible && found == m_parts.end()) {
                CreateParts(line, 0, y);
            }
        }
    }
    m_bDirty = FALSE;
}
