// Generator writers for the text and table data files: the static data
// tables (data file 4), the command table (7), the bus stops (23), the
// message tables (5, 6, 8, 9 to 16) and the forbidden word and name lists
// (19 to 22). Each Make function returns the unpacked content; the tree
// writer wraps the localized ones with MakeLocalizedFile.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datagen.h"

namespace datagen {

// A little-endian writer of the field forms the loaders read.
struct FieldWriter {
    Bytes bytes;
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U16(std::uint16_t v) { AppendU16(bytes, v); }
    void U32(std::uint32_t v) { AppendU32(bytes, v); }
    void F32(float v);
    // A wide string and its zero unit, scrambled from byte 0 of the string.
    void Scrambled(const std::u16string& text);
    // A DWORD byte count and the bytes.
    void Narrow(const std::string& text);
};

// Field forms of the table records, in file order after id, name and text.
enum class Form : std::uint8_t { Dword, Word, Byte, Float, CountedWords, Narrow };

// One record of a table, as plain input.
struct PlainRecord {
    std::uint32_t id = 0;
    std::u16string name;
    std::u16string text;
    // The values of the record's fields in file order (floats for Float).
    std::vector<double> values;
    // The codes of an emotion record; countOverride, when set, is written as
    // the count in their place (for example -1).
    std::vector<std::uint16_t> codes;
    std::optional<std::int16_t> countOverride;
    std::string narrow;
};

struct TableSchema {
    const char* name;
    bool hasId;
    bool hasName;
    bool hasText;
    std::vector<Form> fields;
};

// The 38 tables of data file 4 in file order, then the map table and the
// command table.
const std::vector<TableSchema>& StaticTableSchemas();
const TableSchema& MapTableSchema();
const TableSchema& CommandTableSchema();
// The generated command table's records (data file 7): the own menus'
// commands and the commands the test world offers, with their names.
std::vector<PlainRecord> TreeCommands();

// A table: its record count followed by the records. countOverride replaces
// the written count.
Bytes MakeTable(const TableSchema& schema, const std::vector<PlainRecord>& records,
                std::optional<std::uint32_t> countOverride = std::nullopt);

// The content of data file 4: a directory of directoryCount entries, the 38
// tables (tables[i] for schema i) and the map tables.
Bytes MakeStaticTablesContent(const std::vector<std::vector<PlainRecord>>& tables,
                              const std::vector<std::vector<PlainRecord>>& mapTables, std::uint32_t directoryCount = 2);
// One small record for every table, with ids from 1 (or the table's own).
std::vector<std::vector<PlainRecord>> SampleStaticTables();
// The sample tables and, for every family of detail tips, a record under an
// id of the family's item kind (a sail 600001, a cannon 700001 and so on),
// as the generated tree holds them.
std::vector<std::vector<PlainRecord>> TreeStaticTables();

// Data file 23: count, then (id, area, x, z, direction) records.
struct BusStop {
    std::uint32_t id;
    std::int32_t area, x, z, direction;
};
Bytes MakeBusStopFile(const std::vector<BusStop>& stops, std::optional<std::uint32_t> countOverride = std::nullopt);

// A message template: literal and parameter segments.
struct MessageSegment {
    bool literal = true;
    std::u16string text;  // literal text
    std::uint16_t formatter = 0;
    std::int16_t number = 0;  // parameter number from 1
    std::u16string spec;      // conversion spec, e.g. %d
    std::u16string extra;     // extra text
};
inline MessageSegment Lit(std::u16string text) { return {true, std::move(text), 0, 0, {}, {}}; }
inline MessageSegment Par(std::uint16_t formatter, std::int16_t number, std::u16string spec, std::u16string extra = {})
{
    return {false, {}, formatter, number, std::move(spec), std::move(extra)};
}
struct Message {
    std::uint32_t id;
    std::vector<MessageSegment> segments;
};
// A message-table file's content with a header of headerLength bytes.
Bytes MakeMessageTable(const std::vector<Message>& messages, std::uint32_t headerLength = 4);

// A word list: the offsets file and the words file, each after a header of
// headerLength bytes. maxUnits is the declared maximum word length.
std::pair<Bytes, Bytes> MakeWordList(const std::vector<std::u16string>& words, std::int32_t maxUnits,
                                     std::uint32_t headerLength = 4);

}  // namespace datagen
