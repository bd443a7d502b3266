/*
 * Turns the server's field, field-object and event notices into changes of the game core.
 * OnGameNotify sorts a notice by category and subtype and casts its object to the class that
 * subtype expects; an object of another class is ignored. A field object passes through two
 * notices: the first lists it in the core, and the later detail fills it in or, on failure, clears
 * its request mark. A field change rewrites the shared area record before the own character is
 * reset and the characters present are added. Event notices drive the event manager, the event
 * characters and the own character's cached values.
 */
#include "app/fieldnotify.h"

#include "app/mainframe.h"
#include "game/routing/characternotices.h"
#include "data/gamecore.h"
#include "net/protocol/rysocket.h"
#include "scenes/objcache.h"
#include "startup/startuplog.h"
#include "data/formatmsg.h"
#include "events/eventmanager.h"
#include "game/affairs/affairstack.h"
#include "game/routing/servicerouting.h"
#include "net/protocol/notify_event.h"
#include "net/protocol/notify_field.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "win32/timeapi.h"

namespace {
constexpr DWORD kFieldChangeFailed = 1144;
}  // namespace

// The object arrives as a bare address and must be that of a CObject, since the static_cast cannot
// check it. The dynamic_casts that follow do check the real class, and a null address simply fails
// them.
void CAppFieldHandlers::OnGameNotify(int nEvent, int nCategory, int nSubtype, int, void* pObject)
{
    auto* object = static_cast<CObject*>(pObject);
    switch (nCategory) {
    case 103:
        // A field object announced: entered once, its detail needed.
        if (auto* notice = dynamic_cast<CFieldObjectNotifyObj*>(object); notice && nSubtype == 1) {
            // A repeated notice for a listed object returns here, so its flags and any detail
            // already received stay as they are.
            CGameCore& core = m_core;
            const int id = int(notice->GetObjectID());
            if (core.FindFieldObject(id)) return;
            if (CCoreFieldObject* created = core.FindOrCreateFieldObject(id))
                created->SetFlags(BYTE(created->GetFlags() | FIELDOBJ_ACTIVE));
        }
        break;
    case 14:
        // Subtypes 1 and 2 carry different classes, so at most one of these two blocks acts on a
        // notice. A refused change leaves the area record and the own character untouched and only
        // queues a text notice.
        if (auto* field = dynamic_cast<CFieldNotifyObj*>(object); field && nSubtype == 1) {
            if (field->IsSuccess())
                OnFieldChange(*field);
            else
                GetAffairStack().PushTextNotice(FormatGameMessage(kFieldChangeFailed), -1);
        }
        if (auto* detail = dynamic_cast<CFieldObjectNotifyObj*>(object); detail && nSubtype == 2)
            OnFieldObjectDetail(nEvent, *detail);
        break;
    case 112: OnEventData(nSubtype, object); break;
    default: break;
    }
}

// Runs only for a successful answer. The area record and the next field id are set first, so the
// steps after them already work with the new field.
void CAppFieldHandlers::OnFieldChange(const CFieldNotifyObj& field)
{
    CGameCore& core = m_core;
    SAreaRecord& area = m_area;
    area.dwAreaId = field.m_dwFieldID;
    area.nState = field.m_nFieldState;
    area.byArea[0] = field.m_byArea1;
    area.byArea[1] = field.m_byArea2;
    area.byArea[2] = field.m_byArea3;
    area.dwFlag[0] = field.m_dwFlag1;
    area.dwFlag[1] = field.m_dwFlag2;
    area.SetAreaValue(field.m_dwAreaValue, field.m_byAreaCode);
    core.SetNextFieldId(int(field.m_dwFieldID));

    // The own character starts over in the new field and asks for its
    // details again.
    CCoreCharacter* own = core.GetMyCharacter();
    own->ResetForField();
    // Detail kinds count from 1, so the loop includes CHARA_DETAIL_KINDS itself. Both bits of a
    // kind are cleared together, so no request made in the old field stays marked as pending.
    for (int kind = 1; kind <= CHARA_DETAIL_KINDS; ++kind)
        own->ClearStateFlagPair(CharaDetailNeededBit(kind), CharaDetailRequestedBit(kind));
    own->StampActivityTime();
    if (core.IsAtSea()) {
        own->StopShip();
        own->SetShipState(0);
    }
    for (INT_PTR i = 0; i < field.m_arrIDs.GetSize(); ++i) core.AddCharacter(int(field.m_arrIDs[i]));
    CMainFrame* frame = GetMainFrame();
    // Without a main frame or a main scene only this flag is skipped; the changes to the core
    // above still stand.
    if (CMainScene* scene = frame ? frame->GetMainScene() : nullptr) scene->SetFieldEnteredFlag();
}

// Takes success and failure alike, told apart by the event number. An object that is not listed is
// no error: its detail is cached and nothing else happens.
void CAppFieldHandlers::OnFieldObjectDetail(int nEvent, const CFieldObjectNotifyObj& detail)
{
    const int id = int(detail.GetObjectID());
    CCoreFieldObject* object = m_core.FindFieldObject(id);
    if (nEvent != CVESKOnlineGameBaseSocket::EVENT_GAME_OK) {
        // Asked again on its next turn.
        if (object) object->SetFlags(BYTE(object->GetFlags() & ~FIELDOBJ_DETAIL_REQUESTED));
        return;
    }
    // Cached before the null check, so the detail of an object the core does not list is kept too.
    m_objects.Add(id, detail);
    if (!object) return;
    object->SetTypeId(detail.GetValue());
    object->m_nKindValue = detail.GetKind();
    D3DXVECTOR4 v;
    detail.GetPosition(&v);
    object->m_vPosition[0] = v.x;
    object->m_vPosition[1] = v.y;
    object->m_vPosition[2] = v.z;
    object->m_vPosition[3] = v.w;
    detail.GetDirection(&v);
    object->m_vDirection[0] = v.x;
    object->m_vDirection[1] = v.y;
    object->m_vDirection[2] = v.z;
    object->m_vDirection[3] = v.w;
    object->m_fX2 = detail.GetX2();
    object->m_fZ2 = detail.GetZ2();
    // Comes after the type, placement and extents are stored, so a shape built from them uses the
    // new values and not those of an earlier detail.
    object->RebuildPickShape();
    object->OnDetailReceived();
}

void CAppFieldHandlers::OnEventData(int nSubtype, void* pObject)
{
    auto* object = static_cast<CObject*>(pObject);
    CGameCore& core = m_core;
    switch (nSubtype) {
    case 1:
        // An event that cannot start is reported back with -1.
        if (auto* start = dynamic_cast<CEventDataNotifyObj*>(object)) {
            CEventManager* events = m_events;
            // A missing event manager takes the same path as a refused start, so the server gets
            // its report in both cases.
            if (events && events->StartEvent(start->GetValue())) {
                StartupLog("event %ld started", static_cast<long>(start->GetValue()));
            } else {
                StartupLog("event %ld cannot start", static_cast<long>(start->GetValue()));
                m_socket.SendEventCommand(1, DWORD(-1));
            }
        }
        break;
    case 2:
        // The event ends through its finish steps (its end report among them).
        if (CEventManager* events = m_events) events->Stop();
        break;
    case 3:
        // An event character comes: named and placed as its base
        // information would, then its motion.
        if (auto* npc = dynamic_cast<CEventNPCNotifyObj*>(object)) PlaceEventCharacter(core, *npc);
        break;
    case 4:
        // An event character leaves.
        if (auto* npc = dynamic_cast<CEventNPCNotifyObj*>(object)) RemoveEventCharacter(core, npc->GetID());
        break;
    case 8:
        // One of the own character's cached values; other indexes are
        // ignored.
        if (auto* value = dynamic_cast<CEventCacheParameterNotifyObj*>(object)) {
            CCoreCharacter* own = core.GetMyCharacter();
            const LONG index = value->GetValueA();
            // The index comes from the notice and is signed, so both ends are checked before the
            // array is written. With eight values, 7 is the last index stored, while 8 or -1
            // changes nothing.
            if (own && index >= 0 && index < CCoreCharacter::CACHED_VALUES)
                own->m_nCachedValue[index] = value->GetValueB();
        }
        break;
    default: break;
    }
}
