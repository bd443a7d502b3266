#include "dshow/moviesource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace dshow {

namespace {

constexpr int kSoundRate = 44100;
// Pictures larger than this are refused (a bad header must not allocate
// gigabytes); the source's decoders are told so before they allocate for a
// picture of a later sequence.
constexpr int kMaxSide = 4096;
constexpr std::int64_t kMaxPixels = std::int64_t{kMaxSide} * kMaxSide;

// A picture's buffers, refused for a picture larger than a side allows (the
// decoders' own limit is on the area only, and a picture two pixels wide and
// many thousand high costs as much as a large one).
int GetPictureBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    if (frame->width > kMaxSide || frame->height > kMaxSide) return AVERROR(EINVAL);
    return avcodec_default_get_buffer2(context, frame, flags);
}

// A movie in memory read through FFmpeg's I/O callbacks.
struct SMemoryInput {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;

    static int Read(void* opaque, std::uint8_t* buffer, int count)
    {
        auto* in = static_cast<SMemoryInput*>(opaque);
        const std::size_t n = std::min(static_cast<std::size_t>(count), in->size - in->position);
        if (n == 0) return AVERROR_EOF;
        std::memcpy(buffer, in->data + in->position, n);
        in->position += n;
        return static_cast<int>(n);
    }
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* in = static_cast<SMemoryInput*>(opaque);
        const auto size = static_cast<std::int64_t>(in->size);
        std::int64_t to = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: to = offset; break;
        case SEEK_CUR: to = static_cast<std::int64_t>(in->position) + offset; break;
        case SEEK_END: to = size + offset; break;
        default: return AVERROR(EINVAL);
        }
        if (to < 0 || to > size) return AVERROR(EINVAL);
        in->position = static_cast<std::size_t>(to);
        return to;
    }
};

constexpr int kInputBufferBytes = 32768;

// The scaler converts a row in blocks of 16 pixels: a picture narrower than
// a block, or of an odd width in a two-pixel format, gets up to 15 pixels
// (60 bytes in RGB32) written past the end of its last row. The buffer has
// room for twice that.
constexpr std::size_t kScalerOvershoot = 128;

// The picture blocks given back and kept for the next pictures: the ones a
// renderer has in hand at a time.
constexpr std::size_t kMostSpares = 4;

// The movies are MPEG system streams of MPEG video and MPEG audio: the source
// reads them with that demuxer and these decoders only. Probing a file
// against every container FFmpeg knows took longer than opening a movie,
// and a damaged movie must not turn into some other kind of file. Looking
// the demuxer up by name walks FFmpeg's list of them: done once.
const AVInputFormat* MovieFormat()
{
    static const AVInputFormat* const format = av_find_input_format("mpeg");
    return format;
}
constexpr const char* kMovieCodecs = "mpeg1video,mpeg2video,mp1,mp2,mp3";

bool IsMovieCodec(AVCodecID id)
{
    return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO || id == AV_CODEC_ID_MP1 ||
           id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3;
}

// Opens the container with the movie demuxer (into `*format` when the
// caller made it, for a movie in memory); the analysis of the streams decodes
// with the movie decoders only. The list is set on the context itself, not
// given as an option the open copies and looks up by name among the
// context's options.
int OpenMovie(AVFormatContext** format, const char* path)
{
    if (!*format && !(*format = avformat_alloc_context())) return AVERROR(ENOMEM);
    (*format)->codec_whitelist = av_strdup(kMovieCodecs);
    if (!(*format)->codec_whitelist) {
        avformat_free_context(*format);
        *format = nullptr;
        return AVERROR(ENOMEM);
    }
    // A failed open frees the format context.
    return avformat_open_input(format, path, MovieFormat(), nullptr);
}

}  // namespace

struct CMovieSource::SImpl {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;  // the memory input's, null for a file
    SMemoryInput memory;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    int videoIndex = -1, soundIndex = -1;
    SwsContext* scaler = nullptr;
    // The picture size and the formats the scaler was made for: a picture of
    // another size or format, or another subtype, needs a new one.
    int scalerWidth = 0, scalerHeight = 0;
    AVPixelFormat scalerSource = AV_PIX_FMT_NONE, scalerTarget = AV_PIX_FMT_NONE;
    SwrContext* resampler = nullptr;
    // The sound the resampler was made for: a frame of another layout,
    // sample format or rate needs a new one.
    AVChannelLayout soundLayout{};
    int soundFormat = -1;
    int soundRate = 0;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVPixelFormat target = AV_PIX_FMT_YUYV422;
    bool draining = false;
    std::deque<SMovieUnit> ready;
    // Blocks of pictures given back, each with room for exactly one picture
    // and the scaler's overshoot (a block of another size is not kept).
    std::vector<std::vector<std::uint8_t>> spares;

    ~SImpl() { Close(); }

    void Close()
    {
        sws_freeContext(scaler);
        scaler = nullptr;
        scalerWidth = scalerHeight = 0;
        scalerSource = scalerTarget = AV_PIX_FMT_NONE;
        swr_free(&resampler);
        av_channel_layout_uninit(&soundLayout);
        soundFormat = -1;
        soundRate = 0;
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        avformat_close_input(&format);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
        memory = SMemoryInput{};
        av_packet_free(&packet);
        av_frame_free(&frame);
        videoIndex = soundIndex = -1;
        draining = false;
        ready.clear();
        spares.clear();
    }

    // After the container opened: its streams, the video decoder and the
    // sound decoder when there is sound.
    bool OpenStreams()
    {
        // The analysis of a system stream that can seek and has a size ends
        // by finding the duration from the last time stamps; the reading then
        // starts again from the beginning and the packets the analysis held
        // for it are dropped unread (up to megabytes of a long movie): it
        // need not hold them.
        if ((format->pb->seekable & AVIO_SEEKABLE_NORMAL) && avio_size(format->pb) > 0)
            format->flags |= AVFMT_FLAG_NOBUFFER;
        if (avformat_find_stream_info(format, nullptr) < 0) {
            Close();
            return false;
        }
        videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex < 0 || !(video = OpenDecoder(format->streams[videoIndex])) || video->width <= 0 ||
            video->height <= 0 || video->width > kMaxSide || video->height > kMaxSide) {
            Close();
            return false;
        }
        soundIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (soundIndex >= 0 && !(sound = OpenDecoder(format->streams[soundIndex]))) soundIndex = -1;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) {
            Close();
            return false;
        }
        return true;
    }

    static AVCodecContext* OpenDecoder(AVStream* stream)
    {
        if (!IsMovieCodec(stream->codecpar->codec_id)) return nullptr;
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) return nullptr;
        AVCodecContext* context = avcodec_alloc_context3(codec);
        if (!context) return nullptr;
        context->thread_count = 1;
        context->max_pixels = kMaxPixels;
        if (context->codec_type == AVMEDIA_TYPE_VIDEO) context->get_buffer2 = GetPictureBuffer;
        if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0)
            avcodec_free_context(&context);
        return context;
    }

    double Seconds(int index, std::int64_t pts) const
    {
        if (pts == AV_NOPTS_VALUE) return 0.0;
        const AVStream* stream = format->streams[index];
        std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        return static_cast<double>(pts - start) * av_q2d(stream->time_base);
    }

    // The scaler from pictures of this size and format to the target, made
    // again only when one of them changes. FFmpeg's cached-context call
    // would also set four options by name on each scaler it makes (a walk
    // through the scaler's table of options each): this one is made with
    // the defaults those options already have.
    bool MakeScaler(int w, int h, AVPixelFormat source)
    {
        if (scaler && w == scalerWidth && h == scalerHeight && source == scalerSource && target == scalerTarget)
            return true;
        sws_freeContext(scaler);
        scaler = sws_getContext(w, h, source, w, h, target, SWS_POINT, nullptr, nullptr, nullptr);
        scalerWidth = w;
        scalerHeight = h;
        scalerSource = source;
        scalerTarget = target;
        return scaler != nullptr;
    }

    void TakePictures()
    {
        while (avcodec_receive_frame(video, frame) == 0) {
            const int w = frame->width, h = frame->height;
            if (w != video->width || h != video->height || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
                av_frame_unref(frame);
                continue;
            }
            if (!MakeScaler(w, h, static_cast<AVPixelFormat>(frame->format))) {
                av_frame_unref(frame);
                continue;
            }
            SMovieUnit unit;
            unit.kind = SMovieUnit::Picture;
            unit.seconds = Seconds(videoIndex, frame->best_effort_timestamp);
            const int bytesPerPixel = target == AV_PIX_FMT_BGRA ? 4 : 2;
            const std::size_t size = static_cast<std::size_t>(w) * h * bytesPerPixel;
            // The scaler writes the last row on past its end (see kScalerOvershoot).
            // A block given back has exactly that room, so that a write past
            // it still meets the end of the block; every byte of the picture
            // is written over.
            if (!spares.empty() && spares.back().capacity() == size + kScalerOvershoot) {
                unit.bytes = std::move(spares.back());
                spares.pop_back();
            }
            unit.bytes.resize(size + kScalerOvershoot);
            std::uint8_t* planes[4] = {unit.bytes.data(), nullptr, nullptr, nullptr};
            int strides[4] = {w * bytesPerPixel, 0, 0, 0};
            if (sws_scale(scaler, frame->data, frame->linesize, 0, h, planes, strides) != h)
                std::fill(unit.bytes.begin(), unit.bytes.end(), std::uint8_t{0});
            unit.bytes.resize(size);
            ready.push_back(std::move(unit));
            av_frame_unref(frame);
        }
    }

    void TakeSound()
    {
        while (avcodec_receive_frame(sound, frame) == 0) {
            if (resampler && (av_channel_layout_compare(&soundLayout, &frame->ch_layout) != 0 ||
                              soundFormat != frame->format || soundRate != frame->sample_rate))
                swr_free(&resampler);
            if (!resampler) {
                AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, &frame->ch_layout,
                                        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                        nullptr) < 0 ||
                    swr_init(resampler) < 0 || av_channel_layout_copy(&soundLayout, &frame->ch_layout) < 0)
                    swr_free(&resampler);
                soundFormat = frame->format;
                soundRate = frame->sample_rate;
            }
            if (resampler && frame->nb_samples > 0 && frame->sample_rate > 0) {
                const int capacity =
                    static_cast<int>(av_rescale_rnd(swr_get_delay(resampler, frame->sample_rate) + frame->nb_samples,
                                                    kSoundRate, frame->sample_rate, AV_ROUND_UP));
                SMovieUnit unit;
                unit.kind = SMovieUnit::Sound;
                unit.seconds = Seconds(soundIndex, frame->best_effort_timestamp);
                unit.bytes.resize(static_cast<std::size_t>(capacity) * 4);
                std::uint8_t* out[1] = {unit.bytes.data()};
                const int made = swr_convert(resampler, out, capacity,
                                             const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
                if (made > 0) {
                    unit.bytes.resize(static_cast<std::size_t>(made) * 4);
                    ready.push_back(std::move(unit));
                }
            }
            av_frame_unref(frame);
        }
    }
};

CMovieSource::CMovieSource() : m_impl(std::make_unique<SImpl>()) {}
CMovieSource::~CMovieSource() = default;

bool CMovieSource::Open(const std::string& path)
{
    SImpl& s = *m_impl;
    s.Close();
    // The decoders' complaints about a damaged file are not the player's.
    av_log_set_level(AV_LOG_QUIET);
    if (OpenMovie(&s.format, path.c_str()) < 0) return false;
    return s.OpenStreams();
}

bool CMovieSource::Open(const std::uint8_t* data, std::size_t size)
{
    SImpl& s = *m_impl;
    s.Close();
    av_log_set_level(AV_LOG_QUIET);
    if (!data) return false;
    s.memory = SMemoryInput{data, size, 0};
    auto* buffer = static_cast<unsigned char*>(av_malloc(kInputBufferBytes));
    if (!buffer) return false;
    s.io =
        avio_alloc_context(buffer, kInputBufferBytes, 0, &s.memory, &SMemoryInput::Read, nullptr, &SMemoryInput::Seek);
    if (!s.io) {
        av_free(buffer);
        return false;
    }
    s.format = avformat_alloc_context();
    if (!s.format) {
        s.Close();
        return false;
    }
    s.format->pb = s.io;
    // A failed open frees the format context (not the I/O context).
    if (OpenMovie(&s.format, nullptr) < 0) {
        s.Close();
        return false;
    }
    return s.OpenStreams();
}

void CMovieSource::Close() { m_impl->Close(); }
bool CMovieSource::HasVideo() const { return m_impl->video != nullptr; }
bool CMovieSource::HasSound() const { return m_impl->sound != nullptr; }
int CMovieSource::GetWidth() const { return m_impl->video ? m_impl->video->width : 0; }
int CMovieSource::GetHeight() const { return m_impl->video ? m_impl->video->height : 0; }

double CMovieSource::GetDuration() const
{
    const AVFormatContext* f = m_impl->format;
    return f && f->duration != AV_NOPTS_VALUE ? static_cast<double>(f->duration) / AV_TIME_BASE : 0.0;
}

bool CMovieSource::SetPictureSubtype(const GUID& subtype)
{
    if (subtype == MEDIASUBTYPE_YUY2)
        m_impl->target = AV_PIX_FMT_YUYV422;
    else if (subtype == MEDIASUBTYPE_UYVY)
        m_impl->target = AV_PIX_FMT_UYVY422;
    else if (subtype == MEDIASUBTYPE_RGB32)
        m_impl->target = AV_PIX_FMT_BGRA;
    else
        return false;
    return true;
}

SMovieUnit CMovieSource::Next()
{
    SImpl& s = *m_impl;
    if (!s.format) return SMovieUnit{SMovieUnit::Error, 0.0, {}};
    while (s.ready.empty()) {
        if (s.draining) return SMovieUnit{SMovieUnit::End, 0.0, {}};
        const int read = av_read_frame(s.format, s.packet);
        if (read < 0) {
            if (read != AVERROR_EOF && !(s.format->pb && avio_feof(s.format->pb))) {
                s.draining = true;
                return SMovieUnit{SMovieUnit::Error, 0.0, {}};
            }
            // The decoders give what they still hold.
            s.draining = true;
            if (s.video && avcodec_send_packet(s.video, nullptr) >= 0) s.TakePictures();
            if (s.sound && avcodec_send_packet(s.sound, nullptr) >= 0) s.TakeSound();
            continue;
        }
        // A packet a decoder refuses is skipped.
        if (s.packet->stream_index == s.videoIndex) {
            if (avcodec_send_packet(s.video, s.packet) >= 0) s.TakePictures();
        } else if (s.packet->stream_index == s.soundIndex) {
            if (avcodec_send_packet(s.sound, s.packet) >= 0) s.TakeSound();
        }
        av_packet_unref(s.packet);
    }
    SMovieUnit unit = std::move(s.ready.front());
    s.ready.pop_front();
    return unit;
}

void CMovieSource::Recycle(std::vector<std::uint8_t>&& bytes)
{
    std::vector<std::vector<std::uint8_t>>& spares = m_impl->spares;
    const std::size_t room = bytes.capacity();
    if (room > kScalerOvershoot) {
        // The blocks kept are of the latest size only.
        if (!spares.empty() && spares.front().capacity() != room) spares.clear();
        if (spares.size() < kMostSpares) spares.push_back(std::move(bytes));
    }
    bytes = std::vector<std::uint8_t>();
}

bool CMovieSource::Rewind()
{
    SImpl& s = *m_impl;
    if (!s.format) return false;
    if (av_seek_frame(s.format, -1, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(s.format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
        return false;
    if (s.video) avcodec_flush_buffers(s.video);
    if (s.sound) avcodec_flush_buffers(s.sound);
    s.draining = false;
    s.ready.clear();
    return true;
}

}  // namespace dshow
