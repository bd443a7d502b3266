// The test game server's road script: the answers that carry the login
// road from the character selection into the game. One character, on the
// generated town (field 200); the list, the making data (when a block is
// given), the create, delete and enter answers, the field entry that
// darkens the screen, and the field scene's entry answer.
#pragma once

#include <string>

#include "testserver.h"

namespace testserver {

// The road's character.
inline constexpr std::uint32_t kRoadCharacterId = 0x101;
inline constexpr std::uint32_t kRoadFieldId = 200;
inline constexpr const char* kRoadCharacterName = "Navigator";

// Hex bytes of a block.
std::string HexBytes(const Bytes& bytes);
// The script; without making data the making-data request is refused.
std::string RoadScript(const Bytes& making);

}  // namespace testserver
