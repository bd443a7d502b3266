/*
 * Builds pack index images in memory, loads them into CPackedFileDataManager and checks the
 * lookups, error codes and counts that come out. The helpers make plain records, join them and put
 * the key over the joined bytes. Order matters in an image: a package record states how many entry
 * records follow it, and only after those may the next package begin. Two kinds of failure are
 * kept apart: a bad record leaves what was read before it, while an image that ends too soon adds
 * nothing. The length prefix and checksum at the start of a record also have tests of their own.
 */
#include "data/packindex.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/datapath.h"
#include "win32/fileapi.h"
#include "datagen.h"
#include "test_support.h"

namespace {

using datagen::Bytes;

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The count is a promise to the loader: that many entry records must follow before the next
// package record. Tests that break it on purpose pass a count that doesn't match.
Bytes Package(uint32_t count, const std::string& name)
{
    return datagen::MakeIndexRecord(datagen::MakePackageRecordBody(count, name));
}

Bytes Entry(uint32_t id, uint32_t entry) { return datagen::MakeIndexRecord(datagen::MakeEntryRecordBody(id, entry)); }

// Takes its argument by value, so the caller's plain bytes stay usable. It is applied once to the
// joined records, not to each record.
Bytes Scrambled(Bytes plain)
{
    datagen::ApplyIndexKey(plain);
    return plain;
}

struct Loaded {
    bool ok;
    int error;
};

// The fixed true makes the load drop whatever m held before. A test that needs to add to a loaded
// index calls the member function itself and passes false.
Loaded LoadImage(CPackedFileDataManager& m, const Bytes& image, const char* folder = nullptr, bool mode16 = false)
{
    int error = -1;
    const bool ok = m.LoadImage(image.data(), image.size(), folder, mode16, true, &error);
    return {ok, error};
}

TEST(Crc32, MatchesTheOrdinaryCrc)
{
    CCrc32 crc;
    crc.Update("123456789", 9);
    // 0xCBF43926 is the well-known CRC-32 check value for the digits 1 to 9.
    EXPECT_EQ(crc.GetValue(), 0xCBF43926u);
    crc.Reset();
    EXPECT_EQ(crc.GetValue(), 0u);
    const Bytes data = testsupport::Hex("00 FF 10 20 30 80 7F");
    // Feeding 3 bytes and then the other 4 must give the same value as one pass over all 7, so the
    // running state has to survive between calls.
    crc.Update(data.data(), 3);
    crc.Update(data.data() + 3, data.size() - 3);
    EXPECT_EQ(crc.GetValue(), datagen::Crc32(data.data(), data.size()));
}

// A first byte below FF is the value itself. FF means that two bytes follow, low byte first, so FF
// FE FF gives 0xFFFE. If those two are FF FF as well, the value is in the next four bytes: 01 02
// 03 04 gives 0x04030201.
TEST(LengthPrefix, OneThreeAndSevenBytes)
{
    struct Case {
        const char* hex;
        bool ok;
        DWORD value;
        size_t used;
    } cases[] = {
        {"00", true, 0, 1},
        {"FE", true, 254, 1},
        {"FF FF 00", true, 255, 3},
        {"FF FE FF", true, 0xFFFE, 3},
        {"FF FF FF 01 02 03 04", true, 0x04030201, 7},
        {"", false, 0, 0},
        {"FF 01", false, 0, 0},
        {"FF FF FF 01 02 03", false, 0, 0},
    };
    for (const auto& c : cases) {
        const Bytes b = testsupport::Hex(c.hex);
        const BYTE* p = b.data();
        DWORD v = 0;
        EXPECT_EQ(ReadLengthPrefix(p, b.data() + b.size(), v), c.ok) << c.hex;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.hex;
        }
        // Checked on failure too: a prefix that is cut short must leave the pointer at its start,
        // even when several bytes were there to read, as in the last case with six of the seven.
        EXPECT_EQ(static_cast<size_t>(p - b.data()), c.used) << c.hex;
    }
}

TEST(PackIndex, LoadsGeneratedIndexAndFindsIds)
{
    const Bytes image = datagen::MakePackIndex({
        {"0001\\a.pak", {{0x00000010, 0}, {0x00020011, 1}}},
        {"0001\\b.pak", {{0x00000012, 0}}},
        {"0001\\c.pak", {}},
    });
    struct Case {
        const char* folder;
        const char* prefix;
    } folders[] = {{nullptr, ""}, {"Data", "Data\\"}, {"Data\\", "Data\\"}};
    // A folder with or without its closing backslash must give the same path, and a null folder
    // adds no prefix at all.
    for (const auto& f : folders) {
        CPackedFileDataManager m;
        const Loaded r = LoadImage(m, image, f.folder);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.error, PACKINDEX_OK);
        EXPECT_EQ(m.GetPackageCount(), 3u);
        DWORD entry = 99;
        std::string path;
        ASSERT_TRUE(m.Find(0x00020011, &entry, &path));
        EXPECT_EQ(entry, 1u);
        EXPECT_EQ(path, std::string(f.prefix) + "0001\\a.pak");
        ASSERT_TRUE(m.Find(0x00000012, &entry, &path));
        EXPECT_EQ(path, std::string(f.prefix) + "0001\\b.pak");
        EXPECT_FALSE(m.Find(0x00000011, &entry, &path)) << "the high half is part of the id";
    }
}

TEST(PackIndex, SixteenBitModeAndWidePrefixes)
{
    // A record whose length prefix takes the 7-byte form, through the key stream.
    const Bytes body = datagen::MakeEntryRecordBody(0x1234, 300, true);
    Bytes wide;
    // The stated length counts the four checksum bytes as well as the body, while the checksum
    // covers the body alone. The last argument forces the long form, although so short a record
    // would fit the one-byte form.
    datagen::AppendLengthPrefix(wide, static_cast<uint32_t>(body.size() + 4), true);
    datagen::AppendU32(wide, datagen::Crc32(body.data(), body.size()));
    wide.insert(wide.end(), body.begin(), body.end());
    const Bytes image = Scrambled(Concat({Package(1, "x.pak"), wide}));
    CPackedFileDataManager m;
    ASSERT_TRUE(LoadImage(m, image, nullptr, true).ok);
    DWORD entry = 0;
    ASSERT_TRUE(m.Find(0x1234, &entry, nullptr));
    EXPECT_EQ(entry, 300u);
}

TEST(PackIndex, ErrorsKeepWhatWasReadBefore)
{
    const Bytes good = Concat({Package(1, "a.pak"), Entry(1, 0)});
    Bytes tooSmall = good;
    // The checksum takes four bytes and a body needs at least one, so 5 is the smallest length a
    // record can state.
    tooSmall.push_back(4);  // L below 5
    // The body states a name of 9 bytes but holds only two.
    const Bytes longName = datagen::MakeIndexRecord(Concat({testsupport::Hex("01 09"), Bytes{'a', 'b'}}));
    const Bytes noLow = datagen::MakeIndexRecord(testsupport::Hex("00 00 05"));  // high half, one byte
    const Bytes noEntry = datagen::MakeIndexRecord(testsupport::Hex("00 00 05 00"));

    // The packages column shows when a package starts to count: as soon as its own record is read,
    // even if its first entry then fails. The CRC case therefore ends with 2, while a bad name
    // ends with 1. An id may come again only with the same package name and the same entry number;
    // the last two cases change one of these each.
    struct Case {
        const char* name;
        Bytes plain;
        int error;
        size_t packages;
    } cases[] = {
        {"crc mismatch",
         Concat({good, Package(1, "b.pak"), datagen::MakeIndexRecord(datagen::MakeEntryRecordBody(2, 0), true)}),
         PACKINDEX_CRC_MISMATCH, 2},
        {"length below 5", tooSmall, PACKINDEX_MALFORMED, 1},
        {"name longer than record", Concat({good, longName}), PACKINDEX_MALFORMED, 1},
        {"entry without low half", Concat({good, Package(1, "b.pak"), noLow}), PACKINDEX_MALFORMED, 2},
        {"entry without number", Concat({good, Package(1, "b.pak"), noEntry}), PACKINDEX_MALFORMED, 2},
        {"same id, other entry", Concat({good, Package(1, "a.pak"), Entry(1, 1)}), PACKINDEX_DUPLICATE_ID, 2},
        {"same id, other package", Concat({good, Package(1, "b.pak"), Entry(1, 0)}), PACKINDEX_DUPLICATE_ID, 2},
    };
    for (const auto& c : cases) {
        CPackedFileDataManager m;
        const Loaded r = LoadImage(m, Scrambled(c.plain));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(m.GetPackageCount(), c.packages) << c.name;
        EXPECT_TRUE(m.Find(1, nullptr, nullptr)) << c.name << ": entries read before the error stay";
    }
}

TEST(PackIndex, DuplicateOfSameEntryIsAccepted)
{
    // Same id, same package name and entry, listed twice.
    const Bytes plain = Concat({Package(2, "a.pak"), Entry(7, 3), Entry(7, 3), Package(1, "b.pak"), Entry(8, 0)});
    CPackedFileDataManager m;
    const Loaded r = LoadImage(m, Scrambled(plain));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.error, PACKINDEX_OK);
    DWORD entry = 0;
    ASSERT_TRUE(m.Find(7, &entry, nullptr));
    EXPECT_EQ(entry, 3u);
    // Finding 8 shows that the repeated record counted toward the two that a.pak announces.
    // Otherwise the loader would still expect an entry where the record of b.pak stands.
    EXPECT_TRUE(m.Find(8, nullptr, nullptr));
}

// An index that ends before the entries its packages announce, or before the
// length a record states, or that is empty, is damaged: the load fails and
// nothing of it is used. Only a cut between two whole package groups leaves
// an index that is well formed in itself.
TEST(PackIndex, IndexCutShortFailsAndLeavesNothing)
{
    struct Group {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> entries;
    } groups[] = {
        {"0001\\a.pak", {{0x00000010, 0}, {0x00020011, 1}, {0x00000012, 2}}},
        {"0001\\b.pak", {{0x00030000, 0}, {0x00030001, 1}}},
        {"0001\\c.pak", {}},
        {"0001\\d.pak", {{0x00040000, 7}}},
    };
    Bytes plain;
    // Offsets just after each whole group. They are measured on the plain bytes and used on the
    // scrambled image, so the key must leave every byte at its place. The last one is the full
    // size, which the loop below never reaches, and 0 is not among them, so an empty image has to
    // fail.
    std::vector<size_t> wellFormedEnds;
    for (const auto& g : groups) {
        plain = Concat({plain, Package(uint32_t(g.entries.size()), g.name)});
        for (const auto& [id, entry] : g.entries) plain = Concat({plain, Entry(id, entry)});
        wellFormedEnds.push_back(plain.size());
    }
    const Bytes image = Scrambled(plain);
    // The records joined by hand must equal the generator's image, or the offsets above would not
    // fit it.
    ASSERT_EQ(image, datagen::MakePackIndex({{"0001\\a.pak", {{0x00000010, 0}, {0x00020011, 1}, {0x00000012, 2}}},
                                             {"0001\\b.pak", {{0x00030000, 0}, {0x00030001, 1}}},
                                             {"0001\\c.pak", {}},
                                             {"0001\\d.pak", {{0x00040000, 7}}}}));

    int failures = 0;
    for (size_t cut = 0; cut < image.size(); ++cut) {
        const bool wellFormed = std::find(wellFormedEnds.begin(), wellFormedEnds.end(), cut) != wellFormedEnds.end();
        // Loaded over an index already in memory, which a failed load keeps.
        CPackedFileDataManager m;
        ASSERT_TRUE(LoadImage(m, datagen::MakePackIndex({{"keep.pak", {{0x00050000, 4}}}})).ok);
        int error = -1;
        // Clearing is off here, so keep.pak has to survive both a good and a failed load.
        const bool ok = m.LoadImage(image.data(), cut, nullptr, false, false, &error);
        EXPECT_EQ(ok, wellFormed) << "cut at " << cut;
        EXPECT_TRUE(m.Find(0x00050000, nullptr, nullptr)) << "cut at " << cut;
        if (wellFormed) continue;
        ++failures;
        EXPECT_TRUE(error == PACKINDEX_MALFORMED || error == PACKINDEX_READ_FAILED)
            << "cut at " << cut << ": " << error;
        // Even whole groups before the cut are dropped: a cut inside d.pak must not leave the
        // three entries of a.pak behind. Only keep.pak and its one id remain.
        EXPECT_EQ(m.GetPackageCount(), 1u) << "cut at " << cut;
        EXPECT_EQ(m.GetIdCount(), 1u) << "cut at " << cut;
        EXPECT_FALSE(m.Find(0x00000010, nullptr, nullptr)) << "cut at " << cut;
    }
    // Guards against a loop that skips every cut as well formed and so checks nothing.
    EXPECT_GT(failures, 0);

    // Emptied, and a count running past the end of the file.
    CPackedFileDataManager m;
    const Loaded empty = LoadImage(m, Bytes{});
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.error, PACKINDEX_MALFORMED);
    // The group of a.pak is complete, yet id 7 must not be found afterwards, because b.pak
    // announces a million entries and only one follows.
    const Loaded overCount =
        LoadImage(m, Scrambled(Concat({Package(1, "a.pak"), Entry(7, 3), Package(1000000, "b.pak"), Entry(8, 0)})));
    EXPECT_FALSE(overCount.ok);
    EXPECT_EQ(overCount.error, PACKINDEX_MALFORMED);
    EXPECT_EQ(m.GetPackageCount(), 0u);
    EXPECT_FALSE(m.Find(7, nullptr, nullptr));
}

TEST(PackIndex, LoadsFromFileAndClearsOnRequest)
{
    testsupport::TempDir dir;
    testsupport::ScopedProgramFolder folder(dir.path());
    datagen::WriteFileBytes(datagen::ClientPath(dir.path(), "0001\\0000.tbl"),
                            datagen::MakePackIndex({{"p0.pak", {{5, 0}}}}));
    datagen::WriteFileBytes(datagen::ClientPath(dir.path(), "0001\\0001.tbl"),
                            datagen::MakePackIndex({{"p1.pak", {{6, 0}}}}));
    CPackedFileDataManager m;
    int error = -1;
    ASSERT_TRUE(m.Load(MakeProgramPath("0001\\0000.tbl"), nullptr, false, true, &error));
    // With clearing off, the second index is added to the first, so ids 5 and 6 are both found.
    ASSERT_TRUE(m.Load(MakeProgramPath("0001\\0001.tbl"), nullptr, false, false, &error));
    EXPECT_TRUE(m.Find(5, nullptr, nullptr) && m.Find(6, nullptr, nullptr));
    // The extension is in upper case here, unlike in the name the file was written under, so
    // opening must ignore case. Clearing is on again, which removes id 5.
    ASSERT_TRUE(m.Load(MakeProgramPath("0001\\0001.TBL"), nullptr, false, true, &error));
    EXPECT_FALSE(m.Find(5, nullptr, nullptr));
    EXPECT_FALSE(m.Load(MakeProgramPath("0001\\missing.tbl"), nullptr, false, true, &error));
    EXPECT_EQ(error, PACKINDEX_CANNOT_OPEN);
}

}  // namespace
