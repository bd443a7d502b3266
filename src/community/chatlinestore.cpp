#include "community/chatlinestore.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "community/chatlogwindow.h"
#include "draw2d/fontmanager.h"

namespace {

const CChatLineStore::CLineList kNoList;

constexpr WCHAR kColon = 0xFF1A;
constexpr WCHAR kLineFeed = 0x000A;
constexpr WCHAR kFormFeed = 0x000C;

// The lengths of the broken lines of one paragraph, broken as WrapText
// breaks it (up to a zero unit) one character at a time, keeping only the
// widths: a character the breaking leaves out (a carriage return, a blank
// that would open a line) goes with the next character placed, and what
// follows a zero unit with the last line, so the lengths always add up to the
// paragraph's. The paragraph is its length of units, followed by a zero.
void BreakParagraph(const WCHAR* paragraph, int paragraphLength, int maxWidth, std::vector<int>& lengths)
{
    CReviseLineList lines(maxWidth, 0);
    lines.KeepWidthsOnly();
    lengths.clear();
    const WCHAR* const start = paragraph;
    const WCHAR* cursor = start;
    int length = 0;
    int leftOut = 0;
    while (*cursor) {
        const int linesBefore = lines.GetLineCount();
        const int placedBefore = lines.GetWordCount();
        const WCHAR* const at = cursor;
        lines.ReviseChar(&cursor);
        // Every line begun after the first ends the one before it.
        for (int i = linesBefore == 0 ? 1 : 0; i < lines.GetLineCount() - linesBefore; ++i) {
            lengths.push_back(length);
            length = 0;
        }
        const int consumed = static_cast<int>(cursor - at);
        if (lines.GetWordCount() > placedBefore) {
            length += leftOut + consumed;
            leftOut = 0;
        } else {
            leftOut += consumed;
        }
    }
    length += leftOut + paragraphLength - static_cast<int>(cursor - start);
    lengths.push_back(length);
    // A break the breaking put at the very end adds no characters.
    while (lengths.size() > 1 && lengths.back() == 0) lengths.pop_back();
}

}  // namespace

bool CChatLineStore::ResetBuffer()
{
    Clear();
    m_buffer.reset(new (std::nothrow) WCHAR[BUFFER_CHARS]);
    return m_buffer != nullptr;
}

void CChatLineStore::Clear()
{
    m_dwNextId = 0;
    m_nNextSerial = 0;
    for (CLineList& list : m_lists) list.clear();
    m_lines.clear();
    std::fill(std::begin(m_dwUnread), std::end(m_dwUnread), 0);
    std::fill(std::begin(m_dwFlash), std::end(m_dwFlash), 0);
    m_strFilter.Empty();
    m_buffer.reset();
}

const CChatLineStore::CLineList& CChatLineStore::GetLineList(int index) const
{
    return IsList(index) ? m_lists[index] : kNoList;
}

int CChatLineStore::GetUsedChars() const
{
    if (m_lines.empty()) return 0;
    return m_lines.back().m_nOffset + m_lines.back().m_nTotalLength;
}

int CChatLineStore::MeasureSpeakerLabel(const CString& speaker)
{
    if (speaker.IsEmpty()) return 0;
    RECT rc{};
    GetFontManager().MeasureText(speaker.GetString(), &rc, 0, 0, 0);
    return std::max<int>(rc.right - rc.left, MIN_LABEL_WIDTH);
}

int CChatLineStore::AddChatLine(const CNoticeTextPair& message)
{
    if (message.m_strText.IsEmpty() || !m_buffer) return 0;

    CString stored;
    stored.Preallocate(message.m_strName.GetLength() + 1 + message.m_strText.GetLength());
    stored += message.m_strName;
    if (!message.m_strName.IsEmpty()) stored.AppendChar(kColon);
    stored += message.m_strText;
    // A message longer than the whole buffer is cut to it: every older line
    // goes and nothing is written past the end.
    stored.Truncate(BUFFER_CHARS);
    const int n = stored.GetLength();

    const int used = GetUsedChars();
    int evicted = 0;
    while (!m_lines.empty() && BUFFER_CHARS - (used - evicted) < n) evicted += EvictOldestLine();
    if (evicted > 0) {
        const int remaining = used - evicted;
        if (remaining > 0)
            std::memmove(m_buffer.get(), m_buffer.get() + evicted, static_cast<size_t>(remaining) * sizeof(WCHAR));
        for (CChatLineInfo& line : m_lines) line.m_nOffset -= evicted;
    }

    const int start = GetUsedChars();
    std::memcpy(m_buffer.get() + start, stored.GetString(), static_cast<size_t>(n) * sizeof(WCHAR));

    const int speakerLength = std::min(message.m_strName.GetLength(), n);
    const int labelWidth = std::min(MeasureSpeakerLabel(message.m_strName), 0x7FFF - CONTINUATION_INDENT);

    CChatLineInfo info;
    info.m_nOffset = start;
    info.m_nSpeakerLength = speakerLength;
    info.m_nTotalLength = message.m_strName.IsEmpty() ? 0 : std::min(speakerLength + 1, n);
    info.m_nSerial = m_nNextSerial++;
    info.m_byListMask = static_cast<BYTE>(message.m_nListMask & 0xFF);
    info.m_byKind = static_cast<BYTE>(message.m_nKind & 0xFF);
    info.m_byAttributes = static_cast<BYTE>(message.m_nAttributes & 0xFF);
    info.m_nIndent = static_cast<SHORT>(labelWidth);

    // The text as stored (perhaps cut), its form feeds breaking like line
    // feeds; each paragraph's own line feed stays in the buffer between the
    // lines and belongs to none.
    CString text;
    text.Preallocate(n - info.m_nTotalLength + 1);
    text.Append(stored.GetString() + info.m_nTotalLength, n - info.m_nTotalLength);
    text.Replace(kFormFeed, kLineFeed);
    text.AppendChar(kLineFeed);
    const int wrapWidth = WRAP_WIDTH - labelWidth;
    int begin = 0;
    const int end = text.GetLength();
    WCHAR* const units = text.GetBuffer();
    std::vector<int> lengths;
    while (begin < end) {
        int stop = text.Find(kLineFeed, begin);
        if (stop < 0) stop = end;
        // The paragraph ends in a zero where its line feed was: it is broken
        // where it lies.
        units[stop] = 0;
        BreakParagraph(units + begin, stop - begin, wrapWidth, lengths);
        for (const int length : lengths) {
            info.m_nTotalLength += length;
            // The last paragraph of a cut message ends at the buffer's end.
            info.m_nTotalLength = std::min(info.m_nTotalLength, BUFFER_CHARS - info.m_nOffset);
            AddLineInfo(info);
            info.m_nOffset += info.m_nTotalLength;
            info.m_nSpeakerLength = 0;
            info.m_nTotalLength = 0;
            info.m_nIndent = static_cast<SHORT>(labelWidth > 0 ? labelWidth + CONTINUATION_INDENT : 0);
        }
        info.m_nOffset += 1;
        begin = stop + 1;
    }

    NotifyLogWindows();
    return 1;
}

void CChatLineStore::AddLineInfo(const CChatLineInfo& line)
{
    m_lines.push_back(line);
    CChatLineInfo& stored = m_lines.back();
    stored.m_dwId = m_dwNextId++;
    for (int i = 0; i < LIST_COUNT; ++i)
        if (stored.m_byListMask & (1u << i)) m_lists[i].push_back(&stored);
    auto raise = [this](int list) {
        m_dwUnread[list] = 1;
        m_dwFlash[list] = 1;
    };
    switch (stored.m_byKind) {
    case 3: raise(1); break;
    case 4: raise(5); break;
    case 5:
        for (int bit = 2; bit <= 4; ++bit)
            if (stored.m_byListMask & (1u << bit)) raise(bit);
        break;
    default: break;
    }
}

int CChatLineStore::EvictOldestLine()
{
    if (m_lines.empty()) return 0;
    const CChatLineInfo* oldest = &m_lines.front();
    for (CLineList& list : m_lists)
        if (!list.empty() && list.front() == oldest) list.pop_front();
    const DWORD id = oldest->m_dwId;
    const int length = oldest->m_nTotalLength;
    m_lines.pop_front();
    for (CChatLogWindow* window : std::vector<CChatLogWindow*>(m_windows)) window->OnLineEvicted(id);
    return length;
}

int CChatLineStore::RegisterLogWindow(CChatLogWindow* window)
{
    if (!window || std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end()) return 0;
    m_windows.push_back(window);
    return 1;
}

int CChatLineStore::UnregisterLogWindow(CChatLogWindow* window)
{
    const auto it = std::find(m_windows.begin(), m_windows.end(), window);
    if (it == m_windows.end()) return 0;
    m_windows.erase(it);
    return 1;
}

void CChatLineStore::NotifyLogWindows()
{
    for (CChatLogWindow* window : std::vector<CChatLogWindow*>(m_windows)) window->OnLinesChanged();
}

void CChatLineStore::SetSpeakerFilter(const CString& name)
{
    m_strFilter = name;
    NotifyLogWindows();
}

CString CChatLineStore::GetSpeakerPart(const CChatLineInfo& line) const
{
    if (!m_buffer || line.m_nSpeakerLength <= 0) return CString();
    return CString(m_buffer.get() + line.m_nOffset, line.m_nSpeakerLength);
}

CString CChatLineStore::GetTextPart(const CChatLineInfo& line) const
{
    const int count = line.m_nTotalLength - line.m_nSpeakerLength;
    if (!m_buffer || count <= 0) return CString();
    return CString(m_buffer.get() + line.m_nOffset + line.m_nSpeakerLength, count);
}
