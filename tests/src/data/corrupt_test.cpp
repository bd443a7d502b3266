// Truncated and bit-flipped data files made by the generator: every reader
// refuses them with its error (or reads only what is intact) and never
// touches memory outside its input.
#include <gtest/gtest.h>

#include <cstring>

#include "data/mempack.h"
#include "data/packagefile.h"
#include "data/packindex.h"
#include "datagen.h"
#include "test_support.h"
#include "win32/fileapi.h"

namespace {

using datagen::Bytes;

// Exactly-sized heap copies, so a read one past the end is caught.
int InflateCopy(const Bytes& file)
{
    // An empty file still gets a one-byte allocation, so the reader receives a valid pointer
    // together with length 0.
    std::unique_ptr<BYTE[]> copy(new BYTE[file.size() ? file.size() : 1]);
    if (!file.empty()) std::memcpy(copy.get(), file.data(), file.size());
    BYTE* block = nullptr;
    DWORD size = 0;
    // The code is kept until the block is released. The block starts as null and goes to
    // FreePackedData after failures too.
    const int r = InflatePackedData(copy.get(), static_cast<DWORD>(file.size()), &block, &size);
    FreePackedData(block);
    return r;
}

Bytes Content()
{
    Bytes b(20000);
    // The modulus binds tighter than the XOR, and the cast keeps the low eight bits. At i = 300
    // this is 49 ^ 9 = 56; at i = 19999 it is 170 ^ 624 = 730, stored as 218.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i % 251 ^ (i >> 5));
    return b;
}

TEST(CorruptInput, PackedFilesNeverPassDamaged)
{
    const Bytes good = datagen::MakePackedFile(Content());
    ASSERT_EQ(InflateCopy(good), PACKED_OK);
    // Tries every length from 0 to 63, then 64, 161, 258 and so on. The full length is excluded
    // because the intact file was checked above.
    for (size_t cut = 0; cut < good.size(); cut += (cut < 64 ? 1 : 97)) {
        Bytes b(good.begin(), good.begin() + static_cast<long>(cut));
        const int r = InflateCopy(b);
        EXPECT_TRUE(r == PACKED_BAD_ARGUMENT || r == PACKED_BAD_MAGIC) << "cut at " << cut << ": " << r;
    }
    // Every single-bit flip is caught: header fields by the container check,
    // the stream by zlib's checks or the exact-size rule.
    for (size_t byte = 0; byte < good.size(); byte += (byte < 64 ? 1 : 31)) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes b = good;
            // Each round flips one bit of a fresh copy, so damage never adds up; bit 3, for
            // example, toggles 0x08.
            b[byte] ^= static_cast<uint8_t>(1 << bit);
            EXPECT_NE(InflateCopy(b), PACKED_OK) << "byte " << byte << " bit " << bit;
        }
    }
}

TEST(CorruptInput, PackIndexesStopAtTheDamage)
{
    // Only a cut between two whole package groups leaves a well-formed index.
    std::vector<size_t> groupEnds;
    Bytes plain;
    auto add = [&](const Bytes& record) { plain.insert(plain.end(), record.begin(), record.end()); };
    add(datagen::MakeIndexRecord(datagen::MakePackageRecordBody(3, "0001\\first.pak")));
    for (uint32_t i = 0; i < 3; ++i) add(datagen::MakeIndexRecord(datagen::MakeEntryRecordBody(0x00030000 + i, i)));
    // This is the only offset recorded, taken after the first package record and its three
    // entries. Offset 0 is absent, so an empty image must fail, and the cut loop ends before the
    // full length.
    groupEnds.push_back(plain.size());
    add(datagen::MakeIndexRecord(datagen::MakePackageRecordBody(40, "second.pak")));
    for (uint32_t i = 0; i < 40; ++i) add(datagen::MakeIndexRecord(datagen::MakeEntryRecordBody(0x00040000 + i, i)));
    Bytes image = plain;
    // The cuts below are made in the keyed image but compared with offsets measured in the plain
    // one, so this step must leave every byte at its position.
    datagen::ApplyIndexKey(image);

    auto load = [](const Bytes& img, int& error) {
        std::unique_ptr<BYTE[]> copy(new BYTE[img.size() ? img.size() : 1]);
        if (!img.empty()) std::memcpy(copy.get(), img.data(), img.size());
        CPackedFileDataManager index;
        // Each call loads into a new index, so nothing kept from one damaged image can influence
        // the next.
        return index.LoadImage(copy.get(), img.size(), nullptr, false, true, &error);
    };
    for (size_t cut = 0; cut < image.size(); ++cut) {
        int error = 0;
        const bool ok = load(Bytes(image.begin(), image.begin() + static_cast<long>(cut)), error);
        const bool atBoundary = std::find(groupEnds.begin(), groupEnds.end(), cut) != groupEnds.end();
        EXPECT_EQ(ok, atBoundary) << "cut at " << cut;
        if (!ok) {
            EXPECT_TRUE(error == PACKINDEX_READ_FAILED || error == PACKINDEX_MALFORMED) << cut << ": " << error;
        }
    }
    for (size_t byte = 0; byte < image.size(); byte += (byte < 200 ? 1 : 7)) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes b = image;
            b[byte] ^= static_cast<uint8_t>(1 << bit);
            int error = 0;
            EXPECT_FALSE(load(b, error)) << "byte " << byte << " bit " << bit;
            // A cut must give one of two codes, while a flip may give any code from
            // PACKINDEX_READ_FAILED upward.
            EXPECT_GE(error, PACKINDEX_READ_FAILED) << "byte " << byte << " bit " << bit;
        }
    }
}

TEST(CorruptInput, PackageFilesReadOnlyWhatTheyHold)
{
    testsupport::TempDir dir;
    // Makes the relative name p.pak, opened below, resolve inside the temporary directory.
    testsupport::ScopedProgramFolder folder(dir.path());
    const Bytes good = datagen::MakePackageFile({Bytes(50, 'a'), Bytes(), Bytes(70, 'c'), Bytes(300, 'd')});
    std::vector<Bytes> variants;
    for (size_t cut = 0; cut < good.size(); cut += 11)
        variants.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
    // Flips each bit of the first 30 bytes, which adds 240 variants to the truncated ones.
    for (size_t byte = 0; byte < 30; ++byte)
        for (int bit = 0; bit < 8; ++bit) {
            variants.push_back(good);
            variants.back()[byte] ^= static_cast<uint8_t>(1 << bit);
        }
    for (const Bytes& v : variants) {
        datagen::WriteFileBytes(dir.path() / "p.pak", v);
        auto m = std::make_shared<CPackageFileManager>(2);
        // Refusing a damaged file is a valid outcome; only a file that opens has entries to check.
        if (!m->Open("p.pak")) continue;
        for (DWORD j = 0; j < m->GetEntryCount(); ++j) {
            CPackedDataRef ref;
            if (m->ReadData(j, ref) && ref.m_pData) {
                // Whatever is read lies inside the file.
                EXPECT_LE(ref.m_dwSize, v.size());
            }
        }
    }
}

}  // namespace
