// The bank's insurance window: the 21 plans (0 is no insurance) in a list,
// the player's current plan greyed and not choosable, the chosen plan's two
// amounts beside it. Cancelling the insurance (plan 0) asks first; any
// other plan goes to the command controller at once, which sends it and
// ends the command.
#pragma once

#include <vector>

#include "game/model/bankdata.h"
#include "ui/commandwindow.h"
#include "ui/selectlist.h"

class CGameCore;

class CListInsuranceItem : public CSelectListItem {
public:
    static constexpr D3DCOLOR kGrey = 0xFF909090;
    CListInsuranceItem(const CInsuranceData* plan, BOOL selectable);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CInsuranceData& GetPlan() const { return *m_pPlan; }

private:
    const CInsuranceData* m_pPlan;
    BOOL m_bSelectable;
};

class CListInsuranceChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListInsuranceChild)
public:
    CListInsuranceChild() : CListBaseChild(48) {}
    ~CListInsuranceChild() override;
    // The list's own copy of the plans, one row each; the plan at the
    // index notChoosable (if any) greyed.
    void Fill(const CInsuranceDataArray& plans, int notChoosable);

private:
    CInsuranceDataArray m_plans;
};

class CSelectInsuranceWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectInsuranceWindow)
public:
    enum { WINDOW_ID = 30032, ID_OK = 12000, ID_CANCEL = 12001, ID_LIST = 20037, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_DETAILS = 0x80000000u, ID_PURSE_ROW = 0x10000000u };

    CSelectInsuranceWindow(const CGameCore* core, const CSelectInsuranceData& data);
    ~CSelectInsuranceWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectInsuranceWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    // The selected plan, null without a selection.
    const CInsuranceData* SelectedPlan() const;
    // 424 over the purse row, else 0.
    DWORD HelpTextAt(POINT client) const;
    CListInsuranceChild& GetList() { return m_list; }
    CYesNoWindow& GetQuestion() { return m_question; }

private:
    void UpdateDetails();
    void Choose();
    void AskCancel();
    void CloseQuestion();

    const CGameCore* m_pCore;
    CSelectInsuranceData m_data;
    int m_nColumn = 0;
    CListInsuranceChild m_list;
    CYesNoWindow m_question;
};
