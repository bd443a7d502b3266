// The player's skills from the own menu, on five tabs: the learned skills
// as a list and the skills of four categories as skill trees, with the
// selected skill's icon, name, description, point value, rank and
// experience, and its marker or its requirements and prerequisites; the
// number of learned skills against the maximum. The window is opened with
// the skill ids only and fetches their details 34 at a time, then builds
// its contents. The request names a skill by one byte: a skill whose id
// does not fit is not requested and shows from the skill table alone.
#pragma once

#include "game/model/skillinfo.h"
#include "ui/commandwindow.h"
#include "ui/rytextbox.h"
#include "windows/common/detailfetch.h"
#include "windows/common/skilldisplay.h"

class CGameCore;

class CSkillInfoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSkillInfoWindow)
public:
    enum { WINDOW_ID = 30096, ID_CLOSE = 12000, ID_TAB_FIRST = 12001, ID_TREE = 30097, ID_LIST = 30098 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { ID_DESCRIPTION = 17011, BATCH = 34 };
    static constexpr int TABS = 5;
    enum : DWORD { ID_DETAILS = 0x80000000u, ID_STATUS = 0x90000000u, ID_HELP = 0x10000000u };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;
    // The largest skill id the request's byte carries.
    static constexpr DWORD kLargestAskedId = 0xFF;

    CSkillInfoWindow(const CGameCore* core, const CSkillInfoItemArray& data);
    ~CSkillInfoWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    int GetWindowId() const override { return WINDOW_ID; }
    const char* GetWindowClassName() const override { return "CSkillInfoWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // 1 taken (or not the window's), 0 refused: the command ends.
    int MergeSkillDetails(const CSkillInfoItemArray& records, int serial, int result);
    void SelectTab(int tab);
    void DrawDetails();
    // The skill the details show; null for none.
    const CSkillInfoItem* SelectedSkill() const;
    CString HelpText(DWORD user) const;

    BOOL IsBuilt() const { return m_bBuilt; }
    int GetTab() const { return m_nTab; }
    int GetLearnedCount() const { return m_nLearned; }
    const CSkillInfoItemArray& GetSkills() const { return m_data; }
    const CSkillInfoItemArray& GetLearned() const { return m_learned; }
    // Category arrays 0, 1, 2 and 3 (categories 3 to 17).
    const CSkillInfoItemArray& GetCategory(int index) const { return m_categories[index]; }
    const CDetailFetch& GetFetch() const { return m_fetch; }
    CDisplaySkillChild& GetTree() { return m_tree; }
    CListSkillChild& GetList() { return m_list; }
    CRyTextBox& GetDescription() { return m_description; }
    int GetCursorMemory(int tab) const { return m_cursor[tab]; }
    int GetScrollMemory(int tab) const { return m_scroll[tab]; }

private:
    int RequestDetails(const std::vector<int>& batch);
    void SortIn(const CSkillInfoItem& skill, int category);
    void Build();
    void FillView();
    void SelectView();
    void SetTabChecks();
    void PlaceBackground();

    const CGameCore* m_pCore;
    CSkillInfoItemArray m_data;
    CSkillInfoItemArray m_learned;
    CSkillInfoItemArray m_categories[4];
    BOOL m_bBuilt = FALSE;
    int m_nTab = 0;
    int m_nLearned = 0;
    int m_cursor[TABS] = {-1, -1, -1, -1, -1};
    int m_scroll[TABS] = {0, 0, 0, 0, 0};
    CDetailFetch m_fetch{*this, BATCH};
    CDisplaySkillChild m_tree;
    CListSkillChild m_list;
    CRyTextBox m_description;
};
