/*
 * Encodes test movies with the FFmpeg libraries: flat colours that change by the half second, a
 * band showing the picture number, and a sine tone. WriteGeneratedMovie sets up the encoders and
 * the muxer, then for each picture sends the image and as much sound as covers it, so both streams
 * advance together. Each send is followed by a drain that moves finished packets into the file.
 * MakeGeneratedMovie wraps this in a temporary file to return bytes, which the seed writer uses,
 * while the registered tree writer goes straight to the final paths.
 */
#include "movies.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace datagen {

namespace {

constexpr int kSoundRate = 44100;

// Gives null for numbers outside 70 to 72, so callers must stay within that range.
const char* MoviePath(int dataFile)
{
    switch (dataFile) {
    case 70: return "0011\\VESKLOGO.mpg";
    case 71: return "0011\\OPENING.mpg";
    case 72: return "0011\\RyCREDIT.mpg";
    default: return nullptr;
    }
}

// Limits before rounding, so the rounded value lies in 0 to 255 and the cast loses nothing.
std::uint8_t Clamp8(double v) { return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

// Video levels, BT.601.
void RgbToYuv(std::uint32_t argb, std::uint8_t& y, std::uint8_t& u, std::uint8_t& v)
{
    // The alpha byte is ignored. Pure red, 0xFFFF0000, gives y 82, u 90 and v 240.
    const double r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    y = Clamp8(16 + 0.257 * r + 0.504 * g + 0.098 * b);
    u = Clamp8(128 - 0.148 * r - 0.291 * g + 0.439 * b);
    v = Clamp8(128 + 0.439 * r - 0.368 * g - 0.071 * b);
}

void FillPicture(AVFrame* f, int dataFile, int frame, const MovieShape& shape)
{
    std::uint8_t y, u, v;
    RgbToYuv(MovieColour(dataFile, MovieHalfSecond(frame)), y, u, v);
    // Measures the band from the bottom edge, so it keeps its full-size height in a smaller shape.
    // When the shape is no taller than the band, this is 0 or negative and the whole picture is
    // band.
    const int bandTop = shape.height - (kMovieHeight - kMovieBandTop);
    // At least 1, so that a picture narrower than 8 pixels does not cause a division by zero
    // below.
    const int block = std::max(1, shape.width / 8);
    for (int row = 0; row < shape.height; ++row) {
        // Rows are linesize bytes apart, which can be more than the width because of alignment.
        std::uint8_t* line = f->data[0] + static_cast<std::ptrdiff_t>(row) * f->linesize[0];
        for (int x = 0; x < shape.width; ++x) {
            std::uint8_t luma = y;
            // Eight blocks show the low eight bits of the picture number, highest bit on the left.
            // Picture 5 is 00000101, so blocks 5 and 7 are white. The inner min gives columns left
            // over from the division to the last block and keeps the shift from going negative.
            if (row >= bandTop) luma = (frame >> (7 - std::min(7, x / block)) & 1) ? 235 : 16;
            line[x] = luma;
        }
    }
    for (int row = 0; row < shape.height / 2; ++row) {
        // Chroma has half the resolution, so its row is doubled to compare with the luma band. 128
        // is neutral and leaves the band grey-scale.
        const bool band = row * 2 >= bandTop;
        for (int x = 0; x < shape.width / 2; ++x) {
            f->data[1][row * f->linesize[1] + x] = band ? 128 : u;
            f->data[2][row * f->linesize[2] + x] = band ? 128 : v;
        }
    }
}

// Owns the muxer, the encoders and the packet, so each early return in WriteGeneratedMovie
// releases them. Frames are not held here and are freed by hand.
struct SEncoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVCodecContext* monoSound = nullptr;  // the second second's, when it turns mono
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    AVPacket* packet = nullptr;
    ~SEncoder()
    {
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        avcodec_free_context(&monoSound);
        // The output must be closed while the format context still exists, since the context holds
        // the pointer to it.
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
        av_packet_free(&packet);
    }
    // Writes out each packet the encoder has ready. The packet must be allocated before the first
    // call; it is reused because the interleaved write takes over its contents and leaves it
    // blank.
    bool Drain(AVCodecContext* codec, AVStream* stream)
    {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input and EOF that a flush has finished; both
            // are the normal end of a drain.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // The muxer may choose its own stream time base when the header is written, so encoder
            // timestamps have to be converted.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }
};

// An MP2 sound encoder of the movies' rate and sample format, not opened yet.
AVCodecContext* SoundEncoder(const AVCodec* codec, int channels, std::int64_t bitRate)
{
    AVCodecContext* sound = avcodec_alloc_context3(codec);
    sound->sample_rate = kSoundRate;
    sound->sample_fmt = AV_SAMPLE_FMT_S16;
    sound->bit_rate = bitRate;
    av_channel_layout_default(&sound->ch_layout, channels);
    // One tick per sample, so sound timestamps are plain sample counts.
    sound->time_base = AVRational{1, kSoundRate};
    return sound;
}

}  // namespace

// Movies 70 to 72 have four colours each: 71 at half second 2 is white. Other arguments give 0,
// which RgbToYuv turns into black.
std::uint32_t MovieColour(int dataFile, int halfSecond)
{
    static const std::uint32_t kColours[3][4] = {
        {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u},
        {0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFFFFu, 0xFF808080u},
        {0xFFFF8000u, 0xFF0080FFu, 0xFF80FF00u, 0xFF800080u},
    };
    const int movie = dataFile - 70;
    if (movie < 0 || movie > 2 || halfSecond < 0 || halfSecond > 3) return 0;
    return kColours[movie][halfSecond];
}

bool WriteGeneratedMovie(int dataFile, const std::filesystem::path& path, std::string& error, MovieSound sound,
                         MovieContainer container, MovieShape shape)
{
    std::filesystem::create_directories(path.parent_path());
    av_log_set_level(AV_LOG_ERROR);
    SEncoder e;
    const char* muxer = container == MovieContainer::System ? "mpeg" : "mpegts";
    if (avformat_alloc_output_context2(&e.format, nullptr, muxer, path.c_str()) < 0 || !e.format) {
        error = std::string("no muxer ") + muxer;
        return false;
    }
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    const AVCodec* soundCodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!videoCodec || !soundCodec) {
        error = "no MPEG-1 or MP2 encoder";
        return false;
    }
    e.video = avcodec_alloc_context3(videoCodec);
    e.video->width = shape.width;
    e.video->height = shape.height;
    e.video->time_base = AVRational{1, kMovieFramesPerSecond};
    e.video->framerate = AVRational{kMovieFramesPerSecond, 1};
    e.video->pix_fmt = AV_PIX_FMT_YUV420P;
    e.video->gop_size = 12;
    // Without B pictures, pictures are coded in display order.
    e.video->max_b_frames = 0;
    // Selects a fixed quantiser instead of one steered by the bit rate; FF_QP2LAMBDA converts the
    // 2 to the units that global_quality takes.
    e.video->flags |= AV_CODEC_FLAG_QSCALE;
    e.video->global_quality = FF_QP2LAMBDA * 2;
    e.video->bit_rate = 4000000;
    e.video->rc_max_rate = 0;
    e.sound = SoundEncoder(soundCodec, 2, 192000);
    if (avcodec_open2(e.video, videoCodec, nullptr) < 0 || avcodec_open2(e.sound, soundCodec, nullptr) < 0) {
        error = "cannot open the encoders";
        return false;
    }
    AVFrame* monoTone = nullptr;
    if (sound == MovieSound::StereoThenMono) {
        // The mono encoder gets no stream of its own: its packets follow the stereo ones in the
        // same sound stream, whose parameters come from the stereo encoder.
        e.monoSound = SoundEncoder(soundCodec, 1, 96000);
        if (avcodec_open2(e.monoSound, soundCodec, nullptr) < 0) {
            error = "cannot open the mono sound encoder";
            return false;
        }
    }
    e.videoStream = avformat_new_stream(e.format, nullptr);
    e.soundStream = avformat_new_stream(e.format, nullptr);
    if (!e.videoStream || !e.soundStream) {
        error = "cannot add the streams";
        return false;
    }
    avcodec_parameters_from_context(e.videoStream->codecpar, e.video);
    avcodec_parameters_from_context(e.soundStream->codecpar, e.sound);
    e.videoStream->time_base = e.video->time_base;
    e.soundStream->time_base = e.sound->time_base;
    if (avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(e.format, nullptr) < 0) {
        error = "cannot write " + path.string();
        return false;
    }
    e.packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    AVFrame* tone = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = shape.width;
    picture->height = shape.height;
    av_frame_get_buffer(picture, 0);
    // The frame size is known only once the encoder is open. An MP2 frame holds 1152 samples,
    // which is also the fallback.
    const int toneSamples = e.sound->frame_size > 0 ? e.sound->frame_size : 1152;
    tone->format = AV_SAMPLE_FMT_S16;
    tone->nb_samples = toneSamples;
    tone->sample_rate = kSoundRate;
    av_channel_layout_default(&tone->ch_layout, 2);
    av_frame_get_buffer(tone, 0);
    if (e.monoSound) {
        monoTone = av_frame_alloc();
        monoTone->format = AV_SAMPLE_FMT_S16;
        monoTone->nb_samples = toneSamples;
        monoTone->sample_rate = kSoundRate;
        av_channel_layout_default(&monoTone->ch_layout, 1);
        av_frame_get_buffer(monoTone, 0);
    }
    bool ok = true;
    std::int64_t soundPts = 0;
    // Widened to 64 bits before the multiplication, so long movies do not overflow.
    const std::int64_t soundEnd = static_cast<std::int64_t>(shape.frames) * kSoundRate / kMovieFramesPerSecond;
    for (int frame = 0; ok && frame < shape.frames; ++frame) {
        // The encoder may still hold a reference to the buffer sent last time; this gives the
        // frame a buffer of its own before it is redrawn.
        av_frame_make_writable(picture);
        FillPicture(picture, dataFile, frame, shape);
        picture->pts = frame;
        ok = avcodec_send_frame(e.video, picture) >= 0 && e.Drain(e.video, e.videoStream);
        // The tone up to the end of this picture.
        const std::int64_t upTo = static_cast<std::int64_t>(frame + 1) * kSoundRate / kMovieFramesPerSecond;
        // Sound goes out in whole frames, so it can run past the end of the picture by less than
        // one frame; the next picture then needs less.
        while (ok && soundPts < upTo && soundPts < soundEnd) {
            // The change falls on a frame boundary: with 1152 samples a frame, the first mono
            // frame is number 39, starting at 44928, just after one second.
            const bool mono = e.monoSound && soundPts >= kSoundRate;
            AVFrame* out = mono ? monoTone : tone;
            AVCodecContext* encoder = mono ? e.monoSound : e.sound;
            const std::size_t channels = mono ? 1 : 2;
            av_frame_make_writable(out);
            auto* samples = reinterpret_cast<std::int16_t*>(out->data[0]);
            for (int i = 0; i < toneSamples; ++i) {
                // Time comes from the absolute sample position, so the sine runs on without a jump
                // between frames and across the change to mono.
                const double t = static_cast<double>(soundPts + i) / kSoundRate;
                const auto s = static_cast<std::int16_t>(
                    std::lround(kMovieToneAmplitude * std::sin(2.0 * M_PI * kMovieToneHz * t)));
                // Samples are interleaved: in stereo, sample 5 goes to places 10 and 11.
                for (std::size_t c = 0; c < channels; ++c) samples[channels * static_cast<std::size_t>(i) + c] = s;
            }
            out->pts = soundPts;
            soundPts += toneSamples;
            ok = avcodec_send_frame(encoder, out) >= 0 && e.Drain(encoder, e.soundStream);
        }
    }
    // A null frame tells an encoder that input has ended, so the drain then collects what it still
    // holds. After a failure the remaining flushes are skipped.
    ok = ok && avcodec_send_frame(e.video, nullptr) >= 0 && e.Drain(e.video, e.videoStream);
    ok = ok && avcodec_send_frame(e.sound, nullptr) >= 0 && e.Drain(e.sound, e.soundStream);
    if (e.monoSound) ok = ok && avcodec_send_frame(e.monoSound, nullptr) >= 0 && e.Drain(e.monoSound, e.soundStream);
    // Nothing returns between the allocation of the frames and this point. The mono frame may be
    // null, which av_frame_free accepts.
    av_frame_free(&picture);
    av_frame_free(&tone);
    av_frame_free(&monoTone);
    if (!ok || av_write_trailer(e.format) < 0) {
        error = "cannot encode movie " + std::to_string(dataFile);
        return false;
    }
    return true;
}

Bytes MakeGeneratedMovie(int dataFile, MovieSound sound, MovieContainer container, MovieShape shape)
{
    // The process id and movie number make up the name, so separate processes do not collide, but
    // calls for the same movie within one process share the file and must not overlap.
    const std::filesystem::path temp =
        std::filesystem::temp_directory_path() /
        ("ryo_movie_" + std::to_string(getpid()) + "_" + std::to_string(dataFile) + ".mpg");
    std::string error;
    Bytes out;
    // On failure the result stays empty and the error text is dropped, so callers test for
    // emptiness.
    if (WriteGeneratedMovie(dataFile, temp, error, sound, container, shape)) {
        std::ifstream in(temp, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    // Also runs after a failed encode, to clear away a partial file; the error_code form does not
    // throw if there is none.
    std::filesystem::remove(temp, ignored);
    return out;
}

bool WriteMovieSeeds(const std::filesystem::path& folder, std::string& error)
{
    // A one-picture movie ends (and drains its decoders) within the units the
    // target takes; the whole-length one is larger than the reading buffer
    // (reads and seeks over it); its cut copy stops inside a packet; pictures
    // two pixels wide are narrower than the picture converter's blocks. Small
    // pictures keep each input cheap.
    const Bytes tiny = MakeGeneratedMovie(70, MovieSound::Stereo, MovieContainer::System, MovieShape{16, 16, 1});
    const Bytes whole = MakeGeneratedMovie(71, MovieSound::Stereo, MovieContainer::System, MovieShape{32, 32});
    const Bytes narrow = MakeGeneratedMovie(72, MovieSound::Stereo, MovieContainer::System, MovieShape{2, 16, 2});
    if (tiny.empty() || whole.empty() || narrow.empty()) {
        error = "cannot encode the movie seeds";
        return false;
    }
    // The first third of the bytes, rounded down.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 3));
    const std::filesystem::path seeds = folder / "moviesource";
    if (!WriteFileBytes(seeds / "one_picture.mpg", tiny) || !WriteFileBytes(seeds / "two_seconds.mpg", whole) ||
        !WriteFileBytes(seeds / "cut.mpg", cut) || !WriteFileBytes(seeds / "two_pixels_wide.mpg", narrow) ||
        !WriteFileBytes(seeds / "not_a_movie.mpg", Bytes{'R', 'Y', 'O', 0, 1, 2, 3})) {
        error = "cannot write the movie seeds";
        return false;
    }
    return true;
}

namespace {

bool WriteMovies(const std::filesystem::path& programFolder, std::string& error)
{
    // The range matches the cases of MoviePath, so its result is not null here. The first failure
    // stops the loop, with the error already set.
    for (int file = 70; file <= 72; ++file)
        if (!WriteGeneratedMovie(file, ClientPath(programFolder, MoviePath(file)), error)) return false;
    return true;
}

const TreeWriterRegistration kMovies("movies", WriteMovies);

}  // namespace

}  // namespace datagen
