// The item records of the game protocol: one item instance with its key,
// as the trade messages and the data lists carry it. On the wire: the item
// key (three 32-bit values), the flag byte (the item is available when not
// 0), the 32-bit item id, the fields of the item's kind group, and for
// groups 0 and 1 a 32-bit value and a slot byte.
#pragma once

#include "win32/windef.h"

struct SItemRecord {
    DWORD m_dwKey[3] = {0, 0, 0};
    LONG m_nPrice = 0;  // the priced forms
    LONG m_nItemID = 0;
    BYTE m_byAvailable = 0;
    LONG m_nValue = 0;      // groups 0 and 1
    BYTE m_bySlot = 0;      // groups 0 and 1
    WORD m_wA = 0;          // groups 0, 1, 3 and kinds 13, 17 to 20
    LONG m_nQuantity = 0;   // groups 2 and 3 carry it; 1 for the others once read
    WORD m_wAverage = 0;    // group 2
    BYTE m_bySubValue = 0;  // groups 0 and 1
    BYTE m_byG = 0;         // group 0, and cannons (kind 7)
    // Equipment (group 0).
    BYTE m_byB = 0;
    BYTE m_byC = 0;
    BYTE m_byD = 0;
    BYTE m_byE = 0;
    BYTE m_byF = 0;
    BYTE m_byH = 0;
    DWORD m_dwI = 0;
    BYTE m_byJ = 0;
    WORD m_wSkillID[3] = {0, 0, 0};
    BYTE m_bySkillValue[3] = {0, 0, 0};
    // Ship claim (kind 12): two values, the ship's name as UTF-8 bytes with a
    // terminating zero, five 16-bit and three byte values.
    BYTE m_byShipValue1 = 0;
    BYTE m_byShipValue2 = 0;
    char m_szShipName[72 + 1] = {};
    WORD m_wShipValue[5] = {0, 0, 0, 0, 0};
    BYTE m_byShipByte[3] = {0, 0, 0};
};

class CMsgReader;

// The forms of an item record on the wire. The plain record: the flag
// byte, the item id and the fields of the item's kind group. The keyed
// forms start with the key and, for kind groups 0 and 1, end with the value
// and the slot byte; the priced forms carry a signed 32-bit price (after the
// key when there is one). Each reads into its record; false once the reader
// failed.
bool ReadItemRecord(CMsgReader& in, SItemRecord& r);
bool ReadPricedItemRecord(CMsgReader& in, SItemRecord& r);
bool ReadKeyedItemRecord(CMsgReader& in, SItemRecord& r);
bool ReadKeyedPricedItemRecord(CMsgReader& in, SItemRecord& r);

// The same forms as list elements of the records that the field reader
// reads (fieldreader.h).
struct SPlainItem {
    SItemRecord m_item;
    void ReadFrom(CMsgReader& in) { ReadItemRecord(in, m_item); }
};
struct SPricedItem {
    SItemRecord m_item;
    void ReadFrom(CMsgReader& in) { ReadPricedItemRecord(in, m_item); }
};
struct SKeyedItem {
    SItemRecord m_item;
    void ReadFrom(CMsgReader& in) { ReadKeyedItemRecord(in, m_item); }
};
struct SKeyedPricedItem {
    SItemRecord m_item;
    void ReadFrom(CMsgReader& in) { ReadKeyedPricedItemRecord(in, m_item); }
};

// Reads count keyed item records one after the other into records (cleared first
// by the caller); the number of bytes consumed, or the negative code of the
// first failed read (reading stops there).
int ReadItemRecordList(const BYTE* data, int length, SItemRecord* records, int count);
