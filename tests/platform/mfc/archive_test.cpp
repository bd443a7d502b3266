/*
 * Pins down the byte format of CArchive and checks that it loads back. Store runs a callback
 * against a storing archive over a memory file and returns the bytes, which tests compare as hex
 * text; Load runs a callback against a loading archive over given bytes. Malformed input is
 * written by hand in hex, and CauseOf turns the exception it raises into a comparable cause. Two
 * small serial classes supply the objects, and their names and schema numbers are part of the
 * expected bytes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mfc/archive.h"
#include "mfc/collections.h"
#include "mfc_test_util.h"
#include "test_support.h"

using mfctest::CauseOf;
using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

// A serial class with a child pointer, so objects refer to each other.
class CArchTestNode : public CObject {
    DECLARE_SERIAL(CArchTestNode)
public:
    int m_value = 0;
    CArchTestNode* m_pChild = nullptr;
    // Two nodes may share a child, and then only one of them may delete it. Every node starts as
    // an owner, loaded ones too, so a test must clear the flag on the other.
    bool m_owns = true;
    ~CArchTestNode() override
    {
        if (m_owns) delete m_pChild;
    }
    // Both branches must keep the same order, since the bytes carry no field names. The child goes
    // through the object operator, which writes a tag and calls Serialize again for a node not yet
    // stored.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_value;
            ar << m_pChild;
        } else {
            ar >> m_value;
            ar >> m_pChild;
        }
    }
};
// Schema 3 and the 13-letter name appear in the hex texts below as 03 00 and 0D 00 followed by the
// letters. Changing either breaks those tests.
IMPLEMENT_SERIAL(CArchTestNode, CObject, 3)

class CArchTestOther : public CObject {
    // Has no data of its own; it serves as a requested class that a stored node does not match.
    DECLARE_SERIAL(CArchTestOther)
};
IMPLEMENT_SERIAL(CArchTestOther, CObject, 1)

namespace {

Bytes Store(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        // The archive buffers its output, so it is closed before the file's length and data are
        // read.
        ar.Close();
    }
    const BYTE* p = file.GetData();
    // The bytes are copied out because the memory belongs to the file, which ends with this
    // function.
    return Bytes(p, p + file.GetLength());
}

// Loads from a copy of the bytes; the archive and file live only for f.
void Load(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    // The file works directly on the buffer it is given, so the copy keeps the caller's bytes
    // untouched and has to outlive both file and archive.
    Bytes copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

TEST(CArchive, ScalarsAreLittleEndian)
{
    Bytes b = Store([](CArchive& ar) {
        ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<DWORD>(0x789ABCDE) << -2
           << static_cast<LONGLONG>(0x0102030405060708) << 1.0f << static_cast<short>(-1) << u'A';
    });
    EXPECT_EQ(ToHex(b), "12 56 34 DE BC 9A 78 FE FF FF FF 08 07 06 05 04 03 02 01 00 00 80 3F FF FF 41 00");
    Load(b, [](CArchive& ar) {
        BYTE by;
        WORD w;
        DWORD d;
        int i;
        LONGLONG q;
        float f;
        short s;
        WCHAR c;
        // Nothing in the bytes marks a type, so values are read in the order and widths they were
        // written: 27 bytes in all.
        ar >> by >> w >> d >> i >> q >> f >> s >> c;
        EXPECT_EQ(by, 0x12);
        EXPECT_EQ(w, 0x3456);
        EXPECT_EQ(d, 0x789ABCDEu);
        EXPECT_EQ(i, -2);
        EXPECT_EQ(q, 0x0102030405060708);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(s, -1);
        EXPECT_EQ(c, u'A');
    });
}

TEST(CArchive, CountEncodingAndEscapes)
{
    struct Case {
        DWORD_PTR count;
        const char* bytes;
    };
    // A count takes a WORD until it reaches 0xFFFF, which is the escape to a DWORD; 0xFFFFFFFF
    // there is in turn the escape to 64 bits. So 0xFFFE takes 2 bytes, 0xFFFF takes 6 and
    // 0xFFFFFFFF takes 14.
    const Case cases[] = {
        {0, "00 00"},
        {0xFFFE, "FE FF"},
        {0xFFFF, "FF FF FF FF 00 00"},
        {0x12345678, "FF FF 78 56 34 12"},
        {0xFFFFFFFF, "FF FF FF FF FF FF FF FF FF FF 00 00 00 00"},
        {0x100000000ull, "FF FF FF FF FF FF 00 00 00 00 01 00 00 00"},
    };
    for (const auto& c : cases) {
        Bytes b = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(ToHex(b), c.bytes);
        Load(b, [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
    }
}

TEST(CArchive, StringMarkersAndLengths)
{
    struct Case {
        std::function<void(CArchive&)> write;
        const char* prefix;  // the first bytes written
        size_t total;
    };
    // Wide strings begin with FF FE FF, and lengths count characters: 300 is 2C 01 after an FF
    // escape, giving 6 bytes before 600 of text. Narrow lengths use one byte up to 254, then FF
    // and a WORD. A narrow length of 0xFFFE would look like the wide marker in that WORD, so it
    // moves on to a DWORD and takes 7 bytes.
    const Case cases[] = {
        {[](CArchive& ar) { ar << CString(u"AB"); }, "FF FE FF 02 41 00 42 00", 8},
        {[](CArchive& ar) { ar << CString(); }, "FF FE FF 00", 4},
        {[](CArchive& ar) { ar << CStringA("AB"); }, "02 41 42", 3},
        {[](CArchive& ar) { ar << CStringA(std::string(254, 'x').c_str()); }, "FE 78", 255},
        {[](CArchive& ar) { ar << CStringA(std::string(255, 'x').c_str()); }, "FF FF 00 78", 258},
        {[](CArchive& ar) { ar << CStringA(std::string(0xFFFE, 'x').c_str()); }, "FF FF FF FE FF 00 00 78", 7 + 0xFFFE},
        {[](CArchive& ar) { ar << CString(CString(u'y', 300)); }, "FF FE FF FF 2C 01 79 00", 6 + 600},
    };
    for (const auto& c : cases) {
        Bytes b = Store(c.write);
        EXPECT_EQ(b.size(), c.total);
        // Only as many bytes are compared as the expected prefix holds; the total size covers the
        // rest.
        Bytes head(b.begin(), b.begin() + static_cast<long>(Hex(c.prefix).size()));
        EXPECT_EQ(ToHex(head), c.prefix);
    }
    // Both forms load into either string type.
    Load(Hex("FF FE FF 02 41 00 E9 00  02 41 E9  FF FF FF 03 00 00 00 61 62 63"), [](CArchive& ar) {
        CString w, n;
        CStringA a;
        ar >> w >> n >> a;
        // The narrow byte E9 must load as the same character as the wide unit 00E9. The third
        // string gives its length 3 in the DWORD form, which is accepted though one byte would do.
        EXPECT_EQ(w, u"A\u00E9");
        EXPECT_EQ(n, u"A\u00E9");
        EXPECT_STREQ(a, "abc");
    });
}

TEST(CArchive, EndOfDataAndMalformedInputRaiseArchiveErrors)
{
    struct Case {
        const char* bytes;
        std::function<void(CArchive&)> read;
        int cause;
    };
    // Object cases start with a WORD tag: 05 00 refers to object 5 and 01 80 to class 1, neither
    // of which has been read yet. FF FF announces a new class by schema, name length and name, so
    // the later cases fail on an unknown name, on schema 2 against 3, on a value cut short, and on
    // a complete node that is not of the requested class.
    const Case cases[] = {
        {"01 02 03",
         [](CArchive& ar) {
             DWORD d;
             ar >> d;
         },
         CArchiveException::endOfFile},
        {"",
         [](CArchive& ar) {
             BYTE b;
             ar >> b;
         },
         CArchiveException::endOfFile},
        {"FF FF FF FF FF FF 00 00", [](CArchive& ar) { ar.ReadCount(); }, CArchiveException::endOfFile},
        {"05 41 42",
         [](CArchive& ar) {
             CStringA s;
             ar >> s;
         },
         CArchiveException::endOfFile},
        {"FF FF FF FF FF FF FF 10 00 00 00",
         [](CArchive& ar) {
             // The escapes lead to a 64-bit length of which only four bytes are there, so the data
             // ends inside the length itself.
             CString s;
             ar >> s;
         },
         CArchiveException::endOfFile},
        {"FF FF FF FF FF FF FF 00 00 00 80 00 00 00 00",
         [](CArchive& ar) {
             // Here the 64-bit length is complete and reads 0x80000000. It is refused as a length,
             // not reported as missing data.
             CString s;
             ar >> s;
         },
         CArchiveException::genericException},
        {"FF FE FF FF FE FF 01 41 00",
         [](CArchive& ar) {
             // A second wide marker where the length should stand is refused.
             CString s;
             ar >> s;
         },
         CArchiveException::genericException},
        {"05 00", [](CArchive& ar) { delete ar.ReadObject(nullptr); }, CArchiveException::badIndex},
        {"01 80", [](CArchive& ar) { delete ar.ReadObject(nullptr); }, CArchiveException::badIndex},
        {"FF FF 01 00 03 00 43 58 59", [](CArchive& ar) { delete ar.ReadObject(nullptr); },
         CArchiveException::badClass},
        {"FF FF 02 00 0D 00 43 41 72 63 68 54 65 73 74 4E 6F 64 65",
         [](CArchive& ar) { delete ar.ReadObject(nullptr); }, CArchiveException::badSchema},
        {"FF FF 03 00 0D 00 43 41 72 63 68 54 65 73 74 4E 6F 64 65 07 00 00",
         [](CArchive& ar) { delete ar.ReadObject(nullptr); }, CArchiveException::endOfFile},
        {"FF FF 03 00 0D 00 43 41 72 63 68 54 65 73 74 4E 6F 64 65 07 00 00 00 00 00",
         [](CArchive& ar) { delete ar.ReadObject(RUNTIME_CLASS(CArchTestOther)); }, CArchiveException::badClass},
    };
    for (const auto& c : cases) {
        // Each case runs in a new archive, so no index or position carries over from the one
        // before.
        int cause = CauseOf<CArchiveException>([&] { Load(Hex(c.bytes), c.read); });
        EXPECT_EQ(cause, c.cause) << c.bytes;
    }
    // Writing to a loading archive and reading from a storing one.
    EXPECT_EQ(CauseOf<CArchiveException>([] { Load(Bytes{}, [](CArchive& ar) { ar << 1; }); }),
              CArchiveException::readOnly);
    // The exception leaves Store from inside the callback, before its own Close is reached.
    EXPECT_EQ(CauseOf<CArchiveException>([] {
                  Store([](CArchive& ar) {
                      int i;
                      ar >> i;
                  });
              }),
              CArchiveException::writeOnly);
}

// Stores two nodes that share a child and checks that the child is written once and loaded as one
// object.
TEST(CArchive, ObjectsWithClassTagsAndReferences)
{
    auto* shared = new CArchTestNode;
    shared->m_value = 7;
    CArchTestNode first, second;
    first.m_value = 1;
    first.m_pChild = shared;
    second.m_value = 2;
    second.m_pChild = shared;
    // Both nodes are destroyed at the end of the test; only first may free the shared child.
    second.m_owns = false;
    // Classes and objects are numbered in one sequence: the class is 1, first is 2 and the shared
    // node is 3. That is why second's child is stored as 03 00.
    Bytes b = Store([&](CArchive& ar) {
        ar << static_cast<CObject*>(&first) << static_cast<CObject*>(&second) << static_cast<CObject*>(nullptr);
    });
    // first: new class (tag FFFF, schema 3, name), value, child: class index 1
    // (0x8001) and its value, no grandchild; second: class index 1, value,
    // child: object index 3 (the shared node); then the null tag.
    EXPECT_EQ(ToHex(b),
              "FF FF 03 00 0D 00 43 41 72 63 68 54 65 73 74 4E 6F 64 65 01 00 00 00 "
              "01 80 07 00 00 00 00 00 "
              "01 80 02 00 00 00 03 00 "
              "00 00");
    Load(b, [](CArchive& ar) {
        CArchTestNode *a = nullptr, *c = nullptr, *n = nullptr;
        ar >> a >> c >> n;
        ASSERT_NE(a, nullptr);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(n, nullptr);
        EXPECT_EQ(a->m_value, 1);
        EXPECT_EQ(c->m_value, 2);
        ASSERT_NE(a->m_pChild, nullptr);
        // The pointers themselves are compared, since two equal copies would also pass a check of
        // the values.
        EXPECT_EQ(a->m_pChild, c->m_pChild);
        EXPECT_EQ(a->m_pChild->m_value, 7);
        // Both loaded nodes own the same child, so one gives it up before the deletes.
        c->m_owns = false;
        delete a;
        delete c;
    });
}

// The three collections lie back to back in one archive with no separators, so each must consume
// exactly what it wrote for the next to load.
TEST(CArchive, CollectionsRoundTrip)
{
    CMap<int, int, CString, const CString&> map;
    map[1] = u"one";
    map[17] = u"seventeen";
    CArray<WORD, WORD> arr;
    arr.Add(5);
    arr.Add(6);
    CStringList list;
    list.AddTail(CString(u"x"));
    Bytes b = Store([&](CArchive& ar) {
        map.Serialize(ar);
        arr.Serialize(ar);
        list.Serialize(ar);
    });
    Load(b, [](CArchive& ar) {
        CMap<int, int, CString, const CString&> m;
        CArray<WORD, WORD> a;
        CStringList l;
        m.Serialize(ar);
        a.Serialize(ar);
        l.Serialize(ar);
        EXPECT_EQ(m.GetCount(), 2);
        EXPECT_EQ(m[17], u"seventeen");
        ASSERT_EQ(a.GetSize(), 2);
        EXPECT_EQ(a[1], 6);
        ASSERT_EQ(l.GetCount(), 1);
        EXPECT_EQ(l.GetHead(), u"x");
    });
    // A huge count with no data behind it ends at the end of the data.
    EXPECT_EQ(CauseOf<CArchiveException>([] {
                  // After the escape the count reads 0x0FFFFFFF, but only two bytes follow, not
                  // even one DWORD element. The expected cause is the end of the data, not a
                  // failure to allocate.
                  Load(Hex("FF FF FF FF FF 0F 05 00"), [](CArchive& ar) {
                      CArray<DWORD, DWORD> a;
                      a.Serialize(ar);
                  });
              }),
              CArchiveException::endOfFile);
}

TEST(CArchive, FlushOnLoadGivesBackReadAhead)
{
    Bytes data = Hex("01 00 00 00 02 00 00 00 03");
    // All nine bytes fit in the archive's buffer, so loading the first int can read past it.
    CMemFile file(data.data(), static_cast<UINT>(data.size()));
    {
        CArchive ar(&file, CArchive::load);
        int v;
        ar >> v;
        EXPECT_EQ(v, 1);
        // Closing moves the file back to the first byte not consumed, 4, so that the file's next
        // user can go on from there.
        ar.Close();
    }
    EXPECT_EQ(file.GetPosition(), 4u);
}

TEST(CArchive, TextLines)
{
    Bytes b = Store([](CArchive& ar) {
        ar.WriteString(u"ab\r\n");
        ar.WriteString(u"c");
    });
    // WriteString stores bare UTF-16 units with no length or terminator: five units, 10 bytes.
    EXPECT_EQ(ToHex(b), "61 00 62 00 0D 00 0A 00 63 00");
    Load(b, [](CArchive& ar) {
        CString line;
        // Reading drops the line ending. A last line without one still counts, and false comes
        // only when nothing is left to read.
        EXPECT_TRUE(ar.ReadString(line));
        EXPECT_EQ(line, u"ab");
        EXPECT_TRUE(ar.ReadString(line));
        EXPECT_EQ(line, u"c");
        EXPECT_FALSE(ar.ReadString(line));
    });
}

}  // namespace
