// The tavern's assistant recruitment: up to ten candidates in a list, the
// hiring cost against the purse below them, and the chosen candidate hired
// after a question through the command controller, which sends the hire and
// ends the command.
#pragma once

#include <vector>

#include "game/model/tavern.h"
#include "ui/commandwindow.h"
#include "ui/selectlist.h"

class CGameCore;

// One row of the candidate list.
struct CAssistantRecruitInfo {
    DWORD id = 0;
    DWORD nation = 0;
    DWORD job = 0;
    CString name;
};

class CListAssistantRecruitItem : public CSelectListItem {
public:
    CListAssistantRecruitItem(const CGameCore* core, const CAssistantRecruitInfo* row);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    const CGameCore* m_pCore;
    const CAssistantRecruitInfo* m_pRow;
};

class CListAssistantRecruitChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListAssistantRecruitChild)
public:
    CListAssistantRecruitChild() : CListBaseChild(48) {}
    ~CListAssistantRecruitChild() override;
    // The list's own copy of the rows, one row each, each at least 240 wide
    // and 80 wider than its name; the scroll positions kept.
    void Fill(const CGameCore* core, const std::vector<CAssistantRecruitInfo>& rows);

private:
    std::vector<CAssistantRecruitInfo> m_rows;
};

// The cost and purse panel under the list.
class CAssistantRecruitGoldChird : public CRyBaseWindow {
    DECLARE_DYNAMIC(CAssistantRecruitGoldChird)
public:
    enum : DWORD { ID_COST = 0x80000000u, ID_PURSE = 0x10000000u };
    ~CAssistantRecruitGoldChird() override;
    using CRyBaseWindow::Create;
    BOOL CreateWith(const CGameCore* core, const CAssistantList& data, CDxWindow* parent);
    void SetData(const CAssistantList& data);
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}

private:
    void Draw();

    const CGameCore* m_pCore = nullptr;
    CAssistantList m_data;
};

class CAssistantRecruitWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CAssistantRecruitWindow)
public:
    enum { WINDOW_ID = 30116, ID_HIRE = 12000, ID_CANCEL = 12001, ID_LIST = 14000, ID_GOLD = 20054 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum { ID_QUESTION = 10036 };
    enum : DWORD { ID_LABELS = 0x40000000u };

    CAssistantRecruitWindow(const CGameCore* core, const CAssistantList& data);
    ~CAssistantRecruitWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CAssistantRecruitWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD) override {}

    // The record's trailing values by meaning: whom the hire names, and the
    // cost of any candidate.
    DWORD HireTarget() const { return m_data.m_dwTrailing[0]; }
    LONG Cost() const { return LONG(m_data.m_dwTrailing[1]); }
    int GetSelected() const { return m_nSelected; }
    const std::vector<CAssistantRecruitInfo>& GetRows() const { return m_rows; }
    CListAssistantRecruitChild& GetList() { return m_list; }
    CAssistantRecruitGoldChird& GetGold() { return m_gold; }
    CYesNoWindow& GetQuestion() { return m_question; }

private:
    void Refresh();
    void UpdateOk();
    void Ask();
    BOOL CanHire() const;

    const CGameCore* m_pCore;
    int m_nSelected = -1;
    BOOL m_bRefreshed = FALSE;
    CAssistantList m_data;
    std::vector<CAssistantRecruitInfo> m_rows;
    CListAssistantRecruitChild m_list;
    CAssistantRecruitGoldChird m_gold;
    CYesNoWindow m_question;
};
