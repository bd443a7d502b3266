// The panes of the quest information window's own view. Both quest panes
// carry a header and two tabs: the outline (place, kind, level stars,
// rewards, required skills, description) and the progress. An ordinary
// quest's progress is its step buttons with the chosen step's text (fetched
// from the server when a reached step has none yet) or the items to
// collect; a war quest's is the war board with the two sides, the shares,
// the strengths, the phase scores and the button that asks the server for
// the war status in the chat.
#pragma once

#include <memory>

#include "game/model/questitems.h"
#include "game/model/questrecord.h"
#include "ui/rybasewindow.h"
#include "ui/rybutton.h"
#include "ui/rytextbox.h"

class CGameCore;
class CRyParty;
class CRySocket;
class CSprite;
class CDrawPrimitive;

// What the panes read: the game core's tables, the quest records, the own
// entry, the party and the socket of the war board's chat request.
struct SQuestPaneSources {
    const CGameCore* core = nullptr;
    const CQuestRecord* quest = nullptr;
    const CQuestPartyInfo* entry = nullptr;
    const CRyParty* party = nullptr;
    CRySocket* socket = nullptr;
    DWORD ownId = 0;
};

// The progress kinds: steps, an item collection, a war.
enum { QUEST_PROGRESS_STEPS = 0, QUEST_PROGRESS_ITEMS = 1, QUEST_PROGRESS_WAR = 2 };
int GetQuestProgressKind(const CQuestProgress& progress);
// The held count of an item collection (0 for other kinds).
DWORD GetQuestItemsHeld(const CQuestProgress& progress);

// The board's record of a war: sides with allies and their strength
// values, the phases' counts, the share and the phase state.
CContestData MakeWarContest(const CQuestProgress& progress);

// Tab 0 of both quest panes.
class CQuestInfoOutlineChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CQuestInfoOutlineChild)
public:
    enum : DWORD { ID_PLACE = 0x10000000u, ID_SKILL = 0x20000000u, ID_TIP = 0x80000000u };
    enum { ID_TEXT = 17011 };
    static constexpr D3DCOLOR kShort = 0xFFFF8080;

    explicit CQuestInfoOutlineChild(const SQuestPaneSources& sources) : m_src(sources) {}
    ~CQuestInfoOutlineChild() override;
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}
    CRyTextBox& GetText() { return m_text; }

private:
    SQuestPaneSources m_src;
    CRyTextBox m_text;
};

// Tab 1 of an ordinary quest: ten step places (the final entry included),
// the chosen step's text, the state and the target.
class CQuestInfoProgressInfoChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CQuestInfoProgressInfoChild)
public:
    static constexpr int kStepPlaces = 10;
    enum { ID_STEP = 12000, ID_TEXT = 17011 };

    explicit CQuestInfoProgressInfoChild(const SQuestPaneSources& sources) : m_src(sources) {}
    ~CQuestInfoProgressInfoChild() override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}

    // Shows a place's text (the final entry's place is the last one);
    // asks the server for a reached step's missing text.
    void ShowStep(int index);
    int GetStep() const { return m_nStep; }
    int GetPlaces() const { return m_nPlaces; }
    BOOL IsWaitingForText() const { return m_bWaiting; }
    CRyTextBox& GetText() { return m_text; }
    CStillShadowLampButton& GetButton(int place) { return m_buttons[place]; }
    static DWORD GetStateTextId(DWORD state);

private:
    const CQuestInfoStep* StepAt(int index) const;
    void SelectFirstStep();

    SQuestPaneSources m_src;
    CStillShadowLampButton m_buttons[kStepPlaces];
    CRyTextBox m_text;
    int m_nPlaces = 0;
    int m_nStep = -1;
    BOOL m_bWaiting = FALSE;
    DWORD m_dwWaitingFor = 0;
};

// Tab 1 of an item collection: the item, its name and the held and needed
// counts, and the target.
class CQuestInfoProgressItemChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CQuestInfoProgressItemChild)
public:
    explicit CQuestInfoProgressItemChild(const SQuestPaneSources& sources) : m_src(sources) {}
    ~CQuestInfoProgressItemChild() override;
    void OnCreate() override;
    void BuildFrame() override {}

private:
    SQuestPaneSources m_src;
};

// Tab 1 of a war quest.
class CQuestInfoProgressGnbChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CQuestInfoProgressGnbChild)
public:
    enum { ID_CHECK = 10060 };
    enum : DWORD { ID_TIP = 0x80000000u, ID_DETAIL = 0x10000000u };
    enum { TIP_SIDE_A = 0, TIP_SIDE_B = 1, TIP_TOTAL = 2, TIP_PHASE_FIRST = 3 };
    static constexpr D3DCOLOR kShareA = 0xFFFF8080;
    static constexpr D3DCOLOR kShareB = 0xFF80AAFF;
    static constexpr int kShareBarWidth = 186;

    explicit CQuestInfoProgressGnbChild(const SQuestPaneSources& sources);
    ~CQuestInfoProgressGnbChild() override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}

    // Whether phase p's scores are shown.
    BOOL IsPhaseShown(int phase) const;
    const CContestData& GetContest() const { return m_contest; }
    const CDrawPrimitive* GetHovered() const { return m_pHovered; }
    // The button that asks for the war status (tip 900).
    CTextureCacheButton& GetCheckButton() { return m_check; }
    // The x where the caption rows and the score table begin.
    int GetScoreLeft() const { return m_nX0; }

private:
    void BuildBoard();
    int DrawSide(CRyDrawLink& list, int side, int x);

    SQuestPaneSources m_src;
    CContestData m_contest;
    CTextureCacheButton m_check;
    const CDrawPrimitive* m_pHovered = nullptr;
    DWORD m_dwTipOwner = 1;
    int m_nX0 = 0;
};

// The header, the tabs and the two tab panes of the own view.
class CQuestTabPane : public CRyBaseWindow {
    DECLARE_DYNAMIC(CQuestTabPane)
public:
    enum { ID_PANE = 30091, ID_OUTLINE = 30091, ID_PROGRESS = 30092, ID_TAB = 12000 };
    static constexpr int kWidth = 612;
    static constexpr int kHeight = 344;
    static constexpr D3DCOLOR kFinishedMark = 0xA0FFFFFF;

    explicit CQuestTabPane(const SQuestPaneSources& sources) : m_src(sources), m_outline(sources) {}
    ~CQuestTabPane() override;
    // At (left, top) of the parent, 612 x 344.
    BOOL CreatePane(POINT at, CDxWindow* parent);
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnEnable(int enable) override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}

    void SelectTab(int tab);
    int GetTab() const { return m_nTab; }
    CQuestInfoOutlineChild& GetOutline() { return m_outline; }
    CRyBaseWindow* GetProgress() const { return m_pProgress.get(); }
    CSprite* GetFinishedGlow() const { return m_pGlow; }
    BOOL IsNamed() const { return m_src.entry && !m_src.entry->m_strName.IsEmpty(); }
    BOOL IsFinished() const { return m_src.entry && m_src.entry->m_dwFlag; }

protected:
    virtual std::unique_ptr<CRyBaseWindow> MakeProgress() = 0;
    virtual int FirstTab() const = 0;
    // The parts of the header besides its line.
    virtual void BuildHeader(CRyDrawLink& list) = 0;
    // The finished mark with its blinking copy.
    void AddFinishedMark(CRyDrawLink& list, int x, int y);

    SQuestPaneSources m_src;

private:
    void DrawHeaderLine();

    CQuestInfoOutlineChild m_outline;
    std::unique_ptr<CRyBaseWindow> m_pProgress;
    CTextureCacheButton m_tabs[2];
    CSprite* m_pGlow = nullptr;
    CDrawPrimitive* m_pLine = nullptr;
    int m_nTab = 0;
};

// The own view of a quest of steps or of items.
class CCommonQuestInfoChild : public CQuestTabPane {
    DECLARE_DYNAMIC(CCommonQuestInfoChild)
public:
    enum : DWORD { ID_MARK = 0x80000000u };
    using CQuestTabPane::CQuestTabPane;

protected:
    std::unique_ptr<CRyBaseWindow> MakeProgress() override;
    int FirstTab() const override;
    void BuildHeader(CRyDrawLink& list) override;
    void OnTimer(DWORD ms) override;
};

// The own view of a war quest.
class CGnbQuestInfoChild : public CQuestTabPane {
    DECLARE_DYNAMIC(CGnbQuestInfoChild)
public:
    using CQuestTabPane::CQuestTabPane;

protected:
    std::unique_ptr<CRyBaseWindow> MakeProgress() override;
    int FirstTab() const override { return 1; }
    void BuildHeader(CRyDrawLink& list) override;
};

// The party view: every other member of the party whose quest the answer
// named, one framed row each, 72 pixels apart: the nation, the name, the
// quest (3112 without one) and the finished mark.
class CMemberQuestInfoChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CMemberQuestInfoChild)
public:
    enum { ID_PANE = 30091 };
    enum : DWORD { ID_ROW = 0x40000000u };
    static constexpr int kWidth = 612;
    static constexpr int kHeight = 344;
    static constexpr int kRowStep = 72;

    // The list and the party stay the caller's while the pane lives.
    CMemberQuestInfoChild(const CQuestPartyInfoList& list, const CRyParty* party, DWORD ownId);
    ~CMemberQuestInfoChild() override;
    BOOL CreatePane(POINT at, CDxWindow* parent);
    void OnCreate() override;
    void BuildFrame() override {}
    // The members shown.
    int GetRows() const { return m_nRows; }

private:
    const CQuestPartyInfoList& m_list;
    const CRyParty* m_pParty;
    DWORD m_dwOwn;
    int m_nRows = 0;
};
