/*
 * Defines the run-time class data of the field notifications and the copy behind constructor and
 * assignment.
 */
#include "net/protocol/notify_field.h"

IMPLEMENT_DYNAMIC(CFieldNotifyObj, CResultNotifyObj)
IMPLEMENT_DYNAMIC(CFieldObjectNotifyObj, CObject)

void CFieldObjectNotifyObj::Copy(const CFieldObjectNotifyObj& other)
{
    // A member added to the class needs a line here, or copies keep its default or old value.
    m_dwObjectID = other.m_dwObjectID;
    m_nKind = other.m_nKind;
    m_vPosition = other.m_vPosition;
    m_vDirection = other.m_vDirection;
    m_fX2 = other.m_fX2;
    m_fZ2 = other.m_fZ2;
    m_dwValue = other.m_dwValue;
}
