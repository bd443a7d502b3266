// The answers that only route to their holders: the mail answers
// (category 15) and the new-mail signal (115) to the mail manager and the
// mail window, and the event answers (21) to the game core, the diary
// window and the running event script. The application registers it for
// the three categories.
#pragma once

#include "net/protocol/gamenotify.h"
#include "win32/windef.h"

class CCommandController;
class CGameCore;
class CEventNPCNotifyObj;
class IMailManager;

// The running event script's entry for the server's answers.
class IEventScriptAnswers {
public:
    // kind: the value's type (VT_BOOL, VT_I4); value: the answer's value.
    virtual void OnServerAnswer(SHORT kind, LONG value) = 0;

protected:
    ~IEventScriptAnswers() = default;
};

// An event character as the event data and event answers bring it: added,
// named and placed, then its motion.
void PlaceEventCharacter(CGameCore& core, const CEventNPCNotifyObj& npc);
void RemoveEventCharacter(CGameCore& core, LONG id);

class CServiceRouting : public IGameNotifyHandler {
public:
    static constexpr int kCategories[] = {15, 21, 115};
    enum { EVENT_FAILED = 5 };
    enum : WORD { AFFAIR_NEW_MAIL = 290 };
    // The results of a body answer that the mail window takes as 1.
    enum { RESULT_BODY_GONE = -2451 };
    // What the mail window takes for a deletion whose kept copy could not
    // be saved (the server's deletion went through).
    enum { RESULT_NOT_KEPT = 0 };

    CServiceRouting(CCommandController& controller, CGameCore* core, IMailManager& mail, IEventScriptAnswers& events)
        : m_controller(controller), m_pCore(core), m_mail(mail), m_events(events)
    {}

    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);

private:
    void OnMailReply(bool failed, int nSubtype, int nResult, void* pObject);
    void OnEventReply(bool failed, int nSubtype, int nResult, void* pObject);

    CCommandController& m_controller;
    CGameCore* m_pCore;
    IMailManager& m_mail;
    IEventScriptAnswers& m_events;
};
