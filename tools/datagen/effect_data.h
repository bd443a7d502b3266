// Generator writer for effect data files ("VSEF"): whole files from parts,
// elements and program blocks, a sample byte-code stream that reaches every
// operation table, the samples the data tree holds under effect data ids of
// the class-2 pack index, and the seed inputs of the effect data fuzz target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

using Words = std::vector<std::uint32_t>;

// The bit pattern of a float as a code word.
std::uint32_t FloatWord(float f);

struct EffectElement {
    float elapsed = 0.0f, delay = 0.0f, duration = 1.0f;
    std::uint32_t flags = 1;
    Bytes program;  // a whole program block (MakeProgramBlock)
};

struct EffectPart {
    float elapsed = 0.0f, delay = 0.0f, duration = -1.0f;
    std::uint32_t flags = 1;
    std::vector<EffectElement> elements;
};

// A program block: the 60-byte header (fade mode 1 over 1 s), then
// `emitters` emitter records (416 zero bytes: no group) and their offset array, then
// the code words; its size is its first word.
Bytes MakeProgramBlock(const Words& code, std::uint32_t emitters = 0);
// A program block built object by object: references are written relative
// to the object that holds them.
class ProgramWriter {
public:
    ProgramWriter();
    // The object at the next 4-byte boundary; its offset.
    std::uint32_t Add(const Bytes& object);
    // The reference at holder + field to target.
    void Link(std::uint32_t holder, std::uint32_t field, std::uint32_t target);
    // A count and a reference to an array of references to targets.
    void LinkArray(std::uint32_t holder, std::uint32_t countField, std::uint32_t arrayField,
                   const std::vector<std::uint32_t>& targets);
    void SetU32(std::uint32_t at, std::uint32_t v);
    std::uint32_t U32(std::uint32_t at) const;
    // The 60-byte header with the four object lists (emitters, spawners,
    // groups, fields); the code words follow the objects.
    Bytes Finish(const std::vector<std::uint32_t> (&lists)[4], const Words& code = {});

private:
    Bytes b_;
};

// Sample particle groups: records of 656 bytes (trails 592) whose attribute offsets are
// SampleAttributes(class) (-1 absent); the render item at byte 16, frame
// state, life and age at 80 (classes 2 and 6: 128). Trail records (classes 4
// to 6) keep the head (world and local position) at 48 (class 6: its matrix,
// position at 96), colour at
// 64 (class 6: 112), the sample ring from 112 (176) and velocity, source,
// mass, drag and counter from 560, so rings of up to 14 (8) samples fit.
// Classes 0 to 2 keep the inverse orientation at 592.
inline constexpr std::uint32_t kSampleRecord = 656, kSampleTrailRecord = 592;
std::vector<int> SampleAttributes(int cls);
// A template of the class: render item of the class's kind (blend mode 0;
// class 1 turned by 0.5), colour, width and height, the whole texture, life; 0.5 in attributes 14
// to 16 and 1 in 30 and 31. Trails: a custom item, the colour, width `size`
// (class 6: also its head cap length), fade start 1 and the life.
Bytes SampleTemplate(int cls, std::uint32_t colour, float size, float life);
// A frame selector of the type over count frames of a 2 x 2 atlas.
Bytes SampleSelector(std::uint32_t type, std::uint32_t rateBits, std::uint32_t count);
// An initialisation program of (operation, argument) pairs.
Bytes InitProgram(const std::vector<std::pair<int, int>>& ops);
// Particle operators. A header: type and output offset (row and header
// word 0).
Bytes OperatorHead(std::uint32_t type, std::uint32_t output);
// A curve operator: input, life and scale offsets, period, an envelope of
// the kind over data (up to seven floats).
Bytes CurveOperator(std::uint32_t type, std::uint32_t output, std::uint32_t input, std::uint32_t life,
                    std::uint32_t scale, float period, std::uint32_t kind, const std::vector<float>& data);
// An expression operator: the guard, then the code words.
Bytes ExpressionOperator(std::uint32_t type, std::uint32_t output, const Words& code);
// A key-list operator over (time, value) keys.
Bytes KeyOperator(std::uint32_t type, std::uint32_t output, std::uint32_t input, std::uint32_t scale, float period,
                  const std::vector<std::pair<float, float>>& keys);
// An operator around an inner one.
Bytes InnerOperator(std::uint32_t type, std::uint32_t output, const Bytes& inner);
// Motion modules. The translation integrator (type 0) over forces that
// follow its list; a force of the type with its own fields (floats from
// byte 16); a module of the type around an embedded one (types 5 to 8, 10).
Bytes Integrator(const std::vector<Bytes>& forces);
Bytes Force(std::uint32_t type, const std::vector<float>& fields);
Bytes WrappedMotion(std::uint32_t type, const Bytes& embedded);
// A force of the type fed by an embedded vector source of the type that reads
// the vector hook slot (source types 13 to 16).
Bytes SourcedForce(std::uint32_t type, std::uint32_t sourceType, std::uint32_t slot);
// A module of the type (motion, force, vector source, rigid-body motion or
// force: the table is the holder's) with its own words from byte 16, and an
// embedded module at byte `at` (after the words, zeros between).
Bytes Module(std::uint32_t type, const Words& own, const Bytes& embedded = {}, std::uint32_t at = 16);
// A module of the type with its own words from byte 16, a count at byte
// countAt and references from countAt + 4 to the items, which follow it.
Bytes ModuleList(std::uint32_t type, std::uint32_t countAt, const std::vector<Bytes>& items, const Words& own = {});
// Motion row 9: the translation module at byte 32, then the rigid-body
// motion it references from byte 16.
Bytes WithRigidMotion(const Bytes& translation, const Bytes& rigid);
// Class-0 groups whose motion modules, between them, hold every motion row
// but the hooked one, every force, every vector source (those of fields
// reading the fields of lists[3]), every rigid-body motion and rigid-body
// force; appended to lists[2]. There are kMotionSampleGroups of them; `count`
// of them from `first` are added.
inline constexpr std::uint32_t kMotionSampleGroups = 11;
void AddMotionSampleGroups(ProgramWriter& w, std::vector<std::uint32_t> (&lists)[4], std::uint32_t first = 0,
                           std::uint32_t count = kMotionSampleGroups);
// A motion module: the velocity from the displacement (type 8) of the
// translation integrator (type 0) under a weight of gravity along y and the
// stable drag (force types 0 and 10), pushed by what vector hook slot 0
// gives (force type 8 over source type 13: the sea's wind).
Bytes SampleMotion(float gravity = -9.8f);
// Operators of every type a record can run (all but 24 and 25) over the
// attributes of SampleAttributes(class): the first fades the alpha float over
// two seconds of age, the second writes it into the item's alpha byte, the
// rest spin, count keys, drive the red and green bytes, move the position
// along the velocity and turn the local matrix.
std::vector<Bytes> SampleOperators(int cls);
struct SampleGroup {
    int cls;
    std::uint32_t flags;
    Bytes tmpl, selector, init;               // an empty selector: none
    bool motion = false;                      // SampleMotion()
    bool condition = false;                   // a kill-outside sphere of radius 50, mask 3
    std::uint32_t operators = 0, extras = 0;  // the first `operators` of SampleOperators
    std::vector<Bytes> ownOperators = {};     // after them
    Bytes ownMotion = {};                     // in place of SampleMotion()
    // Trail classes: head cap, ring size, sample interval, fade rate and the
    // second frame selector (empty: none).
    std::int16_t headCap = 0;
    std::uint16_t history = 0;
    float interval = 0.0f, fadeRate = 0.0f;
    Bytes secondSelector = {};
};
// A trail group of the class (4 ribbons, 5 lines, 6 bands) with a head cap,
// eight samples every 0.05 s fading at 2 a second, both frame selectors
// (none for lines), started by the class's own operations, moved by the
// sample motion and killed at the end of their life of 1.5 s.
SampleGroup SampleTrail(int cls, std::uint32_t colour, float width);
// The group record (pages of 16 records, enabled) and its objects.
std::uint32_t AddGroup(ProgramWriter& w, const SampleGroup& g);
// An emitter at `rate` particles a second that samples a shape of the kind
// (0 to 10) in a frame following the effect part, with a spawner that feeds
// the group (appended to lists[1]): one particle a point launched upward,
// life 1.5 s (scalar 1), colour factors and scale 1, frames started at
// 0..3. Returns the emitter.
std::uint32_t AddEmitter(ProgramWriter& w, std::vector<std::uint32_t> (&lists)[4], std::uint32_t group, float rate,
                         std::uint32_t shapeKind = 0);
// A shape node of the kind with its parameters (derived values 0), placed
// by the identity.
Bytes ShapeNode(std::uint32_t kind, const std::vector<float>& params);
// A field node of the kind with its kind data: the current values, the
// initial ones (the same), then the tail.
Bytes FieldNode(std::uint32_t kind, const std::vector<float>& current, const std::vector<float>& tail = {});
// Force fields of every family into lists[3]: a point attractor weighted by
// the age falloff, a vortex, a swirl, a line dipole and a group turned by a
// frame around a constant push and a noise.
void AddSampleFields(ProgramWriter& w, std::vector<std::uint32_t> (&lists)[4]);
// Every forward initialisation operation and placement mode (ending with
// mode 0) for groups of SampleAttributes(0).
std::vector<std::pair<int, int>> EveryForwardOperation();

// A sub-emitter: its rate mode, whether the program's fade scales it,
// whether it spreads emissions over the frame and turns them by its shape
// (a ball of radius 0.5, or a point), the record slot it reads, and the orientation mode
// of the spawner it emits through (appended to lists[1], one particle an
// emission, inheriting the parent's motion).
struct SampleSubEmitter {
    std::uint8_t rateMode = 1, fadeScaling = 0, spread = 1, orient = 1;
    std::uint32_t slot = 0, orientation = 1;
    bool point = false;  // a point at the origin in place of the ball
};
// A class-3 group of records of 448 bytes (transform at 80, life 1 s, three
// sub-emitter slots starting at 5, 0.5 and 0.25) with the sub-emitters (none
// by default) that fill the sub-group, a second-list object, the sub-group
// and a fourth-list object.
std::uint32_t AddSubSystemGroup(ProgramWriter& w, std::uint32_t subGroup);
std::uint32_t AddSubSystemGroup(ProgramWriter& w, std::vector<std::uint32_t> (&lists)[4], std::uint32_t subGroup,
                                const std::vector<SampleSubEmitter>& emitters);
// A particle program: eight groups (class 0 with every forward
// initialisation operation and placement mode, a motion module and an extra
// object; class 1 with an operator and kill-when-transparent; class 2 with
// matrix placement; class 0 with a kill-outside condition module; class 3
// with a class-0 sub-group that sub-emitters of every rate mode and
// orientation mode fill; trails of classes 4, 5 and 6), frame
// selectors of the four types, `emitters` emitters of different shapes
// feeding the groups in turn through their spawners (and, when there are
// fewer, one more for every group left over), the sample fields; the code
// words follow.
Bytes MakeParticleProgram(std::uint32_t emitters, const Words& code = {});
// Which groups of that program one holds: of the four plain groups (classes
// 0 to 2) those whose bit is set in `plain` (bit 0 the first), the class-3
// group with its sub-group, the three trails, and the motion groups
// `firstMotion` to `firstMotion + motions - 1` (the fields come with them).
// Small programs of a few pieces each reach what the whole one reaches, at a
// fraction of its size.
// The emitters' shape kinds start at `firstShape` (modulo 11), so that
// pieces with few emitters sample every shape between them.
struct SampleProgramPieces {
    std::uint32_t plain = 0xF;
    bool subSystem = true, trails = true;
    std::uint32_t firstMotion = 0, motions = kMotionSampleGroups;
    std::uint32_t firstShape = 0;
};
Bytes MakeParticleProgramOf(const SampleProgramPieces& pieces, std::uint32_t emitters, const Words& code = {});
// The same with controllers: the first emitter's rate rises from 0 to its
// stored kSampleEmitterRate over its first kControlledRateSeconds, and the
// vortex (field 1) turns from kControlledVortex[0] to kControlledVortex[1]
// times its strength over its first kControlledVortexSeconds.
inline constexpr float kSampleEmitterRate = 20.0f, kControlledRateSeconds = 1.0f;
inline constexpr float kControlledVortex[2] = {0.5f, 2.0f}, kControlledVortexSeconds = 2.0f;
// Byte offset of a vortex field's current strength.
inline constexpr std::uint32_t kVortexStrength = 100;
Bytes MakeControlledParticleProgram(std::uint32_t emitters, const Words& code = {});
// A whole file of the version ("0120" to "0131" are read).
Bytes MakeEffectFile(const char* version, const std::vector<EffectPart>& parts);

// A float expression that uses operations of all six tables (F, V, M, A, S,
// O) and a vector constant (V 1), which follows the expression; it starts at
// code word 0. What it evaluates to with an empty context and no objects.
Words SampleEffectCode();
float SampleEffectCodeValue();
// The sample files: two parts (one with a start delay and a duration), three
// elements whose program blocks hold SampleEffectCode.
Bytes SampleEffectFile(const char* version);
// Effect data numbers of the samples in the data tree (id 0x2000000 + n).
inline constexpr std::uint32_t kSampleEffect0120 = 0x100;
inline constexpr std::uint32_t kSampleEffect0131 = 0x101;

// The effect of the effect table rows the engine uses: two parts (the second
// with a start delay of 0.5 s and a duration of 2 s), each with an element
// whose program has emitters, so that every part and element message has
// something to act on. Its data numbers (id 0x2000000 + n) and texture sets
// (id 0x2010000 | n) are those of the generated effect table.
Bytes GeneratedEffectFile();
// The sea battle's area ring (row 115): the generated effect whose programs
// carry the controllers of MakeControlledParticleProgram.
inline constexpr std::uint32_t kAreaRingRow = 115;
Bytes AreaRingEffectFile();
// The effect data number of effect table row `row` (the ships' and the sea
// battle's rows, 115 to 138, 165 to 179, 244; row 1 names number 0): row - 6.
inline constexpr std::uint32_t EffectDataNumberOfRow(std::uint32_t row) { return row == 1 ? 0 : row - 6; }
// The texture set numbers the generated rows name.
inline constexpr std::uint32_t kEffectTextureSetOfRows = 2;
inline constexpr std::uint32_t kEffectTextureSetOfRow1 = 1;
// Whether the engine's generated effect table holds row.
bool IsGeneratedEffectRow(std::uint32_t row);

// Seed inputs of the effect data fuzz target.
bool WriteEffectSeeds(const std::filesystem::path& folder, std::string& error);
// Seeds of the particle image target: generated images and damaged copies
// (offsets past the end, nodes over other nodes, huge counts, unknown kinds).
bool WriteParticleImageSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
