/*
 * Synthesizes a sine tone for each sound of 35 banks and packs the tones into two matching files,
 * a directory and the sample data. For each sound Build has MakeLayer create and encode the tone,
 * then writes a directory record that points into the bank's sample block. Both files start with a
 * table of one offset and length per bank, so the two must come from the same call.
 * MakeWaveBankFiles keeps each built shape in a process-wide map behind a mutex. The tree writer,
 * registered during static initialization, and the seed writer both get their files from it.
 */
#include "wave_banks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace datagen {

namespace {

// Overwrites bytes that already exist, low byte first. Like Put32 it neither grows nor checks the
// buffer, so the caller must have sized it beforehand.
void Put16(Bytes& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::array<int, 89> kSteps = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// One channel's encoder state.
struct Predictor {
    int sample = 0;
    int index = 0;
    // Tries all 16 codes and keeps the one whose decoded value lies nearest to target, then moves
    // the state as a decoder would. From sample 0 and index 0 (step 7) with target 10, code 5
    // gives 7 * 11 >> 3 = 9 and code 6 gives 11; both miss by 1 and the strict comparison keeps
    // the lower code. The state becomes sample 9, index 4.
    int Encode(int target)
    {
        const int step = kSteps[static_cast<std::size_t>(index)];
        int best = 0, bestError = 1 << 30, bestSample = 0;
        for (int code = 0; code < 16; ++code) {
            const int diff = (step * (2 * (code & 7) + 1)) >> 3;
            const int s = std::clamp((code & 8) ? sample - diff : sample + diff, -32768, 32767);
            const int error = std::abs(s - target);
            if (error < bestError) {
                best = code;
                bestError = error;
                bestSample = s;
            }
        }
        // The decoded value is kept, not target: the next difference then starts where the decoder
        // stands, and rounding errors do not add up.
        sample = bestSample;
        index = std::clamp(index + kAdjust[best & 7], 0, 88);
        return best;
    }
};

// Puts the same value in every channel of a frame. With the default 4410 frames (0.2 s), a 300 Hz
// tone makes exactly 60 cycles and one at 305 Hz makes 61, so a looped sound joins its own start
// without a jump.
std::vector<std::int16_t> Tone(double hz, int frames, int channels)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(
            std::lround(kWaveAmplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / kWaveBankRate)));
        for (int c = 0; c < channels; ++c)
            out[static_cast<std::size_t>(i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
    }
    return out;
}

struct Layer {
    std::uint32_t format = 0;
    std::uint16_t samplesPerBlock = 0;
    std::uint32_t frames = 0;
    Bytes data;
    bool loop = false;
};

Layer MakeLayer(int bank, int index, double hz, int frames)
{
    Layer layer;
    layer.frames = static_cast<std::uint32_t>(frames);
    layer.loop = IsWaveSoundLooped(bank, index);
    const int kind = WaveSoundFormat(bank, index);
    const int channels = kind == 3 ? 2 : 1;
    // The rate sits in the low bits, the channel count from bit 27 up, and the encoding in the top
    // two bits, where 8-bit PCM sets neither. 16-bit mono at 22050 Hz gives 0x48005622, stereo
    // ADPCM 0x90005622.
    layer.format = static_cast<std::uint32_t>(kWaveBankRate) | static_cast<std::uint32_t>(channels) << 27;
    const std::vector<std::int16_t> pcm = Tone(hz, frames, channels);
    switch (kind) {
    case 0:
        layer.format |= 0x40000000u;
        for (std::int16_t s : pcm) {
            layer.data.push_back(static_cast<std::uint8_t>(s));
            layer.data.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
        }
        break;
    case 1:
        // 8-bit samples are unsigned with silence at 128: 0 becomes 128 and -16384 becomes 64.
        for (std::int16_t s : pcm) layer.data.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
        break;
    default:
        layer.format |= 0x80000000u;
        layer.samplesPerBlock = kAdpcmSamplesPerBlock;
        layer.data = EncodeImaAdpcm(pcm, channels, kAdpcmSamplesPerBlock);
        break;
    }
    return layer;
}

WaveBankFiles Build(const WaveBankShape& shape)
{
    WaveBankFiles files;
    // 16 bytes of file header and 8 bytes for each of the 35 banks, 296 in all. Data is appended
    // behind this area and the table is filled in as offsets become known, so a change of
    // kWaveBanks needs a new size here.
    files.directory.assign(296, 0);
    files.samples.assign(296, 0);
    for (int bank = 0; bank < kWaveBanks; ++bank) {
        const int count = WaveBankSounds(bank, shape);
        std::vector<std::vector<Layer>> sounds;
        for (int index = 0; index < count; ++index) {
            std::vector<Layer> layers{MakeLayer(bank, index, WaveToneHz(bank, index), shape.frames)};
            // Index 20 exists only where a bank has more than 20 sounds, as banks 0 and 18 do with
            // 24 in the full shape. The extra 5 Hz falls between the tones of neighbouring sounds,
            // which lie 10 Hz apart.
            if (index == 20 && (bank == 0 || bank == 18))
                layers.push_back(MakeLayer(bank, index, WaveToneHz(bank, index) + 5.0, shape.frames));
            sounds.push_back(std::move(layers));
        }
        // The bank header, its sound entries and the sample block.
        const std::size_t headerAt = files.directory.size();
        // The bank header is 8 bytes plus one entry offset per sound, sized up front so that
        // entries can be appended behind it. With no sounds it is just the 8 bytes, and the bank
        // still gets its place in both tables.
        Bytes header(8 + 4 * static_cast<std::size_t>(count), 0);
        header[0] = IsWaveBank3D(bank) ? 1 : 0;
        header[1] = 0;
        Put16(header, 2, static_cast<unsigned>(count));
        Bytes block;
        for (int index = 0; index < count; ++index) {
            const auto& layers = sounds[static_cast<std::size_t>(index)];
            // The offset counts from the bank header, and the current size is where the entry is
            // appended below. With 12 sounds the first lies at 8 + 48 = 56 and the next, after a
            // 40-byte entry, at 96.
            Put32(header, 8 + 4 * static_cast<std::size_t>(index), static_cast<std::uint32_t>(header.size()));
            Bytes entry(4 + 36 * layers.size(), 0);
            entry[2] = static_cast<std::uint8_t>(WaveSoundPriority(index));
            entry[3] = static_cast<std::uint8_t>(layers.size());
            for (std::size_t l = 0; l < layers.size(); ++l) {
                const std::size_t r = 4 + 36 * l;
                Put32(entry, r, layers[l].format);
                Put16(entry, r + 6, layers[l].samplesPerBlock);
                Put32(entry, r + 12, layers[l].frames);
                // Counts from the start of this bank's sample block, so it has to be taken before
                // the layer's data is appended.
                Put32(entry, r + 16, static_cast<std::uint32_t>(block.size()));
                entry[r + 28] = layers[l].loop ? 1 : 0;
                block.insert(block.end(), layers[l].data.begin(), layers[l].data.end());
                // Layers start on even offsets.
                if (block.size() % 2) block.push_back(0);
            }
            header.insert(header.end(), entry.begin(), entry.end());
        }
        files.directory.insert(files.directory.end(), header.begin(), header.end());
        Put32(files.directory, 16 + 8 * static_cast<std::size_t>(bank), static_cast<std::uint32_t>(headerAt));
        Put32(files.directory, 20 + 8 * static_cast<std::size_t>(bank), static_cast<std::uint32_t>(header.size()));
        // Must run before the block is appended, while the file's size is still the block's start.
        Put32(files.samples, 16 + 8 * static_cast<std::size_t>(bank), static_cast<std::uint32_t>(files.samples.size()));
        Put32(files.samples, 20 + 8 * static_cast<std::size_t>(bank), static_cast<std::uint32_t>(block.size()));
        files.samples.insert(files.samples.end(), block.begin(), block.end());
    }
    // The total sizes are final only after the last bank has been appended.
    for (Bytes* f : {&files.directory, &files.samples}) {
        Put32(*f, 4, static_cast<std::uint32_t>(f->size()));
        Put32(*f, 8, kWaveBanks);
    }
    return files;
}

// Stops at the first file that fails, so a failure on the second leaves a new directory beside
// whatever sample file was there.
bool WriteWaveBanks(const std::filesystem::path& programFolder, std::string& error)
{
    const WaveBankFiles files = MakeWaveBankFiles();
    if (!WriteFileBytes(ClientPath(programFolder, "0006\\001000.bin"), files.directory) ||
        !WriteFileBytes(ClientPath(programFolder, "0006\\002000.bin"), files.samples)) {
        error = "cannot write the wave banks";
        return false;
    }
    return true;
}

const TreeWriterRegistration kWaveBankWriter("wave banks", WriteWaveBanks);

}  // namespace

int WaveBankSounds(int bank, const WaveBankShape& shape)
{
    if (bank >= shape.soundBanks) return 0;
    if (!shape.full) return shape.sounds;
    // 24 is also the step between banks in WaveToneHz. A bank with more sounds would repeat tones
    // of the next one: bank 0 index 24 would be 540 Hz, the same as bank 1 index 0.
    return bank == 0 || bank == 1 || bank == 14 || bank == 18 ? 24 : shape.sounds;
}

bool IsWaveBank3D(int bank)
{
    switch (bank) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 12:
    case 13:
    case 17:
    case 18:
    case 19:
    case 30:
    case 31:
    case 32:
    case 33: return true;
    default: return false;
    }
}

bool IsWaveSoundLooped(int bank, int index)
{
    return bank == 14 || (bank == 1 && index < 2) || (bank >= 8 && bank <= 11 && index == 2) ||
           (bank >= 20 && bank <= 29 && index == 8);
}

int WaveSoundFormat(int bank, int index)
{
    const int kind = index % 4;
    // Stereo ADPCM turns into mono ADPCM in a 3D bank, so layers there have a single channel.
    return kind == 3 && IsWaveBank3D(bank) ? 2 : kind;
}

// Each block holds a 4-byte header per channel, which carries the block's first sample, and then
// 4-bit codes for the rest. The default 1017 frames are 1 + 127 * 8, giving 4 + 127 * 4 = 512
// bytes a channel. A last block with fewer frames is written shorter, not filled up. Both channels
// and samplesPerBlock must be at least 1.
Bytes EncodeImaAdpcm(const std::vector<std::int16_t>& samples, int channels, int samplesPerBlock)
{
    Bytes out;
    const auto ch = static_cast<std::size_t>(channels);
    const std::size_t frames = samples.size() / ch;
    const auto spb = static_cast<std::size_t>(samplesPerBlock);
    std::vector<Predictor> predictors(ch);
    for (std::size_t start = 0; start < frames; start += spb) {
        const std::size_t n = std::min(spb, frames - start);
        for (std::size_t c = 0; c < ch; ++c) {
            Predictor& p = predictors[c];
            // The sample restarts from the exact input in each block, while the step index carries
            // over from the block before; storing both lets a block be decoded by itself.
            p.sample = samples[start * ch + c];
            out.push_back(static_cast<std::uint8_t>(p.sample));
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(p.sample) >> 8));
            out.push_back(static_cast<std::uint8_t>(p.index));
            out.push_back(0);
        }
        // Groups of eight codes a channel, low nibble first; the last group
        // is padded.
        for (std::size_t g = 1; g < n; g += 8) {
            for (std::size_t c = 0; c < ch; ++c) {
                std::uint8_t bytes[4] = {0, 0, 0, 0};
                for (std::size_t k = 0; k < 8; ++k) {
                    const std::size_t j = g + k;
                    // Padding codes bypass Encode and leave the predictor as it was. They occur
                    // only in a group that runs past the block's n frames.
                    const int code = j < n ? predictors[c].Encode(samples[(start + j) * ch + c]) : 0;
                    bytes[k / 2] |= static_cast<std::uint8_t>(k % 2 == 0 ? code : code << 4);
                }
                out.insert(out.end(), bytes, bytes + 4);
            }
        }
    }
    return out;
}

WaveBankFiles MakeWaveBankFiles(const WaveBankShape& shape)
{
    // Made once per process for the full shape: tests write the tree often.
    static std::mutex lock;
    static std::map<std::tuple<int, int, bool, int>, WaveBankFiles> made;
    std::lock_guard<std::mutex> g(lock);
    // The key lists every field of WaveBankShape. A field added there must be added here too, or
    // different shapes would share one result.
    const auto key = std::make_tuple(shape.frames, shape.sounds, shape.full, shape.soundBanks);
    auto it = made.find(key);
    // The mutex stays held during Build, so a second caller waits for the result and does not
    // build it again.
    if (it == made.end()) it = made.emplace(key, Build(shape)).first;
    return it->second;
}

bool WriteWaveBankSeeds(const std::filesystem::path& folder, std::string& error)
{
    // The bank fuzz target's input: the directory's length (32-bit), the
    // directory, then the sample file.
    auto pair = [](const WaveBankFiles& f) {
        Bytes out(4, 0);
        Put32(out, 0, static_cast<std::uint32_t>(f.directory.size()));
        out.insert(out.end(), f.directory.begin(), f.directory.end());
        out.insert(out.end(), f.samples.begin(), f.samples.end());
        return out;
    };
    // Sounds in one bank per slot of the effect front (15): the banks after
    // them load into the same slots again and are refused for want of
    // samples. Sounds in every bank took twice the time of an input and
    // reached nothing more.
    const WaveBankFiles small = MakeWaveBankFiles({64, 3, false, 15});
    WaveBankFiles cut = small;
    // Keeps 1858 of 3716 bytes. The directory stays whole, so banks 0 to 5 still find their
    // samples, bank 6 finds part of them, and later offsets point past the end.
    cut.samples.resize(cut.samples.size() / 2);
    // The ring target's input: records as the effect front sends them.
    Bytes ring = {128, 20, 6, 0, 0, 0, 0, 0};
    // The second byte of each record is its length: these three 32-bit values bring the first to 8
    // + 12 = 20. Only the two low bytes of a value are written, so it must stay below 65536.
    for (std::uint32_t v : {0u, 4096u, 0u}) ring.insert(ring.end(), {std::uint8_t(v), std::uint8_t(v >> 8), 0, 0});
    const Bytes listener = {196, 14, 0, 0, 128, 63, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes stop = {130, 8, 6, 0, 255, 0, 0, 0};
    Bytes rings = ring;
    rings.insert(rings.end(), listener.begin(), listener.end());
    rings.insert(rings.end(), stop.begin(), stop.end());
    return WriteSeedFiles(folder,
                          {{"wavebank/small.bin", pair(small)},
                           {"wavebank/cut_samples.bin", pair(cut)},
                           {"effectring/play_listener_stop.bin", rings},
                           {"effectring/play.bin", ring}},
                          error);
}

}  // namespace datagen
