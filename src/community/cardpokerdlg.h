// The card poker dialog: two children, of which one shows at a time. The
// enter child (phase 1) lists the table's members with the ready and start
// buttons; the game child (phases 2 to 5) draws the players' rows with their
// cards, bets and moves, the exchange, call, raise and fold buttons, the
// thinking-time bar and the result. The windows keep no game data of their
// own: every frame the dialog takes the table's change flags and redraws
// what changed; every move goes out through the game socket's card requests.
#pragma once

#include "community/cardgamehost.h"
#include "community/cardpoker.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "ui/rybutton.h"
#include "ui/selectlist.h"

class CRyBar;
class CSprite;
class CStillSprite;

// The still of a card: 9999 for a card face down, else by suit and rank
// (the ace first in each suit's thousand).
DWORD GetCardStillNumber(BYTE card);

// A faceless button over one of the own cards.
class CCardDummyButton : public CRyButton {
    DECLARE_DYNAMIC(CCardDummyButton)
public:
    ~CCardDummyButton() override;
    void BuildFace() override {}
};

class CCardBaseDlg : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CCardBaseDlg)
};

class CCardPokerDlg;

class CCardPokerChildBase : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CCardPokerChildBase)
public:
    enum : int { ID_LEAVE = int(0x80000000u) };
    ~CCardPokerChildBase() override;
    void SetOwner(CCardPokerDlg* owner, const CCardGameHost::SLinks& links)
    {
        m_pOwner = owner;
        m_links = links;
    }
    // Every command button disabled; the leave button stays enabled.
    virtual void DisableButtons();
    void BuildFrame() override {}

protected:
    CCardPokerState& State() const { return *m_links.state; }
    // The leave question of the dialog, or the leave request at once.
    void Leave();
    void EnableButton(int id, BOOL enable);
    void ShowButton(int id, BOOL show);
    BOOL IsButtonLive(int id) const;

    CCardPokerDlg* m_pOwner = nullptr;
    CCardGameHost::SLinks m_links;
};

class CCardPokerCharaInfoListItem : public CSelectListItem {
public:
    CCardPokerCharaInfoListItem(const CCardGameHost::SLinks& links, int index, int extra);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    CCardGameHost::SLinks m_links;
    int m_nIndex;
};

class CCardPokerCharaInfoListChild : public CListBaseChild {
    DECLARE_DYNAMIC(CCardPokerCharaInfoListChild)
public:
    CCardPokerCharaInfoListChild() : CListBaseChild(48) {}
    ~CCardPokerCharaInfoListChild() override;
    void SetExtra(int extra) { m_nExtra = extra; }
    void OnTimer(DWORD ms) override;

private:
    int m_nExtra = 0;
};

class CCardPokerEnterChild : public CCardPokerChildBase {
    DECLARE_DYNAMIC(CCardPokerEnterChild)
public:
    enum { WINDOW_ID = 20059, ID_LIST = 14000 };
    enum : int { ID_START = int(0x80000001u), ID_READY = int(0x80000002u) };
    ~CCardPokerEnterChild() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    int GetExtra() const { return m_nExtra; }
    void UpdateEnter(DWORD flags);
    void Refresh();
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void DisableButtons() override;
    CCardPokerCharaInfoListChild& GetList() { return m_list; }

private:
    int m_nExtra = 0;
    CCardPokerCharaInfoListChild m_list;
};

// One card moving into its place.
struct SCardSlide {
    int startX = 0, startY = 0, endX = 0, endY = 0;
    int elapsed = 0, delay = 0;
    BOOL armed = FALSE, finished = FALSE, moving = FALSE;
    CDrawPrimitive* card = nullptr;
    CDrawPrimitive* marker = nullptr;
    int markerX = 0, markerY = 0;
};

class CCardPokerGameChild : public CCardPokerChildBase {
    DECLARE_DYNAMIC(CCardPokerGameChild)
public:
    enum { WINDOW_ID = 20060, WIDTH = 498, HEIGHT = 386, ID_CALC = 20061, ID_QUESTION = 10036 };
    enum : int {
        ID_EXCHANGE = int(0x80000001u),
        ID_CALL = int(0x80000002u),
        ID_RAISE = int(0x80000003u),
        ID_FOLD = int(0x80000004u),
        ID_CARD = int(0x80000005u),
    };
    enum : DWORD { USER_GOLD = 0x10000000u, USER_BET = 0x20000000u, USER_CARD = 0x30000000u, ID_ROW = 0x80000000u };
    enum { SLIDES = 25, BANNER_MS = 3500, REFRESH_MS = 1500, DEAL_STEP_MS = 250, SLIDE_START_X = 532 };
    static constexpr D3DCOLOR kMarkedTint = 0xFFFFBFA3;

    ~CCardPokerGameChild() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    void UpdateGame(DWORD flags);
    void Refresh();
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    void OnUpdate(DWORD ms) override;
    void OnShow(int code) override;
    void OnDestroy() override;
    void DisableButtons() override;

    const SCardSlide& GetSlide(int index) const { return m_slides[index]; }
    int GetBannerTimer() const { return m_nBannerMs; }
    CSprite* GetBanner() const { return m_pBanner; }
    CStillSprite* GetHandName(int row) const { return m_pHandName[row]; }
    CRyCalcWin& GetCalculator() { return m_calc; }
    CYesNoWindow& GetFoldQuestion() { return m_question; }
    BOOL IsBarShown() const { return m_bBarShown; }

private:
    // The rows in drawing order (the own row last): seat indices.
    int DrawOrder(int* seatsOut) const;
    void DrawTable(BOOL open, DWORD flags);
    void DrawRow(int row, const SCardPokerSeat& seat, int y, BOOL own, BOOL open);
    void DrawCards(int row, const SCardPokerSeat& seat, int y, BOOL own, BOOL open, DWORD flags);
    void AddThinkingBar();
    void HideCardControls();
    void BetButtons(BOOL* call, BOOL* fold, BOOL* raise);
    void ResetSlides();
    void StepSlides(DWORD ms);
    void CloseCalculator();
    void CloseFoldQuestion();

    CRyCalcWin m_calc;
    SCardSlide m_slides[SLIDES];
    CYesNoWindow m_question;
    CCardDummyButton m_cards[5];
    CRyBar* m_pBar = nullptr;
    BOOL m_bBarShown = FALSE;
    CDrawPrimitive* m_pWinner[5] = {};
    CStillSprite* m_pHandName[5] = {};
    CSprite* m_pBanner = nullptr;
    POINT m_bannerPos[3] = {};
    int m_nBannerMs = 0;
    int m_nRefreshMs = 0;
    BOOL m_bSliding = FALSE;
    // The flags of the last redraw (a deal or an exchange starts slides).
    DWORD m_dwDrawFlags = 0;
};

class CCardPokerDlg : public CCardBaseDlg {
    DECLARE_DYNAMIC(CCardPokerDlg)
public:
    enum { WINDOW_ID = 30126, WIDTH = 400, HEIGHT = 394, ID_QUESTION = 10036 };

    explicit CCardPokerDlg(const CCardGameHost::SLinks& links);
    ~CCardPokerDlg() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CCardPokerDlg"; }

    void OnTimer(DWORD ms) override;
    void OnScreenSizeChange() override;
    int Close(int byUser) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void BuildFrame() override {}

    // The leave question (27016 for the host, 27017 for the others).
    void AskLeave();
    void Layout();
    CCardPokerEnterChild& GetEnterChild() { return m_enter; }
    CCardPokerGameChild& GetGameChild() { return m_game; }
    CYesNoWindow& GetLeaveQuestion() { return m_question; }
    BOOL AreChildrenCreated() const { return m_bChildren; }

private:
    void CreateChildren();
    void CloseLeaveQuestion();

    CCardGameHost::SLinks m_links;
    CCardPokerEnterChild m_enter;
    CCardPokerGameChild m_game;
    CYesNoWindow m_question;
    BOOL m_bChildren = FALSE;
};
