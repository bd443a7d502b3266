/*
 * Loads "dsound.dll" for the length of one call, either to search the output devices for a
 * description or to read one device's record through the private property set. Both functions look
 * up the exports by name and release the library before they return. The results are copied out or
 * allocated here, so they outlive the library.
 */
#include "settings/sound/dsounddevice.h"

#include <cstdlib>
#include <cstring>

#include "win32/module.h"

namespace {

struct SFind {
    const char* wanted;
    GUID guid;
    bool found;
};

// Enumeration callback: TRUE goes on to the next device and FALSE ends the search, so the first of
// several equal descriptions wins. The primary driver comes with a null GUID, which is stored as
// zeros.
BOOL MatchDevice(GUID* guid, LPCSTR description, LPCSTR, LPVOID context)
{
    auto* find = static_cast<SFind*>(context);
    if (!description || std::strcmp(description, find->wanted) != 0) return TRUE;
    find->guid = guid ? *guid : GUID{};
    find->found = true;
    return FALSE;
}

}  // namespace

HRESULT FindDirectSoundDevice(const char* description, GUID* guid)
{
    if (!description || !guid) return E_POINTER;
    HMODULE library = LoadLibraryA("dsound.dll");
    if (!library) return E_NOTIMPL;
    auto enumerate = reinterpret_cast<PFN_DirectSoundEnumerateA>(GetProcAddress(library, "DirectSoundEnumerateA"));
    auto getId = reinterpret_cast<PFN_GetDeviceID>(GetProcAddress(library, "GetDeviceID"));
    auto classObject = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(library, "DllGetClassObject"));
    HRESULT result = E_NOTIMPL;
    // All three exports must be present, or the answer stays E_NOTIMPL.
    if (enumerate && getId && classObject) {
        SFind find{description, {}, false};
        result = enumerate(&MatchDevice, &find);
        if (SUCCEEDED(result)) {
            result = find.found ? 0 : 1;
            // The caller's GUID is written only on a match and otherwise keeps its value.
            if (find.found) *guid = find.guid;
        }
    }
    FreeLibrary(library);
    return result;
}

HRESULT GetDirectSoundDeviceDescription(const GUID* guid, DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A_DATA** record)
{
    using Record = DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A_DATA;
    if (!record) return E_POINTER;
    *record = nullptr;
    HMODULE library = LoadLibraryA("dsound.dll");
    if (!library) return E_FAIL;
    HRESULT result = E_FAIL;
    auto classObject = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(library, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    IKsPropertySet* properties = nullptr;
    if (classObject &&
        SUCCEEDED(classObject(CLSID_DirectSoundPrivate, IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateInstance(nullptr, IID_IKsPropertySet, reinterpret_cast<void**>(&properties)))) {
        ULONG size = sizeof(Record);
        // The first attempt offers the bare record size. If the property reports a larger size,
        // say 200 bytes, the buffer is freed and the second attempt allocates exactly 200; a
        // record is accepted only when the returned size equals the buffer size.
        for (int attempt = 0; attempt < 2 && result == E_FAIL; ++attempt) {
            auto* data = static_cast<Record*>(std::calloc(1, size));
            if (!data) break;
            if (guid) data->DeviceId = *guid;
            ULONG returned = 0;
            const HRESULT hr =
                properties->Get(DSPROPSETID_DirectSoundDevice, DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A, nullptr, 0,
                                data, size, &returned);
            if (SUCCEEDED(hr) && returned == size) {
                *record = data;
                result = S_OK;
                break;
            }
            std::free(data);
            // A size below the record itself could not hold its fields, so it is not retried.
            if (FAILED(hr) || returned < sizeof(Record) || attempt == 1) break;
            size = returned;
        }
    }
    // The interfaces run code inside the library, so they are released before it is freed.
    if (properties) properties->Release();
    if (factory) factory->Release();
    FreeLibrary(library);
    return result;
}
