/*
 * Pins down how the MFC-style maps, arrays and lists behave: iteration order, bounds errors,
 * growth, stable positions, typed wrappers and archive layout. Map order is checked through
 * KeysInOrder, which walks a map by POSITION and returns its keys, so one vector comparison covers
 * both content and order. Accesses expected to fail run as lambdas handed to Raises, which frees
 * the thrown exception. The serialisation tests store into a CMemFile, let the storing archive go
 * out of scope, rewind the file and load through a second archive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mfc/collections.h"
#include "mfc_test_util.h"

using mfctest::Raises;

namespace {

// K and V appear in no parameter, so callers must spell out the template arguments. The extra
// parentheses around such calls keep their commas from splitting the EXPECT_EQ macro arguments.
template <class Map, class K, class V>
std::vector<K> KeysInOrder(const Map& map)
{
    std::vector<K> keys;
    K k{};
    V v{};
    // There is no increment because GetNextAssoc advances pos itself and leaves it null after the
    // last pair.
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, k, v);
        keys.push_back(k);
    }
    return keys;
}

TEST(CMap, IteratesBucketByBucketNewestFirst)
{
    // Integer keys go to bucket (key >> 4) % 17: 1, 2, 3 and 272 to bucket 0,
    // 16 and 300 to bucket 1.
    CMap<int, int, int, int> map;
    for (int key : {1, 16, 2, 300, 272, 3}) map[key] = key * 10;
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    // Bucket 0 receives 1, 2, 272, 3 in that order and reads back as 3, 272, 2, 1; bucket 1
    // receives 16, then 300, and reads back as 300, 16.
    EXPECT_EQ((KeysInOrder<decltype(map), int, int>(map)), (std::vector<int>{3, 272, 2, 1, 300, 16}));

    // Removing and adding again puts the key at the head of its bucket.
    EXPECT_TRUE(map.RemoveKey(2));
    EXPECT_FALSE(map.RemoveKey(2));
    map.SetAt(2, 20);
    EXPECT_EQ((KeysInOrder<decltype(map), int, int>(map)), (std::vector<int>{2, 3, 272, 1, 300, 16}));
    int value = 0;
    EXPECT_TRUE(map.Lookup(300, value));
    EXPECT_EQ(value, 3000);
    // Key 4 also hashes to bucket 0, which holds four other keys, so the miss depends on comparing
    // the keys themselves.
    EXPECT_FALSE(map.Lookup(4, value));
    EXPECT_EQ(map.GetCount(), 6);

    // Negative keys hash as their 32-bit pattern.
    CMap<int, int, int, int> neg;
    neg[-1] = 1;  // 0x0FFFFFFF % 17 == 15
    // 240 >> 4 is 15, so both keys share bucket 15 and the newer one comes first. An arithmetic
    // shift would keep -1 as 0xFFFFFFFF, which is 0 modulo 17, and the order would flip.
    neg[15 << 4] = 2;
    EXPECT_EQ((KeysInOrder<decltype(neg), int, int>(neg)), (std::vector<int>{15 << 4, -1}));
}

TEST(CMap, StringKeysHashLikeTheLibrary)
{
    // "a" = 97 -> bucket 12, "b" = 98 -> 13, "ab" = 97 * 33 + 98 = 3299 -> 1.
    CMapStringToPtr map;
    int x;
    for (const char16_t* key : {u"a", u"b", u"ab"}) map.SetAt(key, &x);
    std::vector<CString> keys = KeysInOrder<CMapStringToPtr, CString, void*>(map);
    ASSERT_EQ(keys.size(), 3u);
    // Buckets are walked from low to high, so bucket 1 comes before 12 and 13 although its key was
    // added last.
    EXPECT_EQ(keys[0], u"ab");
    EXPECT_EQ(keys[1], u"a");
    EXPECT_EQ(keys[2], u"b");
    EXPECT_EQ(HashKey<LPCWSTR>(u"ab"), 3299u);
    EXPECT_EQ(HashKey<LPCSTR>("\xFF"), static_cast<UINT>(-1));  // 8-bit units are signed
}

TEST(CMap, InitHashTableAndPairsAndEmptyMap)
{
    CMap<UINT, UINT, CString, const CString&> map;
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    EXPECT_EQ(map.PGetFirstAssoc(), nullptr);
    // The size is set while the map is still empty. With 17 buckets, 112 would land in bucket 7
    // and the order would be 0, 16, 112, so the check below shows that 7 is really used.
    map.InitHashTable(7);
    for (UINT key : {0u, 16u, 112u}) map[key] = CString(u"v");  // buckets 0, 1, 0 (112 >> 4 = 7)
    EXPECT_EQ((KeysInOrder<decltype(map), UINT, CString>(map)), (std::vector<UINT>{112, 0, 16}));
    std::vector<UINT> viaPairs;
    for (auto* p = map.PGetFirstAssoc(); p; p = map.PGetNextAssoc(p)) viaPairs.push_back(p->key);
    EXPECT_EQ(viaPairs, (std::vector<UINT>{112, 0, 16}));
    ASSERT_NE(map.PLookup(16), nullptr);
    EXPECT_EQ(map.PLookup(16)->value, u"v");
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
}

TEST(CArray, OutOfRangeAccessRaisesInvalidArgument)
{
    CArray<int, int> a;
    a.SetSize(3);
    struct Case {
        const char* what;
        std::function<void()> f;
        bool raises;
    };
    // The lambdas share one array of three elements and run in table order. SetAtGrow must stay
    // last: once it has grown the array to six, GetAt(3) and SetAt(3) would no longer raise.
    // RemoveAt(2, 2) fails because 2 + 2 passes the end.
    const Case cases[] = {
        {"GetAt(-1)", [&] { (void)a.GetAt(-1); }, true},     {"GetAt(size)", [&] { (void)a.GetAt(3); }, true},
        {"operator[](size)", [&] { (void)a[3]; }, true},     {"ElementAt(9)", [&] { (void)a.ElementAt(9); }, true},
        {"SetAt(3)", [&] { a.SetAt(3, 1); }, true},          {"RemoveAt(2, 2)", [&] { a.RemoveAt(2, 2); }, true},
        {"SetSize(-1)", [&] { a.SetSize(-1); }, true},       {"GetAt(2)", [&] { (void)a.GetAt(2); }, false},
        {"SetAtGrow(5)", [&] { a.SetAtGrow(5, 7); }, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Raises<CInvalidArgException>(c.f), c.raises) << c.what;
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[3], 0);  // grown elements are zero
    EXPECT_EQ(a[5], 7);
}

TEST(CArray, GrowInsertRemoveCopyAppend)
{
    CArray<int, int> a;
    // The size stays 0, so the first Add returns index 0; 16 is the growth step.
    a.SetSize(0, 16);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.Add(i), i);
    a.InsertAt(1, 9, 2);  // 0 9 9 1 2 3 4
    // With seven elements present, inserting at 9 first fills indexes 7 and 8 with zero, and the
    // size becomes 9 + 1 = 10.
    a.InsertAt(9, 5);     // grows: ... 4 0 0 5
    ASSERT_EQ(a.GetSize(), 10);
    EXPECT_EQ(a.GetUpperBound(), 9);
    EXPECT_EQ(a[1], 9);
    EXPECT_EQ(a[3], 1);
    EXPECT_EQ(a[7], 0);
    EXPECT_EQ(a[9], 5);
    a.RemoveAt(1, 2);
    EXPECT_EQ(a[1], 1);
    EXPECT_EQ(a.GetSize(), 8);
    CArray<int, int> b;
    b.Copy(a);
    // Append returns the index where the appended block starts, here the old size 8. So b[8] is a
    // copy of a[0], and b[15] a copy of a[7], which is 5.
    EXPECT_EQ(b.Append(a), 8);
    EXPECT_EQ(b.GetSize(), 16);
    EXPECT_EQ(b[8], 0);
    EXPECT_EQ(b.GetData()[15], 5);

    CStringArray lines;
    lines.Add(CString(u"x"));
    a.Add(a[0]);  // an element of the array itself
    EXPECT_EQ(a[a.GetUpperBound()], 0);
    EXPECT_EQ(lines.GetAt(0), u"x");
}

TEST(CList, PositionsStayValidAcrossRemovals)
{
    CList<int, int> list;
    std::vector<POSITION> pos;
    for (int i = 0; i < 6; ++i) pos.push_back(list.AddTail(i));
    // Taking out 2, then the head 0 and the tail 5, leaves 1, 3 and 4, whose saved positions must
    // still lead to them.
    list.RemoveAt(pos[2]);
    list.RemoveHead();
    list.RemoveTail();
    EXPECT_EQ(list.GetAt(pos[1]), 1);
    EXPECT_EQ(list.GetAt(pos[3]), 3);
    EXPECT_EQ(list.GetAt(pos[4]), 4);
    POSITION before = list.InsertBefore(pos[3], 30);
    POSITION after = list.InsertAfter(pos[4], 40);
    // A null position makes InsertBefore add at the head, so -1 becomes the first element.
    list.InsertBefore(nullptr, -1);
    EXPECT_EQ(list.GetAt(pos[3]), 3);
    std::vector<int> seen;
    for (POSITION p = list.GetHeadPosition(); p;) seen.push_back(list.GetNext(p));
    EXPECT_EQ(seen, (std::vector<int>{-1, 1, 30, 3, 4, 40}));
    seen.clear();
    for (POSITION p = list.GetTailPosition(); p;) seen.push_back(list.GetPrev(p));
    EXPECT_EQ(seen, (std::vector<int>{40, 4, 3, 30, 1, -1}));
    EXPECT_EQ(list.Find(30), before);
    // With a position given, Find looks only beyond it: 40 lies after 30 and is found, while 1
    // lies before it and is not.
    EXPECT_EQ(list.Find(40, before), after);
    EXPECT_EQ(list.Find(1, before), nullptr);
    EXPECT_EQ(list.FindIndex(2), before);
    // Indexes start at zero, so 6 is one past the last of the six elements and gives null.
    EXPECT_EQ(list.FindIndex(6), nullptr);
    list.SetAt(before, 31);
    EXPECT_EQ(list.GetAt(before), 31);
    EXPECT_EQ(list.GetCount(), 6);
    list.RemoveAll();
    EXPECT_TRUE(Raises<CInvalidArgException>([&] { list.RemoveHead(); }));
    EXPECT_TRUE(Raises<CInvalidArgException>([&] { (void)list.GetTail(); }));
    EXPECT_TRUE(Raises<CInvalidArgException>([&] { (void)list.GetAt(nullptr); }));
}

struct Item {
    int id;
};

TEST(CTypedPtrList, TypedAccessOverPointerList)
{
    Item a{1}, b{2};
    // The wrapper hands back Item* without casts at the call site. It does not own the items,
    // which live on the stack here.
    CTypedPtrList<CPtrList, Item*> list;
    list.AddTail(&a);
    POSITION pb = list.AddTail(&b);
    EXPECT_EQ(list.GetHead()->id, 1);
    EXPECT_EQ(list.GetAt(pb)->id, 2);
    EXPECT_EQ(list.Find(&b), pb);
    POSITION p = list.GetHeadPosition();
    Item* first = list.GetNext(p);
    EXPECT_EQ(first, &a);
    EXPECT_EQ(list.RemoveTail(), &b);

    CTypedPtrArray<CPtrArray, Item*> arr;
    arr.Add(&b);
    EXPECT_EQ(arr[0]->id, 2);
    CTypedPtrMap<CMapPtrToPtr, Item*, Item*> map;
    map.SetAt(&a, &b);
    Item* found = nullptr;
    EXPECT_TRUE(map.Lookup(&a, found));
    EXPECT_EQ(found, &b);

    CTypedPtrMap<CMapStringToPtr, CString, Item*> byName;
    byName[CString(u"b")] = &b;
    CString name;
    POSITION pos = byName.GetStartPosition();
    // The map holds one pair, so fetching it also sets pos to null, the end signal that
    // KeysInOrder relies on.
    byName.GetNextAssoc(pos, name, found);
    EXPECT_EQ(name, u"b");
    EXPECT_EQ(found->id, 2);
    EXPECT_EQ(pos, nullptr);
}

}  // namespace

namespace {

// Elements that are objects with strings serialise through their own
// Serialize; plain structures bit by bit.
struct CNamed : public CObject {
    CString name;
    int level = 0;
    void Serialize(CArchive& ar) override
    {
        // Both branches must handle name before level, because the stream holds the bare values
        // with nothing to tell them apart.
        if (ar.IsStoring())
            ar << name << level;
        else
            ar >> name >> level;
    }
};

// A WORD and two BYTEs fill four bytes without padding, which is the record size counted in the
// length check below.
struct SPlain {
    WORD a;
    BYTE b;
    BYTE c;
};

TEST(CollectionElements, ObjectsAndPlainRecordsRoundTrip)
{
    CArray<CNamed, const CNamed&> named;
    named.SetSize(2);
    named[0].name = u"x";
    named[1].level = 9;
    CList<SPlain, const SPlain&> plain;
    plain.AddTail(SPlain{0x1234, 5, 6});
    CMemFile file;
    {
        // The archive buffers its output and its destructor writes the rest to the file, so this
        // scope has to end before the length is read.
        CArchive ar(&file, CArchive::store);
        named.Serialize(ar);
        plain.Serialize(ar);
    }
    // A wide string costs four bytes of length prefix plus two per character, so "x" takes 6 and
    // the empty string 4. The element counts take two bytes and a level four.
    EXPECT_EQ(file.GetLength(), 2u + (6 + 4) + (4 + 4) + 2u + 4u);  // count, "x" and 9, empty and 9, count, record
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CArray<CNamed, const CNamed&> named2;
    CList<SPlain, const SPlain&> plain2;
    // Loading must follow the order of storing, since nothing in the stream marks where the array
    // ends and the list begins.
    named2.Serialize(ar);
    plain2.Serialize(ar);
    ASSERT_EQ(named2.GetSize(), 2);
    EXPECT_EQ(named2[0].name, u"x");
    EXPECT_EQ(named2[1].level, 9);
    ASSERT_EQ(plain2.GetCount(), 1);
    EXPECT_EQ(plain2.GetHead().a, 0x1234);
    EXPECT_EQ(plain2.GetHead().c, 6);
}

}  // namespace

// The serial macros let a loading archive create objects of this class from the class name in the
// stream, which needs a default constructor.
class CListed : public CObject {
    DECLARE_SERIAL(CListed)
public:
    int id = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << id;
        else
            ar >> id;
    }
};

IMPLEMENT_SERIAL(CListed, CObject, 1)

namespace {

TEST(CollectionElements, TypedObjectListStoresObjects)
{
    CTypedPtrList<CObList, CListed*> list;
    CListed a, b;
    a.id = 1;
    b.id = 2;
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&a);  // the same object again: stored as a reference
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CTypedPtrList<CObList, CListed*> loaded;
    loaded.Serialize(ar);
    ASSERT_EQ(loaded.GetCount(), 3);
    POSITION pos = loaded.GetHeadPosition();
    CListed* first = loaded.GetNext(pos);
    CListed* second = loaded.GetNext(pos);
    CListed* third = loaded.GetNext(pos);
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(first, third);
    // The loaded list does not delete its objects. The third entry is the same pointer as the
    // first, so there are two objects to free, not three.
    delete first;
    delete second;
}

}  // namespace
