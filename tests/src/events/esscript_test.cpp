// Event scripts: reading the element tree, element properties, the
// evaluation rules of the player (steps, jumps, comparisons, switches,
// logical operations, waiting and resuming), the trace and the check, and
// the scripts of the generated tree.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datagen.h"
#include "esrecorder.h"
#include "event_scripts.h"
#include "mfc/archive.h"
#include "mfc/file.h"
#include "test_support.h"

namespace {

using namespace datagen;
using estest::CRecordingPlayer;
using estest::RunBounded;

// Builds event scripts in memory from nodes, loads them into a player and checks the tree, the
// properties, the commands that run and the trace. A loaded player is in state 0; two runs prepare
// and begin it, which brings it to state 2, and the next run evaluates the event. State 3 follows
// the evaluation, then 4, then -1 for idle. The recording player adds its command class and tracer
// during the begin frame, so Begin has to come before any run whose calls are checked. The last
// test sends the generated script files through the same path.
HRESULT Load(CEsPlayer& player, const Bytes& bytes)
{
    return player.LoadBytes(bytes.data(), static_cast<UINT>(bytes.size()));
}

// A script of one event whose steps are given.
Bytes OneEvent(std::vector<EsNode> steps) { return MakeEventScript({EsEvent(1, std::move(steps))}); }

// Runs the prepare and begin frames; the next Run evaluates the event.
void Begin(CEsPlayer& player)
{
    // A failed ASSERT in here leaves Begin but not the test that called it, so the test goes on
    // with a player in the wrong state.
    ASSERT_EQ(player.Run(), S_OK);
    ASSERT_EQ(player.Run(), S_OK);
    ASSERT_EQ(player.GetPlayerState(), 2);
}

std::u16string Text(const VARIANT& v)
{
    // The length comes from the BSTR itself, so embedded nulls are kept. Any other type, and a
    // null string, gives a marker text that shows up clearly in a failed comparison.
    return v.vt == VT_BSTR && v.bstrVal ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : u"<not a string>";
}

// Records each trace line with the depth it was made at.
class CLineTracer : public IEsTracer {
public:
    HRESULT Trace(LPCSTR line) override
    {
        // The depth becomes one leading space per level, which lets a flat list of lines show the
        // nesting. It must not be negative here, because the cast would turn it into an enormous
        // count.
        lines.push_back(std::string(static_cast<std::size_t>(depth), ' ') + line);
        return S_OK;
    }
    HRESULT Reserved() override { return S_OK; }
    HRESULT Indent() override
    {
        ++depth;
        return S_OK;
    }
    HRESULT Unindent() override
    {
        // Goes below zero without complaint, unlike CEvTracer. Tests using this class compare the
        // final depth with 0 to find an unbalanced pair.
        --depth;
        return S_OK;
    }
    int depth = 0;
    std::vector<std::string> lines;
};

// ---------------------------------------------------------------------------
// Reading

TEST(EsScriptRead, ScriptsReadToTheirTreeOrFailWhole)
{
    // The shortest script that still reads. Its last 4 bytes are the terminator, which the case
    // without a terminator cuts off.
    const Bytes bare = MakeEventScript({});
    Bytes deep;
    {
        // Nesting deeper than the reader allows: Success inside Success ...
        EsNode node = EsSuccess();
        // The loop wraps the innermost node kMaxDepth + 2 times, so kMaxDepth + 3 Success elements
        // lie inside each other, past the limit before the step and event are counted.
        for (int i = 0; i < CEsElement::kMaxDepth + 2; ++i) node = EsSuccess({node});
        deep = OneEvent({EsStep(0, {node})});
    }
    struct Case {
        const char* what;
        Bytes script;
        bool reads;
        std::size_t events;
    };
    // Kinds run from 0 to 15, so 16, 17 and -2 name no element. Kind 13 is an event, which is why
    // it cannot serve as the terminator: the reader would take it for the start of one more event.
    // In the kind 17 case a good integer comes first, and the load must still fail as a whole.
    const Case cases[] = {
        {"header and terminator only", MakeEventScript({}), true, 0},
        {"any terminator but 13", MakeEventScript({EsEvent(1, {})}, 1, 0, 0x7FFF), true, 1},
        {"format 2", MakeEventScript({}, 2), false, 0},
        {"second number 1", MakeEventScript({}, 1, 1), false, 0},
        {"child of kind 16", OneEvent({EsStep(0, {EsElement(16, {})})}), false, 0},
        {"child of kind 17", OneEvent({EsStep(0, {EsInteger(1), EsElement(17, {})})}), false, 0},
        {"child of kind -2", OneEvent({EsElement(-2, {})}), false, 0},
        {"nested too deep", deep, false, 0},
        {"header cut short", Bytes{1, 0, 0, 0, 0, 0, 0, 0, 9, 9}, false, 0},
        {"no terminator", Bytes(bare.begin(), bare.end() - 4), false, 0},
        {"two events", MakeEventScript({EsEvent(1, {}), EsEvent(2, {EsStep(0, {})})}), true, 2},
    };
    for (const Case& c : cases) {
        CEsPlayer player;
        EXPECT_EQ(Load(player, c.script), c.reads ? S_OK : E_FAIL) << c.what;
        // A failed load leaves no children and an idle player, even when part of the tree had been
        // read before the bad element.
        EXPECT_EQ(player.GetChildCount(), c.events) << c.what;
        EXPECT_EQ(player.GetPlayerState(), c.reads ? 0 : -1) << c.what;
    }
}

TEST(EsScriptRead, ElementsKeepTheirFieldsChildrenAndValues)
{
    CEsPlayer player;
    ASSERT_EQ(Load(player, MakeEventScript(
                               {EsEvent(7, {}),
                                EsEvent(8, {EsStep(3, {EsInteger(5, {EsString("kept")}), EsBoolean(2), EsReal(-0.5f),
                                                       EsString("Harbour", false), EsString("Harbour", true)})})})),
              S_OK);
    // An event followed directly by its end mark has no children.
    auto* first = dynamic_cast<CEsEvent*>(player.GetChild(0));
    ASSERT_NE(first, nullptr);
    // The id 7 differs from the event's position 0, so the check tells the two apart.
    EXPECT_EQ(first->GetId(), 7);
    EXPECT_EQ(first->GetChildCount(), 0u);
    auto* step = dynamic_cast<CEsStep*>(player.GetChild(1)->GetChild(0));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetParam1(), 3);
    ASSERT_EQ(step->GetChildCount(), 5u);
    // A literal with children keeps them.
    CEsElement* integer = step->GetChild(0);
    EXPECT_EQ(integer->PeekValue().vt, VT_I4);
    EXPECT_EQ(integer->PeekValue().lVal, 5);
    ASSERT_EQ(integer->GetChildCount(), 1u);
    EXPECT_EQ(Text(integer->GetChild(0)->PeekValue()), u"kept");
    // A Boolean stored as 2 is true, and its "Value" reads the boolean -1.
    CEsElement* boolean = step->GetChild(1);
    EXPECT_EQ(boolean->PeekValue().vt, VT_BOOL);
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(boolean->GetProperty(1, &value), S_OK);
    EXPECT_EQ(value.vt, VT_BOOL);
    // VARIANT_BOOL has -1 for true. The stored 2 is brought to that form and not passed on as it
    // was.
    EXPECT_EQ(value.boolVal, -1);
    EXPECT_EQ(step->GetChild(2)->PeekValue().vt, VT_R4);
    EXPECT_EQ(step->GetChild(2)->PeekValue().fltVal, -0.5f);
    // 8-bit and UTF-16 text read to the same value.
    EXPECT_EQ(Text(step->GetChild(3)->PeekValue()), u"Harbour");
    // VarCmp answers VARCMP_EQ, which is 1, for equal values. Comparing with S_OK would test for
    // "less than" instead.
    EXPECT_EQ(VarCmp(&step->GetChild(3)->PeekValue(), &step->GetChild(4)->PeekValue(), 0, 0), VARCMP_EQ);
    // The same element stored again gives the bytes it was read from.
    Bytes expected;
    // (Text is stored as UTF-16, a boolean as -1.)
    AppendEsNode(expected, EsStep(3, {EsInteger(5, {EsString("kept", true)}), EsBoolean(-1), EsReal(-0.5f),
                                      EsString("Harbour", true), EsString("Harbour", true)}));
    CMemFile memory;
    {
        // The archive buffers what it writes and flushes when it is destroyed. The inner scope
        // ends it before the length of the memory file is read; otherwise bytes could be missing.
        CArchive ar(&memory, CArchive::store);
        step->Serialize(ar);
    }
    const ULONGLONG size = memory.GetLength();
    Bytes stored(static_cast<std::size_t>(size));
    memory.SeekToBegin();
    memory.Read(stored.data(), static_cast<UINT>(size));
    EXPECT_EQ(stored, expected);
    {
        CArchive loading(&memory, CArchive::load);
        int cause = CArchiveException::none;
        // Writing to an archive opened for loading throws. The exception is an MFC one, caught by
        // pointer and freed with Delete, and its cause must be readOnly.
        try {
            step->WriteEnd(loading);
        } catch (CArchiveException* e) {
            cause = e->m_cause;
            e->Delete();
        }
        EXPECT_EQ(cause, CArchiveException::readOnly);
    }
    // After Clear an element has no children and an empty value.
    ASSERT_EQ(integer->Clear(), S_OK);
    EXPECT_EQ(integer->GetChildCount(), 0u);
    EXPECT_EQ(integer->PeekValue().vt, VT_EMPTY);
    VariantClear(&value);
}

TEST(EsScriptRead, RangesOfAFileReadOnlyTheirOwnBytes)
{
    testsupport::TempDir dir;
    const Bytes first = OneEvent({EsStep(0, {})});
    const Bytes second = MakeEventScript({EsEvent(2, {}), EsEvent(3, {})});
    // Both scripts lie back to back in one file, so a reader that ignores its range would find
    // believable bytes of the neighbour instead of the end of the file.
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    const std::string path = dir.Write("0004/pair.bin", both).string();
    const auto length = [](const Bytes& b) { return static_cast<DWORD>(b.size()); };
    struct Case {
        const char* what;
        DWORD offset;
        DWORD length;
        HRESULT expected;
        std::size_t events;
    };
    // Each failing range breaks a different bound: the script's own end, the file's end by one
    // byte, an offset one byte past the file with nothing to read, and a length far larger than
    // the file. The last one must be refused, not wrapped around or allocated.
    const Case cases[] = {
        {"the first", 0, length(first), S_OK, 1},
        {"the second", length(first), length(second), S_OK, 2},
        // Without its terminator the first would read on into the second.
        {"the first without its terminator", 0, length(first) - 4, E_FAIL, 0},
        {"past the end of the file", length(first), length(second) + 1, E_FAIL, 0},
        {"an offset past the end", length(both) + 1, 0, E_FAIL, 0},
        {"a length of 4 GiB", 0, 0xFFFFFFFFu, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        CEsPlayer player;
        EXPECT_EQ(player.LoadRange(path.c_str(), c.offset, c.length), c.expected) << c.what;
        EXPECT_EQ(player.GetChildCount(), c.events) << c.what;
    }
    CEsPlayer player;
    EXPECT_EQ(player.LoadFile(dir.Write("0004/first.bin", first).string().c_str()), S_OK);
    EXPECT_EQ(player.GetChildCount(), 1u);
    EXPECT_EQ(player.LoadFile((dir / "0004/missing.bin").string().c_str()), E_FAIL);
    // The failed load also drops the tree of the successful one before it, so a player does not go
    // on with an old script.
    EXPECT_EQ(player.GetChildCount(), 0u);
}

// ---------------------------------------------------------------------------
// Properties

TEST(EsProperties, TypeNamesTheKindAndNumberedParametersTakeTheDatumsLow32Bits)
{
    // The count includes "Type" at index 0. Kinds with a count of 1 have nothing else, so second
    // is null for them, and those with 3 carry a class id and one more number.
    struct Case {
        int kind;
        const char* name;
        LONG count;
        const char* second;
    };
    const Case cases[] = {
        {0, "eType_Boolean", 2, "Value"}, {1, "eType_Integer", 2, "Value"},     {2, "eType_Real", 2, "Value"},
        {3, "eType_String", 2, "Value"},  {4, "eType_PropertyGet", 3, "Class"}, {5, "eType_PropertySet", 3, "Class"},
        {6, "eType_Method", 3, "Class"},  {7, "eType_Logical", 2, "Operation"}, {8, "eType_Comparison", 2, "Operation"},
        {9, "eType_Success", 1, nullptr}, {10, "eType_Failure", 1, nullptr},    {11, "eType_Switch", 1, nullptr},
        {12, "eType_Case", 1, nullptr},   {13, "eType_Event", 2, "ID"},         {14, "eType_Step", 2, "Number"},
        {15, "eType_Jump", 2, "To"},
    };
    VARIANT v;
    VariantInit(&v);
    for (const Case& c : cases) {
        // Create hands over ownership, so the pointer goes straight into a unique_ptr. The null
        // check covers kinds 0 to 15, one per row of the table.
        std::unique_ptr<CEsElement> e(CEsElement::Create(c.kind));
        ASSERT_NE(e, nullptr) << c.kind;
        LONG count = 0;
        ASSERT_EQ(e->GetPropertyCount(&count), S_OK);
        EXPECT_EQ(count, c.count) << c.name;
        ASSERT_EQ(e->GetProperty(0, &v), S_OK);
        EXPECT_EQ(Text(v), std::u16string(c.name, c.name + std::strlen(c.name))) << c.kind;
        ASSERT_EQ(e->GetPropertyName(0, &v), S_OK);
        EXPECT_EQ(Text(v), u"Type");
        if (c.second) {
            ASSERT_EQ(e->GetPropertyName(1, &v), S_OK);
            EXPECT_EQ(Text(v), std::u16string(c.second, c.second + std::strlen(c.second))) << c.name;
        }
        // Beyond the properties, or without an out pointer.
        EXPECT_EQ(e->GetProperty(count, &v), E_INVALIDARG) << c.name;
        EXPECT_EQ(e->GetPropertyName(-1, &v), E_INVALIDARG) << c.name;
        EXPECT_EQ(e->SetProperty(count, &v), E_INVALIDARG) << c.name;
        EXPECT_EQ(e->GetProperty(0, nullptr), E_INVALIDARG) << c.name;
        EXPECT_EQ(e->GetPropertyCount(nullptr), E_INVALIDARG) << c.name;
        // Setting "Type" is accepted and changes nothing.
        EXPECT_EQ(e->SetProperty(0, &v), S_OK);
        ASSERT_EQ(e->GetProperty(0, &v), S_OK);
        EXPECT_EQ(Text(v), std::u16string(c.name, c.name + std::strlen(c.name)));
    }
    VariantClear(&v);

    // Defaults: -1 for events, steps, jumps and operations, 0 for ids.
    std::unique_ptr<CEsElement> method(CEsElement::Create(CEsElement::eType_Method));
    std::unique_ptr<CEsElement> jump(CEsElement::Create(CEsElement::eType_Jump));
    VARIANT read;
    VariantInit(&read);
    ASSERT_EQ(jump->GetProperty(1, &read), S_OK);
    EXPECT_EQ(read.vt, VT_I4);
    // The default -1 differs from the method's 0, so a new jump does not point at step 0 by
    // accident.
    EXPECT_EQ(read.lVal, -1);
    ASSERT_EQ(method->GetProperty(2, &read), S_OK);
    EXPECT_EQ(read.lVal, 0);
    // A real 1.0 written into a parameter is its bits; a datum beyond 32 bits
    // keeps its low half.
    VARIANT real;
    VariantInit(&real);
    real.vt = VT_R4;
    real.fltVal = 1.0f;
    ASSERT_EQ(jump->SetProperty(1, &real), S_OK);
    ASSERT_EQ(jump->GetProperty(1, &read), S_OK);
    // No conversion takes place: the parameter takes the raw datum, so 1.0 does not become 1. The
    // type tag is not consulted, and the value reads back as VT_I4.
    EXPECT_EQ(read.lVal, 0x3F800000);
    VARIANT wide;
    VariantInit(&wide);
    wide.vt = VT_I4;
    // Fills all 64 bits of the datum while the tag says VT_I4. The upper half 0x12345678 must be
    // lost and 5 remain.
    wide.llVal = 0x1234567800000005LL;
    ASSERT_EQ(method->SetProperty(2, &wide), S_OK);
    ASSERT_EQ(method->GetProperty(2, &read), S_OK);
    EXPECT_EQ(read.lVal, 5);
    // A literal's "Value" takes a copy of any value.
    std::unique_ptr<CEsElement> integer(CEsElement::Create(CEsElement::eType_Integer));
    ASSERT_EQ(integer->GetProperty(1, &read), S_OK);
    EXPECT_EQ(read.vt, VT_I4);
    EXPECT_EQ(read.lVal, 0);
    ASSERT_EQ(integer->SetProperty(1, &real), S_OK);
    // The element's kind does not limit the type of its value: an Integer now holds a VT_R4,
    // unconverted.
    EXPECT_EQ(integer->PeekValue().vt, VT_R4);
}

// ---------------------------------------------------------------------------
// Evaluation

TEST(EsEvaluation, StepsJumpsComparisonsSwitchesAndLogicalOperationsChooseTheCommandsThatRun)
{
    // Class id 0 is the recording class. Method numbers serve as labels, and those ending in 9
    // mark calls that must not run.
    const auto call = [](LONG m) { return EsMethod(0, m); };
    struct Case {
        const char* what;
        std::vector<EsNode> steps;
        std::vector<LONG> calls;
    };
    // The steps are found by number, not by place, so a step 1 listed first is skipped. A jump
    // abandons the rest of every sequence around it, which is why calls 8 and 7 are missing from
    // the second case. Only the first matching case of a switch runs, giving 12 and not 13. The Or
    // does not stop at its first true operand, so 42 still runs. 65536 is 0x10000, whose low 16
    // bits are 0, and it counts as false.
    const Case cases[] = {
        {"step 0 runs and ends the event", {EsStep(1, {call(9)}), EsStep(0, {call(1), call(2)})}, {1, 2}},
        {"a jump in a comparison's success branch",
         {EsStep(0,
                 {EsComparison(0, {EsInteger(1), EsInteger(1), EsSuccess({EsJump(2), call(8)}), EsFailure({call(9)})}),
                  call(7)}),
          EsStep(2, {call(2)})},
         {2}},
        {"a jump to a missing step ends the event", {EsStep(0, {call(1), EsJump(5), call(9)})}, {1}},
        {"switch on 2 over cases 1, 2, 2",
         {EsStep(0, {EsSwitch({EsInteger(2), EsCase({EsInteger(1), EsSuccess({call(11)})}),
                               EsCase({EsInteger(2), EsSuccess({call(12)})}),
                               EsCase({EsInteger(2), EsSuccess({call(13)})})}),
                     call(14)})},
         {12, 14}},
        {"case label 2 matches 2.0",
         {EsStep(0, {EsSwitch({EsReal(2.0f), EsCase({EsInteger(2), EsSuccess({call(21)})})})})},
         {21}},
        {"And over true and 65536 is false",
         {EsStep(0, {EsLogical(0, {EsBoolean(1), EsInteger(65536), EsSuccess({call(31)}), EsFailure({call(32)})})})},
         {32}},
        {"Or runs every operand",
         {EsStep(0, {EsLogical(1, {call(41), EsBoolean(1), call(42), EsSuccess({call(43)}), EsFailure({call(49)})})})},
         {41, 42, 43}},
        {"integer below real",
         {EsStep(0, {EsComparison(3, {EsInteger(1), EsReal(1.5f), EsSuccess({call(51)}), EsFailure({call(59)})})})},
         {51}},
        {"a comparison of one operand fails and the sequence goes on",
         {EsStep(0, {EsComparison(0, {EsInteger(1), EsSuccess({call(69)})}), call(61)})},
         {61}},
        {"a logical operation 2 fails and the sequence goes on",
         {EsStep(0, {EsLogical(2, {EsBoolean(1), EsSuccess({call(79)})}), call(71)})},
         {71}},
        // The two cases left open: they finish at once.
        {"a switch without an expression",
         {EsStep(0, {EsSwitch({EsCase({EsInteger(1), EsSuccess({call(89)})})}), call(81)})},
         {81}},
        {"a case without a label",
         {EsStep(0, {EsSwitch({EsInteger(1), EsCase({EsSuccess({call(99)})}),
                               EsCase({EsInteger(1), EsSuccess({call(91)})})}),
                     call(92)})},
         {92}},
        // A class id past the registered classes: the call fails, the
        // sequence goes on.
        {"class ids past the list", {EsStep(0, {EsMethod(1, 101), EsMethod(-1, 102), call(103)})}, {103}},
        {"a jump loop ends the event", {EsStep(0, {call(111), EsJump(1)}), EsStep(1, {EsJump(1)})}, {111}},
    };
    for (const Case& c : cases) {
        CRecordingPlayer player;
        // S_OK makes every call finish at once. The class answers S_FALSE by default, which would
        // make the first call wait and stop the event there.
        player.commands.answer = S_OK;
        ASSERT_EQ(Load(player, OneEvent(c.steps)), S_OK) << c.what;
        Begin(player);
        // The result is not checked because some cases end in a failure, such as the jump to a
        // missing step. The state after evaluation is 3 either way.
        player.Run();
        EXPECT_EQ(player.GetPlayerState(), 3) << c.what;
        // Compares the complete list in order, so an extra call fails the case just as a missing
        // one does.
        EXPECT_EQ(player.commands.Methods(), c.calls) << c.what;
        EXPECT_EQ(player.tracer.GetDepth(), 0) << c.what;
    }
}

TEST(EsEvaluation, TheEventsValueIsItsLastStepAndAMissingStepFails)
{
    CRecordingPlayer player;
    player.commands.answer = S_OK;
    // Step 4 is empty, so the value 4 can only come from the step's number and not from something
    // that ran inside it.
    ASSERT_EQ(Load(player, OneEvent({EsStep(0, {EsJump(4)}), EsStep(4, {})})), S_OK);
    Begin(player);
    EXPECT_EQ(player.Run(), S_OK);
    EXPECT_EQ(player.PeekValue().vt, VT_I4);
    EXPECT_EQ(player.PeekValue().lVal, 4);
    EXPECT_EQ(player.Run(), S_OK);  // end
    EXPECT_EQ(player.GetPlayerState(), 4);
    EXPECT_EQ(player.Run(), S_OK);  // finish
    EXPECT_EQ(player.GetPlayerState(), -1);
    // An idle player refuses to run. It has to be loaded again first, which the next lines do with
    // the same object.
    EXPECT_EQ(player.Run(), E_FAIL);

    ASSERT_EQ(Load(player, OneEvent({EsStep(0, {EsJump(5)})})), S_OK);
    Begin(player);
    EXPECT_EQ(player.Run(), E_FAIL);
    // A failed evaluation still moves the player on to state 3, so a bad event is not tried again
    // at the next run.
    EXPECT_EQ(player.GetPlayerState(), 3);
    // Without a step 0 the event fails at once.
    ASSERT_EQ(Load(player, OneEvent({EsStep(1, {})})), S_OK);
    Begin(player);
    EXPECT_EQ(player.Run(), E_FAIL);
    EXPECT_EQ(player.GetPlayerState(), 3);
}

TEST(EsEvaluation, TwoNullsAreEqualButNotUnequalAndOneNullIsOnlyUnequal)
{
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    VARIANT one;
    VariantInit(&one);
    one.vt = VT_I4;
    one.lVal = 1;
    struct Case {
        LONG operation;
        bool bothNull;
        bool oneNull;
    };
    // Equality, Not Equality, Greater Than, Less Than, Greater Equality,
    // Less Equality.
    const Case cases[] = {{0, true, false},  {1, false, true}, {2, false, false},
                          {3, false, false}, {4, true, false}, {5, true, false}};
    for (const Case& c : cases) {
        // The result starts as the opposite of what is expected. A Compare that returned S_OK
        // without writing it would fail here.
        bool result = !c.bothNull;
        ASSERT_EQ(CEsComparison::Compare(c.operation, null, null, result), S_OK);
        // Operations 4 and 5 hold for two nulls through their "equal" part, while strict greater
        // and less do not.
        EXPECT_EQ(result, c.bothNull) << CEsComparison::OperationName(c.operation);
        result = !c.oneNull;
        // With one null, not equal is the single operation that holds. The null stands on the
        // right here; the order null, one is not covered.
        ASSERT_EQ(CEsComparison::Compare(c.operation, one, null, result), S_OK);
        EXPECT_EQ(result, c.oneNull) << CEsComparison::OperationName(c.operation);
    }
    bool result = false;
    // 5 is the last operation, so 6 fails even for two equal values. Its name is an empty string
    // and not a null pointer.
    EXPECT_EQ(CEsComparison::Compare(6, one, one, result), E_FAIL);
    EXPECT_STREQ(CEsComparison::OperationName(6), "");
}

TEST(EsEvaluation, AWaitingCommandHoldsTheScriptUntilResumedAndGetsTheResumeValue)
{
    // The answer is left at S_FALSE, which makes the first call wait.
    CRecordingPlayer player;
    // Method 1 waits; its value is then compared with 7 in the same run.
    ASSERT_EQ(
        Load(player, OneEvent({EsStep(0, {EsComparison(0, {EsMethod(0, 1), EsInteger(7), EsSuccess({EsMethod(0, 2)}),
                                                           EsFailure({EsMethod(0, 3)})}),
                                          EsMethod(0, 4)})})),
        S_OK);
    VARIANT seven;
    VariantInit(&seven);
    seven.vt = VT_I4;
    seven.lVal = 7;
    // Not waiting yet: Resume is refused and stores nothing.
    EXPECT_EQ(player.Resume(&seven), S_FALSE);
    Begin(player);
    // The run that starts the wait answers ES_S_WAIT, and the runs after it answer S_FALSE. The
    // method list stays at one entry, so a waiting command is not invoked again on each frame.
    EXPECT_EQ(player.Run(), ES_S_WAIT);
    EXPECT_EQ(player.commands.Methods(), (std::vector<LONG>{1}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(player.Run(), S_FALSE);
    EXPECT_EQ(player.commands.Methods(), (std::vector<LONG>{1}));
    ASSERT_EQ(player.Resume(&seven), S_OK);
    // Resume stores the value and changes the wait state from 1 to 2, but runs nothing itself. The
    // script moves on at the next Run.
    EXPECT_EQ(player.GetWaitState(), 2);
    // The method takes 7, the comparison succeeds and methods 2 and 4 run,
    // all in this run.
    player.commands.answer = S_OK;
    EXPECT_EQ(player.Run(), S_OK);
    // The resumed method is not invoked a second time: 1 appears once. Its value 7 equals the
    // integer 7, so the success branch runs 2, and 4 follows the comparison.
    EXPECT_EQ(player.commands.Methods(), (std::vector<LONG>{1, 2, 4}));
    EXPECT_EQ(player.GetPlayerState(), 3);
    EXPECT_EQ(player.Resume(&seven), S_FALSE);
}

TEST(EsEvaluation, APlayerWithoutAnEventStaysRunningAndFails)
{
    CRecordingPlayer player;
    ASSERT_EQ(Load(player, MakeEventScript({})), S_OK);
    Begin(player);
    // Repeated runs show that the failure is stable. Unlike a failing event, a missing one does
    // not move the state on to 3.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(player.Run(), E_FAIL);
        EXPECT_EQ(player.GetPlayerState(), 2);
    }
    // Still one class after all these runs, since the begin frame that registers it took place
    // once.
    EXPECT_EQ(player.GetClassCount(), 1u);
    // Clear: idle, no classes.
    player.Clear();
    EXPECT_EQ(player.GetPlayerState(), -1);
    EXPECT_EQ(player.GetWaitState(), -1);
    EXPECT_EQ(player.GetClassCount(), 0u);
}

TEST(EsEvaluation, MethodArgumentsArePassedAsTheChildrensValuesAndPropertiesReachTheClass)
{
    CRecordingPlayer player;
    player.commands.answer = S_OK;
    ASSERT_EQ(
        Load(player, OneEvent({EsStep(
                         0, {EsMethod(0, 23, {EsString("Ahoy"), EsInteger(-3), EsReal(0.25f)}),
                             EsPropertySet(0, 4, {EsInteger(8)}),
                             EsComparison(0, {EsPropertyGet(0, 6), EsInteger(6), EsSuccess({EsMethod(0, 1)})})})})),
        S_OK);
    Begin(player);
    player.Run();
    // Property reads and writes are recorded in lists of their own, so two methods give two calls.
    ASSERT_EQ(player.commands.calls.size(), 2u);
    const estest::SCall& say = player.commands.calls[0];
    EXPECT_EQ(say.method, 23);
    EXPECT_EQ(say.tags, (std::vector<VARTYPE>{VT_BSTR, VT_I4, VT_R4}));
    EXPECT_EQ(say.texts[0], u"Ahoy");
    // The arguments arrive in the order of the children and with their own types. The real 0.25 is
    // seen as its bits, 0x3E800000.
    EXPECT_EQ(say.data[1], -3);
    EXPECT_EQ(say.data[2], 0x3E800000);
    // The recording class answers a property read with the property's number. Property 6 therefore
    // equals the integer 6, and method 1 runs as proof that the value came back.
    EXPECT_EQ(player.commands.calls[1].method, 1);
    EXPECT_EQ(player.commands.sets, (std::vector<std::pair<LONG, LONG>>{{4, 8}}));
    EXPECT_EQ(player.commands.gets, (std::vector<LONG>{6}));
}

TEST(EsEvaluation, AClassIdPastTheRegisteredClassesIsAnInvalidArgument)
{
    CEsPlayer player;
    ASSERT_EQ(Load(player, OneEvent({EsStep(0, {EsMethod(1, 5), EsMethod(-1, 5), EsPropertyGet(2, 5),
                                                EsPropertySet(1, 5, {EsInteger(1)}), EsMethod(0, 5)})})),
              S_OK);
    // Elements are executed directly with a context made by hand, because a player goes on after a
    // failed call and would hide its error code.
    estest::CRecordingClass commands;
    commands.answer = S_OK;
    CEsClassList classes;
    classes.Add(&commands);
    // The context and the list point at objects on this stack frame, so commands and classes have
    // to outlive every Execute below.
    SEsContext context;
    context.classes = &classes;
    CEsElement* step = player.GetChild(0)->GetChild(0);
    // With one class registered, 0 is the only valid id. The ids 1, 2 and -1 are refused before
    // the class is reached, for methods and for both kinds of property access.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(step->GetChild(i)->Execute(&context), E_INVALIDARG) << i;
    EXPECT_TRUE(commands.calls.empty());
    EXPECT_EQ(step->GetChild(4)->Execute(&context), S_OK);
    EXPECT_EQ(commands.Methods(), (std::vector<LONG>{5}));
    // Without any class list.
    context.classes = nullptr;
    // The same element with id 0 succeeded just above, so the missing list is the cause here.
    EXPECT_EQ(step->GetChild(4)->Execute(&context), E_INVALIDARG);
}

// ---------------------------------------------------------------------------
// Trace and check

TEST(EsTrace, ElementsTraceOneLineEachOneLevelDeeperPerNesting)
{
    CEsPlayer player;
    CLineTracer lines;
    ASSERT_EQ(
        Load(player, MakeEventScript({EsEvent(
                         3, {EsStep(0, {EsComparison(3, {EsInteger(1), EsReal(1.5f), EsSuccess({EsString("Sail")})}),
                                        EsLogical(1, {EsBoolean(0)}), EsSwitch({}), EsMethod(0, 9), EsJump(4)})})})),
        S_OK);
    Begin(player);
    // The tracer is set after the two opening runs, so the list holds the lines of the evaluation
    // and nothing earlier.
    player.SetTracer(&lines);
    // The result is left unchecked: the script ends in a jump to step 4, which does not exist. The
    // jump still traces its line.
    player.Run();
    // The leading spaces are the depth: the string lies under event, step, comparison and success,
    // so it has four. It is traced because 1 is less than 1.5 and the success branch is entered.
    // The logical operation and the switch trace their lines even though they have no branch to
    // run.
    const std::vector<std::string> expected = {
        "Event : ID = 3",
        " Step : Number = 0",
        "  Comparison : Operation = Less Than",
        "   Integer : Value = 1",
        "   Real : Value = 1.500000",
        "   Success",
        "    String : Value = \"Sail\"",
        "  Logical : Operation = Or",
        "   Boolean : Value = False",
        "  Switch",
        "  Method Invoke : Class = 0, Method = 9",
        "  Jump : To = 4",
    };
    EXPECT_EQ(lines.lines, expected);
    EXPECT_EQ(lines.depth, 0);
}

TEST(EsTrace, TheCheckReportsMisplacedChildrenWithoutFailing)
{
    CEsPlayer player;
    CLineTracer lines;
    // The general node form is used for the second jump to give it a child, which is the
    // misplacement being tested.
    ASSERT_EQ(Load(player, OneEvent({EsStep(0, {EsJump(2), EsElement(kEsJump, {3}, {EsInteger(1)}), EsPropertySet(0, 1),
                                                EsPropertySet(0, 2, {EsInteger(1), EsInteger(2)}),
                                                EsPropertyGet(0, 3, {EsInteger(1)})})})),
              S_OK);
    player.SetTracer(&lines);
    EXPECT_EQ(player.Check(), S_OK);
    // The reports are Shift-JIS; their first bytes spell "エラー：".
    const std::string error = "\x83\x47\x83\x89\x81\x5b\x81\x46";
    // The first jump is correct and gives one line. The other four elements give their own line
    // and one report each, so 1 + 4 x 2 = 9. The check adds no lines for the event or the step.
    ASSERT_EQ(lines.lines.size(), 9u);
    EXPECT_EQ(lines.lines[0], "Jump : To = 2");
    EXPECT_EQ(lines.lines[1], "Jump : To = 3");
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(lines.lines[2].rfind(error, 0), 0u);
    EXPECT_EQ(lines.lines[3], "Property Set : Class = 0, Property = 1");
    EXPECT_EQ(lines.lines[4].rfind(error, 0), 0u);
    EXPECT_EQ(lines.lines[5], "Property Set : Class = 0, Property = 2");
    // A property set with no child and one with two are both wrong but get different reports.
    EXPECT_NE(lines.lines[6], lines.lines[4]);
    EXPECT_EQ(lines.lines[7], "Property Get : Class = 0, Property = 3");
    EXPECT_EQ(lines.lines[8].rfind(error, 0), 0u);
}

TEST(EvTracer, KeepsTheDepthAndWritesNothing)
{
    CEvTracer tracer;
    // At depth 0 the call is refused and the depth stays there, so a stray Unindent cannot push it
    // below zero.
    EXPECT_EQ(tracer.Unindent(), E_FAIL);
    EXPECT_EQ(tracer.GetDepth(), 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(tracer.Indent(), S_OK);
    EXPECT_EQ(tracer.Indent(), S_OK);
    EXPECT_EQ(tracer.Trace("Event : ID = 1"), S_OK);
    EXPECT_EQ(tracer.Unindent(), S_OK);
    // Fetching the text also ends the capture, so both streams must be fetched once for later
    // tests to print normally.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(tracer.GetDepth(), 1);
}

// ---------------------------------------------------------------------------
// The generated tree

TEST(EsGeneratedTree, EveryScriptOfTheIndexReadsAndRunsToItsEnd)
{
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteDataTree(dir.path(), error)) << error;
    // The index's records: id, file name, offset, length; the id -1 ends it.
    CFile index;
    ASSERT_TRUE(index.Open((dir / "0004/00000000.bin").string().c_str(), CFile::modeRead));
    CArchive ar(&index, CArchive::load);
    // The list the generator was built from serves as the expected result: the index has to name
    // the same scripts in the same order.
    std::vector<GeneratedEventScript> expected = GeneratedEventScripts();
    std::size_t read = 0;
    for (;;) {
        int id = 0;
        CString name;
        DWORD offset = 0, length = 0;
        // A whole record is read before the id is looked at, so the closing record must carry a
        // name, an offset and a length as well.
        ar >> id >> name >> offset >> length;
        if (id == -1) break;
        // Guards the access below: an index with too many records stops the test here instead of
        // reading past the vector.
        ASSERT_LT(read, expected.size());
        const GeneratedEventScript& script = expected[read++];
        EXPECT_EQ(id, script.eventId);
        const std::string file = (dir / "0004" / std::string(CStringA(name).GetString())).string();
        CRecordingPlayer player;
        // The offset and length from the index are used as they stand, so a wrong range shows up
        // as a failed load or as the wrong calls.
        ASSERT_EQ(player.LoadRange(file.c_str(), offset, length), S_OK) << id;
        EXPECT_EQ(player.Check(), S_OK) << id;
        if (player.GetChildCount() == 0) {
            // No event: it runs and stays there until ended from outside.
            EXPECT_FALSE(RunBounded(player, 8)) << id;
            // Being busy is the expected outcome for a script without events, so RunBounded has to
            // give up after its 8 runs with the player still in state 2.
            EXPECT_EQ(player.GetPlayerState(), 2) << id;
            EXPECT_EQ(player.Run(), E_FAIL) << id;
        } else {
            // The recording class makes each call wait and RunBounded resumes it with 7. The
            // expected calls below therefore depend on every command having returned 7.
            EXPECT_TRUE(RunBounded(player, 64)) << id;
        }
        EXPECT_EQ(player.commands.Methods(), script.calls) << id;
        EXPECT_EQ(player.tracer.GetDepth(), 0) << id;
    }
    // Catches an index that ends too early, which the check inside the loop cannot see.
    EXPECT_EQ(read, expected.size());
}

}  // namespace
