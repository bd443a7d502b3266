// Generator of the character part tables (data files 50 and 51): the file
// images from plain descriptions, and the sample the data tree holds.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "datagen.h"

namespace datagen {

// A 56-byte appearance record: four variant ids and the flags word, the
// colour slots and entries zero.
Bytes CharaAppearance(std::array<std::int16_t, 4> variants, std::uint16_t flags);
// The record with colour entries: (colour slot, colour A bytes 0-2, colour
// B bytes 4-6) each; the flags' count bits are the caller's.
Bytes WithColours(Bytes record, const std::vector<std::pair<std::uint8_t, std::array<std::uint8_t, 8>>>& entries);
// File 50: the part maps (id, record) in map order, then the flag map.
Bytes MakeCharaParts(const std::vector<std::vector<std::pair<std::uint32_t, Bytes>>>& maps,
                     const std::vector<std::pair<std::uint32_t, std::uint32_t>>& flags);
// The 16-byte body record and the 12-byte part entry.
Bytes CharaBodyRecord(std::uint16_t model, std::int16_t wholeBody, float height, float eye, float width);
Bytes CharaPartEntry(std::uint16_t model, std::uint16_t texture, std::vector<std::uint16_t> cloth);
// File 51: ranges {first id, first index}, body records, and per record its
// slots of part entries (every record the same slot count).
Bytes MakeCharaPartIndex(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& ranges,
                         const std::vector<Bytes>& bodies, const std::vector<std::vector<std::vector<Bytes>>>& slots);

// The model, texture and cloth numbers the sample tables name (model key
// 0x10000 | n, texture 0x650000 | n, cloth 0x960000 | n).
inline constexpr std::uint16_t kCharaBodyModel = 1;
inline constexpr std::uint16_t kCharaFaceModel = 2;
inline constexpr std::uint16_t kCharaHairModel = 3;
inline constexpr std::uint16_t kCharaClothingModel = 4;
inline constexpr std::uint16_t kCharaHandModel = 5;
inline constexpr std::uint16_t kCharaTexture = 1;
inline constexpr std::uint16_t kCharaCloth = 1;     // the grid cloth sample
inline constexpr std::uint16_t kCharaPonytail = 2;  // the ponytail sample
Bytes SampleCharaParts();
Bytes SampleCharaPartIndex();

}  // namespace datagen
