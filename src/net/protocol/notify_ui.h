// The records of the user-interface answers (category 17) and of the fixed
// user-interface notifications (category 109 subtypes 31, 32 and 50). A
// CUIRecvObj or CUINotifyObj carries one of them, valid only during its
// notification.
//
// Members are named as in notify_datalist.h: by their type and their place
// in the wire order (m_w3 is the third field, a 16-bit value). Counted lists
// keep their count; a count above the room of its list is a malformed
// message and nothing is raised.
#pragma once

#include "net/protocol/itemrecord.h"
#include "net/protocol/notify_datalist.h"
#include "win32/windef.h"

class CMsgReader;

// ---- Data lists (category 17 subtype 5, category 109 subtype 5) -----------
//
// A variable list is a count byte and that many elements: the answer's data
// is an array of count elements. A fixed record holds several lists whose
// counts come first (kind 16: each before its list); the answer's count is
// the sum of the list counts.

// Kinds 4, 32 and 62.
struct SUIListGenre {
    WORD m_w1;
    WORD m_w2;
    BYTE m_by3[3];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_w1, m_w2, m_by3);
    }
};

// Kind 63.
struct SUIListGenre63 {
    WORD m_w1;
    BYTE m_by2[4];
    WORD m_w3;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_w1, m_by2, m_w3);
    }
};

// Kinds 5, 6, 7 and 15; the kind chooses the middle fields.
struct SUIListShip {
    BYTE m_by1;
    BYTE m_by2;                 // kinds 7, 15
    SDataListText<60> m_text3;  // kinds 7, 15
    BYTE m_by4;                 // kinds 7, 15
    BYTE m_by5;                 // kinds 5, 6
    DWORD m_dw6;                // kinds 5, 6, 7
    BYTE m_by7[6];              // kinds 5, 6
    WORD m_w8[4];               // kinds 7, 15
    WORD m_w9[4];
    BYTE m_by10[4];
    WORD m_w11[6];
    BYTE m_by12[4];
};

// Kind 66.
struct SUIList66 {
    struct SPair {
        WORD m_w1;
        BYTE m_by2[2];
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_w1, m_by2);
        }
    };
    WORD m_w1;
    BYTE m_by2[3];
    WORD m_w3[2];
    BYTE m_by4[3];
    BYTE m_by5[3];
    SPair m_pair6[2];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_w1, m_by2, m_w3, m_by4, m_by5, m_pair6);
    }
};

// Kind 17.
struct SUIList17 {
    DWORD m_dw1[4];
    WORD m_w2;
    DWORD m_dw3[2];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_w2, m_dw3);
    }
};

// Kind 21.
struct SUIList21 {
    WORD m_w1;
    BYTE m_by2;
    DWORD m_dw3;
    BYTE m_by4;
    DWORD m_dw5[2];
    WORD m_w6[3];
    SUIList66::SPair m_pair7[3];
    SDataListText<90> m_text8;
    SDataListText<769> m_text9;
    BYTE m_by10[3];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_w1, m_by2, m_dw3, m_by4, m_dw5, m_w6, m_pair7, m_text8, m_text9, m_by10);
    }
};

// Kind 64: only the first element is on the wire.
struct SUIList64 {
    DWORD m_dw1[2];
    SDataListText<769> m_text2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_text2);
    }
};

// A fixed record of two or three lists whose counts come first.
template <class A, int NA, class B, int NB>
struct SUITwoLists {
    BYTE m_byCount1;
    BYTE m_byCount2;
    A m_list1[NA];
    B m_list2[NB];
    void ReadFrom(CMsgReader& in);
    int Count() const { return m_byCount1 + m_byCount2; }
};

template <class A, int NA, class B, int NB, class C, int NC>
struct SUIThreeLists {
    BYTE m_byCount1;
    BYTE m_byCount2;
    BYTE m_byCount3;
    A m_list1[NA];
    B m_list2[NB];
    C m_list3[NC];
    void ReadFrom(CMsgReader& in);
    int Count() const { return m_byCount1 + m_byCount2 + m_byCount3; }
};

using SUIList8 = SUITwoLists<SPricedItem, 50, SKeyedItem, 50>;              // kinds 8, 19
using SUIList39 = SUITwoLists<SKeyedPricedItem, 50, SKeyedPricedItem, 30>;  // kind 39
using SUIList54 = SUITwoLists<SKeyedItem, 50, SKeyedItem, 15>;              // kinds 54, 77
using SUIList68 = SUITwoLists<SKeyedItem, 65, SKeyedItem, 6>;               // kind 68
using SUIList75 = SUIThreeLists<SKeyedPricedItem, 8, SKeyedItem, 50, SKeyedItem, 15>;

// Kind 76.
struct SUIList76 {
    DWORD m_dw1;
    SDataListOf<SKeyedPricedItem, 8> m_list2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_list2);
    }
    int Count() const { return m_list2.m_byCount; }
};

// Kind 53.
struct SUIList53 {
    SDataListOf<SKeyedPricedItem, 150> m_list1;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_list1);
    }
    int Count() const { return m_list1.m_byCount; }
};

// Kind 16: entries, then goods entries.
struct SUIList16 {
    struct SEntry {
        DWORD m_dw1[4];
        WORD m_w2;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_dw1, m_w2);
        }
    };
    // high - low + 1 values, at most three (none when high is below low).
    struct SGoods {
        BYTE m_by1;
        DWORD m_dw2;
        BYTE m_byLow;
        BYTE m_byHigh;
        DWORD m_dw5[2];
        BYTE m_byCount;
        DWORD m_dwValue[3];
        void ReadFrom(CMsgReader& in);
    };
    SDataListOf<SEntry, 15> m_list1;
    SDataListOf<SGoods, 10> m_list2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_list1, m_list2);
    }
    int Count() const { return m_list1.m_byCount + m_list2.m_byCount; }
};

// ---- Query records (category 17 subtype 3) --------------------------------

// Codes 4, 32, 62 and 63: the values follow only when m_by2 and m_n3 are
// above 0.
struct SUIQueryGenre {
    BYTE m_by1;
    signed char m_by2;
    SHORT m_n3;
    WORD m_wValue[2000];
    void ReadFrom(CMsgReader& in);
};

// Code 47.
struct SUIQuery47 {
    BYTE m_by1[3];
    SDataListText<72> m_text2;
    SDataListText<120> m_text3;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_text2, m_text3);
    }
};

// Code 77.
struct SUIQuery77 {
    WORD m_w1;
    BYTE m_by2[2];
    WORD m_w3[5];
    BYTE m_by4[2];
    SDataListOf<SDataListTriple, 53> m_list5;
    SDataListOf<SDataListTriple, 53> m_list6;
    BYTE m_by7[3];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_w1, m_by2, m_w3, m_by4, m_list5, m_list6, m_by7);
    }
};

// Code 78.
struct SUIQuery78 {
    DWORD m_dw1[3];
    SDataListOf<SPlainItem, 20> m_list2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_list2);
    }
};

// Code 88.
struct SUIQuery88 {
    DWORD m_dw1;
    BYTE m_by2;
    SDataListText<63> m_text3;
    BYTE m_by4Size;
    BYTE m_by4[16];
    SDataListDwords<5> m_array5;
    BYTE m_by6[2];
    SDataListOf<SDataListTriple, 50> m_list7;
    void ReadFrom(CMsgReader& in);
};

// ---- Submit records (category 17 subtype 4) -------------------------------

// Code 72: a signed count; none below 0.
struct SUISubmit72 {
    struct SEntry {
        DWORD m_dw1;
        WORD m_w2;
    };
    signed char m_nCount;
    SEntry m_entry[15];
    WORD m_w3[4];
    void ReadFrom(CMsgReader& in);
};

// Code 77.
struct SUISubmit77 {
    struct SEntry {
        DWORD m_dw1[3];
        WORD m_w2;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_dw1, m_w2);
        }
    };
    BYTE m_by1;
    SKeyedItem m_item2;
    SDataListOf<SEntry, 3> m_list3;
    BYTE m_by4[2];
    WORD m_w5[3];
    BYTE m_by6;
    WORD m_w7;
    BYTE m_by8;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_by1, m_item2, m_list3, m_by4, m_w5, m_by6, m_w7, m_by8);
    }
};

// Codes 90 and 93.
struct SUISubmit90 {
    DWORD m_dw1;
    BYTE m_by2;
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2);
    }
};

// Code 94: the text follows only when m_n2 is 0 or more.
struct SUISubmit94 {
    DWORD m_dw1;
    LONG m_n2;
    SDataListText<63> m_text3;
    void ReadFrom(CMsgReader& in);
};

// Code 95.
struct SUISubmit95 {
    struct SPair {
        WORD m_w1;
        BYTE m_by2;
        template <class V>
        void Visit(V& v)
        {
            v.Fields(m_w1, m_by2);
        }
    };
    DWORD m_dw1;
    BYTE m_by2;
    BYTE m_by3[6];
    SPair m_pair4[15];
    template <class V>
    void Visit(V& v)
    {
        v.Fields(m_dw1, m_by2, m_by3, m_pair4);
    }
};

// ---- Fixed notifications of category 109 -----------------------------------

// Subtypes 31 and 32.
struct SUIFlagRecord {
    WORD m_w1;
    BYTE m_by2[2];
    WORD m_w3;
    BYTE m_by4[2];
    DWORD m_dw5;
    WORD m_w6[2];
};

// Subtype 50. The slots below the slot count are on the wire, and the slot
// at the count too when the extra flag is 2 or more.
struct SUISlotRecord {
    struct SSlot {
        DWORD m_dwX[3];
        DWORD m_dwY[3];
        DWORD m_dwID;
        DWORD m_dwValue;
        BYTE m_byValue;
        char m_szText[63 + 1];
    };
    WORD m_wNumber;
    BYTE m_byKind;
    BYTE m_byCount1;
    BYTE m_byList1[4];
    BYTE m_byKind2;
    BYTE m_byCount2;
    BYTE m_byList2[4];
    WORD m_wWord;
    BYTE m_byA;
    BYTE m_byB;
    BYTE m_bySlotCount;
    BYTE m_byExtraFlag;
    BYTE m_byC;
    BYTE m_byD;
    SSlot m_slot[3];
    BYTE m_byE;
    WORD m_wValue[4];
    WORD m_wPair1A[4];
    WORD m_wPair1B[4];
    WORD m_wPair2A[4];
    WORD m_wPair2B[4];
    void ReadFrom(CMsgReader& in);
};
