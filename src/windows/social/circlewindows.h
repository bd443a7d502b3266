// The player's circle: the chat room window (the rooms the player is in,
// their members, creating, leaving, inviting, removing and handing over),
// the friend list with its memo and room choice dialogs, and the status
// setting window with the ignore list and its name dialog. The lists come
// from the application's holders (the chat room manager, the mirrored
// friend list, the ignore list), which the server's answers change; the
// windows redraw when they are told or the holders signal a change.
#pragma once

#include <memory>

#include "game/commands/commandwindowfactory.h"
#include "game/model/ignorelist.h"
#include "game/model/mirroredlists.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "ui/rylistbox.h"
#include "ui/rytextbox.h"
#include "ui/selectlist.h"
#include "windows/social/companywindows.h"

class CChatRoom;
class CChatRoomManager;
class CChatRoomMember;
class CGameCore;
class CRySocket;

// What the circle windows work with, owned by the application.
struct SCircleWindowServices {
    SMirroredLists* lists = nullptr;
    CIgnoreData* ignore = nullptr;
    CRySocket* socket = nullptr;
    const CGameCore* core = nullptr;
    CChatRoomManager* rooms = nullptr;
    // The factory the friend list makes its mail edit window with.
    const CCommandWindowFactory* factory = nullptr;
};

// The own character's id and name (0 and empty without one).
DWORD OwnCharacterId(const CGameCore* core);
CString OwnCharacterName(const CGameCore* core);

// ---- Chat rooms -----------------------------------------------------------------------------------

// A room row: "room n", the name and the member count. User data: the room id.
class CChatRoomListItem : public CSelectListItem {
public:
    CChatRoomListItem(const CChatRoom* room, int slot);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    const CChatRoom* m_pRoom;
    int m_nSlot;
};

// A member row: the standing's still and the name. User data: the character.
class CChatRoomMemberListItem : public CSelectListItem {
public:
    explicit CChatRoomMemberListItem(const CChatRoomMember* member);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;

private:
    const CChatRoomMember* m_pMember;
};

// Rooms whose member of the character has the owner's standing.
int CountOwnedRooms(const CChatRoomManager& rooms, DWORD character);
// What an invitation of a name into a room comes to: 0 it may be sent,
// else the message to post (4516 already a member, 4521 already invited).
int CheckRoomInvite(const CChatRoom& room, const CString& name);

class CChatRoomWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CChatRoomWindow)
public:
    enum {
        WINDOW_ID = 30104,
        ID_ROOMS = 10060,
        ID_MEMBERS = 10061,
        ID_LEAVE = 12000,
        ID_REMOVE = 12001,
        ID_INVITE = 12002,
        ID_CREATE = 12003,
        ID_HAND_OVER = 12004,
        ID_CLOSE = 12005,
        ID_NAME = 15000,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    explicit CChatRoomWindow(const SCircleWindowServices& services);
    ~CChatRoomWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CChatRoomWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    // The room notifications changed the rooms.
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    void Refresh();

    DWORD GetSelectedRoom() const { return m_dwRoom; }
    DWORD GetSelectedMember() const { return m_dwMember; }
    CListBaseChild& GetRoomList() { return m_rooms; }
    CListBaseChild& GetMemberList() { return m_members; }
    CRyFrameEdit& GetNameEdit() { return m_name; }
    BOOL IsButtonEnabled(int id);

private:
    void BuildParts();
    void FillRooms();
    void FillMembers();
    // Selects the rows of the stored room and member; a stored one no row
    // shows becomes 0.
    void SyncSelection();
    void ReadSelection();
    void UpdateButtons(std::initializer_list<int> ids);
    CChatRoom* Room() const;
    const CChatRoomMember* Member() const;
    int OwnState(const CChatRoom& room) const;
    void KickOrCancel();
    void Invite();
    void CreateRoom();
    void HandOver();

    SCircleWindowServices m_services;
    CListBaseChild m_rooms{16};
    CListBaseChild m_members{16};
    CRyFrameEdit m_name{20};
    DWORD m_dwRoom = 0;
    DWORD m_dwMember = 0;
};

// The room choice of the friend list: the player's own rooms; OK posts
// (its id, 1, the room id) to the parent.
class CSelectChatRoomWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectChatRoomWindow)
public:
    enum { WINDOW_ID = 10061, ID_OK = 12000, ID_CANCEL = 12001, ID_LIST = 10060 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    explicit CSelectChatRoomWindow(const SCircleWindowServices& services) : m_services(services) {}
    ~CSelectChatRoomWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(int id, CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectChatRoomWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    CListBaseChild& GetList() { return m_list; }

private:
    void UpdateOkButton();

    SCircleWindowServices m_services;
    CListBaseChild m_list{16};
};

// ---- Friends ----------------------------------------------------------------------------------------

class CListFriendItem : public CSelectListItem {
public:
    explicit CListFriendItem(const CFriendElement* element);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    void OnHover() override;
    const CFriendElement* GetElement() const { return m_pElement; }

private:
    const CFriendElement* m_pElement;
};

// What a friend row shows of the element.
SPersonRow FriendRow(const CFriendElement& e);

class CListFriend : public CListCompanyRows<CFriendElement> {
    DECLARE_DYNAMIC(CListFriend)
public:
    ~CListFriend() override;
    // A hovered friend on line opens the player tip; another row closes it.
    void OnHoverItem(CSelectListItem* row) override;
    void SetFriends(const std::list<CFriendElement>& friends) { Rebuild(friends); }

private:
    DWORD m_tipOwner = 0;
};
CSelectListItem* MakeListRow(const CFriendElement* e);
int ListRowWidth(const CFriendElement* e);

class CFriendMemoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CFriendMemoWindow)
public:
    enum { WINDOW_ID = 30102, ID_OK = 12000, ID_CANCEL = 12001, ID_EDIT = 15000, ID_TOO_LONG = 10048 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum { STATE_WAITING = 0, STATE_SHOWN = 1 };
    explicit CFriendMemoWindow(CFriendData* friends) : m_pFriends(friends) {}
    ~CFriendMemoWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(DWORD friendId, CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CFriendMemoWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;

    int GetState() const { return m_nState; }
    CRyFrameEdit& GetEdit() { return m_edit; }
    CConfirmWindow& GetTooLong() { return m_tooLong; }

private:
    void CheckMemo();
    void UpdateButtons();

    CFriendData* m_pFriends;
    DWORD m_dwFriend = 0;
    int m_nState = STATE_WAITING;
    CString m_memo;
    CRyFrameEdit m_edit{40};
    CConfirmWindow m_tooLong;
    // The memo request of this opening went out; it waits for the memo.
    BOOL m_bAsked = FALSE;
    DWORD m_dwWaited = 0;
};

class CFriendListWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CFriendListWindow)
public:
    enum {
        WINDOW_ID = 30101,
        ID_LIST = 10060,
        ID_CLOSE = 12000,
        ID_TELL = 12001,
        ID_INVITE = 12002,
        ID_MAIL = 12003,
        ID_MEMO = 12004,
        ID_REMOVE = 12005,
        ID_QUESTION = 10036,
        ID_ROOM_CHOICE = CSelectChatRoomWindow::WINDOW_ID,
        ID_MEMO_WINDOW = CFriendMemoWindow::WINDOW_ID,
        ID_MAIL_WINDOW = 30107,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum : DWORD { CAPTION = 0x80000000u };
    explicit CFriendListWindow(const SCircleWindowServices& services);
    ~CFriendListWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CFriendListWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;

    CListFriend& GetList() { return m_list; }
    DWORD GetSelectedId() const { return m_dwSelected; }
    int GetSelectedIndex() const { return m_nSelected; }
    CFriendMemoWindow& GetMemoWindow() { return m_memo; }
    CSelectChatRoomWindow& GetRoomChoice() { return m_roomChoice; }
    CYesNoWindow& GetQuestion() { return m_question; }
    ICommandWindow* GetMailWindow() const { return m_mail.get(); }
    BOOL IsButtonEnabled(int id);

private:
    CFriendData* Friends() const { return m_services.lists ? &m_services.lists->friends : nullptr; }
    const CFriendElement* Selected() const;
    void ShowLoading();
    void Rebuild();
    void SyncSelection();
    void UpdateButtons();
    void InviteToRoom(DWORD roomId);
    void Invite();
    void OpenRoomChoice();
    void OpenMemoWindow();
    void OpenMailWindow();
    void AskRemoveFriend();
    void RemoveSelectedFriend();
    void BackFromDialog();

    SCircleWindowServices m_services;
    DWORD m_dwSelected = 0;
    int m_nSelected = -1;
    CListFriend m_list;
    std::unique_ptr<ICommandWindow> m_mail;
    CFriendMemoWindow m_memo;
    CSelectChatRoomWindow m_roomChoice;
    CFriendSignal m_signal;
    CYesNoWindow m_question;
};

// ---- Status and ignore list -------------------------------------------------------------------

// The memo, comment and ignore-name checks: 0 accepted, else the message
// (861 too long or too wide, 862 taller than a line or, when words are
// checked, holding a listed word). pixels 0 skips the measuring.
DWORD CheckCircleText(const CString& text, int characters, int bytes, int pixels, BOOL words);

class CIgnoreNameWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CIgnoreNameWindow)
public:
    enum { WINDOW_ID = 15010, ID_OK = 12000, ID_CANCEL = 12001, ID_EDIT = 15000, ID_MESSAGE = 10048 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    CIgnoreNameWindow() = default;
    ~CIgnoreNameWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(int id, CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CIgnoreNameWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void Submit();
    CString GetName() const { return CString(m_edit.GetText().c_str()); }
    CRyFrameEdit& GetEdit() { return m_edit; }
    CConfirmWindow& GetMessageBox() { return m_message; }

private:
    void UpdateOkButton();

    CRyFrameEdit m_edit{128};
    CConfirmWindow m_message;
};

class CStatusSettingWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CStatusSettingWindow)
public:
    enum {
        WINDOW_ID = 30103,
        ID_OK = 12000,
        ID_CLOSE = 12001,
        ID_ADD = 12002,
        ID_REMOVE = 12003,
        ID_CHOICE = 12030,
        ID_FLAG_B = 12040,
        ID_FLAG_A = 12049,
        ID_COMMENT = 15000,
        ID_DESCRIPTION = 17011,
        ID_IGNORE_LIST = 14000,
        ID_MESSAGE = 10048,
        ID_QUESTION = 10036,
        ID_NAME_WINDOW = CIgnoreNameWindow::WINDOW_ID,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { STATE_IGNORE_LIST = 0, STATE_STATUS = 1, STATE_SHOWN = 2 };
    explicit CStatusSettingWindow(const SCircleWindowServices& services) : m_services(services) {}
    ~CStatusSettingWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CStatusSettingWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    // The status answer: its values (bits B, bits A) and comment.
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    void SetStatus(BYTE flagsB, BYTE flagsA, const CString& comment);

    int GetState() const { return m_nState; }
    // The two status bytes as the controls give them.
    BYTE ReadFlagsB();
    BYTE ReadFlagsA();
    int GetChoice();
    CRyFrameEdit& GetComment() { return m_comment; }
    CRyListBox& GetIgnoreList() { return m_ignoreList; }
    CConfirmWindow& GetMessageBox() { return m_message; }
    CYesNoWindow& GetQuestion() { return m_question; }
    CIgnoreNameWindow& GetNameWindow() { return m_nameWindow; }
    BOOL IsButtonEnabled(int id);
    BOOL IsChecked(int id);

private:
    void Build();
    void BuildParts();
    void CreateControls();
    void ShowStatus();
    void SelectStatusChoice(int id);
    void FillIgnoreList();
    void UpdateButtons();
    void ShowMessageBox(const WCHAR* text);
    void Ok();
    void AskRemoveIgnore();
    void OpenIgnoreNameWindow();
    void TakeIgnoreName();
    void BackFromDialog();
    void SetChecked(int id, BOOL on);

    SCircleWindowServices m_services;
    int m_nState = STATE_IGNORE_LIST;
    DWORD m_dwRemoveId = 0;
    BYTE m_byFlagsB = 0;
    BYTE m_byFlagsA = 0;
    CString m_comment0;
    CRyFrameEdit m_comment{128};
    CRyTextBox m_description;
    CRyListBox m_ignoreList;
    CConfirmWindow m_message;
    CYesNoWindow m_question;
    CIgnoreNameWindow m_nameWindow;
};

// Registers the chat room, friend list and status setting windows on the
// factory.
void RegisterCircleWindows(CCommandWindowFactory& factory, const SCircleWindowServices& services);
