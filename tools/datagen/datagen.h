// The data-tree generator: writes packed files, localized files, pack indexes
// and package files from plain inputs, with the same keys and formats the
// client reads (data/datakeys.h). Tests use it to make fixtures; the
// ryo_datagen program writes a whole minimal data tree beside the client.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<std::uint8_t>;

void AppendU16(Bytes& out, std::uint16_t v);
void AppendU32(Bytes& out, std::uint32_t v);
// 1, 3 or 7 bytes: n < 255 as one byte; up to 0xFFFE as 255 + 16-bit;
// larger as 255 + 0xFFFF + 32-bit. force7 writes the 7-byte form always.
void AppendLengthPrefix(Bytes& out, std::uint32_t n, bool force7 = false);

// The ordinary CRC-32 (reflected polynomial 0xEDB88320).
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);

// A packed data file holding content (zlib at the given level).
Bytes MakePackedFile(const Bytes& content, int level = 6);

// A packed data file whose zlib stream was made with a preset dictionary,
// which the client's files never use: a malformed fixture.
Bytes MakePackedFileWithDictionary(const Bytes& content, const Bytes& dictionary);

// A localized data file: one packed section per region that has content; a
// region without content gets offset 0 and size 0.
Bytes MakeLocalizedFile(const std::array<std::optional<Bytes>, 5>& sections);
// The same content for every region.
Bytes MakeLocalizedFile(const Bytes& content);

// One package of a pack index: its path (relative, backslash form) and its
// (id, entry number) pairs.
struct IndexPackage {
    std::string name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
};

// One restored (unscrambled) index record around body: length prefix, CRC.
// With badCrc the check value is off by one.
Bytes MakeIndexRecord(const Bytes& body, bool badCrc = false);
Bytes MakePackageRecordBody(std::uint32_t entryCount, const std::string& name);
Bytes MakeEntryRecordBody(std::uint32_t id, std::uint32_t entry, bool mode16 = false);
// XORs a whole index image with the index key stream (both directions).
void ApplyIndexKey(Bytes& image);
// A complete, scrambled pack index.
Bytes MakePackIndex(const std::vector<IndexPackage>& packages, bool mode16 = false);

// A package file holding the entries in order.
Bytes MakePackageFile(const std::vector<Bytes>& entries);
// A package file with explicit offsets (count = offsets.size() - 1) followed
// by data; for malformed fixtures.
Bytes MakePackageFileRaw(const std::vector<std::uint32_t>& offsets, const Bytes& data);

// Writes bytes to path, creating parent folders. A client-form path with
// backslashes is converted.
bool WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);
// folder / relative, where relative uses backslashes.
std::filesystem::path ClientPath(const std::filesystem::path& folder, const std::string& relative);

// Other parts of the generator register a writer for their data files; the
// tree writer runs them all after its own files.
using TreeWriterFn = bool (*)(const std::filesystem::path& programFolder, std::string& error);
struct TreeWriterRegistration {
    TreeWriterRegistration(const char* name, TreeWriterFn fn);
};

// Other parts of the generator register the contents of ids of the
// generated tree: each lands in the package of its id's class (an id of the
// minimal tree gets the registered content instead of its placeholder).
using TreeEntryFn = Bytes (*)();
struct TreeEntryRegistration {
    TreeEntryRegistration(std::uint32_t id, TreeEntryFn fn);
};
// The registered ids of a class, in registration order.
std::vector<std::uint32_t> RegisteredTreeIds(std::uint8_t idClass);

// The pack indexes the minimal tree holds: file, package and the ids that
// resolve (entry e of the package holds EntryContent(id)).
struct TreeIndex {
    std::uint8_t idClass;
    const char* indexFile;
    const char* packageFile;
};
const std::vector<TreeIndex>& MinimalTreeIndexes();
// The ids of the minimal tree's package of a class, in entry order.
std::vector<std::uint32_t> MinimalTreeIds(std::uint8_t idClass);
// What the minimal tree stores for an id without registered content.
Bytes EntryContent(std::uint32_t id);
// What the generated tree stores for an id: its registered content, else
// EntryContent.
Bytes TreeEntryContent(std::uint32_t id);

// Writes each (name, bytes) seed below folder; false (with error) at the
// first that cannot be written.
bool WriteSeedFiles(const std::filesystem::path& folder, const std::vector<std::pair<std::string, Bytes>>& seeds,
                    std::string& error);

// Small well-formed inputs for the fuzz targets' seed corpora: folder/packedfile,
// folder/packindex and folder/packagefile.
bool WriteSeedCorpora(const std::filesystem::path& folder, std::string& error);
// A client profile with every key of "sound", "render_s", "render_d" and
// "window" set to a value other than its default.
std::string SampleProfileText();

// Writes the whole minimal data tree below programFolder.
bool WriteDataTree(const std::filesystem::path& programFolder, std::string& error);

}  // namespace datagen
