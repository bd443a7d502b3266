// The input-method stand-in: input contexts with their open and conversion
// status, the composition strings with clauses and attributes, the
// candidate list and the IME notifications, as the game's windows ask for
// them. What the player composes comes from an input-method backend (the
// SDL2 text-editing events of the display, or a script in tests), which
// reaches the stand-in through the window family's IImeSink; the stand-in
// then sends the composition messages to the window of the context and
// posts its notifications (WM_IME_NOTIFY). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "user/backend.h"
#include "user/winuser.h"

// ImmGetCompositionString indexes and WM_IME_COMPOSITION flags.
#define GCS_COMPREADSTR 0x0001
#define GCS_COMPREADATTR 0x0002
#define GCS_COMPREADCLAUSE 0x0004
#define GCS_COMPSTR 0x0008
#define GCS_COMPATTR 0x0010
#define GCS_COMPCLAUSE 0x0020
#define GCS_CURSORPOS 0x0080
#define GCS_DELTASTART 0x0100
#define GCS_RESULTREADSTR 0x0200
#define GCS_RESULTREADCLAUSE 0x0400
#define GCS_RESULTSTR 0x0800
#define GCS_RESULTCLAUSE 0x1000
#define IMM_ERROR_NODATA (-1)
#define IMM_ERROR_GENERAL (-2)
// Composition attributes.
#define ATTR_INPUT 0x00
#define ATTR_TARGET_CONVERTED 0x01
#define ATTR_CONVERTED 0x02
#define ATTR_TARGET_NOTCONVERTED 0x03
#define ATTR_INPUT_ERROR 0x04
#define ATTR_FIXEDCONVERTED 0x05
// ImmNotifyIME actions and values.
#define NI_OPENCANDIDATE 0x0010
#define NI_CLOSECANDIDATE 0x0011
#define NI_SELECTCANDIDATESTR 0x0012
#define NI_CHANGECANDIDATELIST 0x0013
#define NI_COMPOSITIONSTR 0x0015
#define CPS_COMPLETE 0x0001
#define CPS_CONVERT 0x0002
#define CPS_REVERT 0x0003
#define CPS_CANCEL 0x0004
// WM_IME_NOTIFY commands.
#define IMN_CLOSESTATUSWINDOW 0x0001
#define IMN_OPENSTATUSWINDOW 0x0002
#define IMN_CHANGECANDIDATE 0x0003
#define IMN_CLOSECANDIDATE 0x0004
#define IMN_OPENCANDIDATE 0x0005
#define IMN_SETCONVERSIONMODE 0x0006
#define IMN_SETSENTENCEMODE 0x0007
#define IMN_SETOPENSTATUS 0x0008
#define IMN_SETCANDIDATEPOS 0x0009
// WM_IME_CONTROL commands.
#define IMC_CLOSESTATUSWINDOW 0x0021
#define IMC_OPENSTATUSWINDOW 0x0022
// WM_IME_SETCONTEXT display bits.
#define ISC_SHOWUICANDIDATEWINDOW 0x00000001
#define ISC_SHOWUICOMPOSITIONWINDOW 0x80000000
#define ISC_SHOWUIGUIDELINE 0x40000000
#define ISC_SHOWUIALL 0xC000000F
// ImmGetProperty.
#define IGP_PROPERTY 0x00000004
#define IME_PROP_AT_CARET 0x00010000
#define IME_PROP_UNICODE 0x00080000
// Conversion modes.
#define IME_CMODE_ALPHANUMERIC 0x0000
#define IME_CMODE_NATIVE 0x0001
// Candidate and composition window placement.
#define CFS_DEFAULT 0x0000
#define CFS_POINT 0x0002
#define CFS_CANDIDATEPOS 0x0040

struct CANDIDATELIST {
    DWORD dwSize;
    DWORD dwStyle;
    DWORD dwCount;
    DWORD dwSelection;
    DWORD dwPageStart;
    DWORD dwPageSize;
    DWORD dwOffset[1];
};
static_assert(sizeof(CANDIDATELIST) == 28);

struct CANDIDATEFORM {
    DWORD dwIndex;
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};

struct COMPOSITIONFORM {
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};

HIMC ImmCreateContext();
BOOL ImmDestroyContext(HIMC himc);
// Associates the context (null: none) with the window; answers the one
// associated before.
HIMC ImmAssociateContext(HWND hwnd, HIMC himc);
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC himc);
DWORD ImmGetProperty(HKL layout, DWORD index);
BOOL ImmGetOpenStatus(HIMC himc);
BOOL ImmSetOpenStatus(HIMC himc, BOOL open);
BOOL ImmGetConversionStatus(HIMC himc, DWORD* conversion, DWORD* sentence);
BOOL ImmSetConversionStatus(HIMC himc, DWORD conversion, DWORD sentence);
BOOL ImmNotifyIME(HIMC himc, DWORD action, DWORD index, DWORD value);
// Bytes of the part (a size query with 0 bytes), copied bytes, or
// IMM_ERROR_NODATA / IMM_ERROR_GENERAL; GCS_CURSORPOS answers the caret.
LONG ImmGetCompositionStringW(HIMC himc, DWORD index, void* buffer, DWORD bytes);
// Bytes of the list (a size query with 0 bytes), or 0 without one.
DWORD ImmGetCandidateListW(HIMC himc, DWORD index, CANDIDATELIST* list, DWORD bytes);
BOOL ImmSetCandidateWindow(HIMC himc, const CANDIDATEFORM* form);
BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form);
// The window that takes WM_IME_CONTROL for the window: the window itself,
// whose default procedure hands the control to the input method.
HWND ImmGetDefaultIMEWnd(HWND hwnd);

namespace platform {

// A composition as an input method reports it.
struct SImeComposition {
    std::u16string text;
    std::u16string reading;
    std::vector<DWORD> clauses;  // start offsets, first 0, last the length; empty: none
    std::vector<DWORD> readingClauses;
    std::vector<BYTE> attributes;  // one per character; empty: none
    std::vector<BYTE> readingAttributes;
    int cursor = 0;
};

struct SImeCandidates {
    std::vector<std::u16string> items;
    DWORD selection = 0;
    DWORD pageStart = 0;
    DWORD pageSize = 0;
};

// The input method behind the stand-in. It is the window family's IImeSink
// (installed as the platform backend's ime part) and is told what the
// program asks of the input method.
class IImeBackend : public IImeSink {
public:
    // ImmNotifyIME reached the context (before the stand-in acts on it).
    virtual void OnNotify(HIMC, DWORD /*action*/, DWORD /*index*/, DWORD /*value*/) {}
    // The open status changed by program.
    virtual void OnOpenStatus(HIMC, BOOL) {}
    // The system status window was opened or closed (WM_IME_CONTROL).
    virtual void OnStatusWindow(BOOL) {}
    // Where the composition or candidates show, in the window's client area.
    virtual void OnInputPosition(HWND hwnd, POINT client);
    LRESULT OnImeControl(HWND hwnd, WPARAM command, LPARAM data) override;
};

// The installed backend (the window family's IME sink when it is one).
IImeBackend* GetImeBackend();

// What backends feed in; each goes to the context associated with the
// window and answers false when that window has no open context (so the
// input is not the input method's).
bool ImeFeedComposition(HWND hwnd, const SImeComposition& composition);
bool ImeFeedResult(HWND hwnd, const std::u16string& result, const std::u16string& reading = {});
bool ImeFeedEndComposition(HWND hwnd);
bool ImeFeedCandidates(HWND hwnd, const SImeCandidates& candidates);
bool ImeFeedCloseCandidates(HWND hwnd);
// The keyboard layout changed: WM_INPUTLANGCHANGE to the window.
void ImeFeedLayoutChange(HWND hwnd);
// Whether the context is composing now, and its candidate list is open.
bool ImeIsComposing(HIMC himc);
bool ImeHasCandidates(HIMC himc);
// Forgets every context: for tests.
void ResetImmForTests();

// The display's input method: SDL2's text editing events, one clause of
// ATTR_INPUT with the event's caret; committed text becomes the result
// string while an open context is associated, else plain WM_CHAR. SDL
// reports no candidates: the system shows its own candidate window.
class CSdlImeBackend : public IImeBackend {
public:
    void OnComposition(HWND focus, const std::u16string& text, int caret, int selection) override;
    bool OnCommit(HWND focus, const std::u16string& text) override;
    void OnInputPosition(HWND hwnd, POINT client) override;
};
CSdlImeBackend& GetSdlImeBackend();

// A scripted input method for tests: the layout, compositions, results and
// candidate pages are given by the test; notifications, open-status
// changes, the status window and injected keys are recorded.
class CScriptedImeBackend : public IImeBackend {
public:
    struct SNotify {
        DWORD action, index, value;
    };
    struct SKey {
        BYTE vk;
        DWORD flags;
    };

    void SetLayout(HKL layout) { m_layout = layout; }
    HKL KeyboardLayout() override { return m_layout; }
    void OnComposition(HWND focus, const std::u16string& text, int caret, int selection) override;
    bool OnCommit(HWND focus, const std::u16string& text) override;
    void OnInjectedKey(BYTE vk, DWORD flags) override { keys.push_back({vk, flags}); }
    void OnNotify(HIMC, DWORD action, DWORD index, DWORD value) override { notifies.push_back({action, index, value}); }
    void OnStatusWindow(BOOL open) override { statusWindowOpen = open; }
    void OnInputPosition(HWND, POINT client) override { positions.push_back(client); }

    std::vector<SNotify> notifies;
    std::vector<SKey> keys;
    std::vector<POINT> positions;
    int statusWindowOpen = -1;  // -1 never told

private:
    HKL m_layout = nullptr;
};

}  // namespace platform
