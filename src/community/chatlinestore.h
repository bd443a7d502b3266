// The chat line store: every chat line of the run in one fixed buffer of
// 12288 UTF-16 characters, cut into display lines that fit the chat log's
// width, each filed into up to seven line lists (the chat window's tabs),
// with per-list unread and flash flags. When the buffer is full the oldest
// display lines go. The registered log windows hear of new lines, evicted
// lines and filter changes.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "game/affairs/noticetext.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CChatLogWindow;

// One display line: where its characters lie in the buffer and how it looks.
struct CChatLineInfo {
    DWORD m_dwId = 0;
    int m_nOffset = 0;
    // Characters of the speaker label at the start (0 on continuation lines).
    int m_nSpeakerLength = 0;
    // Characters of the whole line: label, colon and text on a first line.
    int m_nTotalLength = 0;
    // The message the line was cut from; its lines share it.
    int m_nSerial = 0;
    BYTE m_byListMask = 0;
    BYTE m_byKind = 0;
    BYTE m_byAttributes = 0;
    // x offset in pixels of the text part.
    SHORT m_nIndent = 0;
};

class CChatLineStore {
public:
    enum { BUFFER_CHARS = 0x6000 / 2, LIST_COUNT = 7 };
    // A text part ends at most this far right of its label.
    enum { WRAP_WIDTH = 560, MIN_LABEL_WIDTH = 128, CONTINUATION_INDENT = 16 };
    using CLineList = std::deque<const CChatLineInfo*>;

    CChatLineStore() = default;
    CChatLineStore(const CChatLineStore&) = delete;
    CChatLineStore& operator=(const CChatLineStore&) = delete;

    // Clears the store and allocates the text buffer; false when that fails.
    bool ResetBuffer();
    // Serials and ids from 0, no lines, no flags, no filter, no buffer. The
    // log windows are not told.
    void Clear();
    // Adds one message; 0 and nothing changed when its text is empty (or no
    // buffer is allocated), else 1.
    int AddChatLine(const CNoticeTextPair& line);
    // Line list 0 to 6 (an empty list for any other index).
    const CLineList& GetLineList(int index) const;
    // Every display line, oldest first.
    const std::deque<CChatLineInfo>& GetLines() const { return m_lines; }

    DWORD GetUnread(int list) const { return IsList(list) ? m_dwUnread[list] : 0; }
    void SetUnread(int list, DWORD value)
    {
        if (IsList(list)) m_dwUnread[list] = value;
    }
    DWORD GetFlash(int list) const { return IsList(list) ? m_dwFlash[list] : 0; }
    void SetFlash(int list, DWORD value)
    {
        if (IsList(list)) m_dwFlash[list] = value;
    }

    // 0 when already registered (or absent on unregister), else 1.
    int RegisterLogWindow(CChatLogWindow* window);
    int UnregisterLogWindow(CChatLogWindow* window);
    // Tells every registered log window that its lines changed.
    void NotifyLogWindows();

    // Only lines of this speaker are shown; empty removes the filter.
    void SetSpeakerFilter(const CString& name);
    CString GetSpeakerFilter() const { return m_strFilter; }

    CString GetSpeakerPart(const CChatLineInfo& line) const;
    CString GetTextPart(const CChatLineInfo& line) const;
    // The buffer's characters (null before ResetBuffer).
    const WCHAR* GetBuffer() const { return m_buffer.get(); }

    // The free position: right after the newest line.
    int GetUsedChars() const;

private:
    static bool IsList(int list) { return list >= 0 && list < LIST_COUNT; }
    void AddLineInfo(const CChatLineInfo& info);
    // The oldest line's total length, 0 when the store is empty.
    int EvictOldestLine();
    static int MeasureSpeakerLabel(const CString& speaker);

    std::deque<CChatLineInfo> m_lines;
    CLineList m_lists[LIST_COUNT];
    DWORD m_dwUnread[LIST_COUNT] = {};
    DWORD m_dwFlash[LIST_COUNT] = {};
    std::vector<CChatLogWindow*> m_windows;
    CString m_strFilter;
    std::unique_ptr<WCHAR[]> m_buffer;
    DWORD m_dwNextId = 0;
    int m_nNextSerial = 0;
};
CChatLineStore& GetChatLineStore();
