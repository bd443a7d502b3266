// Arbitrary bytes as a movie file: the source either refuses the file or
// gives units until its end or an error, within bounds and without leaks.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dshow/moviesource.h"

// The units taken from a file: a few pictures and sounds go through every
// step of the decoding; a whole movie per input would take a second.
constexpr int kMostUnits = 24;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    char path[] = "/tmp/ryo_movie_fuzz_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 0;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(fd);
    {
        dshow::CMovieSource source;
        if (source.Open(path)) {
            source.SetPictureSubtype(MEDIASUBTYPE_YUY2);
            // Bounded: a stream of junk packets ends with the file or the
            // count.
            for (int i = 0; i < kMostUnits; ++i) {
                const dshow::SMovieUnit unit = source.Next();
                if (unit.kind == dshow::SMovieUnit::End || unit.kind == dshow::SMovieUnit::Error) break;
                if (unit.kind == dshow::SMovieUnit::Picture &&
                    unit.bytes.size() != static_cast<std::size_t>(source.GetWidth()) * source.GetHeight() * 2)
                    __builtin_trap();
            }
            source.Rewind();
            source.Next();
        }
    }
    unlink(path);
    return 0;
}
