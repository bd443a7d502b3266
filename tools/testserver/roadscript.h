// The test game server's road script: the answers that carry the login
// road from the character selection into the game. One character, on the
// generated town (field 200); the list, the making data (when a block is
// given), the create, delete and enter answers, the field entry that
// darkens the screen, and the field scene's entry answer.
#pragma once

#include <cstdint>
#include <string>

#include "testserver.h"

namespace testserver {

// The road's character.
inline constexpr std::uint32_t kRoadCharacterId = 0x101;
inline constexpr std::uint32_t kRoadFieldId = 200;
inline constexpr const char* kRoadCharacterName = "Navigator";

// Hex bytes of a block.
std::string HexBytes(const Bytes& bytes);
// The events the road's server starts when asked: the quiet event as soon
// as the field is ready, the story once the quiet one has reported its end.
inline constexpr std::uint32_t kRoadQuietEventId = 5;
inline constexpr std::uint32_t kRoadStoryEventId = 6;
// The town the road's character is in, set as its event parameter 7 before
// the events start (the story's greeting names it): the generated data's
// town record.
inline constexpr std::uint32_t kRoadTownId = 107;
inline constexpr std::uint32_t kRoadTownParameter = 7;

// The skill panel's lists: the quick slots (10/51: skill 1 of cost 10 in
// slot 0, skill 2 of cost 20 in slot 1, the other six empty) and the usable
// skills (10/47: skills 1, 2 and 3 of costs 10, 20 and 30), one rule each.
std::string SkillPanelScript();

// The function-key slot F1 of the road's character as the enter answer
// carries it: the stance key (shortcut id 71); the other eleven are empty.
inline constexpr std::uint8_t kRoadF1Slot = 71;
// The reach of the road's character, the enter answer's range values in
// tenths of the world's units: per kind of place (sea and port, land,
// buildings) the character interaction and object interaction distances
// and the character and object approach distances, then the four of the
// sea battle and the land's further range. Without them no character or
// object is ever in reach, and none can be targeted.
inline constexpr std::uint32_t kRoadRanges[16] = {150, 150, 600, 600, 30,  30,  150, 150,
                                                  30,  30,  150, 150, 150, 600, 600, 600};
// The enter answer (10/2) without its trailing notices: the range values,
// no colours, the function-key slots with F1 set.
std::string EnterGameAnswer();

// The script; without making data the making-data request is refused. With
// events, the field's readiness starts the quiet event and its end report
// the story. A new account lists no character until one is made: the first
// list answer is empty, the later ones hold the road's character. A create
// request is answered with the road's character id.
std::string RoadScript(const Bytes& making, bool events = false, bool newAccount = false);

}  // namespace testserver
