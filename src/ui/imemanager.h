// Input-method handling of the game's windows. The input method talks to
// the main frame; the game hides the system's composition and candidate
// windows and draws them itself: the composition inline in the focused edit
// box, the candidate list in a box of its own.
//
// CImeContext owns the main frame's input context, switches IME input on
// and off and keeps the composition and candidate data the IME last gave.
// CImeManager passes every message of the main frame's default procedure
// through the context and on to the current terminal (the focused edit box).
// CImeCandidateWindow draws the candidate list and lets the player page and
// pick with the mouse.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/currentcontext.h"
#include "draw2d/brushes.h"
#include "draw2d/rydrawlink.h"
#include "imm/imm.h"
#include "mfc/object.h"
#include "ui/dxwindow.h"

// What receives the main frame's IME messages.
class CRyIMETerminal {
public:
    virtual ~CRyIMETerminal() = default;
    virtual void OnImeMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

class CImeContext : public CObject {
public:
    enum : DWORD { MODE_SYSTEM_CANDIDATES = 0x1, MODE_SYSTEM_COMPOSITION = 0x2, MODE_OFF = 0x4 };
    // The composition parts, by index.
    enum {
        PART_COMPSTR,
        PART_COMPREADSTR,
        PART_RESULTSTR,
        PART_RESULTREADSTR,
        PART_COMPCLAUSE,
        PART_COMPREADCLAUSE,
        PART_RESULTCLAUSE,
        PART_RESULTREADCLAUSE,
        PART_COMPATTR,
        PART_COMPREADATTR,
        PART_COUNT
    };
    static const DWORD kPartFlags[PART_COUNT];

    ~CImeContext() override { Release(); }
    void Serialize(CArchive&) override {}

    int Create(HWND window, DWORD mode);
    void Release();
    void SetMode(DWORD mode);
    DWORD GetMode() const { return m_dwMode; }
    BOOL GetOpenStatus() const;
    // Korean layouts switch by the conversion mode instead.
    void SetOpenStatus(BOOL open);
    BOOL GetConversionStatus(DWORD* conversion, DWORD* sentence) const;
    BOOL NotifyIME(DWORD action, DWORD index, DWORD value);
    // The stored list when it holds at least a header and one offset.
    const CANDIDATELIST* GetCandidateList() const;
    // The candidates of the stored list whose text lies inside it.
    std::vector<std::u16string> GetCandidates() const;
    // Nonzero when the message must still go to the default procedure.
    virtual int HandleMessage(UINT message, WPARAM wParam, LPARAM* lParam);

    // The parts: a string (null when empty), 32-bit entries, bytes.
    const WCHAR* GetPartString(int part) const;
    int GetPartLength(int part) const;
    int GetPartCount(int part) const { return static_cast<int>(m_parts[part].size() / 4); }
    DWORD GetPartDword(int part, int n) const;
    int GetPartByteCount(int part) const { return static_cast<int>(m_parts[part].size()); }
    BYTE GetPartByte(int part, int n) const;

    HWND GetWindow() const { return m_hWnd; }
    HIMC GetOwnContext() const { return m_hOwn; }
    DWORD GetProperty() const { return m_dwProperty; }

    static DWORD GetLayout();
    static BOOL IsJapaneseKeyboard() { return (GetLayout() & 0xFFFF) == 0x411; }
    static BOOL IsKoreanKeyboard() { return (GetLayout() & 0xFFFF) == 0x412; }
    static BOOL IsChineseKeyboard() { return (GetLayout() & 0xFFFF) == 0x804; }

private:
    void ReadProperty();
    void ReadParts(DWORD flags);
    void ReadCandidates();
    void EmptyParts();

    HWND m_hWnd = nullptr;
    HIMC m_hOwn = nullptr;
    HIMC m_hPrevious = nullptr;
    DWORD m_dwProperty = 0;
    DWORD m_dwMode = 0;
    std::vector<BYTE> m_candidates;
    std::array<std::vector<BYTE>, PART_COUNT> m_parts;
    POINT m_candidatePos = {0, 0};
    POINT m_compositionPos = {0, 0};
};

class CImeManager : public CCurrentContext<CImeManager> {
public:
    static CImeManager& GetInstance();
    // After the main frame exists: IME input starts switched off.
    void Create(HWND mainWindow);
    void Destroy();
    // The focused edit box; null gives the default terminal back.
    void SetTerminal(CRyIMETerminal* terminal);
    CRyIMETerminal* GetTerminal() const { return m_pTerminal; }
    // The terminal of the IME messages no focused edit box takes: the chat
    // window's message line registers itself while it exists (null: none,
    // the messages only pass through the context).
    CRyIMETerminal* GetDefaultTerminal() const { return m_pDefaultTerminal; }
    void RegisterDefaultTerminal(CRyIMETerminal* terminal);
    void UnregisterDefaultTerminal(CRyIMETerminal* terminal);
    // Nonzero when the message must still go to the default procedure.
    int HandleMessage(UINT message, WPARAM wParam, LPARAM* lParam);
    // The system's status window is closed while a full-screen game is
    // active.
    void OnActivateApp(BOOL active, BOOL windowed);
    CImeContext& GetContext() { return m_context; }
    BOOL IsCreated() const { return m_bCreated; }

private:
    BOOL m_bCreated = FALSE;
    BOOL m_bShowImeUi = FALSE;
    CImeContext m_context;
    CRyIMETerminal* m_pTerminal = nullptr;
    CRyIMETerminal* m_pDefaultTerminal = nullptr;
};

// The drawn candidate list: at most one exists.
class CImeCandidateWindow : public CCurrentContext<CImeCandidateWindow> {
public:
    enum { MAX_ROWS = 20, ROW_HEIGHT = 18, WIDTH = 112 };
    enum { POINTER_PREVIOUS = 0, POINTER_NEXT = 1, POINTER_LIST = 2, POINTER_IDLE = 3 };

    CImeCandidateWindow();
    ~CImeCandidateWindow();
    static CImeCandidateWindow* GetCurrent();

    void Open(int x, int y, CDxWindow* owner);
    void SetCandidates(int count, int selection, int pageStart, int pageSize);
    void SetItem(int index, const WCHAR* text);
    // Copies the context's list: texts of 5 units or more show 4 and an
    // ellipsis.
    void CopyFrom(const CImeContext& context);
    void Update();
    void Refresh();
    void Draw(C3DDevice* device);
    int OnLButtonDown(POINT screen);
    int OnLButtonUp(POINT screen);
    void Close();

    // The mouse filter while the box is open (the owner tracks the mouse).
    static int TrackingFilter(CDxWindow* window, SDxTrackingRecord* record);

    const RECT& GetRect() const { return m_rect; }
    CDxWindow* GetOwner() const { return m_pOwner; }
    int GetPageSize() const { return m_nPageSize; }
    int GetFirst() const { return m_nFirst; }
    int GetSelection() const { return m_nSelection; }
    int GetCount() const { return m_nCount; }
    const WCHAR* GetItem(int index) const;
    int GetPointerState() const { return m_nPointer; }
    // Shown rows and whether the highlight shows (after Refresh).
    int GetShownRows() const;
    BOOL IsHighlightShown() const { return m_pHighlight && m_pHighlight->IsVisible(); }

private:
    void Build();
    void PageStep(int direction);
    RECT ButtonRect(int which) const;
    BOOL PagingAllowed() const;
    POINT CursorPoint() const;

    RECT m_rect = {0, 0, 0, 0};
    CDxWindow* m_pOwner = nullptr;
    std::unique_ptr<CRyDrawLink> m_pWindowList;
    std::unique_ptr<CRyDrawLink> m_pItemList;
    int m_nCount = 0;
    int m_nSelection = 0;
    int m_nFirst = 0;
    int m_nPageSize = 1;
    std::vector<std::array<WCHAR, 6>> m_items;
    CImageFont* m_pTexts[MAX_ROWS] = {};
    CImageFont* m_pNumbers[MAX_ROWS] = {};
    CImageFont* m_pPage = nullptr;
    CSelectWordBrush* m_pHighlight = nullptr;
    CSprite* m_pButtons[2][2] = {};  // previous, next; normal, pressed
    int m_nPointer = POINTER_IDLE;
    int m_nFrames = 0;
    BOOL m_bDirty = FALSE;
};

// Draws the open candidate list (after the windows and notices).
void DrawImeCandidateWindow(C3DDevice& device);
