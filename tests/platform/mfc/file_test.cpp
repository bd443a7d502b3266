/*
 * Exercises CFile, CStdioFile and CMemFile on temporary files and memory blocks: open modes,
 * failure causes, seeking, text line ends and block ownership. Disk tests build their paths in a
 * TempDir and check results by reading the raw bytes with ReadFileBytes, independently of the
 * class under test. Failures arrive by two routes: Open returns FALSE and fills in the caller's
 * CFileException, while a constructor, Seek or Write throws, which CauseOf and Raises catch.
 * Written data must be closed or flushed before the raw bytes are read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mfc/file.h"
#include "mfc_test_util.h"
#include "test_support.h"

using mfctest::CauseOf;
using mfctest::Raises;
using testsupport::Hex;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::ToHex;

namespace {

// The narrow CString constructor converts the path through the ANSI code page.
CString Wide(const std::string& s) { return CString(s.c_str()); }

TEST(CFile, WriteReadSeekAndLength)
{
    TempDir dir;
    CString path = Wide((dir / "data.bin").string());
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        f.Write("abcdef", 6);
        EXPECT_EQ(f.GetLength(), 6u);
        EXPECT_EQ(f.Seek(-2, CFile::end), 4u);
        f.Write("XY", 2);
        f.SetLength(10);
        f.Close();
    }
    // Seeking two back from the end of six bytes gives offset 4, so XY replaces ef; SetLength(10)
    // then pads with four zero bytes.
    EXPECT_EQ(ToHex(ReadFileBytes(dir / "data.bin")), "61 62 63 64 58 59 00 00 00 00");

    CFile f(path, CFile::modeRead | CFile::shareDenyWrite);
    char buf[8] = {};
    EXPECT_EQ(f.Seek(2, CFile::begin), 2u);
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "cdX");
    EXPECT_EQ(f.GetPosition(), 5u);
    // One step on from 5 is 6, which leaves four of the ten bytes. The request for 8 therefore
    // returns 4 and the next one 0: the end of the file shows as a short count, not as an
    // exception.
    EXPECT_EQ(f.Seek(1, CFile::current), 6u);
    EXPECT_EQ(f.Read(buf, 8), 4u);  // short read at the end
    EXPECT_EQ(f.Read(buf, 8), 0u);
    EXPECT_EQ(f.GetFileName(), u"data.bin");
    EXPECT_EQ(f.GetFileTitle(), u"data");
    EXPECT_EQ(CauseOf<CFileException>([&] { f.Seek(-1, CFile::begin); }), CFileException::badSeek);
    CFileStatus st;
    EXPECT_TRUE(f.GetStatus(st));
    EXPECT_EQ(st.m_size, 10u);
}

TEST(CFile, OpenFailuresAndModes)
{
    TempDir dir;
    dir.Write("keep.txt", "old");
    struct Case {
        std::string name;
        UINT flags;
        int cause;  // -1: opens
    };
    // A missing folder is expected to report the same cause as a missing file. The last row joins
    // modeCreate with modeNoTruncate, which opens an existing file with its content kept, as the
    // bytes of "old" confirm after the loop.
    const Case cases[] = {
        {"missing.txt", CFile::modeRead, CFileException::fileNotFound},
        {"nofolder/x.txt", CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound},
        {"", CFile::modeRead, CFileException::accessDenied},  // the folder itself
        {"keep.txt", CFile::modeRead, -1},
        {"keep.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, -1},
    };
    for (const auto& c : cases) {
        // Being local to the iteration, f closes keep.txt before the next row and before the
        // exclusive open further down.
        CFile f;
        CFileException e;
        BOOL ok = f.Open(Wide((dir / c.name).string()), c.flags, &e);
        // BOOL is an int, so comparing it with a bool also demands that success be exactly 1.
        EXPECT_EQ(ok, c.cause < 0) << c.name;
        if (!ok) {
            EXPECT_EQ(e.m_cause, c.cause) << c.name;
            EXPECT_FALSE(e.m_strFileName.IsEmpty());
        }
    }
    EXPECT_EQ(ToHex(ReadFileBytes(dir / "keep.txt")), "6F 6C 64");  // not truncated
    // The constructor has no return value to report failure with, so it throws the cause that Open
    // would have stored.
    EXPECT_EQ(CauseOf<CFileException>([&] { CFile f(Wide((dir / "missing.txt").string()), CFile::modeRead); }),
              CFileException::fileNotFound);
    CFileStatus st;
    EXPECT_FALSE(CFile::GetStatus(Wide((dir / "missing.txt").string()), st));
    EXPECT_TRUE(CFile::GetStatus(Wide((dir / "keep.txt").string()), st));
    EXPECT_EQ(st.m_size, 3u);

    // An exclusive holder keeps a second opener out; a refused create leaves
    // the content alone.
    CFile holder;
    ASSERT_TRUE(holder.Open(Wide((dir / "keep.txt").string()), CFile::modeRead | CFile::shareExclusive));
    CFile other;
    CFileException e;
    // modeCreate without modeNoTruncate empties an existing file, so the truncation has to wait
    // until the sharing check has passed.
    EXPECT_FALSE(other.Open(Wide((dir / "keep.txt").string()),
                            CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(ReadFileBytes(dir / "keep.txt").size(), 3u);
}

TEST(CFile, BackslashPathsResolve)
{
    TempDir dir;
    dir.Write("sub/inner.txt", "hi");
    // The last separator is a backslash whatever the host uses, so both Open and GetFileName have
    // to accept it as one.
    std::string game = (dir / "sub").string() + "\\inner.txt";
    CFile f;
    ASSERT_TRUE(f.Open(Wide(game), CFile::modeRead));
    EXPECT_EQ(f.GetLength(), 2u);
    EXPECT_EQ(f.GetFileName(), u"inner.txt");
}

TEST(CStdioFile, ReadsLinesWithoutTheirEnds)
{
    TempDir dir;
    // The text mixes CR LF, a bare LF and a last line with no end at all. The wide overload turns
    // the E9 bytes into U+00E9, while the narrow one returns 8-bit text.
    dir.Write("lines.txt", "one\r\ntwo\n\xE9t\xE9\nlast");
    CStdioFile f;
    ASSERT_TRUE(f.Open(Wide((dir / "lines.txt").string()), CFile::modeRead | CFile::typeText));
    CString line;
    CStringA narrow;
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"one");
    EXPECT_TRUE(f.ReadString(narrow));
    EXPECT_STREQ(narrow, "two");
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"\u00E9t\u00E9");
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"last");
    // The unterminated "last" still counted as a line. The call after it returns FALSE and empties
    // the string instead of leaving the old text there.
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());

    f.SeekToBegin();
    char buf[16];
    // Unlike the CString overloads, the buffer overload keeps the line end, with CR LF reduced to
    // a single LF.
    ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "one\n");
    // A size of 3 includes the terminator, so two characters of "two" fit.
    ASSERT_NE(f.ReadString(buf, 3), nullptr);
    EXPECT_STREQ(buf, "tw");
}

TEST(CStdioFile, WritesTextLinesWithCrLf)
{
    TempDir dir;
    CString path = Wide((dir / "out.txt").string());
    {
        CStdioFile f(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString(u"a\n");
        f.WriteString("b\n");
        f.Close();
    }
    EXPECT_EQ(ToHex(ReadFileBytes(dir / "out.txt")), "61 0D 0A 62 0D 0A");
    {
        // The write lands after the six bytes already there, and typeBinary keeps LF as the single
        // byte 0A. The destructor closes the file at the end of the scope.
        CStdioFile f(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeBinary);
        f.WriteString("c\n");
    }
    EXPECT_EQ(ToHex(ReadFileBytes(dir / "out.txt")), "61 0D 0A 62 0D 0A 63 0A");
    {
        CStdioFile f(path, CFile::modeWrite);  // existing file, no create: appends
        f.WriteString("d");
    }
    EXPECT_EQ(ToHex(ReadFileBytes(dir / "out.txt")), "61 0D 0A 62 0D 0A 63 0A 64");
}

TEST(CStdioFile, ReadThenRewriteInPlaceKeepsTheFileOpen)
{
    // The way a saved box works: open for reading and writing without
    // truncating, read every line, then rewrite the whole file.
    TempDir dir;
    dir.Write("box.txt", "old 1\r\nold 2\r\n");
    CString path = Wide((dir / "box.txt").string());
    CStdioFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::typeText |
                                 CFile::shareDenyNone));
    CString line;
    int lines = 0;
    while (f.ReadString(line)) ++lines;
    EXPECT_EQ(lines, 2);
    f.SeekToBegin();
    // The old text is 14 bytes and the new one 5, so without this cut nine old bytes would remain
    // behind it.
    f.SetLength(0);
    f.WriteString(u"new\n");
    // The file stays open, so the text must leave the buffer before ReadFileBytes looks at the
    // file separately.
    f.Flush();
    EXPECT_EQ(ToHex(ReadFileBytes(dir / "box.txt")), "6E 65 77 0D 0A");
    f.SeekToBegin();
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"new");
    EXPECT_FALSE(f.ReadString(line));

    CStdioFile fresh;  // created when missing
    ASSERT_TRUE(fresh.Open(Wide((dir / "new.txt").string()),
                           CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::typeText));
    EXPECT_FALSE(fresh.ReadString(line));
}

TEST(CMemFile, GrowsAttachesAndDetaches)
{
    CMemFile grow(4);
    grow.Write("abcdef", 6);
    EXPECT_EQ(grow.GetLength(), 6u);
    // Seeking past the end is allowed. The write at offset 8 makes the length 9, and the skipped
    // bytes 6 and 7 read as zero.
    grow.Seek(8, CFile::begin);
    grow.Write("z", 1);
    EXPECT_EQ(grow.GetLength(), 9u);
    EXPECT_EQ(ToHex(grow.GetData(), 9), "61 62 63 64 65 66 00 00 7A");
    grow.SeekToBegin();
    char buf[4];
    EXPECT_EQ(grow.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    // Detach passes the block to the caller, who must release it with free; the file object is
    // left with length 0.
    BYTE* taken = grow.Detach();
    EXPECT_EQ(grow.GetLength(), 0u);
    std::free(taken);

    BYTE fixed[4] = {1, 2, 3, 4};
    CMemFile attached(fixed, sizeof fixed);  // not growable: the content is the block
    EXPECT_EQ(attached.GetLength(), 4u);
    attached.Seek(2, CFile::begin);
    attached.Write("\x09", 1);
    EXPECT_EQ(fixed[2], 9);
    // After the one-byte write the position is 3, so five more bytes would need 8 in a block of 4
    // that cannot grow.
    EXPECT_TRUE(Raises<CMemoryException>([&] { attached.Write("12345", 5); }));
    EXPECT_EQ(CauseOf<CFileException>([&] { attached.Seek(-10, CFile::current); }), CFileException::badSeek);

    BYTE small[2] = {0, 0};
    CMemFile growing(small, sizeof small, 8);  // growable: starts empty, moves off the block when full
    growing.Write("xyz", 3);
    EXPECT_EQ(growing.GetLength(), 3u);
    // Three bytes do not fit into the two-byte block, so the content now lives in memory of its
    // own and small remains the caller's.
    EXPECT_NE(growing.GetData(), small);
}

}  // namespace
