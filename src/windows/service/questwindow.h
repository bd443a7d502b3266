// The quest giver's window: the quests on offer in a grid, the selected
// quest's place, kind, term, grade, marks, difficulty, rewards, required
// skills and description beside it, and the accept button. The window is
// opened with the quest ids only and fetches their details two at a time
// before it builds its content (or waits for them when the server sends
// them unasked). Accepting asks first when a required skill is missing;
// the command controller sends the quest id and ends the command.
#pragma once

#include <vector>

#include "game/model/questitems.h"
#include "ui/commandwindow.h"
#include "ui/rytextbox.h"
#include "ui/selectgrid.h"
#include "windows/common/detailfetch.h"

class CGameCore;
class CSprite;

class CGridQuestItem : public CSelectGridItem {
public:
    explicit CGridQuestItem(const CQuestItem* quest);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CQuestItem& GetQuest() const { return *m_pQuest; }

private:
    const CQuestItem* m_pQuest;
};

// Fills column by column.
class CGridQuestChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridQuestChild)
public:
    CGridQuestChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridQuestChild() override;
    int IsColumnFirst() override { return 1; }
    // One item per quest of the list (which must outlive the items).
    void Fill(const CQuestItemArray& quests);
};

class CSelectQuestWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectQuestWindow)
public:
    enum { WINDOW_ID = 30009, ID_ACCEPT = 12000, ID_CLOSE = 12001, ID_GRID = 20023, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { ID_DESCRIPTION = 17011 };
    enum : DWORD {
        ID_DETAILS = 0x80000000u,
        ID_HOVER = 0x10000000u,
        ID_SKILL = 0x20000000u,
        ID_TEXT = 0x40000000u,
    };
    enum { BATCH = 2 };
    static constexpr D3DCOLOR kMissing = 0xFFFF8080;

    CSelectQuestWindow(const CGameCore* core, const CSelectQuestData& data);
    ~CSelectQuestWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateAt(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectQuestWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    // The controller's delivery of a detail answer.
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // 1 taken (or not the window's), 0 refused: the command ends.
    int MergeDetails(const CQuestItemArray& quests, int serial, int result);
    void DrawDetails();
    void Accept();

    BOOL IsBuilt() const { return m_bBuilt; }
    const CQuestItemArray& GetQuests() const { return m_quests; }
    const CDetailFetch& GetFetch() const { return m_fetch; }
    CGridQuestChild& GetGrid() { return m_grid; }
    CRyTextBox& GetDescription() { return m_description; }
    CYesNoWindow& GetQuestion() { return m_question; }
    // The over-drawn copies of the two marks (null when not shown).
    CSprite* GetMarkGlow(int mark) const { return m_pGlow[mark ? 1 : 0]; }
    // The tooltip text of the client point: a skill name or a mark's text;
    // empty for none.
    CString TooltipAt(POINT client) const;

private:
    int RequestDetails(const std::vector<int>& batch);
    void BuildContent();
    const CQuestItem* SelectedQuest() const;
    void UpdateHover();

    const CGameCore* m_pCore;
    CQuestItemArray m_quests;
    DWORD m_dwTown = 0;
    BOOL m_bCanAccept = FALSE;
    BOOL m_bBuilt = FALSE;
    int m_nChosen = -1;
    CDetailFetch m_fetch{*this, BATCH};
    CRyTextBox m_description;
    CGridQuestChild m_grid;
    CYesNoWindow m_question;
    CSprite* m_pGlow[2] = {nullptr, nullptr};
};
