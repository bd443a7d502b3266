// What a capture holds at one frequency: the amplitude of a sine of that
// frequency in the left channel of 16-bit stereo, as a share of full scale.
// A Hann window keeps tones a few bins away (other music, other effects)
// from leaking into the measure.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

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

}  // namespace testsupport
