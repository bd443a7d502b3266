// The application's handlers of the field answers (category 14), the field
// object notices (103) and the event data notices (112).
//
// 103/1 enters an object that is not listed yet and marks its detail
// needed. 14/1 moves the player to a new field: the area record, the own
// character reset for it and the characters present entered. 14/2 keeps
// every field-object detail in the object cache and gives a listed object
// its value, kind and placement; a failed detail makes the object eligible
// for another request. 112/1 and 112/2 start and stop an event (one that
// cannot start is reported back), 112/3 places an event character and
// 112/4 takes it away; 112/8 sets one of the own character's eight cached
// values.
#pragma once

#include "net/protocol/gamenotify.h"

class CEventManager;
class CGameCore;
class CRyObjCache;
class CRySocket;
struct SAreaRecord;
class CFieldObjectNotifyObj;
class CFieldNotifyObj;

class CAppFieldHandlers : public IGameNotifyHandler {
public:
    static constexpr int kCategories[] = {14, 103, 112};

    // Over the game core and its area record, the field-object notice
    // cache, the application's event manager (made at start-up) and the
    // game socket that reports an event that cannot start.
    CAppFieldHandlers(CGameCore& core, SAreaRecord& area, CRyObjCache& objects, CEventManager* const& events,
                      CRySocket& socket)
        : m_core(core), m_area(area), m_objects(objects), m_events(events), m_socket(socket)
    {}

    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);

private:
    void OnFieldChange(const CFieldNotifyObj& field);
    void OnFieldObjectDetail(int nEvent, const CFieldObjectNotifyObj& detail);
    void OnEventData(int nSubtype, void* pObject);

    CGameCore& m_core;
    SAreaRecord& m_area;
    CRyObjCache& m_objects;
    CEventManager* const& m_events;
    CRySocket& m_socket;
};
