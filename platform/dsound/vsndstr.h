// "VSndStr.dll", the music stream library: an instance streams one file at a
// time from libsndfile on a thread of its own into a streaming voice of the
// device it was initialised on, fades its volume over the tick count, and
// calls the registered callback whenever its state changes. Its entry
// points are taken by ordinal:
//   1 version (257: 24 entry points; 256 and below: 19), 2 instance size,
//   3 initialise (instance, device, parameter block), 4 end (instance),
//   5 status (instance, 0, 0): 1 playing, 4 preparing, 16 fading,
//   6 (instance, 0, buffer flags), 7 callback (instance, callback, context),
//   9 play (instance, path, 0, 0, flags (8 opens paused), loop (-1 for
//     ever, else the repeats after the first), volume, fade-in ms, 0.0),
//   10 stop (instance, fade ms), 11 pause (instance, 1) or resume (0),
//   12 volume (instance, volume, fade ms), 20 (instance, 0, 16),
//   21 mute (instance, on), 23 overall volume (instance, volume).
// The other ordinals exist and answer E_NOTIMPL.
#pragma once

#include "dsound/dsound.h"
#include "win32/module.h"

namespace platform::dsound {

using StreamCallback = void (*)(void* context, DWORD value);

using PFN_StreamVersion = DWORD (*)();
using PFN_StreamInstanceSize = DWORD (*)();
using PFN_StreamInit = HRESULT (*)(void* instance, IDirectSound8* device, const DWORD* parameters);
using PFN_StreamEnd = HRESULT (*)(void* instance);
using PFN_StreamStatus = DWORD (*)(void* instance, void* a, void* b);
using PFN_StreamBufferFlags = HRESULT (*)(void* instance, DWORD a, DWORD flags);
using PFN_StreamSetCallback = HRESULT (*)(void* instance, StreamCallback callback, void* context);
using PFN_StreamPlay = HRESULT (*)(void* instance, const char* path, DWORD a, DWORD b, DWORD flags, int loop,
                                   float volume, DWORD fadeMs, float extra);
using PFN_StreamStop = HRESULT (*)(void* instance, DWORD fadeMs);
using PFN_StreamPause = HRESULT (*)(void* instance, BOOL pause);
using PFN_StreamFade = HRESULT (*)(void* instance, float volume, DWORD fadeMs);
using PFN_StreamOption = HRESULT (*)(void* instance, DWORD a, DWORD b);
using PFN_StreamMute = HRESULT (*)(void* instance, BOOL mute);
using PFN_StreamOverallVolume = HRESULT (*)(void* instance, float volume);

enum : DWORD { STREAM_PLAYING = 1, STREAM_PREPARING = 4, STREAM_FADING = 16 };
enum : DWORD { STREAM_OPEN_PAUSED = 8 };

// The library's module: version and ordinals 1 to entries.
ModuleDefinition StreamLibraryDefinition(DWORD version, int entries);

}  // namespace platform::dsound
