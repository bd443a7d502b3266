// The application's handler of the answers to the character requests
// (category 10). The skill answers fill the skill panel's holders: 47 the
// skill information list, 51 the slot list; both give the own character's
// first gauge the answer's two values (current, maximum).
#pragma once

#include "net/protocol/gamenotify.h"
#include "win32/windef.h"

class CRyOnlineApp;

class CAppCharacterReplies : public IGameNotifyHandler {
public:
    static constexpr int kCategory = 10;

    explicit CAppCharacterReplies(CRyOnlineApp& app) : m_app(app) {}

    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject) override;

private:
    void SetOwnFirstGauge(LONG current, LONG maximum);

    CRyOnlineApp& m_app;
};
