// Fuzz target of the event script reader and player: the input is one
// script's byte range. It is read; when it reads, the tree is checked, run
// for a bounded number of frames with the recording class (every call waits
// and is resumed with 7), and cleared. The trace must come back to depth 0.
#include <cstdint>
#include <cstdlib>

#include "esrecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384) return 0;
    estest::CRecordingPlayer player;
    if (FAILED(player.LoadBytes(data, static_cast<UINT>(size)))) {
        if (player.GetChildCount() != 0 || player.GetPlayerState() != -1) std::abort();
        return 0;
    }
    player.SetTracer(&player.tracer);
    player.Check();
    estest::RunBounded(player, 32);
    if (player.tracer.GetDepth() != 0) std::abort();
    player.Clear();
    if (player.GetChildCount() != 0 || player.GetPlayerState() != -1) std::abort();
    return 0;
}
