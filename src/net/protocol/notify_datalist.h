// The records of the data-list answers of the user-interface category and
// their readers. The answer's 16-bit list kind selects the record; its
// reader decodes the rest of the message, from offset 0, into a record the
// caller has cleared to zero, and the record travels to the data-list
// handlers inside a CUINotifyObj.
//
// Members are named by their type and their place in the wire order of
// their record or entry (m_w3 is the third field, a 16-bit value). Counted
// lists keep their count; a count above a list's room is a malformed
// message (-2) and nothing of the list is written. Texts keep their bytes
// with a terminating zero; the consumer converts them.
#pragma once

#include "win32/windef.h"

class CMsgReader;

// A list read as a count byte and that many entries; room for N.
template <class T, int N>
struct SDataListOf {
    enum : int { ROOM = N };
    BYTE m_byCount;
    T m_items[N];
};

// A text of at most N bytes with its terminating zero.
template <int N>
struct SDataListText {
    enum : int { ROOM = N };
    char m_szText[N + 1];
};

// The marshalling layer's counted array of 32-bit values; room for N.
template <int N>
struct SDataListDwords {
    enum : int { ROOM = N };
    DWORD m_dwCount;
    DWORD m_dwValue[N];
};

// The marshalling layer's counted array of 16-bit values, its count kept as
// a byte; room for N.
template <int N>
struct SDataListWords {
    enum : int { ROOM = N };
    BYTE m_byCount;
    WORD m_wValue[N];
};

// The room of lists whose count byte the data lists do not bound otherwise:
// every count a byte can carry.
enum : int { DATALIST_ANY = 255 };

// Three 32-bit values, the most common list entry.
struct SDataListTriple {
    DWORD m_dw[3];
    template <class V> void Visit(V& v) { v.Fields(m_dw); }
};

// The six-slot block: presence bits, then each present slot.
struct SSixSlotBlock {
    struct SSlot {
        DWORD m_dw1;
        BYTE m_by2[6];
        WORD m_w3;
        BYTE m_by4;
        DWORD m_dw5;
        BYTE m_by6;
        struct SPair {
            WORD m_w1;
            BYTE m_by2;
        } m_pair7[3];
    };
    BYTE m_byPresence;
    SSlot m_slot[6];
};

struct SDataList1 {
    struct SEntry {
        BYTE m_by1;
        WORD m_w2;
        BYTE m_by3;
        BYTE m_by4;
        template <class V> void Visit(V& v) { v.Fields(m_by1, m_w2, m_by3, m_by4); }
    };
    DWORD m_dw1;
    WORD m_w2;
    WORD m_w3;
    BYTE m_by4;
    SDataListOf<SEntry, DATALIST_ANY> m_list5;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_w2, m_w3, m_by4, m_list5); }
};

struct SDataList2 {
    BYTE m_by1;
    WORD m_w2;
    WORD m_w3;
    WORD m_w4;
    WORD m_w5;
    BYTE m_by6;
    WORD m_w7;
    BYTE m_by8;
    DWORD m_dw9;
    template <class V> void Visit(V& v) { v.Fields(m_by1, m_w2, m_w3, m_w4, m_w5, m_by6, m_w7, m_by8, m_dw9); }
};

struct SDataList3 {
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list1;
    BYTE m_by2;
    template <class V> void Visit(V& v) { v.Fields(m_list1, m_by2); }
};

struct SDataList5 {
    struct SEntry {
        BYTE m_by1;
        BYTE m_by2;
        BYTE m_by3;
        WORD m_w4;
        template <class V> void Visit(V& v) { v.Fields(m_by1, m_by2, m_by3, m_w4); }
    };
    DWORD m_dw1;
    BYTE m_by2[5];
    SDataListDwords<91> m_array3;
    BYTE m_by4;
    SDataListOf<SEntry, DATALIST_ANY> m_list5;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_array3, m_by4, m_list5); }
};

struct SDataList6 {
    DWORD m_dw1;
    BYTE m_by2[4];
    SDataListDwords<91> m_array3;
    BYTE m_by4;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_array3, m_by4); }
};

struct SDataList7 {
    DWORD m_dw1;
    BYTE m_by2[3];
    SDataListOf<BYTE, 3> m_list3;
    BYTE m_by4;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_list3, m_by4); }
};

// The two 16-bit values m_w6 are on the wire only when the first value of
// the array is an item of kind 7.
struct SDataList8 {
    DWORD m_dw1;
    BYTE m_by2;
    SDataListDwords<200> m_array3;
    DWORD m_dw4;
    BYTE m_by5;
    WORD m_w6[2];
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list7;
    BYTE m_by8;
    BYTE m_by9;
};

struct SDataList9 {
    DWORD m_dw1;
    BYTE m_by2;
    DWORD m_dw3;
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list4;
    BYTE m_by5;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_dw3, m_list4, m_by5); }
};

struct SDataList10 {
    DWORD m_dw1;
    DWORD m_dw2;
    BYTE m_by3[6];
    SDataListOf<BYTE, 101> m_list4;
    WORD m_w5[4];
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_dw2, m_by3, m_list4, m_w5); }
};

struct SDataList11 {
    DWORD m_dw1[4];
    WORD m_w2[2];
    BYTE m_by3[2];
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_w2, m_by3); }
};

// The ten trailing 16-bit values arrive in the member order 1, 4, 2, 3, 5,
// 7, 8, 6, 9, 10 of m_w8.
struct SDataList12 {
    struct SEntry {
        BYTE m_by1;
        WORD m_w2[4];
        template <class V> void Visit(V& v) { v.Fields(m_by1, m_w2); }
    };
    DWORD m_dw1;
    BYTE m_by2;
    WORD m_w3[3];
    DWORD m_dw4;
    BYTE m_by5[2];
    SEntry m_entry6[5];
    WORD m_w8[10];
};

struct SDataList13 {
    WORD m_w1[11];
    BYTE m_by2;
    WORD m_w3;
    WORD m_w4[5];
    BYTE m_by5;
    template <class V> void Visit(V& v) { v.Fields(m_w1, m_by2, m_w3, m_w4, m_by5); }
};

struct SDataList14 {
    struct SPair {
        WORD m_w1;
        WORD m_w2;
        template <class V> void Visit(V& v) { v.Fields(m_w1, m_w2); }
    };
    DWORD m_dw1;
    WORD m_w2[2];
    BYTE m_by3;
    WORD m_w4[3];
    BYTE m_by5;
    SPair m_pair6[4];
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_w2, m_by3, m_w4, m_by5, m_pair6); }
};

struct SDataList15 {
    BYTE m_by1[3];
    WORD m_w2;
    SDataListOf<BYTE, 3> m_list3;
    BYTE m_by4;
    template <class V> void Visit(V& v) { v.Fields(m_by1, m_w2, m_list3, m_by4); }
};

struct SDataList16 {
    DWORD m_dw1;
    WORD m_w2[6];
    BYTE m_by3[2];
    SDataListOf<SDataListTriple, 15> m_list4;
    BYTE m_by5;
    SDataListOf<BYTE, 10> m_list6;
    BYTE m_by7;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_w2, m_by3, m_list4, m_by5, m_list6, m_by7); }
};

struct SDataList17 {
    DWORD m_dw1;
    WORD m_w2[6];
    BYTE m_by3[2];
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list4;
    BYTE m_by5;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_w2, m_by3, m_list4, m_by5); }
};

struct SDataList18 {
    struct SEntry {
        DWORD m_dw1;
        DWORD m_dw2;
        BYTE m_by3;
        WORD m_w4;
        template <class V> void Visit(V& v) { v.Fields(m_dw1, m_dw2, m_by3, m_w4); }
    };
    SDataListOf<SEntry, 10> m_list1;
    SDataListOf<SEntry, DATALIST_ANY> m_list2;
    template <class V> void Visit(V& v) { v.Fields(m_list1, m_list2); }
};

struct SDataList19 {
    DWORD m_dw1;
    BYTE m_by2;
    DWORD m_dw3[3];
    SSixSlotBlock m_block4;
    BYTE m_by5;
    SDataListDwords<50> m_array6;
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list7;
    BYTE m_by8;
    BYTE m_by9;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_dw3, m_block4, m_by5, m_array6, m_list7, m_by8, m_by9); }
};

struct SDataList20 {
    DWORD m_dw1;
    BYTE m_by2;
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list3;
    BYTE m_by4;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_list3, m_by4); }
};

struct SDataList21 {
    SDataListWords<10> m_array1;
    BYTE m_by2;
    DWORD m_dw3;
    BYTE m_by4;
    template <class V> void Visit(V& v) { v.Fields(m_array1, m_by2, m_dw3, m_by4); }
};

struct SDataList22 {
    struct SEntry {
        struct SPart {
            WORD m_w1;
            BYTE m_by2;
            BYTE m_by3;
            template <class V> void Visit(V& v) { v.Fields(m_w1, m_by2, m_by3); }
        };
        WORD m_w1;
        BYTE m_by2;
        BYTE m_by3;
        DWORD m_dw4;
        BYTE m_by5[3];
        SPart m_part6[2];
        BYTE m_by7;
        BYTE m_by8;
        WORD m_w9;
        BYTE m_by10;
        template <class V> void Visit(V& v) { v.Fields(m_w1, m_by2, m_by3, m_dw4, m_by5, m_part6, m_by7, m_by8, m_w9, m_by10); }
    };
    DWORD m_dw1;
    BYTE m_by2[2];
    BYTE m_by3[3];
    SDataListOf<SEntry, DATALIST_ANY> m_list4;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_by3, m_list4); }
};

struct SDataList23 {
    struct SEntry {
        WORD m_w1;
        BYTE m_by2[5];
        WORD m_w3;
        WORD m_w4;
        BYTE m_by5;
        template <class V> void Visit(V& v) { v.Fields(m_w1, m_by2, m_w3, m_w4, m_by5); }
    };
    BYTE m_by1[2];
    SDataListOf<SEntry, DATALIST_ANY> m_list2;
    template <class V> void Visit(V& v) { v.Fields(m_by1, m_list2); }
};

struct SDataList24 {
    DWORD m_dw1[2];
    template <class V> void Visit(V& v) { v.Fields(m_dw1); }
};

struct SDataList25 {
    struct SEntry {
        BYTE m_by1;
        DWORD m_dw2;
        WORD m_w3[10];
        WORD m_w4;
        WORD m_w5;
        BYTE m_by6[3];
        BYTE m_by7;
        template <class V> void Visit(V& v) { v.Fields(m_by1, m_dw2, m_w3, m_w4, m_w5, m_by6, m_by7); }
    };
    DWORD m_dw1;
    BYTE m_by2[3];
    WORD m_w3;
    SDataListOf<SEntry, DATALIST_ANY> m_list4;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_w3, m_list4); }
};

struct SDataList26 {
    SDataListText<90> m_text1;
    BYTE m_by2;
    DWORD m_dw3;
    SDataListText<769> m_text4;
    BYTE m_by5;
    template <class V> void Visit(V& v) { v.Fields(m_text1, m_by2, m_dw3, m_text4, m_by5); }
};

struct SDataList27 {
    WORD m_w1;
    BYTE m_by2;
    SDataListOf<SDataListTriple, 50> m_list3;
    BYTE m_by4;
    template <class V> void Visit(V& v) { v.Fields(m_w1, m_by2, m_list3, m_by4); }
};

struct SDataList28 {
    DWORD m_dw1;
    WORD m_w2[4];
    WORD m_w3[4][4];
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_w2, m_w3); }
};

struct SDataList29 {
    WORD m_w1[3];
    template <class V> void Visit(V& v) { v.Fields(m_w1); }
};

struct SDataListByteByteDword {
    BYTE m_by1;
    BYTE m_by2;
    DWORD m_dw3;
    template <class V> void Visit(V& v) { v.Fields(m_by1, m_by2, m_dw3); }
};

struct SDataList30 {
    DWORD m_dw1;
    BYTE m_by2[3];
    DWORD m_dw3[2];
    SDataListOf<SDataListByteByteDword, DATALIST_ANY> m_list4;
    BYTE m_by5;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_dw3, m_list4, m_by5); }
};

struct SDataList31 {
    struct SEntry {
        SDataListText<63> m_text1;
        DWORD m_dw2;
        template <class V> void Visit(V& v) { v.Fields(m_text1, m_dw2); }
    };
    SDataListOf<SEntry, 5> m_list1;
    DWORD m_dw2;
    BYTE m_by3[3];
    DWORD m_dw4;
    SDataListOf<SDataListByteByteDword, DATALIST_ANY> m_list5;
    template <class V> void Visit(V& v) { v.Fields(m_list1, m_dw2, m_by3, m_dw4, m_list5); }
};

// The entries of kind 33 and their inner lists have no room stated on the
// wire; these bound them.
struct SDataList33 {
    enum : int { ENTRIES = 100, INNER = 20 };
    struct SEntry {
        WORD m_w1;
        WORD m_w2;
        DWORD m_dw3;
        BYTE m_by4;
        BYTE m_by5;
        SDataListOf<SDataListByteByteDword, INNER> m_list6;
        template <class V> void Visit(V& v) { v.Fields(m_w1, m_w2, m_dw3, m_by4, m_by5, m_list6); }
    };
    BYTE m_by1;
    WORD m_w2;
    SDataListOf<SEntry, ENTRIES> m_list3;
    template <class V> void Visit(V& v) { v.Fields(m_by1, m_w2, m_list3); }
};

struct SDataList34 {
    struct SEntry {
        WORD m_w1;
        WORD m_w2;
        template <class V> void Visit(V& v) { v.Fields(m_w1, m_w2); }
    };
    BYTE m_by1;
    WORD m_w2;
    SDataListOf<SEntry, DATALIST_ANY> m_list3;
    template <class V> void Visit(V& v) { v.Fields(m_by1, m_w2, m_list3); }
};

struct SDataList36 {
    DWORD m_dw1[3];
    template <class V> void Visit(V& v) { v.Fields(m_dw1); }
};

struct SDataList37 {
    DWORD m_dw1[4];
    template <class V> void Visit(V& v) { v.Fields(m_dw1); }
};

struct SDataList38 {
    DWORD m_dw1;
    BYTE m_by2;
    DWORD m_dw3[20][2];
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_dw3); }
};

struct SDataList39 {
    DWORD m_dw1[2];
    BYTE m_by2[2];
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list3;
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list4;
    BYTE m_by5[2];
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_list3, m_list4, m_by5); }
};

struct SDataList40 {
    struct SEntry {
        WORD m_w1;
        BYTE m_by2;
        template <class V> void Visit(V& v) { v.Fields(m_w1, m_by2); }
    };
    DWORD m_dw1[2];
    SDataListOf<SEntry, DATALIST_ANY> m_list2;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_list2); }
};

struct SDataList41 {
    BYTE m_by1[2];
    WORD m_w2;
    SDataListText<72> m_text3;
    SDataListText<60> m_text4;
    template <class V> void Visit(V& v) { v.Fields(m_by1, m_w2, m_text3, m_text4); }
};

// ---- Window records of the user-interface notifications ---------------------

struct SDataList43 {
    DWORD m_dw1[2];
    template <class V> void Visit(V& v) { v.Fields(m_dw1); }
};

struct SDataList51 {
    SDataListText<72> m_text1;
    BYTE m_by2;
    template <class V> void Visit(V& v) { v.Fields(m_text1, m_by2); }
};

// Types 57 and 58.
struct SDataList57 {
    struct SEntry {
        DWORD m_dw1;
        BYTE m_by2[4];
        template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2); }
    };
    SDataListOf<SEntry, 5> m_list1;
    template <class V> void Visit(V& v) { v.Fields(m_list1); }
};
using SDataList58 = SDataList57;

struct SDataList67 {
    DWORD m_dw1;
    BYTE m_by2;
    SDataListOf<SDataListTriple, 50> m_list3;
    BYTE m_by4;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_list3, m_by4); }
};

struct SDataList79 {
    struct SEntry {
        BYTE m_by1[2];
        template <class V> void Visit(V& v) { v.Fields(m_by1); }
    };
    DWORD m_dw1[2];
    BYTE m_by2[5];
    SDataListOf<SEntry, 101> m_list3;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_list3); }
};

struct SDataList80 {
    DWORD m_dw1[2];
    BYTE m_by2[3];
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2); }
};

struct SDataList81 {
    struct SEntry {
        DWORD m_dw1;
        BYTE m_by2[6];
        template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2); }
    };
    DWORD m_dw1;
    BYTE m_by2[6];
    SDataListOf<SEntry, 50> m_list3;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_list3); }
};

struct SDataList83 {
    BYTE m_by1;
    DWORD m_dw2[2];
    template <class V> void Visit(V& v) { v.Fields(m_by1, m_dw2); }
};

// Types 4, 32 and 62.
struct SDataList4 {
    struct SEntry {
        BYTE m_by1;
        WORD m_w2[4];
        template <class V> void Visit(V& v) { v.Fields(m_by1, m_w2); }
    };
    SDataListOf<SEntry, 20> m_list1;
    WORD m_w2;
    BYTE m_by3[5];
    template <class V> void Visit(V& v) { v.Fields(m_list1, m_w2, m_by3); }
};
using SDataList32 = SDataList4;
using SDataList62 = SDataList4;

struct SDataList60 {
    struct SEntry {
        SDataListText<63> m_text1;
        DWORD m_dw2;
        template <class V> void Visit(V& v) { v.Fields(m_text1, m_dw2); }
    };
    DWORD m_dw1[4];
    BYTE m_by2[2];
    DWORD m_dw3;
    SEntry m_entry4[10];
    BYTE m_by5[5];
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_dw3, m_entry4, m_by5); }
};

struct SDataList66 {
    DWORD m_dw1;
    BYTE m_by2;
    SDataListOf<WORD, 200> m_list3;
    BYTE m_by4[5];
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2, m_list3, m_by4); }
};

struct SDataList71 {
    DWORD m_dw1[2];
    WORD m_w2[6];
    BYTE m_by3[9];
    WORD m_w4[2];
    BYTE m_by5;
    SDataListOf<SDataListTriple, 50> m_list6;
    BYTE m_by7;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_w2, m_by3, m_w4, m_by5, m_list6, m_by7); }
};

struct SDataList72 {
    struct SEntry {
        DWORD m_dw1;
        BYTE m_by2[2];
        template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2); }
    };
    DWORD m_dw1;
    WORD m_w2[5];
    SDataListOf<SDataListTriple, 15> m_list3;
    BYTE m_by4;
    SDataListOf<SEntry, 15> m_list5;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_w2, m_list3, m_by4, m_list5); }
};

struct SDataList77 {
    struct SEntry {
        struct SPart {
            DWORD m_dw1;
            BYTE m_by2;
            template <class V> void Visit(V& v) { v.Fields(m_dw1, m_by2); }
        };
        WORD m_w1[2];
        BYTE m_by2[2];
        SDataListOf<SPart, 3> m_list3;
        template <class V> void Visit(V& v) { v.Fields(m_w1, m_by2, m_list3); }
    };
    DWORD m_dw1;
    SDataListOf<SEntry, 100> m_list2;
    template <class V> void Visit(V& v) { v.Fields(m_dw1, m_list2); }
};

// The key count is the first of the two bytes after the four 16-bit
// values; the keys follow the second.
struct SDataList78 {
    DWORD m_dw1;
    WORD m_w2[4];
    BYTE m_byCount;
    BYTE m_by4;
    SDataListTriple m_key[50];
};

// The size of the record of a list kind; 0 for a kind without a reader
// here (35, 42 and the other types not listed here).
int GetDataListRecordSize(int kind);
// Reads the record of a list kind from data (length bytes, from offset 0)
// into record, which holds GetDataListRecordSize(kind) bytes cleared to
// zero: 1 when read completely, else the negative code of the first failed
// read (the record keeps what was read before it); -1 for a kind without a
// reader.
int ReadDataListRecord(int kind, const BYTE* data, int length, void* record);
// The six-slot block at position: the position after it, or the negative
// code of the failed read.
int ReadSixSlotBlock(const BYTE* data, int length, int position, SSixSlotBlock* block);
