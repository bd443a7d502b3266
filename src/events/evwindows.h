// The seventeen windows of the event screen: the main window that covers the
// desktop and takes the player's clicks while a panel shows, the filter and
// curtain colour layers, the stage with its picture area and picture windows,
// the message window, the cut-in panel, the choice and the pop-up windows.
// The event manager creates them when an event starts and destroys them with
// the main window when it ends; the script's commands set their content.
#pragma once

#include <string>
#include <vector>

#include "events/evwindow.h"
#include "mfc/object.h"

// What the main event window asks of the event manager.
class IEvScreen {
public:
    // The message window, else the pop-up, else the cut-in window moves on;
    // FALSE when none is shown.
    virtual BOOL Advance() = 0;
    // The filter, stage, curtain, choice or message window is shown.
    virtual BOOL IsPanelShown() = 0;

protected:
    ~IEvScreen() = default;
};

// ---------------------------------------------------------------------------
// Stage and picture windows

class CEvMainWindow : public CEvWindow {
    DECLARE_DYNAMIC(CEvMainWindow)
public:
    explicit CEvMainWindow(IEvScreen* screen = nullptr) : m_pScreen(screen) {}
    int IsInputEnabled(POINT) override;
    int OnLButtonDblClk(UINT flags, POINT at) override;
    int OnLButtonDown(UINT flags, POINT at) override;
    int OnRButtonDblClk(UINT flags, POINT at) override;
    int OnRButtonDown(UINT flags, POINT at) override;

private:
    void AdvanceScreen();

    IEvScreen* m_pScreen;  // not owned
};

// A window that shows one colour over its whole client area.
class CEvColourWindow : public CEvWindow {
    DECLARE_DYNAMIC(CEvColourWindow)
public:
    int IsInputEnabled(POINT) override { return 0; }
    void SetColour(D3DCOLOR argb);
};

class CEvFilterWindow : public CEvColourWindow {
    DECLARE_DYNAMIC(CEvFilterWindow)
};

class CEvCurtainWindow : public CEvColourWindow {
    DECLARE_DYNAMIC(CEvCurtainWindow)
};

class CEvStageWindow : public CEvWindow {
    DECLARE_DYNAMIC(CEvStageWindow)
public:
    int IsInputEnabled(POINT) override { return 0; }
    // Fades the stage and its shown children in at once (the argument is not
    // used).
    virtual void ShowNow(LONG unused);
    // Every shown child fades out, then the stage: over the duration when a
    // child was shown, over 0 ms otherwise.
    virtual void FadeOutAll(LONG ms);
};

class CEvZoneWindow : public CEvWindow {
    DECLARE_DYNAMIC(CEvZoneWindow)
public:
    int IsInputEnabled(POINT) override { return 0; }
};

// One picture of a still cache at (0, 0), its number remembered.
class CEvPictureWindow : public CEvWindow {
    DECLARE_DYNAMIC(CEvPictureWindow)
public:
    explicit CEvPictureWindow(int cache = 0) : m_nCache(cache) {}
    int IsInputEnabled(POINT) override { return 0; }
    void Clear() override;
    void SetImage(LONG number);
    LONG GetImage() const { return m_nImage; }
    int GetCacheIndex() const { return m_nCache; }

private:
    int m_nCache;
    LONG m_nImage = -1;
};

class CEvBackgroundWindow : public CEvPictureWindow {
    DECLARE_DYNAMIC(CEvBackgroundWindow)
public:
    CEvBackgroundWindow() : CEvPictureWindow(11) {}
};

class CEvCharacterWindow : public CEvPictureWindow {
    DECLARE_DYNAMIC(CEvCharacterWindow)
public:
    CEvCharacterWindow() : CEvPictureWindow(10) {}
};

class CEvEffectWindow : public CEvPictureWindow {
    DECLARE_DYNAMIC(CEvEffectWindow)
public:
    CEvEffectWindow() : CEvPictureWindow(12) {}
};

// ---------------------------------------------------------------------------
// Text windows

// A line for the chat window (kind 9, list mask 65): a name and a text, as
// the event windows write every page they show.
void QueueNoticeLine(const std::u16string& name, const std::u16string& text);

// The lines of a text as the text windows page it: broken to the width, cut
// at every line end, each line trimmed of white space at both ends.
std::vector<std::u16string> SplitEventLines(const WCHAR* text, int width, int pageLines);

class CEvMessageWindow : public CEvWindow {
    DECLARE_DYNAMIC(CEvMessageWindow)
public:
    static constexpr int kLineHeight = 18;
    static constexpr D3DCOLOR kNameColour = 0xFF80AAFF;

    void OnCreate() override;
    void BuildFrame() override;
    void Reset() override;
    void Clear() override;
    int IsInputEnabled(POINT) override { return IsWindowEnabled() ? 1 : 0; }
    int OnLButtonDblClk(UINT flags, POINT at) override;
    int OnLButtonDown(UINT flags, POINT at) override;
    int OnRButtonDblClk(UINT flags, POINT at) override;
    int OnRButtonDown(UINT flags, POINT at) override;
    HRESULT OnEffectStart(IEvEffect* effect) override;
    HRESULT OnEffectStep(IEvEffect* effect) override;
    HRESULT OnEffectEnd(IEvEffect* effect) override;

    virtual CEvEffect* FadeInName(LONG ms);
    virtual CEvEffect* FadeOutName(LONG ms);
    virtual CEvEffect* FadeInText(LONG ms);
    virtual CEvEffect* FadeOutText(LONG ms);
    virtual void StartClickWait(LONG interval);
    void StopClickWait();

    // The name on the first line, the text paged below it; the first page
    // fades in.
    void SetText(const WCHAR* name, const WCHAR* text, const RECT& rect);
    // The page (and after the last page the name) fades out; 0 when nothing
    // is shown.
    int Advance();
    BOOL HasMoreLines() const { return !m_waiting.empty(); }
    int GetLinesPerPage() const { return (m_rcText.bottom - m_rcText.top + 2) / kLineHeight; }
    const std::u16string& GetShownText() const { return m_shown; }
    const std::vector<CDrawPrimitive*>& GetPagePrimitives() const { return m_page; }
    CDrawPrimitive* GetNamePrimitive() const { return m_pName; }
    const RECT& GetTextRect() const { return m_rcText; }
    CDrawPrimitive* GetMarker(int which) const { return m_pMarkers[which]; }

private:
    void ShowPage();
    void RemovePage();
    void RemoveName();

    std::u16string m_name;
    std::u16string m_shown;
    CDrawPrimitive* m_pName = nullptr;
    std::vector<CDrawPrimitive*> m_page;
    std::vector<std::u16string> m_waiting;
    RECT m_rcText{0, 0, 0, 0};
    CEvEffect* m_pMarkerFlash = nullptr;  // one reference held
    CDrawPrimitive* m_pMarkers[2] = {nullptr, nullptr};
};

// The frames of an animated picture (still cache 3, group 5).
class CEvAnimation : public CObject {
    DECLARE_DYNAMIC(CEvAnimation)
public:
    struct SFrame {
        LONG picture;
        LONG ms;
    };
    void Serialize(CArchive&) override {}
    void AddFrame(LONG picture, LONG ms) { m_frames.push_back({picture, ms}); }
    void SetLoop(BOOL loop) { m_bLoop = loop ? 1 : 0; }
    void Rewind() { m_nIndex = 0; }
    void Reset();
    int GetCount() const { return static_cast<int>(m_frames.size()); }
    BOOL GetCurrent(LONG* picture, LONG* ms) const;
    // The next frame; after the last the first when looping, else FALSE.
    BOOL Advance();
    LONG GetIndex() const { return m_nIndex; }

private:
    BYTE m_bLoop = 0;
    LONG m_nIndex = 0;
    std::vector<SFrame> m_frames;
};

// What the cut-in and the pop-up share: an auto timer, a frame timer and the
// animated picture (primitive id 1).
class CEvTimedTextWindow : public CEvWindow {
    DECLARE_DYNAMIC(CEvTimedTextWindow)
public:
    static constexpr DWORD kPictureId = 1;

    void StartAutoTimer(LONG ms);
    void StartFrameTimer(LONG ms);
    void StopAutoTimer() { StopTimer(m_pAutoTimer); }
    void StopFrameTimer() { StopTimer(m_pFrameTimer); }
    BOOL IsAutoTimerRunning() const { return m_pAutoTimer != nullptr; }
    const CEvAnimation& GetAnimation() const { return m_animation; }
    // A click of either button, single or double, advances the text.
    int OnLButtonDblClk(UINT flags, POINT at) override;
    int OnLButtonDown(UINT flags, POINT at) override;
    int OnRButtonDblClk(UINT flags, POINT at) override;
    int OnRButtonDown(UINT flags, POINT at) override;
    virtual void Advance() = 0;

protected:
    // The frame time is over: the next frame's picture (a non-looping
    // animation stops on its last frame).
    void NextFrame();
    // The picture of the current frame at the place of this window's kind.
    virtual void AddFramePicture() = 0;
    // Starts the frame timer on the current frame's time.
    void StartCurrentFrame();
    void ClearTimers();

    CEvAnimation m_animation;

private:
    void StopTimer(CEvEffect*& timer);

    CEvEffect* m_pAutoTimer = nullptr;   // one reference held
    CEvEffect* m_pFrameTimer = nullptr;  // one reference held
};

class CEvCutInWindow : public CEvTimedTextWindow {
    DECLARE_DYNAMIC(CEvCutInWindow)
public:
    static constexpr int kLineHeight = 20;
    static constexpr D3DCOLOR kNameColour = 0xFF80FFFF;

    int IsInputEnabled(POINT) override { return IsWindowEnabled() ? 1 : 0; }
    void Clear() override;
    HRESULT OnEffectStart(IEvEffect* effect) override;
    HRESULT OnEffectStep(IEvEffect* effect) override;
    HRESULT OnEffectEnd(IEvEffect* effect) override;

    virtual CEvEffect* SlideIn(LONG ms);
    virtual CEvEffect* SlideOut(LONG ms);
    virtual CEvEffect* FadeInText(LONG ms);
    virtual CEvEffect* FadeOutText(LONG ms);

    void SetCutIn(LONG portrait, const WCHAR* name, const WCHAR* text, float seconds);
    void SetCutInBody(LONG picture, const WCHAR* text, float seconds);
    void SetCutInAnimation(const CEvAnimation& animation, const WCHAR* text, float seconds);
    void Advance() override;

    RECT GetTextRect() const;
    int GetLinesPerPage() const { return (GetTextRect().bottom - GetTextRect().top + 4) / kLineHeight; }
    BOOL IsBodyLayout() const { return m_bBody; }
    const std::u16string& GetShownText() const { return m_shown; }
    const std::vector<CDrawPrimitive*>& GetPagePrimitives() const { return m_page; }
    size_t GetWaitingCount() const { return m_waiting.size(); }
    LONG GetAutoAdvanceTime() const { return m_nAutoTime; }

protected:
    void AddFramePicture() override;

private:
    void Page(const WCHAR* text, float seconds);
    void ShowPage(BOOL opaque);
    void RemovePage();

    BYTE m_bBody = 0;
    std::u16string m_name;
    std::u16string m_shown;
    std::vector<std::u16string> m_waiting;
    std::vector<CDrawPrimitive*> m_page;
    LONG m_nAutoTime = 0;
};

class CEvChoiceWindow : public CEvWindow {
    DECLARE_DYNAMIC(CEvChoiceWindow)
public:
    static constexpr D3DCOLOR kQuestionColour = 0xFF54CDFF;

    void OnCreate() override;
    void Reset() override;
    void OnCommand(int id, int code, int value) override;
    HRESULT OnEffectStart(IEvEffect* effect) override;
    HRESULT OnEffectEnd(IEvEffect* effect) override;

    virtual CEvEffect* Open(LONG ms);
    // (The window library's Close is the user's close.)
    virtual CEvEffect* FadeClose(LONG ms);
    void SetChoices2(const WCHAR* question, const WCHAR* a1, const WCHAR* a2);
    void SetChoices3(const WCHAR* question, const WCHAR* a1, const WCHAR* a2, const WCHAR* a3);
    void SetChoices4(const WCHAR* question, const WCHAR* a1, const WCHAR* a2, const WCHAR* a3, const WCHAR* a4);
    LONG GetResult() const { return m_nResult; }

private:
    void SetChoices(const WCHAR* question, const WCHAR* const* answers, int count);

    LONG m_nResult = -1;
};

class CEvPopUpWindow : public CEvTimedTextWindow {
    DECLARE_DYNAMIC(CEvPopUpWindow)
public:
    int IsInputEnabled(POINT) override { return IsWindowEnabled() ? 1 : 0; }
    void Clear() override;
    HRESULT OnEffectStart(IEvEffect* effect) override;
    HRESULT OnEffectEnd(IEvEffect* effect) override;

    virtual CEvEffect* Open(LONG ms);
    // (The window library's Close is the user's close.)
    virtual CEvEffect* FadeClose(LONG ms);
    void Show(const WCHAR* text, float seconds);
    void ShowPicture(LONG picture, const WCHAR* text, float seconds);
    void ShowAnimation(const CEvAnimation& animation, const WCHAR* text, float seconds);
    void Advance() override;

    BOOL IsPictureLayout() const { return m_bPicture; }
    const std::u16string& GetText() const { return m_text; }
    LONG GetAutoCloseTime() const { return m_nAutoClose; }

protected:
    void AddFramePicture() override;

private:
    void Build(const WCHAR* text, float seconds);
    void AddText(const WCHAR* text);

    BYTE m_bPicture = 0;
    std::u16string m_text;
    LONG m_nAutoClose = 0;
};
