// Whether the millisecond clocks (timeapi.h) read the system's clock.
#pragma once

namespace platform {

// True while no clock source of its own is installed: then a span measured
// by another real clock (the age of a device event) means the same span on
// timeGetTime's clock.
bool IsSystemClockSource();

}  // namespace platform
