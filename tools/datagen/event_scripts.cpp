// Event scripts and the event index of the generated tree.

#include "event_scripts.h"

#include <cstring>
#include <map>

namespace datagen {

namespace {

Bytes Fields32(const std::vector<std::int32_t>& values)
{
    Bytes out;
    for (std::int32_t v : values) AppendU32(out, static_cast<std::uint32_t>(v));
    return out;
}

}  // namespace

EsNode EsElement(std::int32_t kind, const std::vector<std::int32_t>& fields, std::vector<EsNode> children)
{
    return {kind, Fields32(fields), std::move(children)};
}

EsNode EsBoolean(std::int16_t stored, std::vector<EsNode> children)
{
    Bytes fields;
    AppendU16(fields, static_cast<std::uint16_t>(stored));
    return {kEsBoolean, fields, std::move(children)};
}

EsNode EsInteger(std::int32_t value, std::vector<EsNode> children)
{
    return EsElement(kEsInteger, {value}, std::move(children));
}

EsNode EsReal(float value, std::vector<EsNode> children)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Bytes fields;
    AppendU32(fields, bits);
    return {kEsReal, fields, std::move(children)};
}

EsNode EsString(const std::string& text, bool utf16)
{
    Bytes fields;
    if (utf16) {
        fields.push_back(0xFF);
        AppendU16(fields, 0xFFFE);
        AppendLengthPrefix(fields, static_cast<std::uint32_t>(text.size()));
        for (char c : text) AppendU16(fields, static_cast<std::uint8_t>(c));
    } else {
        AppendLengthPrefix(fields, static_cast<std::uint32_t>(text.size()));
        fields.insert(fields.end(), text.begin(), text.end());
    }
    return {kEsString, fields, {}};
}

EsNode EsMethod(std::int32_t classId, std::int32_t method, std::vector<EsNode> args)
{
    return EsElement(kEsMethod, {classId, method}, std::move(args));
}

EsNode EsPropertyGet(std::int32_t classId, std::int32_t property, std::vector<EsNode> children)
{
    return EsElement(kEsPropertyGet, {classId, property}, std::move(children));
}

EsNode EsPropertySet(std::int32_t classId, std::int32_t property, std::vector<EsNode> children)
{
    return EsElement(kEsPropertySet, {classId, property}, std::move(children));
}

EsNode EsLogical(std::int32_t operation, std::vector<EsNode> children)
{
    return EsElement(kEsLogical, {operation}, std::move(children));
}

EsNode EsComparison(std::int32_t operation, std::vector<EsNode> children)
{
    return EsElement(kEsComparison, {operation}, std::move(children));
}

EsNode EsSuccess(std::vector<EsNode> children) { return EsElement(kEsSuccess, {}, std::move(children)); }
EsNode EsFailure(std::vector<EsNode> children) { return EsElement(kEsFailure, {}, std::move(children)); }
EsNode EsSwitch(std::vector<EsNode> children) { return EsElement(kEsSwitch, {}, std::move(children)); }
EsNode EsCase(std::vector<EsNode> children) { return EsElement(kEsCase, {}, std::move(children)); }
EsNode EsEvent(std::int32_t id, std::vector<EsNode> steps) { return EsElement(kEsEvent, {id}, std::move(steps)); }
EsNode EsStep(std::int32_t number, std::vector<EsNode> children)
{
    return EsElement(kEsStep, {number}, std::move(children));
}
EsNode EsJump(std::int32_t to) { return EsElement(kEsJump, {to}); }

void AppendEsNode(Bytes& out, const EsNode& node)
{
    AppendU32(out, static_cast<std::uint32_t>(node.kind));
    out.insert(out.end(), node.fields.begin(), node.fields.end());
    for (const EsNode& child : node.children) AppendEsNode(out, child);
    AppendU32(out, 0xFFFFFFFFu);
}

Bytes MakeEventScript(const std::vector<EsNode>& events, std::int32_t format, std::int32_t zero,
                      std::int32_t terminator)
{
    Bytes out;
    AppendU32(out, static_cast<std::uint32_t>(format));
    AppendU32(out, static_cast<std::uint32_t>(zero));
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(0xA0 + i));
    for (const EsNode& event : events) AppendEsNode(out, event);
    AppendU32(out, static_cast<std::uint32_t>(terminator));
    return out;
}

Bytes MakeEventIndex(const std::vector<EventIndexRecord>& records)
{
    Bytes out;
    for (const EventIndexRecord& r : records) {
        AppendU32(out, static_cast<std::uint32_t>(r.id));
        AppendLengthPrefix(out, static_cast<std::uint32_t>(r.file.size()));
        out.insert(out.end(), r.file.begin(), r.file.end());
        AppendU32(out, r.offset);
        AppendU32(out, r.length);
    }
    return out;
}

namespace {

// Method 23 of class 0 shows a text and waits for the reader.
constexpr std::int32_t kShowText = 23;

EsNode Say(const std::string& text, bool utf16 = false) { return EsMethod(0, kShowText, {EsString(text, utf16)}); }

// Event 2: every kind. Step 0 greets and compares 2 with 2.0 (on to step 1);
// step 1 switches on 2 over the cases 1, 2, 2 (only the first 2 speaks and
// jumps to step 2); step 2 is And over (true stored as 2, 1 < 1.5) setting a
// property, then Or over (false, a property read) on to step 3; step 3 says
// farewell in UTF-16 and ends the event. Step 9 is reached only by a wrong
// branch.
EsNode EveryKindEvent()
{
    return EsEvent(
        2,
        {EsStep(0, {Say("Welcome aboard"),
                    EsComparison(0, {EsInteger(2), EsReal(2.0f), EsSuccess({EsJump(1)}), EsFailure({EsJump(9)})})}),
         EsStep(1, {EsSwitch({EsInteger(2), EsCase({EsInteger(1), EsSuccess({Say("one")})}),
                              EsCase({EsInteger(2), EsSuccess({Say("two"), EsJump(2)})}),
                              EsCase({EsInteger(2), EsSuccess({EsJump(9)})})})}),
         EsStep(2, {EsLogical(0, {EsBoolean(2), EsComparison(3, {EsInteger(1), EsReal(1.5f)}),
                                  EsSuccess({EsPropertySet(0, 1, {EsInteger(5)})}), EsFailure({EsJump(9)})}),
                    EsLogical(1, {EsBoolean(0), EsPropertyGet(0, 1), EsSuccess({EsJump(3)}), EsFailure({EsJump(9)})})}),
         EsStep(3, {Say("Farewell", true)}), EsStep(9, {Say("wrong way")})});
}

// Events 3 and 4, the two scripts of one file.
EsNode HarbourEvent()
{
    return EsEvent(
        3,
        {EsStep(0, {Say("The harbour master nods"), EsSwitch({EsMethod(0, kShowText, {EsString("choose")}),
                                                              EsCase({EsInteger(7), EsSuccess({Say("seven")})})})})});
}

EsNode QuayEvent() { return EsEvent(4, {EsStep(0, {EsJump(5)}), EsStep(5, {Say("On the quay")})}); }

// Event 5 calls no command: its one step holds a literal, so the event ends
// on the frame it runs.
EsNode QuietEvent() { return EsEvent(5, {EsStep(0, {EsInteger(5)})}); }

// Event 6, the story the test game server starts: it uses every family of
// the event commands. Step 0 starts music and a looping sound, builds the
// stage (two backgrounds and four characters) in one parallel block, lets
// character 1 speak a message with the own name and the town put in, writes
// result-notice lines from the string and from the seven message tables, and
// asks whether to sail: the first answer stays (step 9), the second sails on
// to step 1. Step 1 asks the server (21/2, which places the event character
// 7), walks that character to stop 3 in a hurry and waits, moves the camera
// and waits, asks 21/4 and reports its answer 42 as the end report value,
// gives the camera back to the player and waits, draws the black curtain and
// stops the sounds.
constexpr std::int32_t kStoryStop = kStoryStopId;
constexpr std::int32_t kStoryCharacter = kStoryCharacterNumber;
constexpr std::int32_t kStoryMessage = kStoryMessageId;

EsNode Call(std::int32_t method, std::vector<std::int32_t> values = {})
{
    std::vector<EsNode> args;
    for (std::int32_t v : values) args.push_back(EsInteger(v));
    return EsMethod(0, method, std::move(args));
}

EsNode StoryEvent()
{
    std::vector<EsNode> opening = {Call(127, {3, 0}),
                                   Call(130, {3}),
                                   Call(132),
                                   Call(0, {0, 0, 1}),
                                   Call(0, {1, 5, 0}),
                                   Call(4, {0, 6, 1}),
                                   Call(4, {1, 7, 1}),
                                   Call(4, {2, 8, 1}),
                                   Call(4, {3, 12, 1}),
                                   Call(133),
                                   Call(11, {1}),
                                   EsMethod(0, 31, {EsString("Anna\\r\\nWelcome to $%5$s, $%1$s.")}),
                                   EsMethod(0, 119, {EsString("The harbour bell rings")})};
    for (std::int32_t variant = 1; variant < 8; ++variant) opening.push_back(Call(119 + variant, {kStoryMessage}));
    opening.push_back(
        EsSwitch({EsMethod(0, 71, {EsString("Shall we sail?"), EsString("Stay"), EsString("Sail")}),
                  EsCase({EsInteger(0), EsSuccess({EsJump(9)})}), EsCase({EsInteger(1), EsSuccess({EsJump(1)})})}));
    return EsEvent(
        6, {EsStep(0, std::move(opening)),
            EsStep(1, {Call(151, {6}), Call(156, {kStoryCharacter, kStoryStop, 1, 1}),
                       EsMethod(0, 139,
                                {EsReal(0.0f), EsReal(900.0f), EsReal(-600.0f), EsReal(0.0f), EsReal(100.0f),
                                 EsReal(0.0f), EsReal(0.25f), EsInteger(1)}),
                       EsSwitch({Call(175, {5}), EsCase({EsInteger(42), EsSuccess({Call(135, {42})})})}),
                       EsMethod(0, 140, {EsReal(0.25f), EsInteger(1)}), Call(136, {0, 1}), Call(131, {3}), Call(128)}),
            EsStep(9, {Call(135, {9}), EsMethod(0, 23, {EsString("Then we stay.")}), Call(131, {3}), Call(128)})});
}

// Event 7, the empty square: the other players are hidden while its one
// text is shown, and shown again when the player has read it.
constexpr std::int32_t kHideOthers = 150;
constexpr std::int32_t kShowOthers = 149;
EsNode EmptySquareEvent()
{
    return EsEvent(kEmptySquareEventId, {EsStep(0, {Call(kHideOthers), Say("The square empties"), Call(kShowOthers)})});
}

// The calls of the story when every call waits and is resumed with 7: the
// choice's answer 7 takes no branch, so step 0 ends the event.
std::vector<std::int32_t> StoryCalls()
{
    std::vector<std::int32_t> calls = {127, 130, 132, 0, 0, 4, 4, 4, 4, 133, 11, 31, 119};
    for (std::int32_t variant = 1; variant < 8; ++variant) calls.push_back(119 + variant);
    calls.push_back(71);
    return calls;
}

struct SGeneratedFiles {
    std::map<std::string, Bytes> files;
    std::vector<GeneratedEventScript> scripts;
};

const SGeneratedFiles& Generated()
{
    static const SGeneratedFiles generated = [] {
        SGeneratedFiles g;
        const Bytes empty = MakeEventScript({});
        const Bytes every = MakeEventScript({EveryKindEvent()});
        const Bytes harbour = MakeEventScript({HarbourEvent()});
        const Bytes quay = MakeEventScript({QuayEvent()});
        Bytes pair = harbour;
        pair.insert(pair.end(), quay.begin(), quay.end());
        g.files["0004\\00000001.bin"] = empty;
        g.files["0004\\00000002.bin"] = every;
        g.files["0004\\00000003.bin"] = pair;
        const Bytes quiet = MakeEventScript({QuietEvent()});
        g.files["0004\\00000004.bin"] = quiet;
        const Bytes story = MakeEventScript({StoryEvent()});
        g.files["0004\\00000006.bin"] = story;
        const Bytes square = MakeEventScript({EmptySquareEvent()});
        g.files["0004\\00000007.bin"] = square;
        const auto size = [](const Bytes& b) { return static_cast<std::uint32_t>(b.size()); };
        g.scripts = {
            {1, "0004\\00000001.bin", 0, size(empty), {}},
            {2, "0004\\00000002.bin", 0, size(every), {kShowText, kShowText, kShowText}},
            {3, "0004\\00000003.bin", 0, size(harbour), {kShowText, kShowText, kShowText}},
            {4, "0004\\00000003.bin", size(harbour), size(quay), {kShowText}},
            {5, "0004\\00000004.bin", 0, size(quiet), {}},
            {6, "0004\\00000006.bin", 0, size(story), StoryCalls()},
            {kEmptySquareEventId, "0004\\00000007.bin", 0, size(square), {kHideOthers, kShowText, kShowOthers}},
        };
        std::vector<EventIndexRecord> records;
        for (const GeneratedEventScript& s : g.scripts)
            records.push_back({s.eventId, s.file.substr(5), s.offset, s.length});
        records.push_back({-1, "", 0, 0});
        g.files[kEventIndexPath] = MakeEventIndex(records);
        return g;
    }();
    return generated;
}

bool WriteEventScripts(const std::filesystem::path& programFolder, std::string& error)
{
    for (const auto& [name, bytes] : Generated().files) {
        if (!WriteFileBytes(ClientPath(programFolder, name), bytes)) {
            error = "cannot write " + name;
            return false;
        }
    }
    return true;
}

const TreeWriterRegistration kEventScriptWriter("event scripts and their index", WriteEventScripts);

}  // namespace

std::vector<GeneratedEventScript> GeneratedEventScripts() { return Generated().scripts; }

Bytes GeneratedEventFile(const std::string& file)
{
    const auto& files = Generated().files;
    const auto it = files.find(file);
    return it == files.end() ? Bytes{} : it->second;
}

bool WriteEventScriptSeeds(const std::filesystem::path& folder, std::string& error)
{
    std::vector<std::pair<std::string, Bytes>> seeds;
    for (const GeneratedEventScript& s : GeneratedEventScripts()) {
        const Bytes file = GeneratedEventFile(s.file);
        seeds.push_back({"eventscript/event" + std::to_string(s.eventId) + ".bin",
                         Bytes(file.begin() + s.offset, file.begin() + s.offset + s.length)});
    }
    const Bytes every = GeneratedEventFile("0004\\00000002.bin");
    seeds.push_back({"eventscript/cut.bin", Bytes(every.begin(), every.begin() + static_cast<long>(every.size() / 2))});
    seeds.push_back({"eventscript/format2.bin", MakeEventScript({EveryKindEvent()}, 2)});
    seeds.push_back(
        {"eventscript/kind16.bin", MakeEventScript({EsEvent(5, {EsStep(0, {EsElement(16, {}), Say("never")})})})});
    seeds.push_back({"eventscript/loop.bin", MakeEventScript({EsEvent(6, {EsStep(0, {EsJump(0)})})})});
    // The index reader's: the requested id (4 bytes, little-endian), then the
    // index.
    const auto indexSeed = [](std::int32_t id, const Bytes& index) {
        Bytes out;
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(id) >> (8 * i)));
        out.insert(out.end(), index.begin(), index.end());
        return out;
    };
    const Bytes tree = GeneratedEventFile(kEventIndexPath);
    seeds.push_back({"eventindex/tree.bin", indexSeed(4, tree)});
    seeds.push_back({"eventindex/absent.bin", indexSeed(77, tree)});
    seeds.push_back({"eventindex/twice.bin",
                     indexSeed(3, MakeEventIndex({{3, "a.bin", 0, 10}, {3, "b.bin", 10, 20}, {-1, "", 0, 0}}))});
    seeds.push_back(
        {"eventindex/named_end.bin", indexSeed(9, MakeEventIndex({{2, "a.bin", 0, 4}, {-1, "end.bin", 7, 9}}))});
    Bytes cut = tree;
    cut.resize(cut.size() - 6);
    seeds.push_back({"eventindex/cut.bin", indexSeed(5, cut)});
    return WriteSeedFiles(folder, seeds, error);
}

}  // namespace datagen
