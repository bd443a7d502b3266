// The player search: the search window collects the criteria (nations, a
// shown status, a level range of one of the three levels or their total);
// its result window sends the search, fetches the found players' names,
// data and comments in batches and lists them; from the list the player
// starts a private chat or reads a player's party recruitment in the
// recruit window.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "game/commands/commandwindowfactory.h"
#include "game/model/party.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "ui/rytextbox.h"
#include "ui/selectlist.h"

class CGameCore;
class CRySocket;
class CPlayerIDNotifyObj;
class CPlayerNameNotifyObj;
class CPlayerDataNotifyObj;
class CPlayerCommentNotifyObj;
class CPlayerRecruitNotifyObj;

struct SPlayerSearchCriteria {
    LONG nations[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    LONG statusFilter = 0;
    LONG levelFilter = 0;
    LONG statusIndex = 0;
    LONG levelKind = 0;
    WORD levelMin = 0;
    WORD levelMax = 50;

    // 150 for the total of the three levels, else 50.
    WORD Limit() const { return levelKind == 3 ? 150 : 50; }
    BOOL AnyNation() const;
    // The search may start: a nation chosen and, with the level filter,
    // minimum <= maximum <= limit.
    BOOL CanSearch() const;
    // The fields of 19/16.
    DWORD NationMask() const;
    BYTE StatusByte() const { return statusFilter ? BYTE(1u << (statusIndex & 7)) : 0; }
    BYTE LevelKindByte() const { return levelFilter ? BYTE(levelKind + 1) : 0; }
};

// One found player.
struct CPlayerElement {
    enum : DWORD {
        NAME_ASKED = 0x1,
        NAME_KNOWN = 0x2,
        DATA_ASKED = 0x10,
        DATA_KNOWN = 0x20,
        COMMENT_ASKED = 0x100,
        COMMENT_KNOWN = 0x200,
    };
    DWORD state = 0;
    DWORD id = 0;
    CString name;
    BYTE present = 0;
    BYTE nation = 0;
    BYTE levels[3] = {0, 0, 0};
    BYTE statusA = 0;
    BYTE statusB = 0;
    BYTE spare = 0;
    BYTE tipValues[2] = {0, 0};
    CString comment;
    CString extra;
};
using CPlayerElementList = std::vector<CPlayerElement>;

// What the windows ask the application: the private chat with a name.
using PrivateChatStarter = std::function<void(const CString& name)>;

struct SPlayerSearchServices {
    CRySocket* socket = nullptr;
    CGameCore* core = nullptr;
    PrivateChatStarter privateChat;
};

// One found player, laid out as a person row of the company lists; its
// status and level icons show their tool tips.
class CListPlayerItem : public CSelectListItem {
public:
    explicit CListPlayerItem(const CPlayerElement& element);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    void OnHover() override;
    const CPlayerElement& GetElement() const { return m_element; }
    // The name's colour by what is known of the player.
    static D3DCOLOR NameColour(const CPlayerElement& element);

private:
    CPlayerElement m_element;
};

// The found players. A hovered row whose name and data are known opens the
// player tip; another row, or none, closes it.
class CListPlayer : public CListBaseChild {
    DECLARE_DYNAMIC(CListPlayer)
public:
    CListPlayer() : CListBaseChild(16) {}
    ~CListPlayer() override;
    void OnHoverItem(CSelectListItem* row) override;

private:
    void CloseTip();

    DWORD m_tipOwner = 0;
};

class CPlayerSearchResultWindow;

class CPlayerSearchRecruitWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CPlayerSearchRecruitWindow)
public:
    enum { WINDOW_ID = 30113, ID_CLOSE = 12000, ID_COMMENT = 17011 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum : BYTE { STATE_ASK = 0, STATE_WAIT = 1, STATE_SHOWN = 2 };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;

    CPlayerSearchRecruitWindow(const SPlayerSearchServices& services, std::map<DWORD, CPartyRecruit>& cache);
    ~CPlayerSearchRecruitWindow() override;

    // Opens for the element over the result window (its parent).
    BOOL Open(const CPlayerElement& element, CDxWindow* parent);
    int Close(int withSound) override;
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    // The 19/20 reply: FALSE when it failed.
    BOOL OnRecruit(const CPlayerRecruitNotifyObj& reply);

    BYTE GetState() const { return m_byState; }
    DWORD GetElementId() const { return m_element.id; }
    const CPartyRecruit* GetRecruit() const { return m_pRecruit; }

private:
    void Draw();

    SPlayerSearchServices m_services;
    std::map<DWORD, CPartyRecruit>& m_cache;
    CPlayerElement m_element;
    const CPartyRecruit* m_pRecruit = nullptr;
    CRyTextBox m_comment;
    BYTE m_byState = STATE_ASK;
    BYTE m_bDrawn = 0;
};

class CPlayerSearchResultWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CPlayerSearchResultWindow)
public:
    enum {
        ID_CLOSE = 12000,
        ID_CHAT = 12001,
        ID_RECRUIT = 12002,
        ID_LIST = 10060,
        ID_RECRUIT_CLOSED = 30113,
    };
    // The banner while the results show; the one before comes back after.
    enum { TITLE_IMAGE = 67, TITLE_TEXT = 3207 };
    enum { STEP_WAITING = 0, STEP_ASKED = 1, STEP_ALL_KNOWN = 2, STEP_NOT_SENT = -1 };
    enum { NAME_BATCH = 14, DATA_BATCH = 85, COMMENT_BATCH = 13, SHOWN_LIMIT = 100 };

    CPlayerSearchResultWindow(const SPlayerSearchServices& services, const SPlayerSearchCriteria& criteria);
    ~CPlayerSearchResultWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent, int windowId);
    void OnCreate() override;
    void OnDestroy() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    // One step of the fetch; see the STEP_ answers.
    int Step();
    // The replies; FALSE ends the command.
    BOOL OnSearchResult(const CPlayerIDNotifyObj& reply);
    BOOL OnPlayerNames(const CPlayerNameNotifyObj& reply);
    BOOL OnPlayerData(const CPlayerDataNotifyObj& reply);
    BOOL OnPlayerComments(const CPlayerCommentNotifyObj& reply);
    // The recruit window closed or its request was refused (result -2201,
    // -2106 or -1014 takes the player's recruitment mark away).
    void OnRecruitFailed(const CPlayerRecruitNotifyObj* reply);
    CPlayerSearchRecruitWindow& GetRecruitWindow() { return m_recruit; }

    const CPlayerElementList& GetElements() const { return m_elements; }
    const CPlayerElementList& GetShown() const { return m_shown; }
    CListPlayer& GetList() { return m_list; }
    int GetPendingSerial() const { return m_nPending; }
    BOOL IsSearchDone() const { return m_bSearchDone; }

private:
    BOOL TakeReply(SHORT serial);
    int SendBatch(DWORD asked, DWORD known, int batch, int (CRySocket::*send)(const DWORD*, int));
    void Rebuild();
    void UpdateButtons();
    const CPlayerElement* Selected() const;
    CPlayerElement* Find(DWORD id);

    SPlayerSearchServices m_services;
    SPlayerSearchCriteria m_criteria;
    CPlayerElementList m_elements;
    CPlayerElementList m_shown;
    BOOL m_bSearchDone = FALSE;
    BOOL m_bChanged = FALSE;
    int m_nPending = -1;
    int m_nSelected = -1;
    DWORD m_dwSelectedId = 0;
    BOOL m_bListMade = FALSE;
    CListPlayer m_list;
    int m_nSavedTitleImage = -1;
    int m_nSavedTitleText = -1;
    std::map<DWORD, CPartyRecruit> m_recruits;
    CPlayerSearchRecruitWindow m_recruit{m_services, m_recruits};
};

class CPlayerSearchWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CPlayerSearchWindow)
public:
    enum {
        WINDOW_ID = 30110,
        ID_SEARCH = 12000,
        ID_CLOSE = 12001,
        ID_MINIMUM = 12002,
        ID_MAXIMUM = 12003,
        ID_STATUS_FILTER = 12004,
        ID_LEVEL_FILTER = 12005,
        ID_STATUS = 12006,
        ID_LEVEL_KIND = 12012,
        ID_NATION = 40000,
        ID_CALC = 20061,
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum : DWORD { ID_DRAWN = 0x80000000u, ID_FLAG = 0x90000000u };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kGrey = 0xFFA6A6A6;
    static constexpr D3DCOLOR kInvalid = 0xFFFF8080;

    // `last` holds the criteria of the last search made; the window starts from them.
    CPlayerSearchWindow(const SPlayerSearchServices& services, SPlayerSearchCriteria& last);
    ~CPlayerSearchWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CPlayerSearchWindow"; }
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    void Search();
    const SPlayerSearchCriteria& GetCriteria() const { return m_criteria; }
    SPlayerSearchCriteria& Criteria() { return m_criteria; }
    CPlayerSearchResultWindow* GetResultWindow() { return m_result.get(); }
    CRyCalcWin& GetCalc() { return m_calc; }
    // The colour of a level bound as drawn.
    D3DCOLOR BoundColour(WORD value) const;
    void Refresh();

private:
    void OpenCalc(int button);

    SPlayerSearchServices m_services;
    SPlayerSearchCriteria& m_last;
    SPlayerSearchCriteria m_criteria;
    CRyCalcWin m_calc;
    std::unique_ptr<CPlayerSearchResultWindow> m_result;
    int m_nCaptionWidth = 0;
    int m_nButtonWidth = 0;
};

void RegisterPlayerSearchWindows(CCommandWindowFactory& factory, SPlayerSearchServices services);
