// The reading window's data: the library's books with their value byte,
// and the amount the reading costs.
#pragma once

#include "mfc/collections.h"
#include "win32/windef.h"

struct CBookData {
    LONG nBook = 0;  // from a 16-bit number
    BYTE byValue = 0;
    LONG nFlag = 0;  // 1 when the value byte is not 0
};

class CBookDataList : public CList<CBookData, const CBookData&> {
public:
    CBookDataList() : CList(10) {}
    CBookDataList(const CBookDataList& other) : CBookDataList() { *this = other; }
    CBookDataList& operator=(const CBookDataList& other)
    {
        if (&other == this) return *this;
        RemoveAll();
        for (POSITION pos = other.GetHeadPosition(); pos;) AddTail(other.GetNext(pos));
        return *this;
    }
};

struct CPeruseData {
    LONGLONG llAmount = 0;
    CBookDataList books;
};
