// The message texts of the generated tree's three game message maps live in
// data files beside the generator (tools/datagen/messages/<group>.txt, one
// file per subsystem group), built into the generator as they are.
//
// A file is UTF-8 text. Blank lines and lines starting with '#' are ignored.
// An optional first line "@map N" names the map the file fills (0, 1 or 2:
// the maps of FormatGameMessage, FormatGameMessage2 and FormatGameMessage3;
// 0 when absent). Every other line is one message: its decimal id, a tab and
// its text. In the text "{N:SPEC}" is parameter N (from 1) with conversion
// spec SPEC, which ends in d for a number or s for a text (%d, %5d, %s). The
// client fills the numbers and the texts a caller passes into the number and
// text parameters separately, each in order, so N only orders the parameters
// of one kind: the caller's order ({1:%s} x {2:%d}) and each kind's own count
// ({1:%s} x {1:%d}) mean the same. "\n", "\t" and "\\" are a line break, a
// tab and a backslash; "{{" and "}}" are literal braces. An id appears once
// across all files of one map.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "text_tables.h"

namespace datagen {

inline constexpr int kGameMessageMaps = 3;

// One message data file: its name as errors show it and its bytes.
struct MessageFileText {
    std::string name;
    std::string_view text;
};

// The messages of each game message map, in file and line order.
using GameMessageMaps = std::array<std::vector<Message>, kGameMessageMaps>;

// Parses the files in order into maps. On a malformed line or an id given
// twice in one map returns false with error naming the file and line (and,
// for a duplicate, where the id was first given).
bool ParseMessageFiles(const std::vector<MessageFileText>& files, GameMessageMaps& maps, std::string& error);

// The message data files built into the generator, sorted by name.
const std::vector<MessageFileText>& EmbeddedMessageFiles();

// The maps of the generated tree, parsed from the built-in files.
bool TreeMessageMaps(GameMessageMaps& maps, std::string& error);

}  // namespace datagen
