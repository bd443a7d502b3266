/*
 * Links the game core and the socket in both directions. CSocketCoreRequests turns the core's
 * numbered detail requests and the option record into socket messages. CGameCoreSocketLink answers
 * the socket and the outline caches from the core's characters, and keeps outline copies on those
 * characters. Both hand out pointers to themselves and withdraw them in their destructors, so the
 * core, options, socket and caches they were given must outlive them.
 */
#include "net/protocol/detailrequests.h"

#include <cstring>

#include "data/gamecore.h"
#include "net/protocol/characache.h"
#include "net/tern/latency.h"

namespace {

// No outline cached: the request carries the id alone.
constexpr BYTE kNothingCached = 255;

}  // namespace

// Keeps both addresses so that the destructor can undo the registration. An object that was never
// registered leaves them null and has nothing to withdraw.
void CSocketCoreRequests::Register(CGameCore& core, CClientFlags& options)
{
    core.SetDetailRequester(this);
    options.SetRecordSender(this);
    m_pCore = &core;
    m_pOptions = &options;
}

CSocketCoreRequests::~CSocketCoreRequests()
{
    // Withdraws only while this object is still the registered one, so a requester or sender that
    // has since taken its place stays in force.
    if (m_pCore && m_pCore->GetDetailRequester() == this) m_pCore->SetDetailRequester(nullptr);
    if (m_pOptions && m_pOptions->GetRecordSender() == this) m_pOptions->SetRecordSender(nullptr);
}

int CSocketCoreRequests::SendOutlineRequest(int cache, int charaId)
{
    BYTE kind = kNothingCached;
    WORD check = 0;
    // Without a cache object the defaults 255 and 0 stand and the request is still sent.
    if (CRyCharaCache* caches = m_socket.GetCharaCache()) caches->FindForRequest(cache, charaId, &kind, &check);
    const DWORD id = static_cast<DWORD>(charaId);
    // Anything but CACHE_CHARA goes out as a ship request. The two callers pass just CACHE_CHARA
    // and CACHE_SHIP.
    return cache == CRyCharaCache::CACHE_CHARA ? m_socket.SendCharaOutlineRequest(id, kind, check)
                                               : m_socket.SendShipOutlineRequest(id, kind, check);
}

BOOL CSocketCoreRequests::SendCharaDetailRequest(int kind, int charaId)
{
    const DWORD id = static_cast<DWORD>(charaId);
    int result = 0;
    switch (kind) {
    case 1: result = m_socket.SendBaseInfoRequest(id); break;
    case 2: result = m_socket.SendActionInfoRequest(id); break;
    case 3: result = SendOutlineRequest(CRyCharaCache::CACHE_CHARA, charaId); break;
    case 4: result = SendOutlineRequest(CRyCharaCache::CACHE_SHIP, charaId); break;
    case 5: result = m_socket.SendStatusRequest(id); break;
    case 6: result = m_socket.SendFullStatusRequest(id); break;
    // An unknown kind sends nothing and looks to the caller like a failed send.
    default: return FALSE;
    }
    // These builders answer the send result: positive when the socket took
    // the message.
    return result > 0;
}

BOOL CSocketCoreRequests::SendFieldObjectDetailRequest(int objectId)
{
    return m_socket.SendFieldObjectRequest(static_cast<DWORD>(objectId)) > 0;
}

int CSocketCoreRequests::SendOptionBlock(BYTE subtype, const BYTE block[OPTION_BLOCK_SIZE])
{
    SOptionRecordValues values;
    ParseOptionBlock(block, values);
    CRySocket::SClientSettings settings;
    settings.dwFlags = values.dwFlags;
    // The cast wraps negative values to 32 bits: -1 goes out as 0xFFFFFFFF.
    for (int i = 0; i < CLIENTFLAGS_SUPPLY_COUNT; ++i) settings.dwSupply[i] = static_cast<DWORD>(values.lSupply[i]);
    for (int i = 0; i < CLIENTFLAGS_COLOUR_COUNT; ++i) settings.dwChatColour[i] = values.dwColour[i];
    for (int i = 0; i < CLIENTFLAGS_EXTRA_COUNT; ++i) settings.dwExtra[i] = values.dwExtra[i];
    // Both messages get the same filled settings, and the subtype just selects the send call. The
    // 0 below means that nothing was sent.
    if (subtype == 81) return m_socket.SendClientSettings(settings);
    if (subtype == 83) return m_socket.SendChatColours(settings);
    return 0;
}

int CSocketCoreRequests::SendOptionFlags(DWORD flags) { return m_socket.SendClientSettingValue(flags); }

CGameCoreSocketLink::CGameCoreSocketLink(CGameCore& core, CRySocket& socket, CRyCharaCache* caches)
    : m_core(core), m_socket(socket), m_pCaches(caches)
{
    socket.SetCharaHost(this);
    // A new login measures the latency afresh.
    m_resetHold.Add(core.GetResetSteps(), EGameCoreStep::LatencyMonitorReset, [&socket] {
        if (CLatencyMonitor* latency = socket.GetLatencyMonitor()) latency->Reset();
        return TRUE;
    });
    // Without caches the link still serves as the socket's host and keeps its latency step.
    if (!caches) return;
    caches->SetOutlineSource(this);
    // The reset of a new login and the unload empty the outline caches.
    m_resetHold.Add(core.GetResetSteps(), EGameCoreStep::CharaCachesRemoveAll, [caches] {
        caches->Clear();
        return TRUE;
    });
}

CGameCoreSocketLink::~CGameCoreSocketLink()
{
    // The reset steps need no line here: m_resetHold is a member and is destroyed after this body.
    if (m_socket.GetCharaHost() == this) m_socket.SetCharaHost(nullptr);
    if (m_pCaches) m_pCaches->SetOutlineSource(nullptr);
}

LONG CGameCoreSocketLink::GetOwnCharacterId() { return m_core.GetMyCharacterId(); }

BOOL CGameCoreSocketLink::AcceptOwnMode(int mode) { return m_core.GetMyCharacter()->AcceptMode(mode); }

BOOL CGameCoreSocketLink::OwnModeThreeIsFive() { return m_core.GetMyCharacter()->IsModeThreeSentAsFive(); }

BOOL CGameCoreSocketLink::HasCharacter(LONG id)
{
    // The own id is compared first, so the own character counts even if FindCharacter does not
    // know it.
    return id == m_core.GetMyCharacterId() || m_core.FindCharacter(id) != nullptr;
}

void CGameCoreSocketLink::KeepOutlineCopy(int cache, LONG id, const SOutlineRecord& record)
{
    // Other cache numbers have no slot in m_outline. The slot choice below would otherwise treat
    // them as ships.
    if (cache != CRyCharaCache::CACHE_CHARA && cache != CRyCharaCache::CACHE_SHIP) return;
    CCoreCharacter* character = id == m_core.GetMyCharacterId() ? m_core.GetMyCharacter() : m_core.FindCharacter(id);
    if (!character) return;
    const int slot = cache == CRyCharaCache::CACHE_CHARA ? CHARA_OUTLINE_CHARA : CHARA_OUTLINE_SHIP;
    SCharaOutlineCopy& copy = character->m_outline[slot];
    copy.byKind = record.byKind;
    copy.byLength = record.byLength;
    // Copies the whole array, not byLength bytes. The size is the destination's, here and in
    // GetOutlineCopy, so both data arrays must stay equally large.
    std::memcpy(copy.data, record.data, sizeof copy.data);
    character->m_bOutlineHeld[slot] = TRUE;
}

BOOL CGameCoreSocketLink::GetOutlineCopy(int cache, LONG id, SOutlineRecord& record)
{
    if (cache != CRyCharaCache::CACHE_CHARA && cache != CRyCharaCache::CACHE_SHIP) return FALSE;
    const CCoreCharacter* character =
        id == m_core.GetMyCharacterId() ? m_core.GetMyCharacter() : m_core.FindCharacter(id);
    const int slot = cache == CRyCharaCache::CACHE_CHARA ? CHARA_OUTLINE_CHARA : CHARA_OUTLINE_SHIP;
    // The held flag is set by KeepOutlineCopy. Without this test a character that never got an
    // outline would hand out an unfilled copy as a real one.
    if (!character || !character->m_bOutlineHeld[slot]) return FALSE;
    const SCharaOutlineCopy& copy = character->m_outline[slot];
    record.byKind = copy.byKind;
    record.byLength = copy.byLength;
    std::memcpy(record.data, copy.data, sizeof record.data);
    return TRUE;
}
