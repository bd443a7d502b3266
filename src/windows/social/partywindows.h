// The party windows. The recruit window writes the own party's notice (a
// title, a comment, the nations that may join and an optional level
// condition) and posts or withdraws it; the join window shows another
// party's notice with its members and asks to join when the player meets
// the conditions; the leader and layoff windows hand the leadership to a
// member or dismiss one. Each hands its choice to the command controller,
// which sends it and ends the command (and so the window).
#pragma once

#include <vector>

#include "game/model/party.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "ui/rytextbox.h"
#include "ui/selectlist.h"

class CGameCore;

// ---- Member list ---------------------------------------------------------------------------------

// A member: nation still, name and the three levels with their icons. The
// member record's value is whether it may be chosen, its byte its nation.
class CListMemberItem : public CSelectListItem {
public:
    explicit CListMemberItem(const CPartyMemberItem* member);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    const CPartyMemberItem* m_pMember;
};

class CListMemberChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListMemberChild)
public:
    enum : DWORD { HELP_BIT = 0x10000000u };
    CListMemberChild() : CListBaseChild(48) {}
    ~CListMemberChild() override;
    // One row per member of the child's own copy, in order; a row's user
    // value is its index.
    void Fill(const CPartyMemberItemArray& members);
    const CPartyMemberItem* MemberAt(DWORD index) const
    {
        return index < m_members.size() ? &m_members[index] : nullptr;
    }
    const CPartyMemberItem* SelectedMember() const { return GetCurSel() >= 0 ? MemberAt(DWORD(GetCurSel())) : nullptr; }
    void OnTimer(DWORD ms) override;

private:
    std::vector<CPartyMemberItem> m_members;
};

inline BOOL IsMemberSelectable(const CPartyMemberItem& member) { return member.GetValue() != 0; }

// ---- Leader and layoff ---------------------------------------------------------------------------

class CPartyMemberWindowBase : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CPartyMemberWindowBase)
public:
    enum { WINDOW_ID = 30025, ID_OK = 12000, ID_CANCEL = 12001, ID_LIST = 14000, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

    explicit CPartyMemberWindowBase(const CPartyMemberItemArray& members);
    ~CPartyMemberWindowBase() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    void OnCreate() override;
    CListMemberChild& GetList() { return m_list; }
    BOOL IsOkEnabled();

protected:
    void EnableOk(BOOL on);

    CPartyMemberItemArray m_members;
    CListMemberChild m_list;
};

class CSelectLeaderWindow : public CPartyMemberWindowBase {
    DECLARE_DYNAMIC(CSelectLeaderWindow)
public:
    using CPartyMemberWindowBase::CPartyMemberWindowBase;
    ~CSelectLeaderWindow() override;
    const char* GetWindowClassName() const override { return "CSelectLeaderWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
};

class CSelectLayoffWindow : public CPartyMemberWindowBase {
    DECLARE_DYNAMIC(CSelectLayoffWindow)
public:
    using CPartyMemberWindowBase::CPartyMemberWindowBase;
    ~CSelectLayoffWindow() override;
    const char* GetWindowClassName() const override { return "CSelectLayoffWindow"; }
    int Close(int withSound) override;
    void OnCommand(int id, int code, int value) override;
    CYesNoWindow& GetQuestion() { return m_question; }

private:
    CYesNoWindow m_question;
};

// ---- Join ----------------------------------------------------------------------------------------

// The player's nation and three level values against a notice: the nation
// must be allowed while the condition mode is on (nations 1 to 6 only);
// then the level of the category (or the sum of the three levels' low 16
// bits for the total) must lie in the range. No category passes.
BOOL MeetsConditions(const CPartyRecruit& notice, BYTE nation, const LONG (&levels)[3]);

class CPartyJoinWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CPartyJoinWindow)
public:
    enum { WINDOW_ID = 30039, ID_OK = 12000, ID_CANCEL = 12001, ID_LIST = 14000, ID_COMMENT = 17011 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_NATION = 0x10000000u, ID_LEVEL = 0x20000000u };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;

    CPartyJoinWindow(const CGameCore* core, const CPartyRecruitData& data);
    ~CPartyJoinWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CPartyJoinWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    BOOL PlayerMeetsConditions() const;
    CListMemberChild& GetList() { return m_list; }

private:
    const CGameCore* m_pCore;
    CPartyRecruitData m_data;
    CRyTextBox m_comment;
    CListMemberChild m_list;
};

// ---- Recruit -------------------------------------------------------------------------------------

// The notice as request 12/1 carries it.
SPartyRecruitRecord MakeRecruitRecord(const CPartyRecruit& notice);

class CPartyRecruitWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CPartyRecruitWindow)
public:
    enum {
        WINDOW_ID = 30038,
        ID_POST = 12000,
        ID_CANCEL = 12001,
        ID_WITHDRAW = 12002,
        ID_MINIMUM = 12003,
        ID_MAXIMUM = 12004,
        ID_MODE = 12005,
        ID_CATEGORY_ON = 12006,
        ID_CATEGORY = 12007,
        ID_NATION = 40000,
        ID_TITLE = 15000,
        ID_COMMENT = 15001,
        ID_CALC = 20061,
        ID_MESSAGE = 10048,
    };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_LINE = 0x80000000u, ID_FLAGS = 0x90000000u, ID_RANGE = 0xA0000000u };
    enum : BYTE { FLAG_RECRUITING = 0x02 };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;
    static constexpr D3DCOLOR kOff = 0xFFA6A6A6;

    CPartyRecruitWindow(const CGameCore* core, const CPartyRecruit& notice);
    ~CPartyRecruitWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CPartyRecruitWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    const CPartyRecruit& GetNotice() const { return m_notice; }
    BOOL IsRecruiting() const;
    // The post button's condition.
    BOOL CanPost() const;
    CRyFrameEdit& GetTitleEdit() { return m_title; }
    CRyFrameEdit& GetCommentEdit() { return m_comment; }
    CRyCalcWin& GetCalc() { return m_calc; }
    CConfirmWindow& GetMessage() { return m_message; }

private:
    void Refresh();
    void Post();
    void Refuse(DWORD text);
    void OpenCalc(int button);

    const CGameCore* m_pCore;
    CPartyRecruit m_notice;
    CPartyRecruit m_opened;
    int m_nRemembered = 0;
    int m_nButtonWidth = 0;
    CRyFrameEdit m_title{128};
    CRyFrameEdit m_comment{40};
    CRyCalcWin m_calc;
    CConfirmWindow m_message;
};
