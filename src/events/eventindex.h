// The event index "0004\00000000.bin": records of an event id, the name of
// the script file in the folder "0004" (the class library's archive string)
// and the byte range of the script in it. The index ends with a record of id
// -1 (or with the file).
#pragma once

#include "mfc/archive.h"
#include "mfc/string.h"
#include "win32/windef.h"

struct SEventIndexRecord {
    LONG id = 0;
    CString file;
    DWORD offset = 0;
    DWORD length = 0;
};

// Reads records until the first of the id: TRUE with it in record. A record of
// id -1 ends the search (FALSE) after it was read whole, and so does the end
// of the archive; record then holds the last record read. Archive exceptions
// (a cut record) leave the call.
BOOL FindEventIndexRecord(CArchive& ar, LONG id, SEventIndexRecord* record);

// The same over index bytes in memory; FALSE also for a cut record.
BOOL FindEventIndexRecord(const BYTE* data, UINT size, LONG id, SEventIndexRecord* record);
