// The server's answers that drive the command controller: the character
// answers of category 10 that end a talk or a command's wait (the handler of
// category 10 passes them on), the command lists and window records of
// category 109 and the facility answers of category 17. The application
// registers it for categories 17 and 109.
//
// The window records, data lists and facility answers go on to the
// data-list dispatch, which builds the windows' data and opens or feeds the
// windows.
#pragma once

#include "game/lists/datalistdispatch.h"
#include "net/protocol/gamenotify.h"

#include <vector>

#include "game/model/quickslotchoice.h"
#include "net/protocol/notify_chara.h"

class CCommandController;

class CGameCore;
class CCharaDoActionNotifyObj;
struct SCommandListNotice;

class CCommandRouting : public IGameNotifyHandler {
public:
    static constexpr int kCategories[] = {17, 109};

    explicit CCommandRouting(CCommandController& controller, CGameCore* core = nullptr)
        : m_controller(controller), m_pCore(core), m_dispatch(controller, core)
    {}

    CDataListDispatch& GetDispatch() { return m_dispatch; }

    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);

    // A command list of the server as the controller takes it: the entry's
    // level is its hidden flag.
    static SCommandListNotice ToCommandList(const CCharaDoActionNotifyObj& list);

    // The category-10 answers of the controller's requests: 48, 49, 62, 63,
    // 65, 66, 67, 73, 91 and 102 (others are not the controller's).
    void OnCharacterReply(int nSubtype, void* pObject);

private:
    void OnActionNotify(int nSubtype, void* pObject);
    void OnUIReply(int nSubtype, void* pObject);
    // Subtypes 31 and 32: the goods lists' flag record.
    void OnGoodsList(int nSubtype, const CUINotifyObj& notice);

    CCommandController& m_controller;
    CGameCore* m_pCore;
    CDataListDispatch m_dispatch;
};
