// The company windows. The directory lists every company with its
// recruiting state and member count, opens one's detail and applies to it
// with a checked comment, and shows the company's shop inside itself; the
// member window lists the own company's roster, from which the officers'
// layoff and leader windows dismiss members, name sub-leaders and hand over
// the leadership. The lists are the mirrored holders the application owns:
// the windows poll them every frame and rebuild when they signal a change.
#pragma once

#include <memory>
#include <vector>

#include "game/commands/commandwindowfactory.h"
#include "game/model/mirroredlists.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "ui/rytextbox.h"
#include "ui/selectlist.h"

class CGameCore;
class CMailManager;
class CRyMap;
class CRySocket;

// The last name and description that passed the founding checks: they
// pre-fill the create window for the rest of the run.
struct SCompanyFounding {
    CString name;
    CString description;
};

// What the company windows work with, owned by the application.
struct SCompanyWindowServices {
    SMirroredLists* lists = nullptr;
    CRySocket* socket = nullptr;
    const CGameCore* core = nullptr;
    const CRyMap* map = nullptr;
    // The factory the company window makes the hosted shop window with.
    const CCommandWindowFactory* factory = nullptr;
    std::shared_ptr<SCompanyFounding> founding;
    // The mail store the mail windows work with.
    CMailManager* mail = nullptr;
};

// The own company state the company window was opened with: the last
// application comment, the company the player belongs or applied to, and
// the state (0 none, 1 application pending, 2 member).
struct SCompanyWindowState {
    CString comment;
    LONG companyId = 0;
    LONG state = 0;
    CString companyName;
};

// ---- Checked texts ------------------------------------------------------------------------------

// A typed text within characters, UTF-8 bytes and (for pixels above 0) the
// image font's width and height.
BOOL FitsCompanyText(const CString& text, int characters, int bytes, int width, int height);
// The check of a comment, description or notice: 0 accepted, else the
// message to show (861 too long, 862 a listed word).
DWORD CheckCompanyText(const CString& text, int characters, int bytes, int width, int height);

// Posts (the window's id, code) to the window it belongs to.
void PostToOwner(CDxWindow& window, int code);

// ---- List children ------------------------------------------------------------------------------

enum : DWORD { COMPANY_FLAG_HELP = 0x10000000u, COMPANY_CAPTION = 0x80000000u };

// The still of the recruiting state: 1000 recruiting, 1001 not, 0 none.
DWORD GetCompanyRecruitStill(DWORD recruiting);
// The status graphic of a person of the member, applicant and friend
// lists: offline 131270; online with flag B bit 7 131268, else bit 0
// 131267, else 131269.
DWORD GetStatusGraphic(BOOL online, BYTE flagsB);
DWORD GetPersonStatusGraphic(const SCompanyPersonElement& person);
// A name's colour by rank (1 to 3): pale while the name or the status is
// not known, else bright on line and dark off line. Applicants and
// friends use rank 3.
D3DCOLOR GetNameColour(DWORD rank, BOOL nameKnown, BOOL statusKnown, BOOL online);
D3DCOLOR GetPersonNameColour(DWORD rank, const SCompanyPersonElement& person);

// What one person row of the member, applicant and friend lists shows.
struct SPersonRow {
    const CString* name = nullptr;
    BOOL nameKnown = FALSE;
    BOOL statusKnown = FALSE;
    BYTE presence = 0;  // 1 on line
    BYTE nation = 0;
    BYTE flagsA = 0;
    BYTE flagsB = 0;
    BYTE levels[3] = {};
    D3DCOLOR nameColour = 0xFFFFFFFF;
    BOOL IsOnline() const { return statusKnown && presence == 1; }
};
// The fourteen slots of a person row (name at 94, status at 0, flag at 68,
// five status icons from 270, three levels from 422).
void SetPersonRowParts(CPartedItem& item);
// Builds the row's primitives; every one but the status icon carries
// COMPANY_FLAG_HELP and its slot as user value.
void BuildPersonRowParts(CPartedItem& item, CRyDrawLink* list, const SPersonRow& row);
// The tool tip of the slot under the cursor.
void ShowPersonRowTooltip(CPartedItem& item);

class CListCompanyItem : public CSelectListItem {
public:
    explicit CListCompanyItem(const CCompanyElement* company);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    const CCompanyElement* m_pCompany;
};

class CListCompanyPersonItem : public CSelectListItem {
public:
    CListCompanyPersonItem(const SCompanyPersonElement* person, DWORD rank);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    void OnHover() override;
    const SCompanyPersonElement* GetPerson() const { return m_pPerson; }

private:
    const SCompanyPersonElement* m_pPerson;
    DWORD m_dwRank;
};

// The selection rule of the company lists after a rebuild: -1 takes the
// first row, past the end the last; answers the new index (-1 for none).
int SyncCompanySelection(int index, int count);

// While a request of the window waits: its time-out, and the busy cursor
// (kind 5) for this frame.
void WaitOnCompanyRequest(CCommandBaseWindow& window);

// A window of the officers' tools closing: sound 1537 when asked, then the
// command ends and the company command runs again; 1.
int CloseStaffWindow(int withSound);

// A list child over its own copy of a holder's elements: one row per
// element, the row's user data its index. Rebuilding keeps the scroll
// positions within the new range.
// The row of an element and its width; each list's element type has one.
CSelectListItem* MakeListRow(const CCompanyElement* e);
CSelectListItem* MakeListRow(const CCompanyMemberElement* e);
CSelectListItem* MakeListRow(const CCompanyApplyElement* e);
int ListRowWidth(const CCompanyElement* e);
int ListRowWidth(const SCompanyPersonElement* e);

template <class Element>
class CListCompanyRows : public CListBaseChild {
public:
    CListCompanyRows() : CListBaseChild(16) {}
    ~CListCompanyRows() override { EndFromDestructor(); }
    void Rebuild(const std::list<Element>& source);
    const Element* ElementAt(int index) const
    {
        return index >= 0 && std::size_t(index) < m_elements.size() ? &m_elements[std::size_t(index)] : nullptr;
    }
    const Element* Selected() const { return ElementAt(GetCurSel()); }
    // After a rebuild: the selection rule on index, shown in the list; the
    // selected element's id (0 for none, index then -1).
    DWORD SyncSelection(int& index)
    {
        index = SyncCompanySelection(index, GetCount());
        const Element* e = ElementAt(index);
        if (!e) index = -1;
        SetCurSel(index);
        return e ? e->id : 0;
    }
    const std::vector<Element>& GetElements() const { return m_elements; }

private:
    std::vector<Element> m_elements;
};

template <class Element>
void CListCompanyRows<Element>::Rebuild(const std::list<Element>& source)
{
    RefillItems(*this, ERefillSelection::Keep, [&] {
        m_elements.assign(source.begin(), source.end());
        for (std::size_t i = 0; i < m_elements.size(); ++i) {
            CSelectListItem* row = MakeListRow(&m_elements[i]);
            row->SetUserData(DWORD(i));
            AddItem(row, ListRowWidth(&m_elements[i]));
        }
        UpdateScrollBars();
    });
}

class CListCompany : public CListCompanyRows<CCompanyElement> {
    DECLARE_DYNAMIC(CListCompany)
public:
    ~CListCompany() override;
};
// The detail tip of a person's row: an online person whose detail has
// loaded shows the player tip; an applicant who is not online shows the
// comment (when there is one); anything else closes the owner's tip.
void ShowPersonRowTip(const SCompanyPersonElement* person, BOOL applicant, CSelectListItem* row, DWORD& owner);

class CListCompanyMember : public CListCompanyRows<CCompanyMemberElement> {
    DECLARE_DYNAMIC(CListCompanyMember)
public:
    ~CListCompanyMember() override;
    void OnHoverItem(CSelectListItem* row) override;

private:
    DWORD m_dwTipOwner = 0;
};
class CListCompanyApply : public CListCompanyRows<CCompanyApplyElement> {
    DECLARE_DYNAMIC(CListCompanyApply)
public:
    ~CListCompanyApply() override;
    void OnHoverItem(CSelectListItem* row) override;

private:
    DWORD m_dwTipOwner = 0;
};

// ---- Directory ------------------------------------------------------------------------------------

class CApplyCommentWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CApplyCommentWindow)
public:
    enum { WINDOW_ID = 30072, ID_OK = 12000, ID_CANCEL = 12001, ID_EDIT = 15000, ID_ERROR = 10048 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    CApplyCommentWindow() = default;
    ~CApplyCommentWindow() override;
    BOOL CreateAt(const CString& comment, CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CApplyCommentWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    CString GetComment() const { return CString(m_edit.GetText().c_str()); }
    CRyFrameEdit& GetEdit() { return m_edit; }
    CConfirmWindow& GetCommentError() { return m_error; }

private:
    void Validate();

    CRyFrameEdit m_edit{128};
    CConfirmWindow m_error;
    CString m_initial;
};

class CCompanyDetailWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CCompanyDetailWindow)
public:
    enum { WINDOW_ID = 30071, ID_APPLY = 12000, ID_CLOSE = 12001, ID_DESCRIPTION = 17011, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    CCompanyDetailWindow(const SCompanyWindowServices& services, SCompanyWindowState* state);
    ~CCompanyDetailWindow() override;
    BOOL CreateAt(DWORD companyId, CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CCompanyDetailWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    BOOL CanApply();
    CApplyCommentWindow& GetCommentWindow() { return m_comment; }
    CYesNoWindow& GetQuestion() { return m_question; }

private:
    const CCompanyElement* Element() const;
    void DrawDetail();
    void UpdateApplyButton();
    void OpenComment();
    void CloseComment();
    BOOL AskLeave();
    void NotifyApply();

    SCompanyWindowServices m_services;
    SCompanyWindowState* m_pState;
    BOOL m_bDrawn = FALSE;
    DWORD m_dwCompany = 0;
    CRyTextBox m_description;
    CApplyCommentWindow m_comment;
    CYesNoWindow m_question;
};

class CCompanyWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CCompanyWindow)
public:
    enum {
        WINDOW_ID = 30070,
        ID_DETAIL = 12000,
        ID_SHOP = 12001,
        ID_CLOSE = 12002,
        ID_LIST = 10060,
        ID_SHOP_WINDOW = 30080,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    static constexpr int kResultNoShop = -2275;

    CCompanyWindow(const SCompanyWindowServices& services, const SCompanyWindowState& state);
    ~CCompanyWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CCompanyWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    BOOL CanOpenDetail() const;
    BOOL CanOpenShop() const;
    DWORD GetSelectedId() const { return m_dwSelected; }
    int GetSelectedIndex() const { return m_nSelected; }
    CListCompany& GetList() { return m_list; }
    CCompanyDetailWindow& GetDetailWindow() { return m_detail; }
    ICommandWindow* GetShopWindow() const { return m_shop.get(); }

private:
    void ShowLoading();
    void RebuildList();
    void SyncSelection();
    void UpdateButtons();
    void OpenDetail();
    void CloseDetail();
    void SendApply();
    void OnApplyAnswer(const SCommandWindowAnswer& answer);
    void RequestShop();
    void OnShopAnswer(LONG companyId, int result, int serial);
    void OpenShopInside(const SCommandWindowAnswer& answer);
    void CloseShopInside();
    const CCompanyElement* Selected() const;

    SCompanyWindowServices m_services;
    DWORD m_dwSelected = 0;
    int m_nSelected = -1;
    SCompanyWindowState m_state;
    CListCompany m_list;
    CCompanySignal m_signal;
    CCompanyDetailWindow m_detail;
    std::unique_ptr<ICommandWindow> m_shop;
    // Companies whose shop answered "no shop" until the list is fetched again.
    std::vector<DWORD> m_noShop;
};

// ---- Members --------------------------------------------------------------------------------------

class CCompanyMemberWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CCompanyMemberWindow)
public:
    enum {
        WINDOW_ID = 30074,
        ID_CLOSE = 12000,
        ID_TELL = 12001,
        ID_COMPANY_MAIL = 12002,
        ID_MAIL = 12003,
        ID_LIST = 10060,
        ID_MAIL_EDIT_WINDOW = 30107,
        ID_COMPANY_MAIL_WINDOW = 30109,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    CCompanyMemberWindow(const SCompanyWindowServices& services, BOOL fromMenu, int windowId = WINDOW_ID);
    ~CCompanyMemberWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CCompanyMemberWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    virtual void CreateButtons();
    virtual void UpdateButtons();
    virtual void Redraw();

    CListCompanyMember& GetList() { return m_list; }
    DWORD GetSelectedId() const { return m_dwSelected; }

protected:
    CCompanyMemberData* Members() const { return m_services.lists ? &m_services.lists->members : nullptr; }
    const CCompanyMemberElement* Selected() const;
    const CCompanyMemberElement* Own() const;
    BOOL SelectRow(int value);
    void EnableControl(int id, BOOL on);
    // A request to the own company with the target and a member: 1 sent.
    BOOL SendMemberRequest(int (CRySocket::*send)(DWORD, DWORD), BOOL needCharacterTarget);
    // The answer to the pending request; FALSE for another serial.
    BOOL TakeAnswer(const SCommandWindowAnswer& answer);
    void ShowRefused();

    SCompanyWindowServices m_services;
    BOOL m_bFromMenu;
    int m_nWindowId;
    DWORD m_dwSelected = 0;
    int m_nSelected = -1;
    CListCompanyMember m_list;
    CCompanyMemberSignal m_signal;

private:
    void ShowLoading();
    void RebuildList();
    void OpenMailWindow(int windowId, const char* windowClass, LONG width);
    void CloseMailWindow(int windowId);

    std::unique_ptr<ICommandWindow> m_mail[2];
};

class CCompanyLayoffWindow : public CCompanyMemberWindow {
    DECLARE_DYNAMIC(CCompanyLayoffWindow)
public:
    enum {
        WINDOW_ID = 30075,
        ID_DISMISS = 12002,
        ID_ADD_SUB_LEADER = 12003,
        ID_REMOVE_SUB_LEADER = 12004,
        ID_ASK_DISMISS = 10036,
        ID_ASK_ADD = 10037,
        ID_ASK_REMOVE = 10038,
    };
    explicit CCompanyLayoffWindow(const SCompanyWindowServices& services);
    ~CCompanyLayoffWindow() override;
    const char* GetWindowClassName() const override { return "CCompanyLayoffWindow"; }
    BOOL IsKindOf(const char* windowClass) const override;
    using CCommandBaseWindow::IsKindOf;
    int Close(int withSound) override;
    void OnCommand(int id, int code, int value) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    void CreateButtons() override;
    void UpdateButtons() override;
    CYesNoWindow& GetQuestion() { return m_question; }

private:
    void Ask(int questionId);

    CYesNoWindow m_question;
};

class CCompanyLeaderWindow : public CCompanyMemberWindow {
    DECLARE_DYNAMIC(CCompanyLeaderWindow)
public:
    enum { WINDOW_ID = 30076, ID_MAKE_LEADER = 12001, ID_TELL_MEMBER = 12002 };
    explicit CCompanyLeaderWindow(const SCompanyWindowServices& services);
    ~CCompanyLeaderWindow() override;
    const char* GetWindowClassName() const override { return "CCompanyLeaderWindow"; }
    BOOL IsKindOf(const char* windowClass) const override;
    using CCommandBaseWindow::IsKindOf;
    int Close(int withSound) override;
    void OnCommand(int id, int code, int value) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    void CreateButtons() override;
    void UpdateButtons() override;

private:
    void SendLeader();
};

// Registers the company windows of this file and of the officers' desk on
// the factory.
void RegisterCompanyWindows(CCommandWindowFactory& factory, SCompanyWindowServices services);
