// GL calls counted by kind: the benchmark programs that draw through
// OpenGL can route the entry points the drawing code uses (libepoxy's
// function pointers) through counting ones, to show which calls a frame
// makes per draw. Off unless asked for (RYO_BENCH_GL_CALLS=1), since each
// counted call costs an indirection more.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace benchgl {

// True when the environment asks for counting.
bool Wanted();
// Routes the entry points through the counters. Call it once the GL context
// is current and after the drawing code made its calls once: an entry point
// libepoxy has not resolved yet is left as it is (a later Install hooks it).
void Install();
bool Installed();

struct Count {
    const char* name = "";
    long long calls = 0;
};
// The counts since the last Reset, kinds never called left out.
std::vector<Count> Counts();
void Reset();
long long Total();

// One line per kind: the calls per draw, "name  calls/draw".
void PrintPerDraw(const std::vector<Count>& counts, double draws, std::FILE* out = stdout);

}  // namespace benchgl
