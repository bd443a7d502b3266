// The event index reader.

#include "events/eventindex.h"

#include <new>

#include "mfc/exceptions.h"
#include "mfc/file.h"

// Scans the event index one record at a time until the id or the -1 end record turns up; the
// memory overload runs the same scan over a CMemFile and turns exceptions into FALSE.
BOOL FindEventIndexRecord(CArchive& ar, LONG id, SEventIndexRecord* record)
{
    SEventIndexRecord r;
    for (;;) {
        // Each record is read whole before it is looked at.
        ar >> r.id;
        ar >> r.file;
        ar >> r.offset;
        ar >> r.length;
        if (record) *record = r;
        // Tested before the end record, so a search for id -1 itself answers TRUE.
        if (r.id == id) return TRUE;
        if (r.id == -1) return FALSE;
    }
}

BOOL FindEventIndexRecord(const BYTE* data, UINT size, LONG id, SEventIndexRecord* record)
{
    try {
        CMemFile file(const_cast<BYTE*>(data), size);
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
        return FindEventIndexRecord(ar, id, record);
    } catch (CException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {}
    return FALSE;
}
