// The character making data the game server sends (answer 10/5): a table of
// 24 little-endian 16-bit section offsets, then the sections, each a count
// byte and its records. The test game server sends the sample; the seeds
// feed the making-data reader's fuzz target.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "datagen.h"

namespace datagen {

// A block of the sections' contents (count byte and records each), laid out
// in order after the offset table.
Bytes MakeCharaMakingBlock(const std::array<Bytes, 24>& sections);
// The sections of the sample: nations 1 and 2, jobs 1 and 2 with their
// parameters and skills, three body styles with their placements, part
// choices, colour pairs, equipment candidates of the generated item table
// and a given item.
std::array<Bytes, 24> SampleCharaMakingSections();
Bytes SampleCharaMaking();
// Seeds of the making-data reader below folder/charamaking: the sample and
// blocks that break its layout or limits.
bool WriteCharaMakingSeeds(const std::filesystem::path& folder, std::string& error);

// Seeds of the assistant route filler below folder/assistantroutes: runs of
// routes, each a 16-bit value, a point count and 8 bytes a point.
bool WriteAssistantRouteSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
