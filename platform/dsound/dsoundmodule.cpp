// "dsound.dll" as a module of this process: the enumeration, the device ids
// and the private class whose property set answers a device's description.
#include <atomic>
#include <cstring>

#include "dsound/dsound.h"
#include "dsound/vsndstr.h"
#include "win32/module.h"

namespace {

// Answers property 5 of the device property set: the record, then the
// description and module texts it points to.
class CDevicePropertySet final : public com::SelfCounted<CDevicePropertySet, IKsPropertySet> {
public:
    // A pointer to this one interface is enough to answer both ids, because the class has
    // IKsPropertySet as its single COM interface.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return com::QueryAs(static_cast<IKsPropertySet*>(this), iid, object, {&IID_IUnknown, &IID_IKsPropertySet});
    }
    HRESULT Get(const GUID& set, ULONG id, void*, ULONG, void* data, ULONG dataSize, ULONG* returned) override
    {
        using Record = DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A_DATA;
        if (!(set == DSPROPSETID_DirectSoundDevice) || id != DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A)
            return E_NOTIMPL;
        // The buffer must hold at least the fixed record, because the device GUID is an input read
        // out of it before anything is written there.
        if (!data || dataSize < sizeof(Record)) return E_INVALIDARG;
        GUID guid;
        // The GUID is copied out from byte 8 of the caller's buffer, so it survives the writes
        // further down that fill the same buffer.
        std::memcpy(&guid, static_cast<const BYTE*>(data) + 8, sizeof guid);
        const std::string description = platform::dsound::DeviceDescription(guid);
        if (description.empty()) return E_FAIL;
        const std::string module = "ryo_dsound";
        // Both texts are counted with their terminating zeros. A description of 7 characters with
        // the 10 of the module name needs 7 + 1 + 10 + 1 = 19 bytes beyond the record.
        const ULONG needed = static_cast<ULONG>(sizeof(Record) + description.size() + 1 + module.size() + 1);
        if (returned) *returned = needed;
        // Success here leaves the buffer untouched; a caller tells it from a filled record by
        // comparing the returned size with its own.
        if (dataSize < needed) return S_OK;  // the caller asks again with the size
        auto* record = static_cast<Record*>(data);
        // The texts go straight behind the record in the caller's buffer, so the two pointers
        // stored below are valid as long as that buffer is, and break if its bytes are copied
        // elsewhere.
        char* texts = reinterpret_cast<char*>(record + 1);
        std::memcpy(texts, description.c_str(), description.size() + 1);
        std::memcpy(texts + description.size() + 1, module.c_str(), module.size() + 1);
        record->Type = 0;
        record->DataFlow = 0;
        // A caller that passed the null GUID gets the id DeviceGuid gives for the description
        // found; another GUID comes back as it was passed.
        record->DeviceId = guid == GUID{} ? platform::dsound::DeviceGuid(description) : guid;
        record->Description = texts;
        record->Module = texts + description.size() + 1;
        return S_OK;
    }
    HRESULT Set(const GUID&, ULONG, void*, ULONG, void*, ULONG) override { return E_NOTIMPL; }
    // Must name the same set and property that Get accepts, or callers that ask first will be
    // misled.
    HRESULT QuerySupport(const GUID& set, ULONG id, ULONG* support) override
    {
        if (!support) return E_POINTER;
        *support = set == DSPROPSETID_DirectSoundDevice && id == DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A ? 1 : 0;
        return S_OK;
    }

private:
    // The private destructor keeps holders from deleting the object directly; the counting base
    // needs this friendship to destroy it.
    friend class com::SelfCounted<CDevicePropertySet, IKsPropertySet>;
    ~CDevicePropertySet() = default;
};

class CPrivateClassFactory final : public com::SelfCounted<CPrivateClassFactory, IClassFactory> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return com::QueryAs(static_cast<IClassFactory*>(this), iid, object, {&IID_IUnknown, &IID_IClassFactory});
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        // Aggregation is not offered, so an outer object is refused before anything is allocated.
        if (outer) return E_INVALIDARG;
        if (!(iid == IID_IKsPropertySet) && !(iid == IID_IUnknown)) return E_NOINTERFACE;
        *object = static_cast<IKsPropertySet*>(new CDevicePropertySet);
        return S_OK;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    friend class com::SelfCounted<CPrivateClassFactory, IClassFactory>;
    ~CPrivateClassFactory() = default;
};

template <typename F>
FARPROC Export(F f)
{
    return reinterpret_cast<FARPROC>(f);
}

}  // namespace

HRESULT DllGetClassObject(const GUID& clsid, REFIID iid, void** object)
{
    // The result is cleared before the class and interface checks, so a refused request leaves a
    // null pointer behind.
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_DirectSoundPrivate)) return CLASS_E_CLASSNOTAVAILABLE;
    if (!(iid == IID_IClassFactory) && !(iid == IID_IUnknown)) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(new CPrivateClassFactory);
    return S_OK;
}

namespace platform::dsound {

void RegisterSoundModules()
{
    ModuleDefinition ds;
    ds.fileName = "dsound.dll";
    ds.exports = {
        {"DirectSoundCreate8", Export(&DirectSoundCreate8), 11},
        {"DirectSoundEnumerateA", Export(&DirectSoundEnumerateA), 2},
        {"DllGetClassObject", Export(&DllGetClassObject), 0},
        {"GetDeviceID", Export(&GetDeviceID), 9},
    };
    RegisterModule(std::move(ds));
    RegisterModule(StreamLibraryDefinition(257, 24));
}

}  // namespace platform::dsound
