// The quest information window of the own menu: a two-cell grid switches
// between the own view (the taken quest's header, its outline with place,
// kind, level stars, rewards and required skills, and its steps) and the
// party view (the other members' quests). The quest can be given up after
// a question; destroying the window clears the quest records.
#pragma once

#include <memory>

#include "game/model/questrecord.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "ui/selectgrid.h"
#include "windows/info/questpanes.h"

class CGameCore;
class CRyParty;
class CRySocket;
class CSprite;

// Cell 0 the own view, cell 1 the party view.
class CQuestInfoPartyItem : public CSelectGridItem {
public:
    CQuestInfoPartyItem(int cell, int still);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    int GetCell() const { return m_nCell; }

private:
    int m_nCell;
    int m_nStill;
};

class CQuestInfoPartyChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CQuestInfoPartyChild)
public:
    CQuestInfoPartyChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CQuestInfoPartyChild() override;
    // The own cell, and the party cell when the list holds more than one
    // entry; ownStill is the own nation's picture number.
    void Fill(int entries, int ownStill);
};

class CQuestInfoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CQuestInfoWindow)
public:
    enum { WINDOW_ID = 30083, ID_GIVE_UP = 12000, ID_CLOSE = 12001, ID_GRID = 20023, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    // The step places the step pane holds, the final entry included.
    static constexpr int kStepPlaces = CQuestInfoProgressInfoChild::kStepPlaces;
    static constexpr int kPaneX = 96;
    static constexpr D3DCOLOR kShort = CQuestInfoOutlineChild::kShort;
    enum : DWORD { ID_SKILL = CQuestInfoOutlineChild::ID_SKILL };
    // Progress kinds.
    enum { KIND_STEPS = QUEST_PROGRESS_STEPS, KIND_ITEMS = QUEST_PROGRESS_ITEMS, KIND_WAR = QUEST_PROGRESS_WAR };

    // quest: the records the answer refreshed (cleared when the window
    // goes); party: the player's party (none = no party); socket: where
    // the war board's status request goes.
    CQuestInfoWindow(const CGameCore* core, CQuestRecord* quest, const CRyParty* party, CRySocket* socket = nullptr);
    ~CQuestInfoWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    int GetWindowId() const override { return WINDOW_ID; }
    const char* GetWindowClassName() const override { return "CQuestInfoWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    void SetPartyInfo(const CQuestPartyInfoList& list);
    void BuildPane();
    void AskGiveUp();

    // The own character's entry; null when the list lacks it.
    const CQuestPartyInfo* FindPartyInfo(DWORD id) const;
    BOOL IsOwnView() const { return m_bOwnView; }
    BOOL IsQuestionOpen() const { return m_bQuestion; }
    // The own view's pane (none in the party view).
    CQuestTabPane* GetPane() const { return m_pPane.get(); }
    // The party view's pane (none in the own view).
    CMemberQuestInfoChild* GetMemberPane() const { return m_pMembers.get(); }
    // The step pane of an ordinary quest; null for other kinds.
    CQuestInfoProgressInfoChild* GetStepPane() const;
    // The chosen step place and the places shown (at most kStepPlaces).
    int GetStep() const;
    int GetStepPlaces() const;
    // The progress kind the records give.
    int GetProgressKind() const;
    // The held and needed counts of an item collection.
    DWORD GetItemsHeld() const;
    CQuestInfoPartyChild& GetGrid() { return m_grid; }
    CYesNoWindow& GetQuestion() { return m_question; }
    CSprite* GetFinishedGlow() const { return m_pPane ? m_pPane->GetFinishedGlow() : nullptr; }

private:
    int OwnStill() const;

    const CGameCore* m_pCore;
    CQuestRecord* m_pQuest;
    const CRyParty* m_pParty;
    CRySocket* m_pSocket;
    BOOL m_bOwnView = TRUE;
    BOOL m_bQuestion = FALSE;
    CQuestInfoPartyChild m_grid;
    CQuestPartyInfoList m_list;
    CYesNoWindow m_question;
    std::unique_ptr<CQuestTabPane> m_pPane;
    std::unique_ptr<CMemberQuestInfoChild> m_pMembers;
};
