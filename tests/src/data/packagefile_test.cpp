#include "data/packagefile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/datafile.h"
#include "data/datapath.h"
#include "win32/fileapi.h"
#include "win32/heapapi.h"
#include "datagen.h"
#include "test_support.h"

namespace {

using datagen::Bytes;

Bytes Cut(Bytes b, size_t n)
{
    b.resize(b.size() - n);
    return b;
}

class PackageFileTest : public ::testing::Test {
protected:
    std::string Put(const std::string& relative, const Bytes& bytes)
    {
        datagen::WriteFileBytes(datagen::ClientPath(dir.path(), relative), bytes);
        return MakeProgramPath(relative);
    }
    static Bytes Content(int j) { return Bytes(100 + j, static_cast<uint8_t>('A' + j)); }
    std::shared_ptr<CPackageFileManager> OpenEntries(int count, DWORD capacity)
    {
        std::vector<Bytes> entries;
        for (int j = 0; j < count; ++j) entries.push_back(Content(j));
        auto m = std::make_shared<CPackageFileManager>(capacity);
        EXPECT_TRUE(m->Open(Put("pkg.pak", datagen::MakePackageFile(entries))));
        return m;
    }
    testsupport::TempDir dir;
    testsupport::ScopedProgramFolder folder{dir.path()};
    testsupport::FakeClock clock{1000};
};

TEST_F(PackageFileTest, ReadsEntriesThroughTheCache)
{
    auto m = OpenEntries(300, 20);  // 300 entries: the count takes the 3-byte prefix
    EXPECT_EQ(m->GetEntryCount(), 300u);
    for (int j : {0, 1, 299}) {
        CPackedDataRef ref;
        ASSERT_TRUE(m->ReadData(j, ref)) << j;
        ASSERT_EQ(ref.m_dwSize, Content(j).size());
        EXPECT_EQ(0, std::memcmp(ref.m_pData, Content(j).data(), ref.m_dwSize));
    }
    CPackedDataRef a, b;
    ASSERT_TRUE(m->ReadData(1, a));
    ASSERT_TRUE(m->ReadData(1, b));
    EXPECT_EQ(a.m_pData, b.m_pData) << "handles share the cached block";
    EXPECT_EQ(m->GetCache()->GetHead()->m_nUseCount, 2);
    b.Release();
    EXPECT_EQ(m->GetCache()->GetHead()->m_nUseCount, 1);
    CPackedDataRef none;
    EXPECT_FALSE(m->ReadData(300, none));
    EXPECT_EQ(none.m_pData, nullptr);
}

TEST_F(PackageFileTest, OpenRefusesBrokenTables)
{
    const Bytes data(40, 'x');
    struct Case {
        const char* name;
        Bytes file;
        bool ok;
    } cases[] = {
        {"empty file", {}, false},
        {"cut prefix", testsupport::Hex("FF 10"), false},
        {"short table", Cut(datagen::MakePackageFileRaw({13, 20, 30}, {}), 2), false},
        {"decreasing offsets", datagen::MakePackageFileRaw({13, 30, 20, 40}, data), false},
        {"offset past the end", datagen::MakePackageFileRaw({13, 20, 500}, data), false},
        {"equal last offset", datagen::MakePackageFileRaw({13, 20, 20}, data), true},
        {"no entries", datagen::MakePackageFileRaw({5}, {}), true},
    };
    for (const auto& c : cases) {
        auto m = std::make_shared<CPackageFileManager>(0);
        EXPECT_EQ(m->Open(Put("case.pak", c.file)), c.ok) << c.name;
    }
    auto m = std::make_shared<CPackageFileManager>(0);
    EXPECT_FALSE(m->Open(MakeProgramPath("missing.pak")));

    // The empty last entry reads as success with no data.
    ASSERT_TRUE(m->Open(Put("empty.pak", datagen::MakePackageFileRaw({13, 20, 20}, data))));
    CPackedDataRef ref;
    EXPECT_TRUE(m->ReadData(1, ref));
    EXPECT_EQ(ref.m_pData, nullptr);
    EXPECT_EQ(ref.m_dwSize, 0u);
}

TEST_F(PackageFileTest, CacheEvictsUnusedRecordsAtCapacity)
{
    struct Case {
        DWORD capacity;
        int reads;
        size_t expected;
    } cases[] = {{0, 5, 1}, {20, 25, 20}, {20, 10, 10}};
    for (const auto& c : cases) {
        auto m = OpenEntries(30, c.capacity);
        for (int j = 0; j < c.reads; ++j) {
            CPackedDataRef ref;
            ASSERT_TRUE(m->ReadData(j, ref));
        }
        EXPECT_EQ(m->GetCache()->GetCount(), c.expected) << c.capacity;
        EXPECT_EQ(m->GetCache()->GetHead()->m_dwEntry, static_cast<DWORD>(c.reads - 1));
    }
    // Records in use are never dropped, even past the capacity.
    auto m = OpenEntries(30, 0);
    CPackedDataRef held[3];
    for (int j = 0; j < 3; ++j) ASSERT_TRUE(m->ReadData(j, held[j]));
    EXPECT_EQ(m->GetCache()->GetCount(), 3u);
    EXPECT_EQ(held[0].m_pData[0], 'A');
    // A cached hit moves the record to the head.
    auto c20 = OpenEntries(30, 20);
    for (int j : {0, 1, 2, 0}) {
        CPackedDataRef ref;
        c20->ReadData(j, ref);
    }
    EXPECT_EQ(c20->GetCache()->GetHead()->m_dwEntry, 0u);
    EXPECT_EQ(c20->GetCache()->GetCount(), 3u);
}

TEST_F(PackageFileTest, DropWhenUnusedReleasesTheRecord)
{
    auto m = OpenEntries(4, 20);
    CPackedDataRef ref;
    ASSERT_TRUE(m->ReadData(2, ref));
    ref.m_bDropWhenUnused = true;
    ref.Release();
    EXPECT_EQ(m->GetCache()->GetCount(), 0u);
}

TEST_F(PackageFileTest, ListFindsWithoutCaseAndClosesIdleManagers)
{
    CPackageFileManagerList list;
    auto a = OpenEntries(2, 0);
    list.Add(a);
    EXPECT_EQ(list.Find(MakeProgramPath("PKG.PAK")), a);
    EXPECT_EQ(list.Find(MakeProgramPath("other.pak")), nullptr);

    // A handle keeps its manager alive after the list lets it go.
    CPackedDataRef ref;
    ASSERT_TRUE(a->ReadData(1, ref));
    std::weak_ptr<CPackageFileManager> weak = a;
    a.reset();
    clock.Advance(599999);
    list.CloseIdle(600000);
    EXPECT_EQ(list.GetCount(), 1u);
    clock.Advance(1);
    list.CloseIdle(600000);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(ref.m_pData[0], 'B');
    ref.Release();
    EXPECT_TRUE(weak.expired());

    // Across the wrap of the tick counter the elapsed time is one less.
    clock.Set(0xFFFFFF00u);
    list.Add(OpenEntries(1, 0));
    clock.Set(0x00000100u);  // 0x200 ticks later, counted as 0x1FF
    list.CloseIdle(0x200);
    EXPECT_EQ(list.GetCount(), 1u);
    list.CloseIdle(0x1FF);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(DataFiles, MemoryAndPartialFiles)
{
    const Bytes bytes = testsupport::Hex("00 01 02 03 04 05 06 07 08 09");
    CMemoryBlockFile mem(bytes.data(), static_cast<DWORD>(bytes.size()));
    CPartialFile part(&mem, 3, 4);
    BYTE buf[8] = {};
    EXPECT_EQ(part.Read(buf, 8), 4u);
    EXPECT_EQ(testsupport::ToHex(buf, 4), "03 04 05 06");
    EXPECT_TRUE(part.Seek(-1, FILE_END));
    EXPECT_EQ(part.Read(buf, 8), 1u);
    EXPECT_EQ(buf[0], 6);
    EXPECT_FALSE(part.Seek(5, FILE_BEGIN));
    EXPECT_FALSE(mem.Seek(-1, FILE_BEGIN));
    CPartialFile beyond(&mem, 8, 10);  // cut at the base file's end
    EXPECT_EQ(beyond.GetSize(), 2u);
}

// The loaders' moves on every kind of file: a zero-byte read answers 0, a
// skip before the start fails and keeps the position, a range over a base
// positioned anywhere starts at its own first byte and leaves the base open.
TEST(DataFiles, LoaderMovesOnEveryFile)
{
    testsupport::TempDir dir;
    const Bytes bytes = testsupport::Hex("00 01 02 03 04 05 06 07 08 09");
    CDiskFile disk;
    EXPECT_FALSE(disk.Open((dir / "missing.bin").string()));
    EXPECT_FALSE(disk.IsOpen());
    ASSERT_TRUE(disk.Open(dir.Write("ten.bin", bytes).string()));
    CMemoryBlockFile mem(bytes.data(), static_cast<DWORD>(bytes.size()));
    CPartialFile part(&mem, 2, 6);
    IFile* files[] = {&disk, &mem, &part};
    for (IFile* f : files) {
        SCOPED_TRACE(f->GetSize());
        BYTE b = 0xEE;
        EXPECT_EQ(f->Read(&b, 0), 0u);
        EXPECT_EQ(b, 0xEE);
        ASSERT_EQ(f->SeekTo(3), 1);
        EXPECT_EQ(f->Skip(-4), 0);
        EXPECT_EQ(f->GetPosition(), 3u);
        EXPECT_EQ(f->Skip(-3), 1);
        EXPECT_EQ(f->Skip(2), 1);
        EXPECT_EQ(f->Read(&b, 1), 1u);
        EXPECT_EQ(b, f == &part ? 4 : 2);
        EXPECT_EQ(f->Rewind(), 1);
        EXPECT_EQ(f->GetPosition(), 0u);
        EXPECT_TRUE(f->IsOpen());
    }

    // A range over the disk file wherever the disk file stands.
    ASSERT_EQ(disk.SeekTo(9), 1);
    CPartialFile window(&disk, 4, 3);
    BYTE out[4] = {};
    EXPECT_EQ(window.Read(out, 4), 3u);
    EXPECT_EQ(testsupport::ToHex(out, 3), "04 05 06");
    ASSERT_EQ(window.SeekTo(0), 1);
    EXPECT_EQ(window.Read(out, 1), 1u);
    EXPECT_EQ(out[0], 4);
    window.Close();
    EXPECT_TRUE(window.IsOpen());
    EXPECT_TRUE(disk.IsOpen());
    disk.Close();
    EXPECT_FALSE(window.IsOpen());
}

// A memory file frees a block it owns when it is closed, and reads nothing
// afterwards; one over a borrowed block leaves the block alone.
TEST(DataFiles, MemoryFileOwnsItsBlock)
{
    auto* block = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, 4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcd", 4);
    {
        CMemoryFile owned(block, 4, true);
        EXPECT_TRUE(owned.OwnsData());
        char out[8] = {};
        ASSERT_EQ(owned.SeekTo(2), 1);
        EXPECT_EQ(owned.Read(out, 8), 2u);  // only what remains
        EXPECT_EQ(std::string(out, 2), "cd");
        owned.Close();
        EXPECT_FALSE(owned.IsOpen());
        EXPECT_EQ(owned.GetSize(), 0u);
        EXPECT_EQ(owned.Read(out, 1), 0u);
    }  // the destructor after Close frees nothing twice (the sanitizer would say)
    const Bytes bytes = testsupport::Hex("01 02");
    {
        CMemoryFile borrowed(bytes.data(), 2);
        EXPECT_FALSE(borrowed.OwnsData());
    }
    EXPECT_EQ(bytes[1], 2);
}

}  // namespace
