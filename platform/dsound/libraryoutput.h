// What the sound libraries under the sound family print of their own: ALSA's
// error handler and OpenAL Soft's log write to standard error while OpenAL
// probes devices and falls back from one back end to the next.
#pragma once

namespace platform::dsound {

// Sends ALSA's error lines to the run log at the debug level and, unless
// keepOpenAlLog is set or ALSOFT_LOGLEVEL is set already, turns OpenAL
// Soft's own log off. Called once before the first sound device is opened
// and before other threads run (it sets an environment variable).
void QuietSoundLibraries(bool keepOpenAlLog);

}  // namespace platform::dsound
