// Generator entries of the character figure that the sample part tables
// name: the body, the part models, their texture set, the standing and
// walking motions, the land battle's blow, flinch and cheer, and the face's
// expression motion, each under its resource key in the data tree.
#pragma once

#include <cstdint>

#include "datagen.h"

namespace datagen {

inline constexpr int kCharaBodyFrames = 20;
// Motion keys: 0xC90000 | motion number, 0xCA0000 | expression number.
inline constexpr std::uint32_t kCharaStandMotionId = 0xC90100;
inline constexpr std::uint32_t kCharaWalkMotionId = 0xC90101;
inline constexpr std::uint32_t kCharaBlowMotionId = 0xC90102;
inline constexpr std::uint32_t kCharaFlinchMotionId = 0xC90103;
inline constexpr std::uint32_t kCharaCheerMotionId = 0xC90104;
inline constexpr std::uint32_t kCharaExpressionMotionId = 0xCA0000;
// Every motion of the figure.
inline constexpr std::uint32_t kCharaMotionIds[] = {kCharaStandMotionId, kCharaWalkMotionId,
                                                    kCharaBlowMotionId,  kCharaFlinchMotionId,
                                                    kCharaCheerMotionId, kCharaExpressionMotionId};

// The files themselves, for fixtures that load them without a tree.
Bytes CharaModelFile(std::uint16_t number);
Bytes CharaTextureFile();
Bytes CharaMotionFile(std::uint32_t key);

}  // namespace datagen
