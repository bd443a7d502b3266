#include "data/fieldobjectlist.h"

#include <new>

#include "data/charalist.h"

CCoreFieldObject* CreatePlainFieldObject(int id) { return new (std::nothrow) CCoreFieldObject(id); }

DWORD CCoreFieldObject::RequestDetail(IFieldObjectDetailCache* cache, IDetailRequester* requester)
{
    if (!IsActive() || (m_byFlags & (FIELDOBJ_DETAIL_REQUESTED | FIELDOBJ_DETAIL_RECEIVED))) return 0;
    const BYTE requested = BYTE((m_byFlags | FIELDOBJ_DETAIL_REQUESTED) & ~FIELDOBJ_DETAIL_RECEIVED);
    if (cache && cache->DispatchCachedFieldObject(m_nId)) {
        m_byFlags = requested;
        return 0;
    }
    if (!requester || !requester->SendFieldObjectDetailRequest(m_nId)) return 0;
    m_byFlags = requested;
    return 2;
}
