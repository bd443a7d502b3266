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
// The body clothing ids 1 to kCharaClothingKinds of the sample tables, all
// of the clothing model: colour entries of the coat, the sleeves and the
// trousers (colour A bytes 0-2, colour B bytes 4-6) by id - 1.
inline constexpr std::uint32_t kCharaClothingKinds = 5;
using ClothingColour = std::array<std::uint8_t, 8>;
inline constexpr std::array<std::array<ClothingColour, 3>, kCharaClothingKinds> kCharaClothingColours = {{
    {{{190, 40, 35, 0, 150, 32, 28, 0}, {235, 225, 200, 0, 190, 180, 160, 0}, {185, 150, 100, 0, 150, 120, 80, 0}}},
    {{{40, 140, 60, 0, 32, 112, 48, 0}, {240, 240, 235, 0, 190, 190, 185, 0}, {120, 85, 50, 0, 96, 68, 40, 0}}},
    {{{50, 90, 210, 0, 40, 72, 170, 0}, {235, 200, 70, 0, 190, 160, 56, 0}, {140, 140, 150, 0, 112, 112, 120, 0}}},
    {{{140, 60, 170, 0, 112, 48, 136, 0}, {215, 215, 220, 0, 172, 172, 176, 0}, {60, 110, 70, 0, 48, 88, 56, 0}}},
    {{{235, 140, 40, 0, 190, 112, 32, 0}, {250, 245, 230, 0, 200, 196, 184, 0}, {60, 80, 170, 0, 48, 64, 136, 0}}},
}};
Bytes SampleCharaParts();
Bytes SampleCharaPartIndex();

}  // namespace datagen
