/*
 * Gets a field object's detail from the cache or else from the server, with the flags byte keeping
 * RequestDetail from asking twice.
 */
#include "data/fieldobjectlist.h"

#include <new>

#include "data/charalist.h"

CCoreFieldObject* CreatePlainFieldObject(int id) { return new (std::nothrow) CCoreFieldObject(id); }

DWORD CCoreFieldObject::RequestDetail(IFieldObjectDetailCache* cache, IDetailRequester* requester)
{
    if (!IsActive() || (m_byFlags & (FIELDOBJ_DETAIL_REQUESTED | FIELDOBJ_DETAIL_RECEIVED))) return 0;
    return RequestDetailNow(cache, requester);
}

DWORD CCoreFieldObject::RequestDetailNow(IFieldObjectDetailCache* cache, IDetailRequester* requester)
{
    const BYTE before = m_byFlags;
    const BYTE requested = BYTE((m_byFlags | FIELDOBJ_DETAIL_REQUESTED) & ~FIELDOBJ_DETAIL_RECEIVED);
    // Marked before the cached detail is dispatched: its handler completes
    // the object within the call.
    m_byFlags = requested;
    if (cache && cache->DispatchCachedFieldObject(m_nId)) return 0;
    // The cache had nothing, so the mark is undone until the send succeeds: flags 0x1 become 0x3
    // for the cache try, return to 0x1, and end as 0x3 only when the request went out.
    m_byFlags = before;
    if (!requester || !requester->SendFieldObjectDetailRequest(m_nId)) return 0;
    m_byFlags = requested;
    return 2;
}
