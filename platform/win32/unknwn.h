// COM's identifiers and base interface, shared by the device families
// (Direct3D, DirectSound, DirectShow), and the reference counting and
// interface lookup every one of our COM objects uses. Our own declarations.
#pragma once

#include <atomic>
#include <initializer_list>

#include "win32/windef.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
inline constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
using IID = GUID;
using REFIID = const IID&;
using REFGUID = const GUID&;

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

namespace com {

// An object that counts its own references, from 1, and deletes itself at
// the last release.
template <class Derived, class Iface>
class SelfCounted : public Iface {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG r = --refs_;
        if (r == 0) delete static_cast<Derived*>(this);
        return r;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// QueryInterface of our objects: when `riid` is one of `ids`, hands out
// `self` (the interface the object is asked for) with a reference taken;
// otherwise E_NOINTERFACE and a null object.
template <class I>
HRESULT QueryAs(I* self, REFIID riid, void** object, std::initializer_list<const IID*> ids)
{
    if (!object) return E_POINTER;
    for (const IID* id : ids) {
        if (riid == *id) {
            *object = self;
            self->AddRef();
            return S_OK;
        }
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

}  // namespace com
