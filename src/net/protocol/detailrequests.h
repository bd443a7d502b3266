// The game socket's side of the game core's requests: the character and
// field object detail requests of the per-frame budget and the player's
// option record. The game core (below the socket) declares the interfaces;
// this class implements them over CRySocket, and registers itself on the
// game core and on the option record.
#pragma once

#include "data/charalist.h"
#include "data/clientflags.h"
#include "data/gamecoresteps.h"
#include "net/protocol/characache.h"
#include "net/protocol/rysocket.h"

class CGameCore;

class CSocketCoreRequests : public IDetailRequester, public IOptionRecordSender {
public:
    explicit CSocketCoreRequests(CRySocket& socket) : m_socket(socket) {}
    CSocketCoreRequests(const CSocketCoreRequests&) = delete;
    CSocketCoreRequests& operator=(const CSocketCoreRequests&) = delete;

    // Registers this object as the core's detail requester and as the
    // sender of the option record (and withdraws it when it goes away).
    void Register(CGameCore& core, CClientFlags& options);
    ~CSocketCoreRequests();

    // Kinds 1 to 6 send 10/41 to 10/46; 43 and 44 carry the kind and check
    // value of the outline the socket's caches hold for the character (or
    // say that they hold none). Non-zero when the socket took the message.
    BOOL SendCharaDetailRequest(int kind, int charaId) override;
    // 14/2.
    BOOL SendFieldObjectDetailRequest(int objectId) override;
    // 81 sends the whole record, 83 the colours; any other subtype nothing.
    int SendOptionBlock(BYTE subtype, const BYTE block[OPTION_BLOCK_SIZE]) override;
    // 82.
    int SendOptionFlags(DWORD flags) override;

private:
    int SendOutlineRequest(int cache, int charaId);

    CRySocket& m_socket;
    CGameCore* m_pCore = nullptr;
    CClientFlags* m_pOptions = nullptr;
};

// What the character messages and the outline caches need of the game core:
// the own character (its id and its mode check) and every character's own
// outline copies. Made, it is the socket's and the caches' (if any) source,
// and the caches' and the socket's latency monitor's steps take part in the
// game core's reset and unload; it withdraws all of it when it ends.
class CGameCoreSocketLink : public CRySocket::ICharaHost, public CRyCharaCache::IOutlineSource {
public:
    CGameCoreSocketLink(CGameCore& core, CRySocket& socket, CRyCharaCache* caches);
    ~CGameCoreSocketLink();
    CGameCoreSocketLink(const CGameCoreSocketLink&) = delete;
    CGameCoreSocketLink& operator=(const CGameCoreSocketLink&) = delete;

    // 0 while the own character has no id.
    LONG GetOwnCharacterId() override;
    BOOL AcceptOwnMode(int mode) override;
    BOOL OwnModeThreeIsFive() override;
    // The copy the character with the id keeps; FALSE for an unknown
    // character or one without a stored copy.
    BOOL GetOutlineCopy(int cache, LONG id, SOutlineRecord& record) override;
    BOOL HasCharacter(LONG id) override;
    void KeepOutlineCopy(int cache, LONG id, const SOutlineRecord& record) override;

private:
    CGameCore& m_core;
    CRySocket& m_socket;
    CRyCharaCache* m_pCaches;
    CGameCoreStepHold m_resetHold;
};
