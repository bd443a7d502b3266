// Arbitrary bytes as a movie read from memory: the source either refuses
// the bytes or gives units until their end or an error, within bounds and
// without leaks.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "dshow/moviesource.h"
#include "fuzz_quarantine.h"

// An input opens the decoders and the converter and takes pictures: a
// seed takes and frees 400 to 1,900 blocks, 0.5 to 1.3 MB. Every block it
// takes comes back from the quarantine, the colder the more the quarantine
// holds: under 32 MB the allocator's first reads of the blocks missed the
// caches for about a fifth of an input's time. 2 MB still holds all an
// input of a small movie frees. Most of those blocks are FFmpeg's, each
// recorded with its stack: four frames of it leave an input a fifth
// quicker than thirty.
RYO_FUZZ_QUARANTINE_MB_STACKS(2, 4)

// The units taken from a movie: a picture and a sound go through every step
// of the decoding; a whole movie per input would take a second. Short
// inputs reach their end (and the decoders' draining) within the count.
// Large pictures end the taking sooner: the first one shows what they do.
constexpr int kMostUnits = 6;
constexpr std::size_t kMostBytes = std::size_t{512} * 1024;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    dshow::CMovieSource source;
    if (!source.Open(data, size)) return 0;
    source.SetPictureSubtype(MEDIASUBTYPE_YUY2);
    // Bounded: a stream of junk packets ends with the bytes or the count.
    std::size_t taken = 0;
    for (int i = 0; i < kMostUnits && taken < kMostBytes; ++i) {
        dshow::SMovieUnit unit = source.Next();
        if (unit.kind == dshow::SMovieUnit::End || unit.kind == dshow::SMovieUnit::Error) break;
        taken += unit.bytes.size();
        if (unit.kind != dshow::SMovieUnit::Picture) continue;
        if (unit.bytes.size() != static_cast<std::size_t>(source.GetWidth()) * source.GetHeight() * 2) __builtin_trap();
        // Given back as the filter graph does: the next picture is made in it.
        source.Recycle(std::move(unit.bytes));
    }
    source.Rewind();
    source.Next();
    return 0;
}
