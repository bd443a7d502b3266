// The part of DirectDraw the client still asks: the video memory of the
// primary display. The objects answer from the adapter of the device
// profile (d3d9/d3d9_sim.h): its video memory budget, or a failure where the
// profile scripts one.
#pragma once

#include "d3d9/d3d9.h"

#define DDSCAPS_VIDEOMEMORY 0x00004000u
#define DDSCAPS_LOCALVIDMEM 0x10000000u
#define DDERR_NODIRECTDRAWHW ((HRESULT)0x887601FFu)
#define DDERR_INVALIDPARAMS E_INVALIDARG

struct DDSCAPS {
    DWORD dwCaps;
};

#define RYO_DDRAW_IID(name, n) \
    inline constexpr IID name = {0x52590000 + (n), 0xDDAA, 0x0000, {0x52, 0x59, 0x4F, 0, 0, 0, 0, (n)}}
RYO_DDRAW_IID(IID_IDirectDraw, 1);
RYO_DDRAW_IID(IID_IDirectDraw2, 2);
#undef RYO_DDRAW_IID

struct IDirectDraw : IUnknown {};

struct IDirectDraw2 : IUnknown {
    // The total and the free video memory of the kinds in caps, in bytes;
    // either pointer may be null.
    virtual HRESULT GetAvailableVidMem(DDSCAPS* caps, DWORD* total, DWORD* free) = 0;
};

// The DirectDraw object of the primary display (driver null); fails where
// the profile has no DirectDraw.
HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** out, IUnknown* outer);
