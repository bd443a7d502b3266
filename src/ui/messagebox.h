// The game's small boxes: a plain message, a confirmation with one button, a
// yes/no question, the command controller's question before a request, and
// the scene-level boxes that answer through a callback. Beside them the
// waiting-for-the-server text of command windows, drawn with a moving colour
// wave, and the framed edit box of dialogs.
#pragma once

#include <string>

#include "ui/rybasewindow.h"
#include "ui/rybutton.h"
#include "ui/ryeditbox.h"

class CMessageWindow : public CRyBaseWindow {
    DECLARE_DYNAMIC(CMessageWindow)
public:
    enum { ID_SINGLE = 12000, ID_NO = 12000, ID_YES = 12001 };

    ~CMessageWindow() override;
    using CRyBaseWindow::Create;
    BOOL Create(int id, CDxWindow* parent, const WCHAR* text);

    // Breaks the text into lines of at most 240 pixels, at spaces where a
    // line has one, and measures it.
    void SetText(const WCHAR* text);
    // (0, 0, W, H): W 128 for a text of 96 pixels or less, else its width +
    // 32; H its height + 32.
    void CalcSize(RECT* out) const;
    const std::u16string& GetText() const { return m_text; }
    const RECT& GetTextExtent() const { return m_extent; }
    CTextureCacheButton& GetButton(int index) { return m_buttons[index]; }

    const SFrameMetrics& GetFrameMetrics() override;
    int Close(int byUser) override;
    void OnCreate() override;
    void BuildFrame() override;
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonDblClk(UINT flags, POINT point) override;
    int OnRButtonDown(UINT flags, POINT point) override;
    int OnRButtonDblClk(UINT flags, POINT point) override;
    void OnCommand(int id, int code, int value) override;

protected:
    // Sizes, centres on the parent (or the screen) and clamps, then creates
    // a top-level window.
    BOOL CreateBox(int id, CDxWindow* parent, const WCHAR* text, int extraHeight, int minWidth, DWORD style);
    // The box's answers.
    virtual void OnEnter() {}
    virtual void OnClose() { Post(0); }
    virtual void OnButton(int) {}
    // A click or key in the client area.
    virtual void OnClientInput();
    void Post(int code);
    BOOL HasButton() const { return m_buttons[0].HasParentOrChild(); }
    // A face from image f: f, f + 1, f + 2, f, f.
    static SButtonFace Face(DWORD image);
    BOOL MakeButton(int index, DWORD image, int id, int x, int y);

    std::u16string m_text;
    RECT m_extent = {0, 0, 0, 0};
    CTextureCacheButton m_buttons[3];
};

class CConfirmWindow : public CMessageWindow {
    DECLARE_DYNAMIC(CConfirmWindow)
public:
    using CMessageWindow::Create;
    BOOL Create(int id, CDxWindow* parent, const WCHAR* text, int kind);
    int GetKind() const { return m_nKind; }
    void OnCreate() override;

protected:
    void OnEnter() override;
    void OnButton(int id) override;
    void OnClientInput() override {}

    int m_nKind = 0;
};

class CConfirmSceneWindow : public CConfirmWindow {
    DECLARE_DYNAMIC(CConfirmSceneWindow)
public:
    using Callback = void (*)(void* user);
    using CConfirmWindow::Create;
    BOOL Create(CDxWindow* parent, const WCHAR* text, int kind, Callback callback, void* user);
    int Close(int byUser) override;

protected:
    void OnClose() override;

    Callback m_pCallback = nullptr;
    void* m_pUser = nullptr;
};

class CErrorSceneWindow : public CConfirmSceneWindow {
    DECLARE_DYNAMIC(CErrorSceneWindow)
public:
    using CConfirmSceneWindow::Create;
    BOOL Create(CDxWindow* parent, const WCHAR* text, Callback callback, void* user);
    const SFrameMetrics& GetFrameMetrics() override;
};

class CYesNoWindow : public CMessageWindow {
    DECLARE_DYNAMIC(CYesNoWindow)
public:
    using CMessageWindow::Create;
    BOOL Create(int id, CDxWindow* parent, const WCHAR* text);
    // Asked over its owner, closing an earlier question first: the owner
    // takes no input while the question is up.
    BOOL AskOver(int id, CDxWindow* owner, const WCHAR* text);
    // Closes a question asked over its owner (nothing when none is up) and
    // gives the owner its input and activation back.
    void CloseOver(CDxWindow* owner);
    void OnCreate() override;
    void BuildFrame() override;

protected:
    void OnEnter() override;
    void OnClose() override { Post(1); }
    void OnButton(int id) override;
    void OnClientInput() override {}
};

// The command controller's question: it answers the controller (1 yes, 0
// no), which then destroys it.
class CCommandYesNoWindow : public CYesNoWindow {
    DECLARE_DYNAMIC(CCommandYesNoWindow)
public:
    using CYesNoWindow::Create;
    BOOL Create(CDxWindow* parent, const WCHAR* text, DWORD target, WORD yesCode, WORD noCode, DWORD value);
    DWORD GetTarget() const { return m_dwTarget; }
    WORD GetYesCode() const { return m_wYes; }
    WORD GetNoCode() const { return m_wNo; }
    DWORD GetValue() const { return m_dwValue; }

protected:
    void OnEnter() override;
    void OnClose() override { Answer(0); }
    void OnButton(int id) override;
    void Answer(int yes);

    DWORD m_dwTarget = 0;
    WORD m_wYes = 0;
    WORD m_wNo = 0;
    DWORD m_dwValue = 0;
};

class CYesNoSceneWindow : public CYesNoWindow {
    DECLARE_DYNAMIC(CYesNoSceneWindow)
public:
    using Callback = void (*)(int answer, void* user);
    using CYesNoWindow::Create;
    BOOL Create(CDxWindow* parent, const WCHAR* text, Callback callback, void* user);
    int Close(int byUser) override;

protected:
    void OnEnter() override;
    void OnClose() override { Finish(0, FALSE); }
    void OnButton(int id) override;
    // Destroys the box, then the callback with the answer.
    void Finish(int answer, BOOL withSound);

    Callback m_pCallback = nullptr;
    void* m_pUser = nullptr;
};

class CMessageSceneWindow : public CMessageWindow {
    DECLARE_DYNAMIC(CMessageSceneWindow)
public:
    using Callback = void (*)(void* user);
    using CMessageWindow::Create;
    BOOL Create(CDxWindow* parent, const WCHAR* text, Callback callback, void* user);
    int Close(int byUser) override;

protected:
    void OnClose() override;

    Callback m_pCallback = nullptr;
    void* m_pUser = nullptr;
};

// The waiting-for-the-server text: no frame, a colour wave running along it.
class CRyNetWaitWindow : public CRyBaseWindow {
    DECLARE_DYNAMIC(CRyNetWaitWindow)
public:
    explicit CRyNetWaitWindow(DWORD messageId = 1190);
    using CRyBaseWindow::Create;
    BOOL Create(POINT at, int id, CDxWindow* parent);
    void OnCreate() override;
    void BuildFrame() override {}
    void OnTimer(DWORD ms) override;
    void ReleaseDrawLinks() override;
    // The wave's colour at a phase in degrees.
    static D3DCOLOR WaveColour(int degrees);
    int GetPhase() const { return m_nPhase; }
    CImageFont* GetTextPrimitive() const { return m_pText; }

private:
    int m_nPhase = 0;
    CImageFont* m_pText = nullptr;
    std::u16string m_text;
    RECT m_extent = {0, 0, 0, 0};
};

// An edit box in a frame that lights while it has the focus.
class CRyFrameEdit : public CRyEditBox {
    DECLARE_DYNAMIC(CRyFrameEdit)
public:
    explicit CRyFrameEdit(int maxLength = 256) : CRyEditBox(maxLength) {}
    const SFrameMetrics& GetFrameMetrics() override;
    void BuildFrame() override;
    void OnSize(int moved, int resized) override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    void Layout();
    CDrawPrimitive* GetHighlight() const { return GetListPrimitive(LIST_WINDOW); }
    CDrawPrimitive* GetPanel() const { return GetListPrimitive(LIST_CLIENT); }
};
