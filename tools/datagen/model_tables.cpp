// Generator writer for the model tables that start-up loads as plain files:
// the character part tables (data files 50 and 51) and the ship model table
// (data file 52). Each is written empty: no part maps and no flags, one id
// range without records, no ship models.
#include <string>

#include "data/datapath.h"
#include "datagen.h"

namespace datagen {
namespace {

bool WriteModelTables(const std::filesystem::path& programFolder, std::string& error)
{
    auto put = [&](unsigned index, const Bytes& bytes) {
        const char* relative = GetDataFileRelativePath(index);
        if (!relative || !WriteFileBytes(ClientPath(programFolder, relative), bytes)) {
            error = std::string("cannot write data file ") + std::to_string(index);
            return false;
        }
        return true;
    };
    Bytes parts;  // part map count 0, flag count 0
    AppendU32(parts, 0);
    AppendU32(parts, 0);
    Bytes indexed;  // one range, no records, no slots, the range {id 1, index 0}
    AppendU32(indexed, 1);
    AppendU32(indexed, 0);
    AppendU32(indexed, 0);
    AppendU16(indexed, 1);
    AppendU16(indexed, 0);
    Bytes ships;  // no ship models
    AppendU32(ships, 0);
    return put(DATA_FILE_CHARA_STYLE_0, parts) && put(DATA_FILE_CHARA_STYLE_1, indexed) &&
           put(DATA_FILE_SHIP_MODELS, ships);
}

const TreeWriterRegistration kModelTablesWriter("character part and ship model tables", WriteModelTables);

}  // namespace
}  // namespace datagen
