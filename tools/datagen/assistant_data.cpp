/*
 * Adds a fixed list of named records to the static tables held in memory. Each record names its
 * table, and tables are matched by position with StaticTableSchemas(), so the caller must pass
 * them in schema order.
 */
#include "assistant_data.h"

#include <string>

namespace datagen {

void AppendAssistantRecords(std::vector<std::vector<PlainRecord>>& tables)
{
    struct SRecord {
        const char* table;
        std::uint32_t id;
        const char16_t* name;
        std::vector<double> values;
    };
    const SRecord records[] = {
        {"AssistantPos", 1, u"Gunner", {}},
        {"AssistantPos", 2, u"Helmsman", {}},
        {"AssistantPos", 3, u"Purser", {}},
        {"AssistantPos", 4, u"Surgeon", {}},
        {"AssistantPos", 5, u"Boatswain", {}},
        // Category (the skill's class) 3: drawn white in state 2.
        {"Skill", 47, u"Pilotage", {3, 0, 0, 0, 0, 0}},
        {"Job", 3, u"Mate", {1}},
        {"Item", 1500233, u"Voyage Permit", {}},
        {"Town", 16, u"Saltmere", {2, 0, 0}},
        {"Town", 17, u"Harrow", {4, 0, 0}},
    };
    const std::vector<TableSchema>& schemas = StaticTableSchemas();
    // A record is dropped without a report when its table name matches no schema, or when the
    // matching schema lies beyond the end of tables.
    for (const SRecord& r : records)
        for (std::size_t i = 0; i < schemas.size() && i < tables.size(); ++i)
            if (std::string(schemas[i].name) == r.table) {
                PlainRecord record;
                record.id = r.id;
                record.name = r.name;
                record.values = r.values;
                tables[i].push_back(record);
            }
}

}  // namespace datagen
