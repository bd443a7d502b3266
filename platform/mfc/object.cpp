// Run-time class records and the registry of classes by name.

#include "mfc/object.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "mfc/resource.h"
#include "mfc/string.h"

// Keeps the run-time class records in a linked list and answers questions about them: which class
// has a name, what derives from what, and how to create an object. AFX_CLASSINIT links each record
// in during static initialisation, and FromName searches the list under the same lock. The
// resource module handle is kept here too.
CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr, nullptr};

namespace {

struct ClassRegistry {
    std::mutex lock;
    CRuntimeClass* head = nullptr;
};

ClassRegistry& Registry()
{
    // Built on first use, so it is ready for static AFX_CLASSINIT objects in any source file,
    // whatever their order.
    static ClassRegistry registry;
    return registry;
}

}  // namespace

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass)
{
    ClassRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Linking a record twice could close the list into a ring and make searches endless.
    for (CRuntimeClass* c = r.head; c; c = c->m_pNextClass)
        if (c == pNewClass) return;
    pNewClass->m_pNextClass = r.head;
    r.head = pNewClass;
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // Starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass) return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (!lpszClassName) return nullptr;
    // The root record is defined without an AFX_CLASSINIT, so it is not in the list.
    if (std::strcmp(lpszClassName, CObject::classCObject.m_lpszClassName) == 0) return &CObject::classCObject;
    ClassRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (CRuntimeClass* c = r.head; c; c = c->m_pNextClass)
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
    return nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(LPCWSTR lpszClassName)
{
    if (!lpszClassName) return nullptr;
    CStringA name(lpszClassName);
    return FromName(name.GetString());
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCWSTR lpszClassName)
{
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }

// 0xFFFF is the schema that IMPLEMENT_DYNAMIC and IMPLEMENT_DYNCREATE give.
BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

void CObject::Serialize(CArchive&) {}

// ---- resource module -------------------------------------------------------

namespace {
std::atomic<HINSTANCE> g_resourceHandle{nullptr};
}

HINSTANCE AfxGetResourceHandle() { return g_resourceHandle.load(); }
void AfxSetResourceHandle(HINSTANCE hInstResource) { g_resourceHandle.store(hInstResource); }
