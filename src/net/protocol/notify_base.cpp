/*
 * Registers the run-time classes of the shared notification bases and holds the member-by-member
 * copies that the copy constructors and assignments of the result and reply objects go through.
 */
#include "net/protocol/notify_base.h"

IMPLEMENT_DYNAMIC(CResultNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CReplyNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CLoginNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CUINotifyObj, CObject)
IMPLEMENT_DYNAMIC(CUIRecvObj, CObject)
IMPLEMENT_DYNAMIC(CUserNotifyObj, CObject)

void CResultNotifyObj::Copy(const CResultNotifyObj& other)
{
    m_nResult = other.m_nResult;
    m_nSerial = other.m_nSerial;
}

void CReplyNotifyObj::Copy(const CReplyNotifyObj& other)
{
    m_nKind = other.m_nKind;
    m_nID = other.m_nID;
    m_strName = other.m_strName;
    m_nID2 = other.m_nID2;
}
