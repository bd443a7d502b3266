// Static data tables: one map from the 32-bit record id to its record per
// kind of record. The tables of data file 4 are read in one fixed order; each
// is a 32-bit record count followed by that many records. A count of 0 fails
// the table, and so does a count or a record that runs past the data.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/datarecords.h"
#include "data/mempack.h"
#include "mfc/object.h"

// A table: records keyed by id. It owns its records unless it was made as a
// view over other tables (the combined item table).
class CDataBaseTableMap : public CObject {
public:
    using Map = std::map<DWORD, CDataBaseObject*>;

    explicit CDataBaseTableMap(bool owns = true) : m_bOwns(owns) {}
    ~CDataBaseTableMap() override { RemoveAll(); }
    CDataBaseTableMap(const CDataBaseTableMap&) = delete;
    CDataBaseTableMap& operator=(const CDataBaseTableMap&) = delete;

    // Reads the record count and the records at the reader's position; true
    // when every record was read. A zero count, a count larger than the data
    // left could hold, or a record cut short by the end of the data fails;
    // the records read before stay in the table.
    virtual bool Load(CMemPack& pack) = 0;
    // Deletes every owned record and empties the map.
    virtual void RemoveAll();

    BOOL Lookup(DWORD id, CDataBaseObject*& record) const;
    CDataBaseObject* FindBase(DWORD id) const;
    int GetCount() const { return static_cast<int>(m_map.size()); }
    bool IsEmpty() const { return m_map.empty(); }
    Map::const_iterator begin() const { return m_map.begin(); }
    Map::const_iterator end() const { return m_map.end(); }

protected:
    // Stores a record under its id; a record already stored under the id is
    // replaced (and deleted when the table owns it).
    void Store(CDataBaseObject* record);
    // The smallest number of bytes one record can take in the file.
    static bool CountFits(const CMemPack& pack, DWORD count, DWORD minRecordSize);

    Map m_map;
    bool m_bOwns;
};

// A table of one record class. Records are read by R::Read (pack, index),
// where index counts the records from 0 in file order.
template <class R>
class CDataBaseTableTemplate : public CDataBaseTableMap {
public:
    R* Find(DWORD id) const { return static_cast<R*>(FindBase(id)); }

    bool Load(CMemPack& pack) override
    {
        const DWORD count = pack.ReadDWord();
        if (pack.IsFailed() || count == 0) return false;
        if (!CountFits(pack, count, R::kMinFileSize)) return false;
        for (DWORD i = 0; i < count; ++i) {
            auto record = std::make_unique<R>();
            if (!record->Read(pack, i) || pack.IsFailed()) return false;
            Store(record.release());
        }
        return true;
    }
};

#define RYO_DATA_TABLE(TableName, RecordName) \
    class TableName : public CDataBaseTableTemplate<RecordName> {}

RYO_DATA_TABLE(CDataCultureTable, CDataCulture);
RYO_DATA_TABLE(CDataNationTable, CDataNation);
RYO_DATA_TABLE(CDataJobTable, CDataJob);
RYO_DATA_TABLE(CDataSkillTable, CDataSkill);
RYO_DATA_TABLE(CDataClassTable, CDataClass);
RYO_DATA_TABLE(CDataSeaTable, CDataSea);
RYO_DATA_TABLE(CDataSeaPermitTable, CDataSeaPermit);
RYO_DATA_TABLE(CDataTownTable, CDataTown);
RYO_DATA_TABLE(CDataLandTable, CDataLand);
RYO_DATA_TABLE(CDataIslandTable, CDataIsland);
RYO_DATA_TABLE(CDataItemCategoryTable, CDataItemCategory);
RYO_DATA_TABLE(CDataItemSubTable, CDataItemSub);
RYO_DATA_TABLE(CDataItemTable, CDataItem);
RYO_DATA_TABLE(CDataEquipmentTable, CDataEquipment);
RYO_DATA_TABLE(CDataRecipeTable, CDataRecipe);
RYO_DATA_TABLE(CDataTreasureMapTable, CDataTreasureMap);
RYO_DATA_TABLE(CDataTradeGoodsTypeTable, CDataTradeGoodsType);
RYO_DATA_TABLE(CDataTradeGoodsTable, CDataTradeGoods);
RYO_DATA_TABLE(CDataAmmoTable, CDataAmmo);
RYO_DATA_TABLE(CDataCannonTable, CDataCannon);
RYO_DATA_TABLE(CDataExtraArmorTable, CDataExtraArmor);
RYO_DATA_TABLE(CDataSpecialEquipTable, CDataSpecialEquip);
RYO_DATA_TABLE(CDataSailTable, CDataSail);
RYO_DATA_TABLE(CDataSailEmblemTable, CDataSailEmblem);
RYO_DATA_TABLE(CDataFigureHeadTable, CDataFigureHead);
RYO_DATA_TABLE(CDataShipKindTable, CDataShipKind);
RYO_DATA_TABLE(CDataRigTable, CDataRig);
RYO_DATA_TABLE(CDataShipMaterialTable, CDataShipMaterial);
RYO_DATA_TABLE(CDataDiscoveryKindTable, CDataDiscoveryKind);
RYO_DATA_TABLE(CDataDiscoveryTable, CDataDiscovery);
RYO_DATA_TABLE(CDataFortuneTable, CDataFortune);
RYO_DATA_TABLE(CDataAssistantPosTable, CDataAssistantPos);
RYO_DATA_TABLE(CDataDrinkTable, CDataDrink);
RYO_DATA_TABLE(CDataEmotionTable, CDataEmotion);
RYO_DATA_TABLE(CDataFieldObjectTable, CDataFieldObject);
RYO_DATA_TABLE(CDataTownFuncTable, CDataTownFunc);
RYO_DATA_TABLE(CDataDiaryTable, CDataDiary);
RYO_DATA_TABLE(CDataWorldMapTable, CDataWorldMap);
RYO_DATA_TABLE(CDataEquipWeaponTable, CDataEquipWeapon);
RYO_DATA_TABLE(CDataMapTable, CDataMap);
RYO_DATA_TABLE(CDataCommandTable, CDataCommand);

#undef RYO_DATA_TABLE

// The combined item table: record pointers of several tables under their
// ids; it does not own them.
class CDataBaseItemTable : public CDataBaseTableMap {
public:
    CDataBaseItemTable() : CDataBaseTableMap(false) {}
    bool Load(CMemPack&) override { return false; }
    // Adds every record of the source table under its id; true.
    bool AddTable(const CDataBaseTableMap& source);
};

// Number of tables data file 4 holds before its map tables.
inline constexpr int DATA_TABLE_COUNT = 38;

// The tables of data file 4, in file order, and its numbered map tables.
class CStaticDataTables {
public:
    CStaticDataTables();

    // Reads the tables from a reader positioned at the start of data file 4:
    // the directory is skipped, the 38 tables are read in order (stopping at
    // the first failure), then the map tables numbered from 1. Every table
    // read before a failure keeps its records.
    bool Load(CMemPack& pack);
    // Opens data file 4 (a localized file) at path and loads it.
    bool LoadFile(const std::string& path);
    void RemoveAll();

    // The tables in file order (those read so far are filled).
    const std::vector<CDataBaseTableMap*>& GetTableList() const { return m_tableList; }
    const std::map<int, std::unique_ptr<CDataMapTable>>& GetMapTables() const { return m_mapTables; }
    CDataMapTable* GetMapTable(int number) const;

    CDataCultureTable m_cultures;
    CDataNationTable m_nations;
    CDataJobTable m_jobs;
    CDataSkillTable m_skills;
    CDataClassTable m_classes;
    CDataSeaTable m_seas;
    CDataSeaPermitTable m_seaPermits;
    CDataTownTable m_towns;
    CDataLandTable m_lands;
    CDataItemCategoryTable m_itemCategories;
    CDataItemSubTable m_itemSubs;
    CDataItemTable m_items;
    CDataEquipmentTable m_equipment;
    CDataRecipeTable m_recipes;
    CDataTreasureMapTable m_treasureMaps;
    CDataTradeGoodsTypeTable m_tradeGoodsTypes;
    CDataTradeGoodsTable m_tradeGoods;
    CDataAmmoTable m_ammo;
    CDataCannonTable m_cannons;
    CDataExtraArmorTable m_extraArmor;
    CDataSpecialEquipTable m_specialEquip;
    CDataSailTable m_sails;
    CDataSailEmblemTable m_sailEmblems;
    CDataFigureHeadTable m_figureHeads;
    CDataShipKindTable m_shipKinds;
    CDataRigTable m_rigs;
    CDataShipMaterialTable m_shipMaterials;
    CDataDiscoveryKindTable m_discoveryKinds;
    CDataDiscoveryTable m_discoveries;
    CDataFortuneTable m_fortunes;
    CDataAssistantPosTable m_assistantPositions;
    CDataDrinkTable m_drinks;
    CDataEmotionTable m_emotions;
    CDataFieldObjectTable m_fieldObjects;
    CDataTownFuncTable m_townFuncs;
    CDataDiaryTable m_diary;
    CDataWorldMapTable m_worldMaps;
    CDataEquipWeaponTable m_equipWeapons;
    // Not part of data file 4: stays empty.
    CDataIslandTable m_islands;

private:
    // The 38 tables in file order.
    std::vector<CDataBaseTableMap*> m_order;
    std::vector<CDataBaseTableMap*> m_tableList;
    std::map<int, std::unique_ptr<CDataMapTable>> m_mapTables;
};

// Loads the command table of data file 7 (a localized file) at path.
bool LoadCommandTableFile(const std::string& path, CDataCommandTable& table);
