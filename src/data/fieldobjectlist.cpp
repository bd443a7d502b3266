#include "data/fieldobjectlist.h"

#include <new>

#include "data/charalist.h"

namespace {

CCoreFieldObject* CreatePlainFieldObject(int id) { return new (std::nothrow) CCoreFieldObject(id); }

FieldObjectFactory g_factory = CreatePlainFieldObject;

}  // namespace

void SetFieldObjectFactory(FieldObjectFactory factory) { g_factory = factory ? factory : CreatePlainFieldObject; }
CCoreFieldObject* CreateFieldObject(int id) { return g_factory(id); }

DWORD CCoreFieldObject::RequestDetail(IFieldObjectDetailCache* cache)
{
    if (!IsActive() || (m_byFlags & (FIELDOBJ_DETAIL_REQUESTED | FIELDOBJ_DETAIL_RECEIVED))) return 0;
    const BYTE requested = BYTE((m_byFlags | FIELDOBJ_DETAIL_REQUESTED) & ~FIELDOBJ_DETAIL_RECEIVED);
    if (cache && cache->DispatchCachedFieldObject(m_nId)) {
        m_byFlags = requested;
        return 0;
    }
    IDetailRequester* requester = GetDetailRequester();
    if (!requester || !requester->SendFieldObjectDetailRequest(m_nId)) return 0;
    m_byFlags = requested;
    return 2;
}
