// What the processor running the client offers beyond the build's baseline:
// code with a faster form for newer processors asks here once and keeps a
// portable form for the others.
#pragma once

// Whether the processor executes the 256-bit integer vector instructions
// (AVX2) and the operating system saves their registers; false on builds for
// other processor families.
bool ProcessorHasAvx2();
