#include "app/fieldnotify.h"

#include "app/ryonlineapp.h"
#include "net/protocol/notify_event.h"
#include "net/protocol/notify_field.h"

void CAppFieldHandlers::OnGameNotify(int nEvent, int nCategory, int nSubtype, int, void* pObject)
{
    auto* object = static_cast<CObject*>(pObject);
    switch (nCategory) {
    case 103:
        // A field object announced: entered once, its detail needed.
        if (auto* notice = dynamic_cast<CFieldObjectNotifyObj*>(object); notice && nSubtype == 1) {
            CGameCore& core = m_app.GetGameCore();
            const int id = int(notice->GetObjectID());
            if (core.FindFieldObject(id)) return;
            if (CCoreFieldObject* created = core.FindOrCreateFieldObject(id))
                created->SetFlags(BYTE(created->GetFlags() | FIELDOBJ_ACTIVE));
        }
        break;
    case 14:
        if (auto* detail = dynamic_cast<CFieldObjectNotifyObj*>(object); detail && nSubtype == 2)
            OnFieldObjectDetail(nEvent, *detail);
        break;
    case 112: OnEventData(nSubtype, object); break;
    default: break;
    }
}

void CAppFieldHandlers::OnFieldObjectDetail(int nEvent, const CFieldObjectNotifyObj& detail)
{
    const int id = int(detail.GetObjectID());
    CCoreFieldObject* object = m_app.GetGameCore().FindFieldObject(id);
    if (nEvent != CVESKOnlineGameBaseSocket::EVENT_GAME_OK) {
        // Asked again on its next turn.
        if (object) object->SetFlags(BYTE(object->GetFlags() & ~FIELDOBJ_DETAIL_REQUESTED));
        return;
    }
    m_app.GetObjCache().Add(id, detail);
    if (!object) return;
    object->m_dwValue = detail.GetValue();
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
    object->RebuildPickShape();
    object->OnDetailReceived();
}

void CAppFieldHandlers::OnEventData(int nSubtype, void* pObject)
{
    auto* object = static_cast<CObject*>(pObject);
    CGameCore& core = m_app.GetGameCore();
    switch (nSubtype) {
    case 4:
        // An event character leaves.
        if (auto* npc = dynamic_cast<CEventNPCNotifyObj*>(object)) {
            core.DetachCharacterModels(int(npc->GetID()));
            core.RemoveCharacter(int(npc->GetID()));
        }
        break;
    case 8:
        // One of the own character's cached values; other indexes are
        // ignored.
        if (auto* value = dynamic_cast<CEventCacheParameterNotifyObj*>(object)) {
            CCoreCharacter* own = core.GetMyCharacter();
            const LONG index = value->GetValueA();
            if (own && index >= 0 && index < CCoreCharacter::CACHED_VALUES)
                own->m_nCachedValue[index] = value->GetValueB();
        }
        break;
    default: break;
    }
}
