/*
 * Each lookup copies values out of a table row or the client settings, and answers FALSE with the
 * output untouched when the row, the context or the index is missing.
 */
#include "world/characters/tablechararecords.h"

#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/gamecore.h"

BOOL CTableCharaRecords::GetCannonRecord(int item, SCharaCannonRecord* record)
{
    const CDataCannon* row = m_core.m_tables.m_cannons.Find(DWORD(item));
    if (!row) return FALSE;
    record->type = int(row->m_values[0]);
    // A negative range would become a huge unsigned number, so it counts as 0.
    record->range = row->m_values[1] > 0 ? DWORD(row->m_values[1]) : 0;
    record->count = int(row->m_values[2]);
    return TRUE;
}

BOOL CTableCharaRecords::GetShipKindSize(int kind, SCharaShipKindSize* size)
{
    const CDataShipKind* row = m_core.m_tables.m_shipKinds.Find(DWORD(kind));
    if (!row) return FALSE;
    // The file row's second to fourth values (the record keeps the file's
    // fifth to seventh first).
    size->bow = row->m_values[4];
    size->stern = row->m_values[5];
    size->beam = row->m_values[6];
    return TRUE;
}

BOOL CTableCharaRecords::GetWorldParameter(int n, DWORD* value)
{
    // The settings come from the data context, not m_core; n may be 0 to CLIENTFLAGS_RANGE_COUNT -
    // 1.
    CDataContext* context = CDataContext::Find();
    if (!context || n < 0 || n >= CLIENTFLAGS_RANGE_COUNT) return FALSE;
    *value = context->GetClientFlags().GetRangeValue(n);
    return TRUE;
}
