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

#include "net/protocol/itemrecord.h"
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
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw);
    }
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
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_by1, m_w2, m_by3, m_by4);
        }
    };
    DWORD m_dw1;
    WORD m_w2;
    WORD m_w3;
    BYTE m_by4;
    SDataListOf<SEntry, DATALIST_ANY> m_list5;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_w2, m_w3, m_by4, m_list5);
    }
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
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_w2, m_w3, m_w4, m_w5, m_by6, m_w7, m_by8, m_dw9);
    }
};

struct SDataList3 {
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list1;
    BYTE m_by2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_list1, m_by2);
    }
};

struct SDataList5 {
    struct SEntry {
        BYTE m_by1;
        BYTE m_by2;
        BYTE m_by3;
        WORD m_w4;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_by1, m_by2, m_by3, m_w4);
        }
    };
    DWORD m_dw1;
    BYTE m_by2[5];
    SDataListDwords<91> m_array3;
    BYTE m_by4;
    SDataListOf<SEntry, DATALIST_ANY> m_list5;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_array3, m_by4, m_list5);
    }
};

struct SDataList6 {
    DWORD m_dw1;
    BYTE m_by2[4];
    SDataListDwords<91> m_array3;
    BYTE m_by4;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_array3, m_by4);
    }
};

struct SDataList7 {
    DWORD m_dw1;
    BYTE m_by2[3];
    SDataListOf<BYTE, 3> m_list3;
    BYTE m_by4;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_list3, m_by4);
    }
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
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_dw3, m_list4, m_by5);
    }
};

struct SDataList10 {
    DWORD m_dw1;
    DWORD m_dw2;
    BYTE m_by3[6];
    SDataListOf<BYTE, 101> m_list4;
    WORD m_w5[4];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_dw2, m_by3, m_list4, m_w5);
    }
};

struct SDataList11 {
    DWORD m_dw1[4];
    WORD m_w2[2];
    BYTE m_by3[2];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_w2, m_by3);
    }
};

// The ten trailing 16-bit values arrive in the member order 1, 4, 2, 3, 5,
// 7, 8, 6, 9, 10 of m_w8.
struct SDataList12 {
    struct SEntry {
        BYTE m_by1;
        WORD m_w2[4];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_by1, m_w2);
        }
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
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_w1, m_by2, m_w3, m_w4, m_by5);
    }
};

struct SDataList14 {
    struct SPair {
        WORD m_w1;
        WORD m_w2;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_w1, m_w2);
        }
    };
    DWORD m_dw1;
    WORD m_w2[2];
    BYTE m_by3;
    WORD m_w4[3];
    BYTE m_by5;
    SPair m_pair6[4];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_w2, m_by3, m_w4, m_by5, m_pair6);
    }
};

struct SDataList15 {
    BYTE m_by1[3];
    WORD m_w2;
    SDataListOf<BYTE, 3> m_list3;
    BYTE m_by4;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_w2, m_list3, m_by4);
    }
};

struct SDataList16 {
    DWORD m_dw1;
    WORD m_w2[6];
    BYTE m_by3[2];
    SDataListOf<SDataListTriple, 15> m_list4;
    BYTE m_by5;
    SDataListOf<BYTE, 10> m_list6;
    BYTE m_by7;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_w2, m_by3, m_list4, m_by5, m_list6, m_by7);
    }
};

struct SDataList17 {
    DWORD m_dw1;
    WORD m_w2[6];
    BYTE m_by3[2];
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list4;
    BYTE m_by5;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_w2, m_by3, m_list4, m_by5);
    }
};

struct SDataList18 {
    struct SEntry {
        DWORD m_dw1;
        DWORD m_dw2;
        BYTE m_by3;
        WORD m_w4;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_dw1, m_dw2, m_by3, m_w4);
        }
    };
    SDataListOf<SEntry, 10> m_list1;
    SDataListOf<SEntry, DATALIST_ANY> m_list2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_list1, m_list2);
    }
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
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_dw3, m_block4, m_by5, m_array6, m_list7, m_by8, m_by9);
    }
};

struct SDataList20 {
    DWORD m_dw1;
    BYTE m_by2;
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list3;
    BYTE m_by4;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_list3, m_by4);
    }
};

struct SDataList21 {
    SDataListWords<10> m_array1;
    BYTE m_by2;
    DWORD m_dw3;
    BYTE m_by4;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_array1, m_by2, m_dw3, m_by4);
    }
};

struct SDataList22 {
    struct SEntry {
        struct SPart {
            WORD m_w1;
            BYTE m_by2;
            BYTE m_by3;
            template <class V>
            void Visit(V& v)
            {
                v.Fields(m_w1, m_by2, m_by3);
            }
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
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_w1, m_by2, m_by3, m_dw4, m_by5, m_part6, m_by7, m_by8, m_w9, m_by10);
        }
    };
    DWORD m_dw1;
    BYTE m_by2[2];
    BYTE m_by3[3];
    SDataListOf<SEntry, DATALIST_ANY> m_list4;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_by3, m_list4);
    }
};

struct SDataList23 {
    struct SEntry {
        WORD m_w1;
        BYTE m_by2[5];
        WORD m_w3;
        WORD m_w4;
        BYTE m_by5;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_w1, m_by2, m_w3, m_w4, m_by5);
        }
    };
    BYTE m_by1[2];
    SDataListOf<SEntry, DATALIST_ANY> m_list2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_list2);
    }
};

struct SDataList24 {
    DWORD m_dw1[2];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1);
    }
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
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_by1, m_dw2, m_w3, m_w4, m_w5, m_by6, m_by7);
        }
    };
    DWORD m_dw1;
    BYTE m_by2[3];
    WORD m_w3;
    SDataListOf<SEntry, DATALIST_ANY> m_list4;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_w3, m_list4);
    }
};

struct SDataList26 {
    SDataListText<90> m_text1;
    BYTE m_by2;
    DWORD m_dw3;
    SDataListText<769> m_text4;
    BYTE m_by5;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_text1, m_by2, m_dw3, m_text4, m_by5);
    }
};

struct SDataList27 {
    WORD m_w1;
    BYTE m_by2;
    SDataListOf<SDataListTriple, 50> m_list3;
    BYTE m_by4;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_w1, m_by2, m_list3, m_by4);
    }
};

struct SDataList28 {
    DWORD m_dw1;
    WORD m_w2[4];
    WORD m_w3[4][4];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_w2, m_w3);
    }
};

struct SDataList29 {
    WORD m_w1[3];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_w1);
    }
};

struct SDataListByteByteDword {
    BYTE m_by1;
    BYTE m_by2;
    DWORD m_dw3;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_by2, m_dw3);
    }
};

struct SDataList30 {
    DWORD m_dw1;
    BYTE m_by2[3];
    DWORD m_dw3[2];
    SDataListOf<SDataListByteByteDword, DATALIST_ANY> m_list4;
    BYTE m_by5;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_dw3, m_list4, m_by5);
    }
};

struct SDataList31 {
    struct SEntry {
        SDataListText<63> m_text1;
        DWORD m_dw2;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_text1, m_dw2);
        }
    };
    SDataListOf<SEntry, 5> m_list1;
    DWORD m_dw2;
    BYTE m_by3[3];
    DWORD m_dw4;
    SDataListOf<SDataListByteByteDword, DATALIST_ANY> m_list5;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_list1, m_dw2, m_by3, m_dw4, m_list5);
    }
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
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_w1, m_w2, m_dw3, m_by4, m_by5, m_list6);
        }
    };
    BYTE m_by1;
    WORD m_w2;
    SDataListOf<SEntry, ENTRIES> m_list3;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_w2, m_list3);
    }
};

struct SDataList34 {
    struct SEntry {
        WORD m_w1;
        WORD m_w2;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_w1, m_w2);
        }
    };
    BYTE m_by1;
    WORD m_w2;
    SDataListOf<SEntry, DATALIST_ANY> m_list3;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_w2, m_list3);
    }
};

struct SDataList36 {
    DWORD m_dw1[3];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1);
    }
};

struct SDataList37 {
    DWORD m_dw1[4];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1);
    }
};

struct SDataList38 {
    DWORD m_dw1;
    BYTE m_by2;
    DWORD m_dw3[20][2];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_dw3);
    }
};

struct SDataList39 {
    DWORD m_dw1[2];
    BYTE m_by2[2];
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list3;
    SDataListOf<SDataListTriple, DATALIST_ANY> m_list4;
    BYTE m_by5[2];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_list3, m_list4, m_by5);
    }
};

struct SDataList40 {
    struct SEntry {
        WORD m_w1;
        BYTE m_by2;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_w1, m_by2);
        }
    };
    DWORD m_dw1[2];
    SDataListOf<SEntry, DATALIST_ANY> m_list2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_list2);
    }
};

struct SDataList41 {
    BYTE m_by1[2];
    WORD m_w2;
    SDataListText<72> m_text3;
    SDataListText<60> m_text4;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_w2, m_text3, m_text4);
    }
};

// ---- Window records of the user-interface notifications ---------------------

struct SDataList43 {
    DWORD m_dw1[2];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1);
    }
};

struct SDataList51 {
    SDataListText<72> m_text1;
    BYTE m_by2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_text1, m_by2);
    }
};

// Types 57 and 58.
struct SDataList57 {
    struct SEntry {
        DWORD m_dw1;
        BYTE m_by2[4];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_dw1, m_by2);
        }
    };
    SDataListOf<SEntry, 5> m_list1;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_list1);
    }
};
using SDataList58 = SDataList57;

struct SDataList67 {
    DWORD m_dw1;
    BYTE m_by2;
    SDataListOf<SDataListTriple, 50> m_list3;
    BYTE m_by4;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_list3, m_by4);
    }
};

struct SDataList79 {
    struct SEntry {
        BYTE m_by1[2];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_by1);
        }
    };
    DWORD m_dw1[2];
    BYTE m_by2[5];
    SDataListOf<SEntry, 101> m_list3;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_list3);
    }
};

struct SDataList80 {
    DWORD m_dw1[2];
    BYTE m_by2[3];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2);
    }
};

struct SDataList81 {
    struct SEntry {
        DWORD m_dw1;
        BYTE m_by2[6];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_dw1, m_by2);
        }
    };
    DWORD m_dw1;
    BYTE m_by2[6];
    SDataListOf<SEntry, 50> m_list3;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_list3);
    }
};

struct SDataList83 {
    BYTE m_by1;
    DWORD m_dw2[2];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_dw2);
    }
};

// Types 4, 32 and 62.
struct SDataList4 {
    struct SEntry {
        BYTE m_by1;
        WORD m_w2[4];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_by1, m_w2);
        }
    };
    SDataListOf<SEntry, 20> m_list1;
    WORD m_w2;
    BYTE m_by3[5];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_list1, m_w2, m_by3);
    }
};
using SDataList32 = SDataList4;
using SDataList62 = SDataList4;

struct SDataList60 {
    struct SEntry {
        SDataListText<63> m_text1;
        DWORD m_dw2;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_text1, m_dw2);
        }
    };
    DWORD m_dw1[4];
    BYTE m_by2[2];
    DWORD m_dw3;
    SEntry m_entry4[10];
    BYTE m_by5[5];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_dw3, m_entry4, m_by5);
    }
};

struct SDataList66 {
    DWORD m_dw1;
    BYTE m_by2;
    SDataListOf<WORD, 200> m_list3;
    BYTE m_by4[5];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_list3, m_by4);
    }
};

struct SDataList71 {
    DWORD m_dw1[2];
    WORD m_w2[6];
    BYTE m_by3[9];
    WORD m_w4[2];
    BYTE m_by5;
    SDataListOf<SDataListTriple, 50> m_list6;
    BYTE m_by7;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_w2, m_by3, m_w4, m_by5, m_list6, m_by7);
    }
};

struct SDataList72 {
    struct SEntry {
        DWORD m_dw1;
        BYTE m_by2[2];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_dw1, m_by2);
        }
    };
    DWORD m_dw1;
    WORD m_w2[5];
    SDataListOf<SDataListTriple, 15> m_list3;
    BYTE m_by4;
    SDataListOf<SEntry, 15> m_list5;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_w2, m_list3, m_by4, m_list5);
    }
};

struct SDataList77 {
    struct SEntry {
        struct SPart {
            DWORD m_dw1;
            BYTE m_by2;
            template <class V>
            void Visit(V& v)
            {
                v.Fields(m_dw1, m_by2);
            }
        };
        WORD m_w1[2];
        BYTE m_by2[2];
        SDataListOf<SPart, 3> m_list3;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_w1, m_by2, m_list3);
        }
    };
    DWORD m_dw1;
    SDataListOf<SEntry, 100> m_list2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_list2);
    }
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

// Whether slot i of a slot block is on the wire: the slots below the slot
// count, and the slot at the count too when the extra flag is 2 or more.
inline bool IsSlotPresent(int i, int slotCount, int extraFlag)
{
    return i < slotCount || (i == slotCount && extraFlag >= 2);
}

// A counted byte block of at most N bytes, kept without terminator.
template <int N>
struct SDataListBytes {
    enum : int { ROOM = N };
    BYTE m_bySize;
    BYTE m_by[N];
};

// A list whose count byte is signed: a count of 0 or below has no entries
// (the count is kept as sent); room for N.
template <class T, int N>
struct SDataListSignedOf {
    enum : int { ROOM = N };
    signed char m_nCount;
    T m_items[N];
};

// The item records that the window records carry (itemrecord.h).
struct SDataListValuedItem {
    SItemRecord m_item;
    void ReadFrom(CMsgReader& in);
};

// Type 74's entry: a 32-bit value that is not kept (the item record holds
// the id), the value and the slot byte, then the item record.
struct SDataListSlotItem {
    SItemRecord m_item;
    void ReadFrom(CMsgReader& in);
};

// An assistant as types 85 and 86 carry it.
struct SDataListAssistant {
    DWORD m_dw1;
    BYTE m_by2;
    SDataListText<63> m_text3;
    SDataListBytes<16> m_bytes4;
    SDataListDwords<5> m_array5;
    BYTE m_by6;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_text3, m_bytes4, m_array5, m_by6);
    }
};

// A 16-bit value and a 32-bit value beside the common entries.
struct SDataListDwordWord {
    DWORD m_dw1;
    WORD m_w2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_w2);
    }
};

struct SDataList45 {
    WORD m_w1;
    DWORD m_dw2;
    SDataListText<72> m_text3;
    SDataListText<120> m_text4;
    SDataListText<120> m_text5;
    SDataListText<63> m_text6;
    SDataListOf<SDataListText<63>, 2> m_list7;
    BYTE m_by8[4];
    DWORD m_dw9;
    BYTE m_by10;
    DWORD m_dw11;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_w1, m_dw2, m_text3, m_text4, m_text5, m_text6, m_list7, m_by8, m_dw9, m_by10, m_dw11);
    }
};

struct SDataList46 {
    struct SEntry {
        WORD m_w1;
        BYTE m_by2;
        DWORD m_dw3;
        DWORD m_dw4;
        BYTE m_by5;
        DWORD m_dw6;
        BYTE m_by7;
        DWORD m_dw8;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_w1, m_by2, m_dw3, m_dw4, m_by5, m_dw6, m_by7, m_dw8);
        }
    };
    DWORD m_dw1[2];
    SDataListOf<SEntry, 30> m_list2;
    WORD m_w3;
    DWORD m_dw4;
    BYTE m_by5[3];
    SDataListText<72> m_text6;
    BYTE m_by7;
    DWORD m_dw8;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_list2, m_w3, m_dw4, m_by5, m_text6, m_by7, m_dw8);
    }
};

// Type 53: the six-slot block follows only when bytes remain after m_w7.
struct SDataList53 {
    DWORD m_dw1;
    WORD m_w2[3];
    SDataListOf<SDataListDwordWord, 50> m_list3;
    SDataListOf<DWORD, 15> m_list4;
    SDataListOf<SDataListTriple, 150> m_list5;
    BYTE m_by6;
    WORD m_w7;
    SSixSlotBlock m_block8;
};

// Type 54: the three counts come before their lists.
struct SDataList54 {
    DWORD m_dw1[3];
    WORD m_w2[3];
    BYTE m_byCount3[3];
    SKeyedPricedItem m_list4[3];
    SDataListTriple m_list5[50];
    SDataListTriple m_list6[15];
    BYTE m_by7[2];
};

struct SDataList59 {
    struct SEntry {
        SDataListText<63> m_text1;
        BYTE m_by2[4];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_text1, m_by2);
        }
    };
    BYTE m_by1[3];
    SDataListText<60> m_text2;
    SDataListText<120> m_text3;
    BYTE m_by4;
    BYTE m_by5[2];
    WORD m_w6;
    WORD m_w7;
    SDataListOf<SEntry, 5> m_list8;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_text2, m_text3, m_by4, m_by5, m_w6, m_w7, m_list8);
    }
};

// Type 64: the quest list, then, when the signed flag is above 0, the
// detail block and the member block.
struct SDataList64 {
    // The text and the value are on the wire unless the mark is 2.
    struct SQuest {
        DWORD m_dw1;
        BYTE m_byMark;
        SDataListText<90> m_text3;
        DWORD m_dw4;
        void ReadFrom(CMsgReader& in);
    };
    struct SDetail {
        struct SPart {
            WORD m_w1;
            BYTE m_by2[2];
            template <class V>
            void Visit(V& v)
            {
                v.Fields(m_w1, m_by2);
            }
        };
        SDataListText<769> m_text1;
        WORD m_w2;
        BYTE m_by3[2];
        DWORD m_dw4[2];
        WORD m_w5[3];
        SPart m_part6[3];
        BYTE m_by7[3];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_text1, m_w2, m_by3, m_dw4, m_w5, m_part6, m_by7);
        }
    };
    // The text is on the wire only when the mark is not 0.
    struct SMember {
        DWORD m_dw1;
        BYTE m_by2;
        BYTE m_byMark;
        SDataListText<90> m_text4;
        void ReadFrom(CMsgReader& in);
    };
    // Mode 7: two short lists whose counts also count the pairs at the
    // end, and three slots of three coordinate pairs.
    struct SMode7 {
        struct SSlot {
            DWORD m_dwX[3];
            DWORD m_dwY[3];
        };
        WORD m_w1[3];
        WORD m_w2[3];
        WORD m_w3[2];
        BYTE m_by4;
        BYTE m_byCount1;
        BYTE m_byList1[4];
        BYTE m_by6;
        BYTE m_byCount2;
        BYTE m_byList2[4];
        BYTE m_bySlotCount;
        BYTE m_byExtraFlag;
        BYTE m_by10[2];
        SSlot m_slot[3];
        BYTE m_by12;
        WORD m_w13[4];
        WORD m_wPair1A[4];
        WORD m_wPair1B[4];
        WORD m_wPair2A[4];
        WORD m_wPair2B[4];
        void ReadFrom(CMsgReader& in);
    };
    SDataListOf<SQuest, 5> m_list1;
    signed char m_nFlag;
    SDetail m_detail;
    // The member block.
    SDataListOf<SMember, 9> m_members;
    DWORD m_dwLeader;  // the leader's part follows when not 0
    BYTE m_byLeader;
    BYTE m_byLeaderMark;
    SDataListText<90> m_leaderText;
    DWORD m_dwValue;
    SDataListText<769> m_text;
    SDataListText<63> m_name;
    DWORD m_dwNameValue;  // on the wire only when m_name is not empty
    signed char m_nMode;
    WORD m_wMode3;     // mode 3
    DWORD m_dwMode4;   // modes 4 and 5
    WORD m_wMode4[4];  // mode 4: four, mode 5: two
    SMode7 m_mode7;
};

struct SDataList65 {
    struct SPart {
        BYTE m_by1;
        DWORD m_dw2[2];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_by1, m_dw2);
        }
    };
    struct SPair {
        BYTE m_by1[2];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_by1);
        }
    };
    DWORD m_dw1;
    WORD m_w2;
    SDataListText<72> m_text3;
    BYTE m_by4[4];
    SPart m_part5[3];
    WORD m_w6[2];
    DWORD m_dw7[3];
    SDataListOf<SPair, 20> m_list8;
    DWORD m_dw9[2];
    BYTE m_by10;
    DWORD m_dw11[2];
    WORD m_w12[4];
    BYTE m_by13[2];
    SDataListOf<SDataListValuedItem, 6> m_list14;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_w2, m_text3, m_by4, m_part5, m_w6, m_dw7, m_list8, m_dw9, m_by10, m_dw11, m_w12, m_by13,
                 m_list14);
    }
};

// Type 68: the record may end after m_by5 and after m_list6.
struct SDataList68 {
    struct SEntry {
        DWORD m_dw1[4];
        WORD m_w2;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_dw1, m_w2);
        }
    };
    struct SEntry2 {
        DWORD m_dw1[4];
        WORD m_w2[2];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_dw1, m_w2);
        }
    };
    DWORD m_dw1[2];
    SDataListOf<SDataListTriple, 65> m_list2;
    SDataListOf<BYTE, 6> m_list3;
    BYTE m_by4;
    BYTE m_by5;
    SDataListOf<SEntry, 16> m_list6;
    BYTE m_by7;
    SDataListOf<SEntry2, 8> m_list8;
};

struct SDataList69 {
    DWORD m_dw1;
    BYTE m_by2[7];
    BYTE m_by3[38];
    SDataListSignedOf<BYTE, 127> m_list4;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_by3, m_list4);
    }
};

// Type 70: the thirteen 16-bit values are stored in the order 1, 2, 4, 8,
// 9, 6, 10, 5, 7, 3, 11, 12, 13 of the wire.
struct SDataList70 {
    DWORD m_dw1;
    BYTE m_by2[2];
    SDataListText<60> m_text3;
    WORD m_w4[4];
    BYTE m_by5[5];
    WORD m_w6[13];
    DWORD m_dw7;
};

struct SDataList74 {
    BYTE m_by1[10];
    DWORD m_dw2;
    BYTE m_by3[3];
    WORD m_w4[2];
    SDataListOf<SDataListSlotItem, 20> m_list5;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_dw2, m_by3, m_w4, m_list5);
    }
};

struct SDataList75 {
    BYTE m_by1;
    DWORD m_dw2[2];
    SDataListOf<SDataListTriple, 8> m_list3;
    SDataListOf<SDataListTriple, 50> m_list4;
    SDataListOf<SDataListTriple, 15> m_list5;
    BYTE m_by6[3];
    SDataListText<48> m_text7;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_dw2, m_list3, m_list4, m_list5, m_by6, m_text7);
    }
};

// Type 76: the six-slot block follows only when bytes remain after m_by6.
struct SDataList76 {
    DWORD m_dw1[2];
    WORD m_w2[3];
    SDataListOf<SDataListDwordWord, 50> m_list3;
    SDataListOf<DWORD, 15> m_list4;
    SDataListOf<SDataListTriple, 8> m_list5;
    BYTE m_by6;
    SSixSlotBlock m_block7;
};

// Type 85: m_by3 and the entries follow only when the count is above 0.
struct SDataList85 {
    DWORD m_dw1[2];
    signed char m_nCount;
    BYTE m_by3;
    SDataListAssistant m_entry4[10];
};

// Type 86: each update carries the parts whose flag bit is set.
struct SDataList86 {
    struct SUpdate {
        enum : BYTE {
            ENTRY = 0x01,
            BYTE2 = 0x02,
            WORD3 = 0x04,
            PARTS4 = 0x08,
            SKILLS5 = 0x10,
            BYTES6 = 0x20,
            BYTE7 = 0x40,
            WORD8 = 0x80,
        };
        struct SPart {
            BYTE m_by1;
            DWORD m_dw2[2];
            template <class V>
            void Visit(V& v)
            {
                v.Fields(m_by1, m_dw2);
            }
        };
        struct SSkill {
            WORD m_w1;
            BYTE m_by2[3];
            BYTE m_by3[4];
            BYTE m_by4;
            template <class V>
            void Visit(V& v)
            {
                v.Fields(m_w1, m_by2, m_by3, m_by4);
            }
        };
        BYTE m_byFlags;
        SDataListAssistant m_entry1;
        BYTE m_by2;
        WORD m_w3;
        SPart m_part4[3];
        SSkill m_skill5[15];
        BYTE m_by6[6];
        BYTE m_by7;
        WORD m_w8;
        void ReadFrom(CMsgReader& in);
    };
    DWORD m_dw1;
    SDataListOf<SUpdate, 2> m_list2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_list2);
    }
};

struct SDataList87 {
    struct SEntry {
        struct SSkill {
            WORD m_w1;
            BYTE m_by2[4];
            BYTE m_by3[3];
            BYTE m_by4[6];
            template <class V>
            void Visit(V& v)
            {
                v.Fields(m_w1, m_by2, m_by3, m_by4);
            }
        };
        DWORD m_dw1;
        BYTE m_by2;
        SDataListText<63> m_text3;
        BYTE m_by4;
        SSkill m_skill5[15];
        BYTE m_by6[6];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_dw1, m_by2, m_text3, m_by4, m_skill5, m_by6);
        }
    };
    SDataListOf<SEntry, 2> m_list1;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_list1);
    }
};

struct SDataList89 {
    struct SEntry {
        struct SStop {
            BYTE m_by1[2];
            WORD m_w2;
            DWORD m_dw3;
            template <class V>
            void Visit(V& v)
            {
                v.Fields(m_by1, m_w2, m_dw3);
            }
        };
        WORD m_w1;
        SDataListOf<SStop, 3> m_list2;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_w1, m_list2);
        }
    };
    BYTE m_by1;
    WORD m_w2;
    SDataListText<63> m_text3;
    WORD m_w4;
    BYTE m_by5[3];
    WORD m_w6;
    WORD m_w7[6];
    BYTE m_by8;
    SDataListOf<SEntry, 300> m_list9;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_w2, m_text3, m_w4, m_by5, m_w6, m_w7, m_by8, m_list9);
    }
};

struct SDataList98 {
    DWORD m_dw1;
    BYTE m_by2[2];
    SDataListText<63> m_text3;
    SDataListBytes<16> m_bytes4;
    SDataListDwords<5> m_array5;
    BYTE m_by6;
    SDataListSignedOf<BYTE, 14> m_list7;
    DWORD m_dw8;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_text3, m_bytes4, m_array5, m_by6, m_list7, m_dw8);
    }
};

// The size of the record of a list kind; 0 for a kind without a reader
// here (35, 42 and the other types not listed here).
int GetDataListRecordSize(int kind);
// Reads the record of a list kind from data (length bytes, from offset 0)
// into record, which holds GetDataListRecordSize(kind) bytes cleared to
// zero: 1 when read completely (or up to a point where the record may end:
// types 53 and 76 before their six-slot block, type 68 after its second
// byte pair and after its third list), else the negative code of the first
// failed read (the record keeps what was read before it); -1 for a kind
// without a reader.
int ReadDataListRecord(int kind, const BYTE* data, int length, void* record);
// The six-slot block at position: the position after it, or the negative
// code of the failed read.
int ReadSixSlotBlock(const BYTE* data, int length, int position, SSixSlotBlock* block);
