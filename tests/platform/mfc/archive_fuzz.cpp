// Fuzz target: an archive loaded from arbitrary bytes. The input steers which
// reads are made (strings, counts, objects of any class or of a requested
// one, collections, object arrays, lines); every one of
// them must end in a value or a CException, never in a crash or a leak.
#include <cstdint>
#include <set>
#include <vector>

#include "archive_fuzz_driver.h"
#include "mfc/afx.h"

namespace {

std::set<CObject*>& Live()
{
    static std::set<CObject*> live;
    return live;
}

}  // namespace

// A serial class that refers to other objects and never owns them; the
// fuzzer frees every object made after each input (its own classes and the
// library's collections alike).
class CFuzzNode : public CObject {
    DECLARE_SERIAL(CFuzzNode)
public:
    CFuzzNode() { Live().insert(this); }
    ~CFuzzNode() override { Live().erase(this); }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) return;
        ar >> m_value >> m_name;
        m_children.Serialize(ar);
    }
    int m_value = 0;
    CString m_name;
    CObList m_children;
};

class CFuzzVersioned : public CObject {
    DECLARE_SERIAL(CFuzzVersioned)
public:
    CFuzzVersioned() { Live().insert(this); }
    ~CFuzzVersioned() override { Live().erase(this); }
    void Serialize(CArchive& ar) override
    {
        UINT schema = ar.GetObjectSchema();
        if (schema >= 2) ar >> m_extra;
    }
    WORD m_extra = 0;
};

IMPLEMENT_SERIAL(CFuzzNode, CObject, 1)
IMPLEMENT_SERIAL(CFuzzVersioned, CObject, VERSIONABLE_SCHEMA | 2)

namespace {

// The library's serial collections, as the archive makes them by name, also
// counted among the live objects: an archive input may hold them as objects
// too, and they own none of their elements.
template <class Base>
class CTracked : public Base {
public:
    CTracked() { Live().insert(this); }
    ~CTracked() override { Live().erase(this); }
    static CObject* Create() { return new CTracked; }
};

void TrackLibraryCollections()
{
    RUNTIME_CLASS(CObList)->m_pfnCreateObject = &CTracked<CObList>::Create;
    RUNTIME_CLASS(CObArray)->m_pfnCreateObject = &CTracked<CObArray>::Create;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool tracked = (TrackLibraryCollections(), true);
    (void)tracked;
    RunArchiveReads(data, size, [](CArchive& ar, BYTE op) {
        switch (op % 11) {
        case 0: {
            CString s;
            ar >> s;
            break;
        }
        case 1: {
            CStringA s;
            ar >> s;
            break;
        }
        case 2: {
            (void)ar.ReadCount();
            break;
        }
        case 3: {
            (void)ar.ReadObject(nullptr);
            break;
        }
        case 4: {
            CArray<DWORD, DWORD> a;
            a.Serialize(ar);
            break;
        }
        case 5: {
            CMap<int, int, CString, const CString&> m;
            m.Serialize(ar);
            break;
        }
        case 6: {
            CStringList l;
            l.Serialize(ar);
            break;
        }
        case 7: {
            CString line;
            ar.ReadString(line);
            break;
        }
        case 8: {
            CObArray a;
            a.Serialize(ar);
            break;
        }
        case 9: {
            (void)ar.ReadObject(RUNTIME_CLASS(CFuzzNode));
            break;
        }
        case 10: {
            // Whatever the archive holds must be of the class asked for.
            CObject* ob = ar.ReadObject(RUNTIME_CLASS(CFuzzVersioned));
            if (ob && !ob->IsKindOf(RUNTIME_CLASS(CFuzzVersioned))) __builtin_trap();
            break;
        }
        }
    });
    while (!Live().empty()) delete *Live().begin();
    return 0;
}
