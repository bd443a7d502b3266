// Effect data files from the generator: the header checks of the reader, the
// parts and elements read from the image, and the refused malformed files.
#include "engine3d/particles/effectdata.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/datafile.h"
#include "effect_data.h"
#include "engine3d/core/sharedarray.h"

namespace {

using datagen::Bytes;

// Takes the bytes by value, so a caller's sample stays intact and calls can be nested to change
// several words. Nothing checks the range: at + 4 must not exceed b.size().
Bytes WithU32(Bytes b, std::size_t at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
    return b;
}

// Reads bytes through the creator as the resource manager does.
C3DResource* Load(CEffectDataCreator& creator, const Bytes& bytes)
{
    CMemoryBlockFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
    return creator.CreateFromFile(file);
}

TEST(EffectDataFile, VersionsSizesAndPartCounts)
{
    // The baseline is taken before anything loads, so the check at the end measures only what this
    // test leaves behind.
    const long buffers = GetLiveSharedArrayCount();
    CEffectDataCreator creator;
    Bytes empty = datagen::MakeEffectFile("0120", {});
    // Copies exactly four characters over bytes 4 to 7, without the terminator, which would spill
    // into the size field at byte 8.
    auto version = [&](const char* v) {
        Bytes b = empty;
        std::memcpy(b.data() + 4, v, 4);
        return b;
    };
    // Most refused rows change one field of the valid empty file, so a refusal can be traced to
    // that field. Versions 0119 and 0132 lie just outside the accepted 0120 and 0131. A part count
    // of 1 at byte 12 calls for a table entry that a file without parts does not hold.
    const struct {
        const char* name;
        Bytes bytes;
        bool loads;
    } cases[] = {
        {"0120", datagen::SampleEffectFile("0120"), true},
        {"0131", datagen::SampleEffectFile("0131"), true},
        {"no parts", empty, true},
        {"0119", version("0119"), false},
        {"0132", version("0132"), false},
        {"1120", version("1120"), false},
        {"bad magic",
         [&] {
             Bytes b = empty;
             b[0] = 'X';
             return b;
         }(),
         false},
        {"size beyond the bytes", WithU32(empty, 8, static_cast<std::uint32_t>(empty.size() + 1)), false},
        {"size below the header", WithU32(empty, 8, 12), false},
        {"part table beyond the size", WithU32(empty, 12, 1), false},
        {"short header", Bytes(empty.begin(), empty.begin() + 15), false},
    };
    for (const auto& c : cases) {
        C3DResource* r = Load(creator, c.bytes);
        EXPECT_EQ(r != nullptr, c.loads) << c.name;
        if (!r) continue;
        auto* data = static_cast<CEffectData*>(r->QueryType(CEffectData::GetClassTypeID()));
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(data->GetSize(), c.bytes.size());
        EXPECT_EQ(std::memcmp(data->GetImage(), c.bytes.data(), c.bytes.size()), 0) << "the image stays as read";
        // Each loaded resource has to be released before the final count, or its buffer would show
        // up as a leak.
        r->Release();
    }
    // No refused read leaves a buffer behind.
    EXPECT_EQ(GetLiveSharedArrayCount(), buffers);
}

TEST(EffectDataFile, PartsElementsAndProgramBlocks)
{
    CEffectDataCreator creator;
    const Bytes bytes = datagen::SampleEffectFile("0125");
    C3DResource* r = Load(creator, bytes);
    ASSERT_NE(r, nullptr);
    auto* data = static_cast<CEffectData*>(r->QueryType(CEffectData::GetClassTypeID()));
    EXPECT_TRUE(r->IsKindOf(C3DResource::GetClassTypeID()));
    EXPECT_FALSE(r->IsTypeOf(C3DResource::GetClassTypeID()));
    // The four version characters are read as a decimal number, so "0125" becomes 125.
    EXPECT_EQ(data->GetVersion(), 125u);
    ASSERT_EQ(data->GetPartCount(), 2u);
    SEffectPartRecord part;
    ASSERT_TRUE(data->ReadPart(0, &part));
    EXPECT_EQ(part.head.delay, 0.5f);
    EXPECT_EQ(part.head.duration, 2.0f);
    EXPECT_EQ(part.head.flags, 3u);
    EXPECT_EQ(part.head.matrix.m[2][2], 1.0f);
    ASSERT_EQ(part.elements.size(), 2u);
    EXPECT_EQ(part.elements[0].head.delay, 0.25f);
    EXPECT_EQ(part.elements[1].head.duration, 3.0f);
    const Bytes program = datagen::MakeProgramBlock(datagen::SampleEffectCode());
    EXPECT_EQ(part.elements[0].programSize, program.size());
    // Elements are packed: the second starts right where the program block of the first ends, with
    // no padding between them.
    EXPECT_EQ(part.elements[1].offset, part.elements[0].programOffset + program.size());
    // The program's code validates and evaluates from its first word.
    SEffectProgramHeader header;
    SEffectCode code;
    ASSERT_TRUE(data->ReadProgramHeader(part.elements[0].programOffset, part.elements[0].programSize, &header, &code));
    EXPECT_EQ(header.fadeMode, 1);
    EXPECT_EQ(header.fadeFactor, 1.0f);
    ASSERT_TRUE(ValidateEffectExpression(code, kEffectProgramHeaderSize, EEffectCodeKind::Float));
    // Code positions count from the start of the block, header included, so the first code word is
    // at the header size. The evaluator takes the position by pointer, hence a variable.
    DWORD pc = kEffectProgramHeaderSize;
    EXPECT_FLOAT_EQ(EvaluateEffectFloat(code, &pc, {}), datagen::SampleEffectCodeValue());
    // Reuses the record, so the checks on the elements of part 0 have to come before this read.
    ASSERT_TRUE(data->ReadPart(1, &part));
    EXPECT_LT(part.head.duration, 0.0f);
    // With two parts the valid indices are 0 and 1; an index equal to the count is refused.
    EXPECT_FALSE(data->ReadPart(2, &part));
    r->Release();
}

TEST(EffectDataFile, MalformedPartsAreRefusedWhenRead)
{
    CEffectDataCreator creator;
    const Bytes sample = datagen::SampleEffectFile("0131");
    // Two 4-byte part offsets follow the 16-byte header, giving 24. The first element is then at
    // 24 + 84 = 108, and its program block, which opens with its own size, at 108 + 4 + 80 = 192.
    const std::size_t firstPart = 24, firstElement = firstPart + 84, firstProgram = firstElement + 4 + 80;
    // 0x7FFFFFF0 is so near the signed 32-bit limit that adding a record's 84 bytes would pass it,
    // so a bounds check must withstand large values too. The last row sets two words, a count of 2
    // and an array offset of 0x1000.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"part offset outside", WithU32(sample, 16, 0x7FFFFFF0)},
        {"element count beyond", WithU32(sample, firstPart + 80, 1000)},
        {"element kind 2", WithU32(sample, firstElement, 2)},
        {"program size outside", WithU32(sample, firstProgram, 0x7FFFFFF0)},
        {"program size below its header", WithU32(sample, firstProgram, 8)},
        {"object array outside the block", WithU32(WithU32(sample, firstProgram + 8, 2), firstProgram + 24, 0x1000)},
    };
    for (const auto& c : cases) {
        C3DResource* r = Load(creator, c.bytes);
        // Loading does not look inside the parts, so damage there must surface only in ReadPart.
        ASSERT_NE(r, nullptr) << c.name << ": the file itself loads";
        auto* data = static_cast<CEffectData*>(r->QueryType(CEffectData::GetClassTypeID()));
        SEffectPartRecord part;
        EXPECT_FALSE(data->ReadPart(0, &part)) << c.name;
        r->Release();
    }
}

}  // namespace
