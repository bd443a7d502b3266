#include "world/ships/shipmodeldata.h"

#include "data/datapath.h"
#include "data/mempack.h"

int CShipModelData::Load()
{
    m_bytes.clear();
    std::string path;
    if (!GetDataFilePath(DATA_FILE_SHIP_MODELS, path)) return 0;
    CMemPackReadFile file;
    if (!file.OpenPlainFile(path)) return 0;
    const BYTE* data = file.GetData();
    m_bytes.assign(data, data + file.GetSize());
    return 1;
}

CBattleObjectList& GetBattleObjectList()
{
    static CBattleObjectList list;
    return list;
}
