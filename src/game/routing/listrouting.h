// The answers and notices that fill the mirrored lists and the ignore list:
// the friend, ignore-list, player-search and status answers of category
// 19, the friend notices of category 113, the company answers of category
// 20 and the company member notices of category 117. The application
// registers it for the four categories.
#pragma once

#include "net/protocol/gamenotify.h"

struct SMirroredLists;
class CIgnoreData;
class CCommandController;
class CGameCore;
class IMailManager;

class CMirroredListRouting : public IGameNotifyHandler {
public:
    static constexpr int kCategories[] = {19, 20, 113, 117};
    enum { EVENT_FAILED = 5 };

    // Without an ignore list, controller, game core or mail manager, the
    // answers that need them are dropped.
    explicit CMirroredListRouting(SMirroredLists& lists, CIgnoreData* ignore = nullptr,
                                  CCommandController* controller = nullptr, CGameCore* core = nullptr,
                                  IMailManager* mail = nullptr)
        : m_lists(lists), m_pIgnore(ignore), m_pController(controller), m_pCore(core), m_pMail(mail)
    {}

    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);

private:
    void OnFriend(int nEvent, int nSubtype, int nResult, void* pObject);
    void OnFriendNotice(int nSubtype, void* pObject);
    void OnCompany(int nSubtype, void* pObject);
    // The company answers that go to the company windows and the mail.
    void OnCompanyWindows(int nEvent, int nSubtype, int nResult, void* pObject);
    void OnMemberNotice(int nSubtype, void* pObject);

    SMirroredLists& m_lists;
    CIgnoreData* m_pIgnore;
    CCommandController* m_pController;
    CGameCore* m_pCore;
    IMailManager* m_pMail;
};
