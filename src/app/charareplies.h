// The application's handler of the answers to the character requests
// (category 10): the log-in flow (1 to 5) that the start-up scenes poll, the
// enter-game answer's client settings, function keys and load flags, the
// detail answers (41 to 46) that load, re-mark or remove characters, the
// sea canvas answers (23, 24), the appeal comment (52), the exit answer (98)
// and the skill answers: 47 fills the skill information list, 51 the slot
// list, and both give the own character's first gauge the answer's two
// values (current, maximum). The answers of the command controller's
// requests go to its routing.
#pragma once

#include "net/protocol/gamenotify.h"
#include "win32/windef.h"

class CCharaMakeManager;
class CClientFlags;
class CCommandRouting;
class CFunctionKeySlots;
class CGameCore;
class CLoadFlags;
struct CSkillHolders;
class CCoreCharacter;
class CObject;

// What the answers change: the game core, the skill lists, the character
// making's records, the client flags, the function keys and the load
// flags; and the routing the command controller's answers go on to.
struct SCharacterReplyServices {
    CGameCore& core;
    CSkillHolders& skills;
    CCharaMakeManager& charaMake;
    CClientFlags& clientFlags;
    CFunctionKeySlots& functionKeys;
    CLoadFlags& loadFlags;
    CCommandRouting& routing;
};

class CAppCharacterReplies : public IGameNotifyHandler {
public:
    static constexpr int kCategory = 10;

    explicit CAppCharacterReplies(const SCharacterReplyServices& services) : m_s(services) {}

    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);

private:
    void SetOwnFirstGauge(LONG current, LONG maximum);
    void OnLoginFlow(BOOL failed, int nSubtype, int nValue, CObject* object);
    void OnEnterGame(CObject* object);
    void OnDetail(BOOL failed, int nSubtype, int nValue, CObject* object);
    // The apply steps of the detail answers: 0 when the character is
    // missing, else 1.
    BOOL ApplyBaseInfo(CObject* object);
    BOOL ApplyAction(CObject* object);
    BOOL ApplyOutline(int kind, CObject* object);
    BOOL ApplyStatus(int kind, CObject* object);
    void OnExitAnswer(BOOL failed, int result);

    SCharacterReplyServices m_s;
};
