// Generator writer for the model tables that start-up loads as plain files:
// the character part tables (data files 50 and 51) and the ship model table
// (data file 52). The part tables describe one body type (0) dressed with
// a face, hair, body clothing and hands; the ship model table is the sample
// of ship_models.h.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "data/datapath.h"
#include "datagen.h"
#include "model_tables.h"
#include "ship_models.h"

namespace datagen {

namespace {

void AppendF32(Bytes& out, float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    AppendU32(out, u);
}

}  // namespace

Bytes CharaAppearance(std::array<std::int16_t, 4> variants, std::uint16_t flags)
{
    Bytes r;
    for (std::int16_t v : variants) AppendU16(r, static_cast<std::uint16_t>(v));
    AppendU16(r, flags);
    r.resize(56, 0);
    return r;
}

Bytes WithColours(Bytes record, const std::vector<std::pair<std::uint8_t, std::array<std::uint8_t, 8>>>& entries)
{
    for (std::size_t i = 0; i < entries.size() && i < 5; ++i) {
        record[10 + i] = entries[i].first;
        std::memcpy(record.data() + 16 + 8 * i, entries[i].second.data(), 8);
    }
    return record;
}

Bytes MakeCharaParts(const std::vector<std::vector<std::pair<std::uint32_t, Bytes>>>& maps,
                     const std::vector<std::pair<std::uint32_t, std::uint32_t>>& flags)
{
    Bytes out;
    AppendU32(out, static_cast<std::uint32_t>(maps.size()));
    for (const auto& map : maps) {
        AppendU32(out, static_cast<std::uint32_t>(map.size()));
        for (const auto& [id, record] : map) {
            AppendU32(out, id);
            out.insert(out.end(), record.begin(), record.end());
        }
    }
    AppendU32(out, static_cast<std::uint32_t>(flags.size()));
    for (const auto& [id, value] : flags) {
        AppendU32(out, id);
        AppendU32(out, value);
    }
    return out;
}

Bytes CharaBodyRecord(std::uint16_t model, std::int16_t wholeBody, float height, float eye, float width)
{
    Bytes r;
    AppendU16(r, model);
    AppendU16(r, static_cast<std::uint16_t>(wholeBody));
    AppendF32(r, height);
    AppendF32(r, eye);
    AppendF32(r, width);
    return r;
}

Bytes CharaPartEntry(std::uint16_t model, std::uint16_t texture, std::vector<std::uint16_t> cloth)
{
    Bytes r;
    AppendU16(r, model);
    AppendU16(r, texture);
    AppendU16(r, static_cast<std::uint16_t>(cloth.size()));
    for (std::uint16_t c : cloth) AppendU16(r, c);
    r.resize(12, 0);
    return r;
}

Bytes MakeCharaPartIndex(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& ranges,
                         const std::vector<Bytes>& bodies, const std::vector<std::vector<std::vector<Bytes>>>& slots)
{
    Bytes out;
    AppendU32(out, static_cast<std::uint32_t>(ranges.size()));
    for (const auto& [first, index] : ranges) {
        AppendU16(out, first);
        AppendU16(out, index);
    }
    AppendU32(out, static_cast<std::uint32_t>(bodies.size()));
    AppendU32(out, slots.empty() ? 0u : static_cast<std::uint32_t>(slots[0].size()));
    for (const Bytes& body : bodies) out.insert(out.end(), body.begin(), body.end());
    for (const auto& record : slots)
        for (const auto& slot : record) {
            AppendU32(out, static_cast<std::uint32_t>(slot.size()));
            for (const Bytes& entry : slot) out.insert(out.end(), entry.begin(), entry.end());
        }
    return out;
}

Bytes SampleCharaParts()
{
    // Appearance id 1 in the maps of the face, hair, body clothing and
    // hands; the hands name variants 0 to 2, the face variants 0 and 1.
    std::vector<std::vector<std::pair<std::uint32_t, Bytes>>> maps(7);
    maps[0] = {{1, CharaAppearance({0, 1, -1, -1}, 0)}};
    maps[1] = {{1, CharaAppearance({0, 1, -1, -1}, 0)}};
    // The clothing colours its three parameters through colour slots 4 to
    // 6 (coat, sleeves, trousers), the hands theirs through slot 10; each
    // entry is colour A (diffuse) then colour B (ambient). The ambient stays
    // near the diffuse so that a figure's shaded side keeps its colours.
    // Clothing 1 (the test servers' own character): a red coat over cream
    // sleeves and tan trousers; clothing 2 to 5 (the townsfolk) in other
    // colours.
    maps[2] = {{1, WithColours(CharaAppearance({0, -1, -1, -1}, 3), {{4, kCharaClothingColours[0][0]},
                                                                     {5, kCharaClothingColours[0][1]},
                                                                     {6, kCharaClothingColours[0][2]}})},
               // The animals' textured parts: variant 0 of their tables,
               // the second octopus kind variant 1.
               {20600, CharaAppearance({0, -1, -1, -1}, 0)},
               {20800, CharaAppearance({0, -1, -1, -1}, 0)},
               {20900, CharaAppearance({0, -1, -1, -1}, 0)},
               {21000, CharaAppearance({1, -1, -1, -1}, 0)}};
    for (std::uint32_t id = 2; id <= kCharaClothingKinds; ++id) {
        const auto& c = kCharaClothingColours[id - 1];
        maps[2].push_back({id, WithColours(CharaAppearance({0, -1, -1, -1}, 3), {{4, c[0]}, {5, c[1]}, {6, c[2]}})});
    }
    maps[5] = {{1, WithColours(CharaAppearance({0, 1, 2, -1}, 1), {{10, {240, 190, 150, 0, 190, 150, 120, 0}}})}};
    return MakeCharaParts(maps, {{1, 1}});
}

Bytes SampleCharaPartIndex()
{
    // Body type 0 through the three bands; only row 0 holds a record.
    std::vector<std::vector<std::vector<Bytes>>> slots(1, std::vector<std::vector<Bytes>>(9));
    slots[0][0] = {CharaPartEntry(kCharaFaceModel, kCharaTexture, {}),
                   CharaPartEntry(kCharaFaceModel, kCharaTexture, {})};
    slots[0][1] = {CharaPartEntry(kCharaHairModel, kCharaTexture, {kCharaPonytail})};
    slots[0][2] = {CharaPartEntry(kCharaClothingModel, kCharaTexture, {kCharaCloth})};
    slots[0][5] = {CharaPartEntry(kCharaHandModel, kCharaTexture, {}),
                   CharaPartEntry(kCharaHandModel, kCharaTexture, {}),
                   CharaPartEntry(kCharaHandModel, kCharaTexture, {})};
    // The animals' tables 206 (seagull), 207 (none), 208 (octopus) and
    // 209 (shark) from record 1: their bodies and, in slot 2, their parts.
    slots.resize(5, std::vector<std::vector<Bytes>>(9));
    slots[1][2] = {CharaPartEntry(kSeagullPartModel, kSeagullTexture, {})};
    slots[3][2] = {CharaPartEntry(kOctopusPartModel, kOctopusTexture, {}),
                   CharaPartEntry(kOctopusPartModel, kSharkTexture, {})};
    slots[4][2] = {CharaPartEntry(kSharkPartModel, kSharkTexture, {})};
    // Body ids 0 to 2 (the making data's three body styles) are all the
    // human figure of record 0.
    return MakeCharaPartIndex(
        {{0, 0}, {1, 0}, {2, 0}, {3, 3}, {100, 10}, {200, 21}, {206, 1}},
        {CharaBodyRecord(kCharaBodyModel, -1, 180.0f, 160.0f, 30.0f),
         CharaBodyRecord(kSeagullBodyModel, -1, 20.0f, 10.0f, 120.0f), CharaBodyRecord(0xFFFF, -1, 0.0f, 0.0f, 0.0f),
         CharaBodyRecord(kOctopusBodyModel, -1, 1800.0f, 900.0f, 1400.0f),
         CharaBodyRecord(kSharkBodyModel, -1, 200.0f, 100.0f, 160.0f)},
        slots);
}

namespace {

bool WriteModelTables(const std::filesystem::path& programFolder, std::string& error)
{
    auto put = [&](unsigned index, const Bytes& bytes) {
        const char* relative = GetDataFileRelativePath(index);
        if (!relative || !WriteFileBytes(ClientPath(programFolder, relative), bytes)) {
            error = std::string("cannot write data file ") + std::to_string(index);
            return false;
        }
        return true;
    };
    const Bytes parts = SampleCharaParts();
    const Bytes indexed = SampleCharaPartIndex();
    const Bytes ships = MakeShipModelTable(SampleShipModelTable());
    return put(DATA_FILE_CHARA_STYLE_0, parts) && put(DATA_FILE_CHARA_STYLE_1, indexed) &&
           put(DATA_FILE_SHIP_MODELS, ships);
}

const TreeWriterRegistration kModelTablesWriter("character part and ship model tables", WriteModelTables);

}  // namespace
}  // namespace datagen
