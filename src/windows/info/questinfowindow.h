// The quest information window of the own menu: a two-cell grid switches
// between the own view (the taken quest's header, its outline with place,
// kind, level stars, rewards and required skills, and its steps) and the
// party view (the other members' quests). The quest can be given up after
// a question; destroying the window clears the quest records.
#pragma once

#include "game/model/questrecord.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "ui/selectgrid.h"

class CGameCore;
class CRyParty;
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
    // The step places the step pane holds, the final entry included.
    static constexpr int kStepPlaces = 10;
    static constexpr int kPaneX = 96;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;
    static constexpr D3DCOLOR kFinishedMark = 0xA0FFFFFF;
    enum : DWORD { ID_PANE = 0x40000000u, ID_TIP = 0x80000000u, ID_SKILL = 0x20000000u };
    // Progress kinds.
    enum { KIND_STEPS = 0, KIND_ITEMS = 1, KIND_WAR = 2 };

    // quest: the records the answer refreshed (cleared when the window
    // goes); party: the player's party (none = no party).
    CQuestInfoWindow(const CGameCore* core, CQuestRecord* quest, const CRyParty* party);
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
    // Shows a step place (the final entry's is the last one).
    void ShowStep(int index);

    // The own character's entry; null when the list lacks it.
    const CQuestPartyInfo* FindPartyInfo(DWORD id) const;
    BOOL IsOwnView() const { return m_bOwnView; }
    BOOL IsQuestionOpen() const { return m_bQuestion; }
    int GetStep() const { return m_nStep; }
    // The step places shown: at most kStepPlaces.
    int GetStepPlaces() const { return m_nPlaces; }
    // The progress kind the records give.
    int GetProgressKind() const;
    // The held and needed counts of an item collection.
    DWORD GetItemsHeld() const;
    CQuestInfoPartyChild& GetGrid() { return m_grid; }
    CYesNoWindow& GetQuestion() { return m_question; }
    CSprite* GetFinishedGlow() const { return m_pGlow; }

private:
    const CQuestInfoStep* StepAt(int index) const;
    void DrawOwnView(const CQuestPartyInfo* entry);
    void DrawOutline();
    void DrawSteps(BOOL finished);
    void DrawMembers();
    int OwnStill() const;

    const CGameCore* m_pCore;
    CQuestRecord* m_pQuest;
    const CRyParty* m_pParty;
    BOOL m_bOwnView = TRUE;
    BOOL m_bQuestion = FALSE;
    int m_nStep = 0;
    int m_nPlaces = 0;
    CQuestInfoPartyChild m_grid;
    CQuestPartyInfoList m_list;
    CYesNoWindow m_question;
    CSprite* m_pGlow = nullptr;
};
