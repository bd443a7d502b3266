// The assistants' positions aboard: for the assistant of the chosen tab the
// six positions with its aptitude for each, the current choice and the
// positions the other assistant holds marked, and the skills it would use
// in the chosen position. OK sends the changed positions and ends the
// command.
#pragma once

#include <vector>

#include "game/model/tavern.h"
#include "ui/commandwindow.h"
#include "ui/selectlist.h"
#include "windows/service/assistantcells.h"

class CGameCore;

// One row of the position list.
struct CAssistantPositionInfo {
    DWORD position = 0;
    int aptitude = -1;
    CString name;
    BOOL current = FALSE;
    BOOL allowed = TRUE;
};

class CListAssistantPositionItem : public CSelectListItem {
public:
    explicit CListAssistantPositionItem(const CAssistantPositionInfo* row);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    const CAssistantPositionInfo* m_pRow;
};

class CListAssistantPositionChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListAssistantPositionChild)
public:
    CListAssistantPositionChild() : CListBaseChild(16) {}
    ~CListAssistantPositionChild() override;
    // The list's own copy of the rows, each at least 172 wide and 40 wider
    // than its name; the scroll positions kept.
    void Fill(const std::vector<CAssistantPositionInfo>& rows);
    const std::vector<CAssistantPositionInfo>& GetRows() const { return m_rows; }

private:
    std::vector<CAssistantPositionInfo> m_rows;
};

class CAssistantChangePositionWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CAssistantChangePositionWindow)
public:
    enum { WINDOW_ID = 30064, ID_OK = 12000, ID_CANCEL = 12001, ID_TAB = 12002, ID_LIST = 14000 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_BLUE_LINE = 0x10000000u, ID_SLOT = 0x20000000u, ID_LINE = 0x40000000u, ID_SKILLS = 0x80000000u };

    CAssistantChangePositionWindow(const CGameCore* core, const CAssistantPositionData& data);
    ~CAssistantChangePositionWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CAssistantChangePositionWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnEnable(int enabled) override;
    void OnSize(int moved, int resized) override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    int GetSelected() const { return m_nSelected; }
    int GetChosen(int slot) const { return m_nChosen[slot]; }
    BOOL IsChanged() const { return m_bChanged; }
    const std::vector<assistantcells::SSkill>& GetSkills() const { return m_skills; }
    CListAssistantPositionChild& GetList() { return m_list; }
    // Whether the slot may take the position: not when the other slot's
    // assistant has chosen it.
    BOOL Allowed(int slot, int position) const;

private:
    const CAssistantSkills* Record(int slot) const;
    void RefreshAll();
    void BuildList();
    void DrawSlot();
    void UpdateRows();
    void UpdateOk();
    void Submit();

    const CGameCore* m_pCore;
    int m_nChosen[2] = {0, 0};
    BOOL m_bRefreshed = FALSE;
    BOOL m_bChanged = FALSE;
    CAssistantPositionData m_data;
    std::vector<CAssistantPositionInfo> m_rows;
    std::vector<assistantcells::SSkill> m_skills;
    CDxWindow* m_pTabs[2] = {nullptr, nullptr};
    int m_nSelected = -1;
    CListAssistantPositionChild m_list;
    const CDrawPrimitive* m_pHovered = nullptr;
};
