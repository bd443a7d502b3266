// The player's party as the server reports it (category 105: the party
// list, joins, departures, leader changes, invitations and member status)
// and the answers to the party requests (category 12, with the
// recruitment entry that opens the recruitment window). The application
// registers it for both categories.
#pragma once

#include "mfc/string.h"
#include "net/protocol/gamenotify.h"
#include "win32/windef.h"

class CCommandController;
class CGameCore;
class CRyParty;
class ICommunityHost;

class CPartyRouting : public IGameNotifyHandler {
public:
    static constexpr int kCategories[] = {12, 105};
    enum { MESSAGE_KIND = 3 };

    CPartyRouting(CCommandController& controller, CGameCore* core, CRyParty& party, ICommunityHost& host)
        : m_controller(controller), m_pCore(core), m_party(party), m_host(host)
    {}

    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);

    // A party message naming a member or character (0: none), while the
    // main frame exists; nothing when the id names nobody.
    void PostPartyMessage(DWORD characterId, int messageId);

private:
    void OnPartyNotify(int nSubtype, void* pObject);
    void OnPartyReply(int nSubtype, void* pObject);
    DWORD OwnId() const;

    CCommandController& m_controller;
    CGameCore* m_pCore;
    CRyParty& m_party;
    ICommunityHost& m_host;
};
