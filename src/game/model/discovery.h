// The records of the discovery windows: a genre of discoveries with its
// counts, the genre array the genre windows open with, the discovery cards
// in their display order and the card ids of one genre.
#pragma once

#include "game/model/itemicon.h"
#include "mfc/collections.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CDiscoveryGenreData {
public:
    enum { ICON_CACHE = 2, ICON_SET = 99, ICON_BASE = 600, ICON_GENRES = 18 };

    BYTE GetGenre() const { return m_byGenre; }
    void SetGenre(BYTE genre) { m_byGenre = genre; }
    // Discoveries of the genre; the windows show the sum over all genres.
    WORD GetCount() const { return m_wCount; }
    void SetCount(WORD count) { m_wCount = count; }
    WORD GetSubCount() const { return m_wSubCount; }
    void SetSubCount(WORD count) { m_wSubCount = count; }
    WORD GetThirdValue() const { return m_wThirdValue; }
    void SetThirdValue(WORD value) { m_wThirdValue = value; }
    WORD GetFourthValue() const { return m_wFourthValue; }
    void SetFourthValue(WORD value) { m_wFourthValue = value; }
    LONG GetSelectable() const { return m_nSelectable; }
    void SetSelectable(LONG selectable) { m_nSelectable = selectable; }

    // The genre's still image: (2, 99, 600 + genre) for genres 1 to 18,
    // image 0 of the same set for any other genre.
    void GetIcon(SStillImageKey& key) const;
    // The genre's name in the discovery kind table; empty when the table
    // has none (or no game core is loaded).
    CString GetName() const;

private:
    BYTE m_byGenre = 0;
    WORD m_wCount = 0;
    WORD m_wSubCount = 0;
    WORD m_wThirdValue = 0;
    WORD m_wFourthValue = 0;
    LONG m_nSelectable = 1;
};

// The genres of a genre window, with the record's value and, for the
// discovery summary, a table of five values.
class CDiscoveryGenreDataArray : public CArray<CDiscoveryGenreData, CDiscoveryGenreData&> {
public:
    enum { TABLE_SIZE = 5 };

    CDiscoveryGenreDataArray& GetArray() { return *this; }
    const CDiscoveryGenreDataArray& GetArray() const { return *this; }
    LONG GetValue() const { return m_nValue; }
    void SetValue(LONG value) { m_nValue = value; }
    // An index outside 0..4 is ignored.
    void SetTableValue(int index, LONG value);
    const LONG* GetTable() const { return m_nTable; }
    // The first entry of the genre, or null.
    CDiscoveryGenreData* FindByGenre(BYTE genre);

private:
    LONG m_nValue = 0;
    LONG m_nTable[TABLE_SIZE] = {};
};

class CDiscoveryCardData {
public:
    LONG GetId() const { return m_nId; }
    void SetId(LONG id) { m_nId = id; }
    // First sort key, larger first.
    SHORT GetRank() const { return m_nRank; }
    void SetRank(SHORT rank) { m_nRank = rank; }
    DWORD GetSecondValue() const { return m_dwSecondValue; }
    void SetSecondValue(DWORD value) { m_dwSecondValue = value; }
    BYTE GetFirstByte() const { return m_byFirst; }
    void SetFirstByte(BYTE value) { m_byFirst = value; }
    // The genre (tab) the card belongs to.
    BYTE GetSecondByte() const { return m_bySecond; }
    void SetSecondByte(BYTE value) { m_bySecond = value; }
    BYTE GetThirdByte() const { return m_byThird; }
    void SetThirdByte(BYTE value) { m_byThird = value; }

private:
    LONG m_nId = 0;
    SHORT m_nRank = 0;
    DWORD m_dwSecondValue = 0;
    BYTE m_byFirst = 255;
    BYTE m_bySecond = 0;
    BYTE m_byThird = 0;
};

class CDiscoveryCardDataArray : public CArray<CDiscoveryCardData, CDiscoveryCardData&> {
public:
    // Rank descending, then discovery id descending.
    void Sort();
    // The first card of the id, or null.
    CDiscoveryCardData* FindById(LONG id);
};

using CDiscoveryIdArray = CArray<short, short&>;

// The card ids of one genre, as the server lists them.
class CDiscoveryCardIDData {
public:
    BYTE GetFirstByte() const { return m_byFirst; }
    void SetFirstByte(BYTE value) { m_byFirst = value; }
    BYTE GetSecondByte() const { return m_bySecond; }
    void SetSecondByte(BYTE value) { m_bySecond = value; }
    SHORT GetValue() const { return m_nValue; }
    void SetValue(SHORT value) { m_nValue = value; }
    CDiscoveryIdArray& GetIdArray() { return m_ids; }
    const CDiscoveryIdArray& GetIdArray() const { return m_ids; }
    // The first equal id, or null.
    short* FindId(short id);

private:
    BYTE m_byFirst = 0;
    BYTE m_bySecond = 0;
    SHORT m_nValue = 0;
    CDiscoveryIdArray m_ids;
};

// Writes ids one after another into a card id record, growing its array
// when needed.
struct SDiscoveryIdCursor {
    CDiscoveryCardIDData* pData = nullptr;
    INT_PTR nIndex = 0;

    void StoreId(short id)
    {
        if (!pData) return;
        pData->GetIdArray().SetAtGrow(nIndex++, id);
    }
};
