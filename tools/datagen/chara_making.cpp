/*
 * Builds the character making block from 24 byte sections and writes seed files for it and for
 * assistant routes. Small helpers turn record lists into sections that begin with a count byte,
 * SampleCharaMakingSections fills all 24, and MakeCharaMakingBlock puts the offset table in front.
 * The making-data seeds start from the same sample and change sections before assembly, or bytes
 * after it, to get their variants.
 */
#include "chara_making.h"

#include <cstring>

#include "item_data.h"

namespace datagen {

namespace {

void U16(Bytes& out, std::uint16_t v)
{
    // Low byte first, whatever the host's own byte order.
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void F32(Bytes& out, float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    AppendU32(out, bits);
}

// {uint16 key, uint16 index or skill, uint16 value} records.
Bytes Triples(std::initializer_list<std::array<std::uint16_t, 3>> records)
{
    // The braces make one element holding the count, not a vector of that length. A count above
    // 255 would wrap in the byte.
    Bytes out{static_cast<std::uint8_t>(records.size())};
    for (const auto& r : records)
        for (std::uint16_t v : r) U16(out, v);
    return out;
}

Bytes Pairs(std::initializer_list<std::array<std::uint8_t, 2>> records)
{
    Bytes out{static_cast<std::uint8_t>(records.size())};
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

Bytes Colours(std::initializer_list<std::array<std::uint32_t, 2>> records)
{
    Bytes out{static_cast<std::uint8_t>(records.size())};
    for (const auto& r : records) {
        AppendU32(out, r[0]);
        AppendU32(out, r[1]);
    }
    return out;
}

// {uint8 job, uint8 body type, uint32 item} records.
Bytes Candidates(std::initializer_list<std::pair<std::array<std::uint8_t, 2>, std::uint32_t>> records)
{
    Bytes out{static_cast<std::uint8_t>(records.size())};
    for (const auto& [key, item] : records) {
        out.insert(out.end(), key.begin(), key.end());
        AppendU32(out, item);
    }
    return out;
}

}  // namespace

Bytes MakeCharaMakingBlock(const std::array<Bytes, 24>& sections)
{
    Bytes out;
    // Offsets count from the start of the block, so the first is 2 x 24 = 48. In the sample,
    // sections 0 and 1 take 3 bytes each, which puts section 2 at 54. The cast keeps 16 bits, so a
    // section must start below 65536 to be reachable.
    std::size_t offset = 2 * sections.size();
    for (const Bytes& s : sections) {
        U16(out, static_cast<std::uint16_t>(offset));
        offset += s.size();
    }
    for (const Bytes& s : sections) out.insert(out.end(), s.begin(), s.end());
    return out;
}

std::array<Bytes, 24> SampleCharaMakingSections()
{
    // The candidates below use items[0] and items[1], so the generated item table must hold at
    // least two entries.
    const std::vector<ItemDataEntry> items = SampleItemData();
    std::array<Bytes, 24> s;
    s[0] = {2, 1, 2};
    s[1] = {2, 1, 2};
    s[2] = Triples({{1, 0, 30}, {1, 1, 20}, {1, 2, 10}, {2, 0, 15}, {2, 2, 25}});
    s[3] = Triples({{1, 101, 2}, {1, 102, 1}, {2, 103, 3}});
    s[4] = Triples({{1, 201, 1}, {1, 202, 0}, {2, 203, 2}});
    for (int i = 5; i <= 9; ++i) s[static_cast<std::size_t>(i)] = {1, 0, 0};
    // Three body styles: body types 0, 1 and 2 on part-0 ids 0, 1 and 2.
    s[10] = Pairs({{0, 0}, {1, 1}, {2, 2}});
    s[11] = Pairs({{0, 1}, {0, 2}, {1, 1}, {2, 1}});
    s[12] = {2, 0, 1};
    s[13] = Pairs({{0, 1}, {0, 2}, {1, 1}, {2, 1}});
    s[14] = Colours({{0xC0A090, 0xB08070}, {0x906050, 0x804030}});
    s[15] = Colours({{0x604020, 0x503010}, {0x202020, 0x101010}});
    s[16] = Candidates({{{1, 0}, items[0].key}, {{2, 0}, items[0].key}, {{1, 1}, items[0].key}});
    s[17] = Candidates({{{1, 0}, items[1].key}, {{2, 1}, items[1].key}});
    // An empty list still needs its zero count byte. With no bytes at all the section would share
    // its offset with the next one.
    s[18] = {0};
    s[19] = {0};
    s[20] = {0};
    s[21] = {0};
    s[22] = {1};
    AppendU32(s[22], items[1].key);
    // The bodies stand side by side 1500 units before the body selector's
    // eye (between its near and far planes), feet 80 below its axis.
    s[23] = {3};
    for (int i = 0; i < 3; ++i) {
        AppendU32(s[23], static_cast<std::uint32_t>(i));
        // The three records stand at x = -100, 0 and 100. Each takes 28 bytes: an id and six
        // floats.
        F32(s[23], -100.0f + 100.0f * static_cast<float>(i));
        F32(s[23], -80.0f);
        F32(s[23], -1200.0f);
        F32(s[23], 0.0f);
        F32(s[23], 0.0f);
        F32(s[23], 1.0f);
    }
    return s;
}

Bytes SampleCharaMaking() { return MakeCharaMakingBlock(SampleCharaMakingSections()); }

bool WriteCharaMakingSeeds(const std::filesystem::path& folder, std::string& error)
{
    std::array<Bytes, 24> noStyles = SampleCharaMakingSections();
    noStyles[10] = {0};
    std::array<Bytes, 24> manyColours = SampleCharaMakingSections();
    manyColours[14] = {65};
    // resize keeps the count byte 65 and adds 65 records of 8 bytes, so count and length agree at
    // 521 bytes.
    manyColours[14].resize(1 + 65 * 8, 0x11);
    Bytes pastEnd = SampleCharaMaking();
    // Section 23's offset (bytes 46 and 47) past the block.
    pastEnd[46] = 0xFF;
    // Read low byte first the offset is 0x0FFF = 4095, while the whole sample is 326 bytes long.
    pastEnd[47] = 0x0F;
    const Bytes sample = SampleCharaMaking();
    // Cuts into the last record of section 23; the offset table stays whole.
    const Bytes cut(sample.begin(), sample.end() - 10);
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"charamaking/sample.bin", sample},
        {"charamaking/no_styles.bin", MakeCharaMakingBlock(noStyles)},
        {"charamaking/sixty_five_colours.bin", MakeCharaMakingBlock(manyColours)},
        {"charamaking/offset_past_end.bin", pastEnd},
        {"charamaking/cut.bin", cut},
        {"charamaking/no_table.bin", Bytes{4, 0, 1}},
    };
    return WriteSeedFiles(folder, seeds, error);
}

namespace {

// A route of the filler's input.
void Route(Bytes& out, std::uint16_t value, std::uint8_t count, std::initializer_list<std::uint16_t> firsts)
{
    // The count is written as given and not checked against firsts, so a route can announce more
    // points than follow it.
    U16(out, value);
    out.push_back(count);
    std::uint8_t id = 1;
    for (std::uint16_t a : firsts) {
        out.push_back(id++);
        out.push_back(1);
        U16(out, a);
        AppendU32(out, 1000u + a);
    }
}

}  // namespace

bool WriteAssistantRouteSeeds(const std::filesystem::path& folder, std::string& error)
{
    Bytes ordered, overfull, empty;
    Route(ordered, 1, 1, {5});
    Route(ordered, 2, 2, {2, 3});
    Route(ordered, 3, 3, {5, 6, 7});
    Route(overfull, 4, 9, {1, 2, 3});
    Route(empty, 5, 0, {});
    Route(empty, 6, 1, {4});
    Bytes many;
    // Each route takes 3 + 8 = 11 bytes, so the run is 3520 bytes long.
    for (int i = 0; i < 320; ++i) Route(many, static_cast<std::uint16_t>(i), 1, {static_cast<std::uint16_t>(i % 7)});
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"assistantroutes/ordered.bin", ordered},
        {"assistantroutes/more_than_three_points.bin", overfull},
        {"assistantroutes/no_points.bin", empty},
        {"assistantroutes/over_three_hundred.bin", many},
    };
    return WriteSeedFiles(folder, seeds, error);
}

}  // namespace datagen
