// The job master's window: the offered jobs as rows (icon, name, cost),
// and for the selected job its cost, the skills that come with it and its
// requirements against the player's own values. Taking a job asks first;
// yes hands the job id to the command controller, which sends it and ends
// the command (and so the window).
#pragma once

#include "game/model/questitems.h"
#include "ui/commandwindow.h"
#include "ui/selectlist.h"

class CGameCore;

class CListJobItem : public CSelectListItem {
public:
    explicit CListJobItem(const CJobItem* job);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CJobItem& GetJob() const { return *m_pJob; }

private:
    const CJobItem* m_pJob;
};

class CListJobChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListJobChild)
public:
    enum { MIN_ROW_WIDTH = 244 };
    CListJobChild() : CListBaseChild(48) {}
    // The rows go before the copy they read.
    ~CListJobChild() override { EndFromDestructor(); }
    // One row per job of a copy of the list, in list order.
    void SetJobs(const CJobItemList& jobs);
    const CJobItem* SelectedJob() const;
    void OnHoverItem(CSelectListItem* row) override;

private:
    CJobItemList m_jobs;
};

class CSelectJobWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectJobWindow)
public:
    enum { WINDOW_ID = 30008, ID_TAKE = 12000, ID_CANCEL = 12001, ID_LIST = 14000, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD {
        ID_DETAILS = 0x80000000u,
        ID_REQUIREMENT = 0x90000000u,
        ID_SKILL = 0xA0000000u,
        ID_HELP = 0x10000000u,
        ID_SKILL_TIP = 0x20000000u,
    };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;

    // values: the player's values A, B and C.
    CSelectJobWindow(const CGameCore* core, const CJobItemList& jobs, const LONG (&values)[3]);
    ~CSelectJobWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    int GetWindowId() const override { return WINDOW_ID; }
    const char* GetWindowClassName() const override { return "CSelectJobWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    void DrawDetails();
    // A job is selected, available and paid for by the purse.
    BOOL CanTake() const;
    void AskConfirm();
    void CloseConfirm();
    CListJobChild& GetList() { return m_list; }
    CYesNoWindow& GetQuestion() { return m_question; }

private:
    LONGLONG Purse() const;

    const CGameCore* m_pCore;
    CJobItemList m_jobs;
    LONG m_values[3];
    CListJobChild m_list;
    CYesNoWindow m_question;
};
