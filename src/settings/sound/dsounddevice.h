// Finding a DirectSound output device by its description and reading a
// device's description, through "dsound.dll".
#pragma once

#include "dsound/dsound.h"

// 0 and the device's GUID (all zero for the primary driver) when an output
// device has exactly that description; 1 when none has; E_POINTER for a
// null argument; E_NOTIMPL without enumeration; else the enumeration's
// failure.
HRESULT FindDirectSoundDevice(const char* description, GUID* guid);
// A newly allocated description record of the device (null GUID: the
// default) that the caller frees with std::free; E_POINTER for a null out
// pointer, E_FAIL otherwise.
HRESULT GetDirectSoundDeviceDescription(const GUID* guid, DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A_DATA** record);
