// What a capture holds at one frequency: the amplitude of a sine of that
// frequency in the left channel of 16-bit stereo, as a share of full scale.
// A Hann window keeps tones a few bins away (other music, other effects)
// from leaking into the measure.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testsupport {

inline double ToneAmplitude(const std::int16_t* stereo, std::size_t frames, double hz, double rate = 44100.0)
{
    double re = 0.0, im = 0.0, weights = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(frames));
        const double phase = 2.0 * M_PI * hz * static_cast<double>(i) / rate;
        re += w * stereo[2 * i] * std::cos(phase);
        im += w * stereo[2 * i] * std::sin(phase);
        weights += w;
    }
    return weights > 0.0 ? 2.0 * std::sqrt(re * re + im * im) / weights / 32768.0 : 0.0;
}

// The loudest the tone is in frames [from, to) of 16-bit stereo: measured
// over windows of 4096 frames a quarter window apart (0 when none fits).
inline double LoudestTone(const std::vector<std::int16_t>& stereo, std::size_t from, std::size_t to, double hz)
{
    constexpr std::size_t kWindow = 4096;
    to = std::min(to, stereo.size() / 2);
    double loudest = 0.0;
    for (std::size_t at = from; at + kWindow <= to; at += kWindow / 4)
        loudest = std::max(loudest, ToneAmplitude(stereo.data() + 2 * at, kWindow, hz));
    return loudest;
}

// The 16-bit stereo samples of a capture file (after its 44-byte header).
inline std::vector<std::int16_t> ReadCapture(const std::filesystem::path& wav)
{
    std::ifstream in(wav, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// The capture frame a capture file of that many bytes ends at.
inline std::size_t CaptureFrameAt(std::uintmax_t fileBytes) { return fileBytes > 44 ? (fileBytes - 44) / 4 : 0; }

}  // namespace testsupport
