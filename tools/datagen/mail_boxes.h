// Sample mail box files: the text files the client keeps a player's saved
// received and sent mail in, one block per message (date line, addressees,
// escaped subject and body, an empty line).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

// Named box files covering the format's cases: marks, several names,
// escapes, line breaks, a block without addressees, extra lines, a bad date,
// the code page's upper half, both line ends and a missing last line end.
std::vector<std::pair<std::string, std::string>> SampleMailBoxFiles();
// Writes them as <folder>/mailbox/<name>.
bool WriteMailBoxSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
