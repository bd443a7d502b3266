/*
 * Tests the inflater for packed containers, the readers that open plain, packed and per-region
 * files, and the bounded cursor for typed reads and writes over a block of memory. Inputs are
 * generated, and the malformed ones are mostly good files with one field or length changed, so
 * that each points at one check. Most container tests go through a helper that copies the result
 * out and frees the block, with the stream run both in steps and in one piece. The file tests
 * share a fixture that writes into a temporary program folder, and the region has to be set on its
 * context before a localized file is opened.
 */
#include "data/datacontext.h"
#include "data/mempack.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "data/datakeys.h"
#include "data/datapath.h"
#include "win32/fileapi.h"
#include "datagen.h"
#include "test_support.h"

namespace {

using datagen::Bytes;

// 131 is odd, so the low byte of i * 131 repeats after 256 bytes; the XOR with i >> 7 changes the
// next cycle. Byte 0 is 0 and byte 256 is 2, so a chunk that is copied twice or lands in the wrong
// place shows up in a comparison.
Bytes Pattern(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 131) ^ (i >> 7));
    return b;
}

// Overwrites four bytes in little-endian order, as the header fields are stored: 5001 (0x1389)
// becomes 89 13 00 00.
void SetU32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct CountingProgress : IInflateProgress {
    int calls = 0;
    void OnInflateProgress() override { ++calls; }
};

// Runs InflatePackedData and always frees what it hands back. With a
// progress sink the stream goes through in steps, without one in one piece:
// both must give the same bytes and the same result.
int Inflate(const Bytes& file, Bytes* out = nullptr, bool* wroteBlock = nullptr, IInflateProgress* progress = nullptr)
{
    // Starts as null so that the caller can learn whether a block was handed back. That can happen
    // together with an error code, so the block is freed whatever the result, after its bytes have
    // been copied out.
    BYTE* block = nullptr;
    DWORD size = 0;
    const int r = InflatePackedData(file.data(), static_cast<DWORD>(file.size()), &block, &size, progress);
    if (wroteBlock) *wroteBlock = block != nullptr;
    if (out && block) out->assign(block, block + size);
    FreePackedData(block);
    return r;
}

TEST(PackedFile, RoundTripsGeneratedFiles)
{
    for (const bool stepped : {false, true}) {
        // 8196 is the size of one output step, so the middle three end just before, on and just
        // after a step's edge. 100000 bytes take twelve full steps and a last one of 1648; 0
        // checks an empty stream.
        for (size_t n : {size_t{0}, size_t{1}, size_t{8195}, size_t{8196}, size_t{8197}, size_t{100000}}) {
            const Bytes content = Pattern(n);
            CountingProgress progress;
            Bytes out;
            ASSERT_EQ(Inflate(datagen::MakePackedFile(content), &out, nullptr, stepped ? &progress : nullptr),
                      PACKED_OK)
                << n << (stepped ? " in steps" : " at once");
            EXPECT_EQ(out, content) << n << (stepped ? " in steps" : " at once");
        }
    }
}

TEST(PackedFile, RefusesMalformedContainers)
{
    // As the edits below show, the header has the magic in bytes 0 to 3, the unpacked size at 4
    // and the stream's length at 8, and the stream starts at 12.
    const Bytes good = datagen::MakePackedFile(Pattern(5000));
    Bytes longer = good;
    longer.push_back(0);
    // Adding or dropping a byte without changing the length at 8 makes header and file disagree,
    // which is refused before inflating. The cut file below has that length corrected, so it gets
    // past this check and fails in the stream itself.
    Bytes shorter(good.begin(), good.end() - 1);
    Bytes magic = good;
    magic[3] ^= 0x01;
    Bytes sizeTooBig = good;  // states one byte more than the stream gives
    SetU32(sizeTooBig, 4, 5001);
    Bytes sizeTooSmall = good;  // the stream gives one byte more than stated
    SetU32(sizeTooSmall, 4, 4999);
    Bytes cut(good.begin(), good.end() - 10);  // the stream stops short; the header agrees
    SetU32(cut, 8, static_cast<uint32_t>(cut.size() - 12));
    Bytes corrupt = good;
    // Flipping the first stream byte turns its method bits from 8, deflate, into 7, which zlib
    // rejects.
    corrupt[12] ^= 0xFF;  // zlib header
    const Bytes dictionary = datagen::MakePackedFileWithDictionary(Pattern(5000), Pattern(300));
    // Deflate expands by about 1032 to 1 at the most, so a stream of a few thousand bytes cannot
    // give almost 4 GiB. Such a size is refused without handing back a block.
    Bytes huge = good;  // far more than the stream could ever give
    SetU32(huge, 4, 0xFFFFFFF0u);

    struct Case {
        const char* name;
        const Bytes& file;
        int code;
        // Whether a block comes back in spite of the error. Once inflating has begun it does, and
        // the caller then has to free it.
        bool block;
    } cases[] = {
        {"one byte long", longer, PACKED_BAD_ARGUMENT, false},
        {"one byte short", shorter, PACKED_BAD_ARGUMENT, false},
        {"bad magic", magic, PACKED_BAD_MAGIC, false},
        {"stated size too big", sizeTooBig, Z_DATA_ERROR, true},
        {"stated size too small", sizeTooSmall, Z_DATA_ERROR, true},
        {"corrupt stream", corrupt, Z_DATA_ERROR, true},
        {"stream cut short", cut, Z_DATA_ERROR, true},
        {"impossible size", huge, Z_DATA_ERROR, false},
        {"stream needs a dictionary", dictionary, Z_DATA_ERROR, true},
    };
    for (const bool stepped : {false, true}) {
        for (const auto& c : cases) {
            CountingProgress progress;
            bool wrote = false;
            EXPECT_EQ(Inflate(c.file, nullptr, &wrote, stepped ? &progress : nullptr), c.code)
                << c.name << (stepped ? " in steps" : " at once");
            EXPECT_EQ(wrote, c.block) << c.name << (stepped ? " in steps" : " at once");
        }
    }
    BYTE* block = nullptr;
    DWORD size = 0;
    // Null data, zero length and a null result pointer are each refused, and block stays null
    // throughout.
    EXPECT_EQ(InflatePackedData(nullptr, 20, &block, &size), PACKED_BAD_ARGUMENT);
    EXPECT_EQ(InflatePackedData(good.data(), 0, &block, &size), PACKED_BAD_ARGUMENT);
    EXPECT_EQ(InflatePackedData(good.data(), static_cast<DWORD>(good.size()), nullptr, &size), PACKED_BAD_ARGUMENT);
    EXPECT_EQ(block, nullptr);
    // Freeing null is allowed and gives 0; the Inflate helper relies on this when a file is
    // refused early.
    EXPECT_EQ(FreePackedData(nullptr), 0);
}

TEST(PackedFile, ReportsProgressPerStep)
{
    CountingProgress counter;
    // 24588 bytes, exactly three full output steps.
    const Bytes file = datagen::MakePackedFile(Pattern(std::size_t{3} * 8196));
    BYTE* block = nullptr;
    DWORD size = 0;
    ASSERT_EQ(InflatePackedData(file.data(), static_cast<DWORD>(file.size()), &block, &size, &counter), 0);
    FreePackedData(block);
    EXPECT_GE(counter.calls, 4);  // three output steps and the final report
}

// Gives each test its own program folder. Put writes a file below the temporary directory and
// returns the path by which the readers look it up. dir has to be declared before folder: folder
// is built from dir's path, and members are destroyed in reverse order, so the directory outlives
// the scope that names it.
class DataFileTest : public ::testing::Test {
protected:
    CDataContext context;
    std::string Put(const std::string& relative, const Bytes& bytes)
    {
        datagen::WriteFileBytes(datagen::ClientPath(dir.path(), relative), bytes);
        return MakeProgramPath(relative);
    }
    testsupport::TempDir dir;
    testsupport::ScopedProgramFolder folder{dir.path()};
};

TEST_F(DataFileTest, OpensPlainAndPackedFiles)
{
    const Bytes content = Pattern(70000);
    CMemPackReadFile reader;
    ASSERT_TRUE(reader.OpenPlainFile(Put("0000\\bin\\00000004.bin", content)));
    EXPECT_EQ(reader.GetSize(), content.size());
    EXPECT_EQ(0, std::memcmp(reader.GetData(), content.data(), content.size()));

    CMemPackDecodeFile packed;
    ASSERT_TRUE(packed.OpenPackedFile(Put("0010\\0000\\00000001.bin", datagen::MakePackedFile(content))));
    EXPECT_EQ(packed.GetSize(), content.size());
    EXPECT_EQ(0, std::memcmp(packed.GetData(), content.data(), content.size()));
    EXPECT_EQ(packed.ReadByte(), content[0]);
    packed.Close();
    EXPECT_EQ(packed.GetSize(), 0u);
    EXPECT_EQ(packed.GetData(), nullptr);

    // One reader goes through all the failures in turn: a file of no bytes, a missing one, and a
    // container whose last byte is gone and so no longer matches its header. It must end up
    // holding nothing.
    CMemPackReadFile failing;
    EXPECT_FALSE(failing.OpenPlainFile(Put("empty.bin", {})));
    EXPECT_FALSE(failing.OpenPlainFile(MakeProgramPath("missing.bin")));
    Bytes bad = datagen::MakePackedFile(content);
    bad.pop_back();
    EXPECT_FALSE(failing.OpenPackedFile(Put("bad.bin", bad)));
    EXPECT_EQ(failing.GetSize(), 0u);
    EXPECT_EQ(failing.GetData(), nullptr);
}

TEST_F(DataFileTest, LocalizedFileYieldsTheRegionsSection)
{
    // Length and content both depend on the region, so a wrong section cannot pass: region 3 has
    // 13 bytes of 'd'. Region 2 is left out and gets a section of size 0, which the reader must
    // refuse to open.
    std::array<std::optional<Bytes>, 5> sections;
    for (int r = 0; r < 5; ++r)
        if (r != 2) sections[r] = Bytes(10 + r, static_cast<uint8_t>('a' + r));
    const std::string path = Put("0000\\local\\dt000001.bin", datagen::MakeLocalizedFile(sections));
    for (UINT cp : {932u, 949u, 936u, 1252u}) {
        const int region = RegionFromCodePage(cp);
        context.SetRegion(region);
        CMemPackDecodeLocalizeFile reader;
        ASSERT_TRUE(reader.OpenLocalizedFile(path)) << cp;
        EXPECT_EQ(reader.GetSize(), 10u + region);
        EXPECT_EQ(reader.ReadByte(), 'a' + region);
    }
    context.SetRegion(RegionFromCodePage(950));  // its section has size 0
    CMemPackDecodeLocalizeFile empty;
    EXPECT_FALSE(empty.OpenLocalizedFile(path));
    EXPECT_EQ(empty.GetSize(), 0u);

    Bytes outside = datagen::MakeLocalizedFile(sections);
    // The table has five entries of 8 bytes, offset then size, so region 4's size is at 4 * 8 + 4
    // = 36. A size equal to the whole file overruns it, since the section starts after the table.
    SetU32(outside, 8 * 4 + 4, static_cast<uint32_t>(outside.size()));  // section runs past the end
    context.SetRegion(4);
    EXPECT_FALSE(empty.OpenLocalizedFile(Put("outside.bin", outside)));
    // The table takes 40 bytes, so 39 cannot hold it.
    EXPECT_FALSE(empty.OpenLocalizedFile(Put("short.bin", Bytes(39, 0))));
}

TEST(MemPack, ReadsLittleEndianValues)
{
    // The values follow one another without padding, 1 + 2 + 2 + 4 + 4 + 4 = 17 bytes, so most are
    // read from odd offsets. The last four are 0x3F800000, which is 1.0f.
    const Bytes bytes = testsupport::Hex("FF 34 12 FE FF 78 56 34 12 FE FF FF FF 00 00 80 3F");
    CMemPack pack(bytes.data(), static_cast<DWORD>(bytes.size()));
    EXPECT_EQ(pack.ReadByte(), 0xFF);
    EXPECT_EQ(pack.ReadWord(), 0x1234);
    EXPECT_EQ(pack.ReadShort(), -2);
    EXPECT_EQ(pack.ReadDWord(), 0x12345678u);
    EXPECT_EQ(pack.ReadLong(), -2);
    EXPECT_EQ(pack.ReadFloat(), 1.0f);
    EXPECT_EQ(pack.GetRemaining(), 0u);
    EXPECT_FALSE(pack.IsFailed());
    // Back to the first byte: 0xFF was 255 as an unsigned byte and is -1 as a signed char.
    pack.Seek(0);
    EXPECT_EQ(pack.ReadChar(), -1);
}

TEST(MemPack, StringsAndScrambledStrings)
{
    // Two wide units and their zero unit take 6 bytes, and the narrow string starts right behind
    // them. The position check shows that the terminator is consumed too.
    const Bytes ab = testsupport::Hex("41 00 42 00 00 00 63 64 00");
    CMemPack pack(ab.data(), static_cast<DWORD>(ab.size()));
    std::u16string w = u"old";
    ASSERT_TRUE(pack.ReadStringW(w));
    EXPECT_EQ(w, u"AB");
    EXPECT_EQ(pack.GetPosition(), 6u);
    std::string a = "old";
    ASSERT_TRUE(pack.ReadStringA(a));
    EXPECT_EQ(a, "cd");

    // "Sea" scrambled from byte 0 of the text with the key, then its zero unit.
    Bytes scrambled = {'S', 0, 'e', 0, 'a', 0};
    // XOR with the same key byte undoes itself, so this loop makes the form that the reader
    // decodes. The terminator is added afterwards and stays plain.
    for (size_t i = 0; i < scrambled.size(); ++i) scrambled[i] ^= datakeys::kScrambleKey[i];
    scrambled.push_back(0);
    scrambled.push_back(0);
    CMemPack enc(scrambled.data(), static_cast<DWORD>(scrambled.size()));
    ASSERT_TRUE(enc.ReadDecodeString(w));
    EXPECT_EQ(w, u"Sea");
}

TEST(MemPack, BoundedReadsFailAndSetState)
{
    // Three bytes without a zero are too few for each operation below: a dword needs four, and
    // neither kind of string finds its terminator.
    const Bytes three = {1, 2, 3};
    struct Case {
        const char* name;
        void (*op)(CMemPack&);
    } cases[] = {
        {"dword", [](CMemPack& p) { EXPECT_EQ(p.ReadDWord(), 0u); }},
        {"bytes",
         [](CMemPack& p) {
             BYTE b[4] = {9, 9, 9, 9};
             EXPECT_FALSE(p.ReadBytes(b, 4));
             // A read that does not fit copies nothing, not even the bytes that are there.
             EXPECT_EQ(b[0], 9);
         }},
        {"string",
         [](CMemPack& p) {
             std::string s = "x";
             EXPECT_FALSE(p.ReadStringA(s));
             // On a failed read over a real block the old text is cleared; without a block it is
             // kept, as the next test shows.
             EXPECT_EQ(s, "");
         }},
        {"wstring",
         [](CMemPack& p) {
             std::u16string s = u"x";
             EXPECT_FALSE(p.ReadStringW(s));
         }},
        {"seek", [](CMemPack& p) { EXPECT_FALSE(p.Seek(4)); }},
        {"skip", [](CMemPack& p) { EXPECT_FALSE(p.Skip(4)); }},
        {"write", [](CMemPack& p) { EXPECT_FALSE(p.WriteDWord(7)); }},
        {"write string", [](CMemPack& p) { EXPECT_FALSE(p.WriteStringW(u"ab")); }},
    };
    for (const auto& c : cases) {
        // A new copy for each case, so that a stray write would show against three and could not
        // spoil the next case.
        Bytes copy = three;
        CMemPack pack(copy.data(), static_cast<DWORD>(copy.size()));
        c.op(pack);
        // A failed operation sets the flag but leaves the position and the bytes alone, so the
        // next read that fits still succeeds.
        EXPECT_TRUE(pack.IsFailed()) << c.name;
        EXPECT_EQ(pack.GetPosition(), 0u) << c.name;
        EXPECT_EQ(copy, three) << c.name;
        EXPECT_EQ(pack.ReadByte(), 1) << c.name << ": the cursor still works";
    }
}

TEST(MemPack, WithoutBlockEverythingIsInert)
{
    CMemPack pack;
    EXPECT_EQ(pack.ReadDWord(), 0u);
    EXPECT_EQ(pack.GetPosition(), 0u);
    std::string s = "keep";
    pack.ReadStringA(s);
    EXPECT_EQ(s, "keep");
    EXPECT_FALSE(pack.WriteByte(1));
    // Even position 0 is refused when there is no block.
    EXPECT_FALSE(pack.Seek(0));
    EXPECT_EQ(pack.GetData(), nullptr);
}

TEST(MemPack, WritesReadBack)
{
    Bytes buf(32, 0xEE);
    CMemPack w(buf.data(), static_cast<DWORD>(buf.size()));
    // The && chain fixes the order of the writes and stops at the first failure, so the position
    // below is reached just when all of them succeed.
    ASSERT_TRUE(w.WriteByte(0x81) && w.WriteShort(-3) && w.WriteDWord(0xA1B2C3D4) && w.WriteLong(-5) &&
                w.WriteStringW(u"Hi") && w.WriteBytes("xy", 2) && w.WriteFloat(2.5f));
    // 23 of the 32 bytes. The wide string takes 6, two units and a zero unit, while WriteBytes
    // adds no terminator.
    EXPECT_EQ(w.GetPosition(), 1u + 2 + 4 + 4 + 6 + 2 + 4);
    // A second cursor over the same buffer starts at 0, so the writer needs no rewinding.
    CMemPack r(buf.data(), static_cast<DWORD>(buf.size()));
    EXPECT_EQ(r.ReadByte(), 0x81);
    EXPECT_EQ(r.ReadShort(), -3);
    EXPECT_EQ(r.ReadDWord(), 0xA1B2C3D4u);
    EXPECT_EQ(r.ReadLong(), -5);
    std::u16string s;
    EXPECT_TRUE(r.ReadStringW(s));
    EXPECT_EQ(s, u"Hi");
    char xy[2];
    EXPECT_TRUE(r.ReadBytes(xy, 2));
    EXPECT_EQ(xy[1], 'y');
    EXPECT_EQ(r.ReadFloat(), 2.5f);
    // Pins the byte order itself, which a read back through the same class could not: -3 is 0xFFFD
    // and is stored as FD FF.
    EXPECT_EQ(testsupport::ToHex(buf.data(), 3), "81 FD FF");
}

}  // namespace
