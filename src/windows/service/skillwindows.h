// The teacher's two skill windows. The learn window lists the skills the
// character teaches with their cost, requirements and prerequisites and
// learns the chosen one at once; the forget window lists the player's
// skills with rank and experience and forgets the chosen one after a
// question. Both hand the skill id to the command controller, which sends
// it and ends the command (and so the window). The request carries the id
// in one byte: a skill whose id does not fit is refused before anything is
// sent, with the error box whose OK ends the command.
#pragma once

#include "game/model/skillinfo.h"
#include "ui/commandwindow.h"
#include "ui/ryskilllistbox.h"
#include "ui/rytextbox.h"

class CGameCore;

// What the twins share: the skill list, the description box, the counts
// and the submit road.
class CSelectSkillWindowBase : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectSkillWindowBase)
public:
    enum { WINDOW_ID = 30012, ID_OK = 12000, ID_CANCEL = 12001, ID_LIST = 14000, ID_DESCRIPTION = 17011 };
    enum { ID_QUESTION = 10036 };
    enum : DWORD { ID_DETAILS = 0x80000000u, ID_STATUS = 0x90000000u, ID_HELP = 0x10000000u };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;
    // The largest skill id the request's byte carries.
    static constexpr DWORD kLargestSentId = 0xFF;

    CSelectSkillWindowBase(const CGameCore* core, const CSkillDataArray& skills, int held, int maximum);
    ~CSelectSkillWindowBase() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    int GetWindowId() const override { return WINDOW_ID; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnTimer(DWORD ms) override;

    // The selected skill; null when none is.
    const CSkillData* SelectedSkill() const;
    virtual void DrawDetails() = 0;
    int GetHeld() const { return m_nHeld; }
    int GetMaximum() const { return m_nMaximum; }
    CRySkillListBox& GetList() { return m_list; }
    CRyTextBox& GetDescription() { return m_description; }
    // The help text of a hover part's user value; empty for none.
    virtual CString HelpText(DWORD user) const = 0;

protected:
    struct SLayout {
        LONG width, height;
        RECT list;
        int listMode;
        RECT description;
        int dividerX, dividerHeight;
        int titleWidth;
        int captionX;
        DWORD lowerCaption;
    };
    virtual const SLayout& Layout() const = 0;
    virtual int CommandCode() const = 0;
    // The fixed rows beside the common ones (count and purse).
    virtual void DrawFixedRows(CRyDrawLink& list) = 0;
    // Hands the skill to the controller, or refuses an id the request
    // cannot carry (1139 in the error box, nothing sent).
    void Submit(const CSkillData& skill);
    // Removes the details and shows the selected skill's description.
    CRyDrawLink* BeginDetails();
    void EnableOk(BOOL enable);
    DWORD PlayerValue(int index) const;
    LONGLONG Purse() const;

    const CGameCore* m_pCore;
    CSkillDataArray m_skills;
    int m_nHeld;
    int m_nMaximum;
    CRySkillListBox m_list;
    CRyTextBox m_description;
};

class CSelectSkillLearnWindow : public CSelectSkillWindowBase {
    DECLARE_DYNAMIC(CSelectSkillLearnWindow)
public:
    int GetCloseCommandId() const override { return ID_CANCEL; }
    using CSelectSkillWindowBase::CSelectSkillWindowBase;
    ~CSelectSkillLearnWindow() override;
    const char* GetWindowClassName() const override { return "CSelectSkillLearnWindow"; }
    void OnCommand(int id, int code, int value) override;
    void DrawDetails() override;
    // A skill is selected, selectable and paid for by the purse, and a
    // skill slot is free.
    BOOL CanLearn() const;
    CString HelpText(DWORD user) const override;

protected:
    const SLayout& Layout() const override;
    int CommandCode() const override { return 22; }
    void DrawFixedRows(CRyDrawLink& list) override;
};

class CSelectSkillForgetWindow : public CSelectSkillWindowBase {
    DECLARE_DYNAMIC(CSelectSkillForgetWindow)
public:
    int GetCloseCommandId() const override { return ID_CANCEL; }
    using CSelectSkillWindowBase::CSelectSkillWindowBase;
    ~CSelectSkillForgetWindow() override;
    const char* GetWindowClassName() const override { return "CSelectSkillForgetWindow"; }
    void OnCommand(int id, int code, int value) override;
    void DrawDetails() override;
    BOOL CanForget() const;
    void AskConfirm();
    void CloseConfirm();
    CYesNoWindow& GetQuestion() { return m_question; }
    CString HelpText(DWORD user) const override;

protected:
    const SLayout& Layout() const override;
    int CommandCode() const override { return 23; }
    void DrawFixedRows(CRyDrawLink& list) override;

private:
    CYesNoWindow m_question;
};
