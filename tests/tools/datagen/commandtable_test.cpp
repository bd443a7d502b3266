// The generated command table (data file 7) against what a player meets in
// the own menus: each button of the row at the top right (commands 1 to 6)
// and each item of the six menus they open has a name, which is the button's
// tip and the item's text; no command is in the table twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "text_tables.h"

namespace {

TEST(GeneratedCommandTable, NamesEveryOwnMenuButtonAndItem)
{
    std::map<std::uint32_t, std::u16string> names;
    for (const datagen::PlainRecord& record : datagen::TreeCommands())
        EXPECT_TRUE(names.emplace(record.id, record.name).second) << "command " << record.id << " twice";
    // The row's buttons, then the items of the party, character, ship,
    // records, community and system menus (without those a character's
    // flags add).
    const std::uint32_t shown[] = {1,  2,  3,  4,  5,  6,  9,  10, 11, 12, 13, 15, 16, 17, 18, 19, 20,
                                   21, 22, 23, 24, 25, 27, 28, 29, 30, 31, 32, 26, 33, 34, 35, 36, 37};
    for (const std::uint32_t id : shown) EXPECT_FALSE(names[id].empty()) << "command " << id << " has no name";
}

}  // namespace
