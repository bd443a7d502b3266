// The application's handler of the game-master answers (category 60) and
// the GM mode notices (107): the GM call record's state, text and number,
// the GM chat mode, the chat window and the GM call windows that show the
// call.
#pragma once

#include "net/protocol/gamenotify.h"

class CGmCallState;

class CAppGmNotices : public IGameNotifyHandler {
public:
    static constexpr int kCategories[] = {60, 107};
    enum { EVENT_FAILED = 5 };
    enum { MODE_ACCEPTED = 1 };

    explicit CAppGmNotices(CGmCallState& call) : m_call(call) {}

    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);

private:
    void OnGmReply(bool failed, int nSubtype, int nResult, void* pObject);
    void OnGmNotice(int nSubtype, void* pObject);

    CGmCallState& m_call;
};
