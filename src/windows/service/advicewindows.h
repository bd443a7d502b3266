// The advice windows of the town office: the town advice window names one
// town (or no town) as the player's advice and shows beside the list the
// chosen town's political state and the influence of the seven nations in
// it; the union advice window names one nation (or none). Both ask a
// question before the controller sends the choice and ends the command.
// The influence list is shared with the investment windows.
#pragma once

#include <vector>

#include "game/model/tavern.h"
#include "ui/commandwindow.h"
#include "ui/selectlist.h"

class CGameCore;

// ---- Influence list ------------------------------------------------------------------------------

// One nation's influence: nation, value and gold amount (0xFFFFFFFF:
// unknown).
class CListInfluenceItem : public CSelectListItem {
public:
    explicit CListInfluenceItem(const CInfluence* influence);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    const CInfluence* m_pInfluence;
};

class CListInfluenceChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListInfluenceChild)
public:
    enum { ID = 14001 };
    enum : DWORD { STYLE = 0x20020 };
    static constexpr DWORD kUnknown = 0xFFFFFFFFu;
    CListInfluenceChild() : CListBaseChild(16) {}
    ~CListInfluenceChild() override;
    // Replaces the rows with one per entry of the list's own copy, keeping
    // the scroll positions within the new range.
    void Fill(const CInfluenceArray& influences);

private:
    std::vector<CInfluence> m_influences;
};

// The seven influences of an advice town as influence entries.
CInfluenceArray TownInfluences(const CAdviceTown& town);

// ---- Town advice ---------------------------------------------------------------------------------

struct CAdviceInfo {
    DWORD townId = 0;
    DWORD value = 0;
    DWORD canAdvise = 0;
};

class CListAdviceItem : public CSelectListItem {
public:
    CListAdviceItem(const CGameCore* core, const CAdviceInfo& info);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    const CGameCore* m_pCore;
    CAdviceInfo m_info;
};

class CListAdviceChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListAdviceChild)
public:
    CListAdviceChild() : CListBaseChild(48) {}
    ~CListAdviceChild() override;
};

// What both advice windows share: a list of choices, the question that
// asks for the chosen one, and the command ended with the choice's key, or
// with -1 when the window closes.
class CAdviceChoiceWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CAdviceChoiceWindow)
public:
    enum { ID_OK = 12000, ID_CANCEL = 12001, ID_LIST = 14000, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CANCEL; }

    int Close(int withSound) override;
    void OnCommand(int id, int code, int value) override;

    // The current choice's name.
    virtual CString ChoiceName() const = 0;
    CYesNoWindow& GetQuestion() { return m_question; }

protected:
    // Whether the choices may be taken at all (else a choice is refused
    // with a sound).
    virtual BOOL CanChoose() const = 0;
    virtual int ListSelection() const = 0;
    // The selection changed (nothing in the base).
    virtual void OnChoiceChanged() {}
    // The current choice's key.
    virtual int ChoiceKey() const = 0;
    // Ends the command with a choice's key, -1 for none.
    virtual void SubmitChoice(int key) = 0;
    void AskChoice();
    void CloseQuestion();

    int m_nSelected = 0;
    CYesNoWindow m_question;
};

class CSelectAdviceWindow : public CAdviceChoiceWindow {
    DECLARE_DYNAMIC(CSelectAdviceWindow)
public:
    enum { WINDOW_ID = 30029 };
    enum : DWORD { ID_HEADER = 0x80000000u };
    static constexpr D3DCOLOR kGrey = 0xFFA6A6A6;

    CSelectAdviceWindow(const CGameCore* core, const CAdviceTownArray& towns);
    ~CSelectAdviceWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectAdviceWindow"; }
    void OnCreate() override;

    // The choice at the selected index, else the last one (no town).
    const CAdviceTown& CurrentChoice() const;
    // The current choice's town name (text 905 for no town).
    CString ChoiceName() const override;
    CListAdviceChild& GetList() { return m_list; }
    CListInfluenceChild& GetInfluences() { return m_influences; }

private:
    BOOL CanChoose() const override { return m_towns.m_dwFlag != 0; }
    int ListSelection() const override { return m_list.GetCurSel(); }
    void OnChoiceChanged() override { ShowTown(); }
    int ChoiceKey() const override { return int(CurrentChoice().m_dwTown); }
    void SubmitChoice(int key) override;
    void ShowTown();

    const CGameCore* m_pCore;
    CAdviceTownArray m_towns;
    std::vector<CAdviceInfo> m_rows;
    CListAdviceChild m_list;
    CListInfluenceChild m_influences;
};

// ---- Union advice --------------------------------------------------------------------------------

struct CAdviceUnionInfo {
    DWORD nation = 0;
    DWORD value = 0;
    DWORD canAdvise = 0;
};

class CListAdviceUnionItem : public CSelectListItem {
public:
    CListAdviceUnionItem(const CGameCore* core, const CAdviceUnionInfo& info);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    const CGameCore* m_pCore;
    CAdviceUnionInfo m_info;
};

class CListAdviceUnionChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListAdviceUnionChild)
public:
    CListAdviceUnionChild() : CListBaseChild(48) {}
    ~CListAdviceUnionChild() override;
};

class CSelectAdviceUnionWindow : public CAdviceChoiceWindow {
    DECLARE_DYNAMIC(CSelectAdviceUnionWindow)
public:
    enum { WINDOW_ID = 30030 };

    CSelectAdviceUnionWindow(const CGameCore* core, const CAdviceUnionNationArray& nations);
    ~CSelectAdviceUnionWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectAdviceUnionWindow"; }
    void OnCreate() override;

    const CAdviceUnionNation& CurrentChoice() const;
    CString ChoiceName() const override;
    CListAdviceUnionChild& GetList() { return m_list; }

private:
    BOOL CanChoose() const override { return m_nations.m_dwFlag != 0; }
    int ListSelection() const override { return m_list.GetCurSel(); }
    int ChoiceKey() const override { return int(CurrentChoice().m_dwNation); }
    void SubmitChoice(int key) override;

    const CGameCore* m_pCore;
    CAdviceUnionNationArray m_nations;
    std::vector<CAdviceUnionInfo> m_rows;
    CListAdviceUnionChild m_list;
};
