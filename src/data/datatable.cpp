/*
 * Keeps records in maps by id and fills the whole set of static tables from one localized file.
 * LoadFile opens the file and Load passes the one reader to each table of m_order in turn, then to
 * the numbered map tables. Each table starts where the previous one stopped, so the order in the
 * constructor must match the file.
 */
#include "data/datatable.h"

void CDataBaseTableMap::RemoveAll()
{
    // A map that does not own its records only forgets the pointers.
    if (m_bOwns)
        for (auto& [id, record] : m_map) delete record;
    m_map.clear();
}

// On a miss record is left untouched, while FindBase answers nullptr.
BOOL CDataBaseTableMap::Lookup(DWORD id, CDataBaseObject*& record) const
{
    auto it = m_map.find(id);
    if (it == m_map.end()) return FALSE;
    record = it->second;
    return TRUE;
}

CDataBaseObject* CDataBaseTableMap::FindBase(DWORD id) const
{
    auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : it->second;
}

void CDataBaseTableMap::Store(CDataBaseObject* record)
{
    // One search either inserts the record or finds the entry already held under its id.
    auto [it, inserted] = m_map.try_emplace(record->m_dwId, record);
    if (!inserted) {
        // A later record with the same id takes the place of the earlier one.
        if (m_bOwns && it->second != record) delete it->second;
        it->second = record;
    }
}

bool CDataBaseTableMap::CountFits(const CMemPack& pack, DWORD count, DWORD minRecordSize)
{
    // Multiplied in 64 bits: 0x20000000 records of 16 bytes would wrap to 0 in 32 bits and seem to
    // fit.
    return static_cast<std::uint64_t>(count) * minRecordSize <= pack.GetRemaining();
}

bool CDataBaseItemTable::AddTable(const CDataBaseTableMap& source)
{
    // Copies pointers, not records, so an entry is usable only while its record lives. A replaced
    // pointer is dropped without a delete, unlike in Store.
    for (const auto& [id, record] : source) m_map[id] = record;
    return true;
}

CStaticDataTables::CStaticDataTables()
    : m_order{&m_cultures,
              &m_nations,
              &m_jobs,
              &m_skills,
              &m_classes,
              &m_seas,
              &m_seaPermits,
              &m_towns,
              &m_lands,
              &m_itemCategories,
              &m_itemSubs,
              &m_items,
              &m_equipment,
              &m_recipes,
              &m_treasureMaps,
              &m_tradeGoodsTypes,
              &m_tradeGoods,
              &m_ammo,
              &m_cannons,
              &m_extraArmor,
              &m_specialEquip,
              &m_sails,
              &m_sailEmblems,
              &m_figureHeads,
              &m_shipKinds,
              &m_rigs,
              &m_shipMaterials,
              &m_discoveryKinds,
              &m_discoveries,
              &m_fortunes,
              &m_assistantPositions,
              &m_drinks,
              &m_emotions,
              &m_fieldObjects,
              &m_townFuncs,
              &m_diary,
              &m_worldMaps,
              &m_equipWeapons}
{
    // A change of DATA_TABLE_COUNT stops the build here as a reminder to update the list above.
    static_assert(DATA_TABLE_COUNT == 38);
}

bool CStaticDataTables::Load(CMemPack& pack)
{
    const DWORD directoryCount = pack.ReadDWord();
    if (pack.IsFailed()) return false;
    // The directory (8 bytes an entry) is not used.
    if (static_cast<std::uint64_t>(directoryCount) * 8 > pack.GetRemaining()) return false;
    // Skips the count and the entries: 38 entries put the first table at 4 + 304 = 308.
    if (!pack.Seek(4 + 8 * directoryCount)) return false;

    for (CDataBaseTableMap* table : m_order) {
        const bool ok = table->Load(pack);
        // Listed even when its load failed. Load does not clear this list, so loading again
        // without RemoveAll would list the tables twice.
        m_tableList.push_back(table);
        if (!ok) return false;
    }

    const DWORD mapCount = pack.ReadDWord();
    if (pack.IsFailed()) return false;
    for (DWORD k = 1; k <= mapCount; ++k) {
        auto table = std::make_unique<CDataMapTable>();
        if (!table->Load(pack)) return false;
        // Map tables are numbered from 1 and stored only once fully loaded; a failed one is freed
        // on return.
        m_mapTables[static_cast<int>(k)] = std::move(table);
    }
    return true;
}

bool CStaticDataTables::LoadFile(const std::string& path)
{
    CMemPackDecodeLocalizeFile reader;
    if (!reader.OpenLocalizedFile(path)) return false;
    // The result is held so that the reader is closed on failure too.
    const bool ok = Load(reader);
    reader.Close();
    return ok;
}

void CStaticDataTables::RemoveAll()
{
    for (CDataBaseTableMap* table : m_order) table->RemoveAll();
    // m_islands is not in m_order, so the loop above does not reach it.
    m_islands.RemoveAll();
    m_tableList.clear();
    m_mapTables.clear();
}

CDataMapTable* CStaticDataTables::GetMapTable(int number) const
{
    auto it = m_mapTables.find(number);
    // The set keeps ownership; the pointer must not be used after RemoveAll.
    return it == m_mapTables.end() ? nullptr : it->second.get();
}

bool LoadCommandTableFile(const std::string& path, CDataCommandTable& table)
{
    CMemPackDecodeLocalizeFile reader;
    if (!reader.OpenLocalizedFile(path)) return false;
    const bool ok = table.Load(reader);
    reader.Close();
    return ok;
}
