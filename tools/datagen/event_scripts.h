// Event scripts and the event index: a small writer of the script format (a
// header of 16 bytes, then events, each the kind 13 and its body; a body is
// the kind's fields and its children, ended by -1) and the scripts of the
// generated tree in folder "0004" with their index "0004\00000000.bin".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

// One element: its kind, its fields as stored, its children.
struct EsNode {
    std::int32_t kind;
    Bytes fields;
    std::vector<EsNode> children;
};

// Kinds as stored.
enum : std::int32_t {
    kEsBoolean,
    kEsInteger,
    kEsReal,
    kEsString,
    kEsPropertyGet,
    kEsPropertySet,
    kEsMethod,
    kEsLogical,
    kEsComparison,
    kEsSuccess,
    kEsFailure,
    kEsSwitch,
    kEsCase,
    kEsEvent,
    kEsStep,
    kEsJump,
};

// Any kind with 32-bit fields (also kinds no script may hold).
EsNode EsElement(std::int32_t kind, const std::vector<std::int32_t>& fields, std::vector<EsNode> children = {});
// The stored 16-bit value (0 false, other values true).
EsNode EsBoolean(std::int16_t stored, std::vector<EsNode> children = {});
EsNode EsInteger(std::int32_t value, std::vector<EsNode> children = {});
EsNode EsReal(float value, std::vector<EsNode> children = {});
// ASCII text as 8-bit characters, or as UTF-16 behind the 0xFFFE mark.
EsNode EsString(const std::string& text, bool utf16 = false);
EsNode EsMethod(std::int32_t classId, std::int32_t method, std::vector<EsNode> args = {});
EsNode EsPropertyGet(std::int32_t classId, std::int32_t property, std::vector<EsNode> children = {});
EsNode EsPropertySet(std::int32_t classId, std::int32_t property, std::vector<EsNode> children = {});
EsNode EsLogical(std::int32_t operation, std::vector<EsNode> children);
EsNode EsComparison(std::int32_t operation, std::vector<EsNode> children);
EsNode EsSuccess(std::vector<EsNode> children = {});
EsNode EsFailure(std::vector<EsNode> children = {});
EsNode EsSwitch(std::vector<EsNode> children);
EsNode EsCase(std::vector<EsNode> children);
EsNode EsEvent(std::int32_t id, std::vector<EsNode> steps);
EsNode EsStep(std::int32_t number, std::vector<EsNode> children);
EsNode EsJump(std::int32_t to);

// The kind, the fields, each child in the same form and the end mark.
void AppendEsNode(Bytes& out, const EsNode& node);
// A script: the header (format, zero, 8 bytes), the events and the
// terminator.
Bytes MakeEventScript(const std::vector<EsNode>& events, std::int32_t format = 1, std::int32_t zero = 0,
                      std::int32_t terminator = -1);

// One record of the event index: id, file name (in the folder "0004"),
// offset and length of the script in that file.
struct EventIndexRecord {
    std::int32_t id;
    std::string file;
    std::uint32_t offset;
    std::uint32_t length;
};
// The records in order; the index ends with the record of id -1 the caller
// gives (or with no such record at all).
Bytes MakeEventIndex(const std::vector<EventIndexRecord>& records);

// The scripts of the generated tree, by event id: 1 header and terminator
// only; 2 every element kind (methods of class 0 that wait, comparisons of
// integer and real, a switch, logical operations, properties, jumps between
// steps); 3 and 4 two scripts in one file as byte ranges; 5 a step without
// commands (it ends at once); 6 the story: every family of the event
// commands (stage, texts of all eight sources, a choice that selects a
// branch, music, a looping sound, requests 21/2 and 21/4 with waits, a walk
// of event character 7 to stop 3, a camera move with wait, the curtain and
// the end report value of the 21/4 answer); 7 hides the other players while
// its one text shows.
struct GeneratedEventScript {
    std::int32_t eventId;
    std::string file;  // client path, "0004\...."
    std::uint32_t offset;
    std::uint32_t length;
    // Method calls the script makes, in order (class 0 method ids), when
    // every call waits and is resumed with the integer 7 and property 1 of
    // class 0 reads as non-zero.
    std::vector<std::int32_t> calls;
};
std::vector<GeneratedEventScript> GeneratedEventScripts();
// The story's event, the message id its texts take from the message tables
// (tables 1 to 6 and the third format map hold it), its stop (in the
// generated town, field 200) and its event character's number.
constexpr std::int32_t kStoryEventId = 6;
constexpr std::int32_t kStoryMessageId = 100;
constexpr std::int32_t kStoryStopId = 3;
constexpr std::int32_t kStoryCharacterNumber = 7;
// The event that hides the other players while its one text shows.
constexpr std::int32_t kEmptySquareEventId = 7;
// The index as the tree holds it (ending with a record of id -1).
constexpr const char* kEventIndexPath = "0004\\00000000.bin";
// The bytes of one generated file of the folder "0004".
Bytes GeneratedEventFile(const std::string& file);

// Seeds of the script reader's fuzz target: the generated scripts and a few
// broken ones, below folder/eventscript.
bool WriteEventScriptSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
