// The movie file behind a source filter: the container and the decoders of
// its first video and audio streams (FFmpeg), pictures scaled to a
// renderer's subtype and sound resampled to 16-bit stereo at 44100 Hz.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dshow/dshow.h"

namespace dshow {

// What one step of the source gave.
struct SMovieUnit {
    enum Kind { None, Picture, Sound, End, Error } kind = None;
    double seconds = 0.0;             // presentation time
    std::vector<std::uint8_t> bytes;  // the picture in the subtype, or the sound samples
};

// The reference clock of a playing movie, in movie seconds: the sound's
// position while sound is playing, so that the pictures keep to what is
// heard; when there is no sound, or it has run dry, the wall clock carried
// on from the last sound position (from the start when none was heard).
class CMovieClock {
public:
    void Start(double wallSeconds)
    {
        m_wallStart = wallSeconds;
        m_offset = 0.0;
    }
    // `soundSeconds` is negative while no sound is playing.
    double Now(double wallSeconds, double soundSeconds)
    {
        const double wall = wallSeconds - m_wallStart;
        if (soundSeconds < 0.0) return wall + m_offset;
        m_offset = soundSeconds - wall;
        return soundSeconds;
    }

private:
    double m_wallStart = 0.0;
    double m_offset = 0.0;
};

class CMovieSource {
public:
    CMovieSource();
    ~CMovieSource();
    CMovieSource(const CMovieSource&) = delete;
    CMovieSource& operator=(const CMovieSource&) = delete;

    // False when the file cannot be read as a movie with a video stream.
    bool Open(const std::string& path);
    // The same for a movie held in memory; the bytes must stay until the
    // source is closed.
    bool Open(const std::uint8_t* data, std::size_t size);
    void Close();
    bool HasVideo() const;
    bool HasSound() const;
    int GetWidth() const;
    int GetHeight() const;
    double GetDuration() const;
    // The subtype pictures are converted to (YUY2, UYVY or RGB32, top-down).
    bool SetPictureSubtype(const GUID& subtype);
    // The next unit in file order: pictures and sound as they decode, End at
    // the end of the file (once the decoders are drained), Error when the
    // container fails.
    SMovieUnit Next();
    // Gives back the bytes of a picture that was shown or dropped: a later
    // picture of the same size is made in them instead of in a new block.
    void Recycle(std::vector<std::uint8_t>&& bytes);
    // Back to the start; false when the container cannot seek.
    bool Rewind();

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_impl;
};

}  // namespace dshow
