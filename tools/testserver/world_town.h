// The town of the test world: the own character's purse, bank account,
// hold and ship, and the keepers who stand at the facilities' doors, read
// from the world file's entries (world.h takes the file, this part the
// town's lines):
//
//     range <entry> <value>    a display range of the own character's
//                              options (entries 0 to 15, in tens of units:
//                              4 the talking distance on land), sent with
//                              the enter answer
//     flags <value>            the options' flag word sent with the enter
//                              answer (1: the battle log shown, 2: the
//                              battle area's ring; the game's default is 3)
//     gold <amount>            the purse
//     bank <amount>            the bank account's balance in gold
//     hold <capacity>          the hold's capacity in units
//     cargo <goods> <units> <price>
//                              goods in the hold and what a unit sells for
//     goods <index> <goods> <stock> <price> <low> <high>
//                              goods the shop sells: its record index, the
//                              stock, a unit's price and the package levels
//                              from low to high (at most three; level n is
//                              1, 2, 5, 10, 20, 50, 100 or 200 units)
//     repair <cost> <cost> <cost> <durability> <maximum>
//                              the shipyard's three repairs and the ship's
//                              durability and its maximum
//     keeper <id> <x> <z> <facility> <name>
//                              the keeper of a facility (shop, bank,
//                              shipyard, tavern, quest or harbour) at
//                              (x, z) of the server's map
//     action <current> <maximum>
//                              the own character's action points, which
//                              the tavern's drinks restore
//     drink <id> <price> <effect> <kind>
//                              a drink of the tavern's menu: its id in the
//                              drink table (1 to 127), a glass's price, the
//                              action points it restores (twice as many
//                              when two glasses are ordered together) and
//                              its kind (0 to 4: kinds 0, 2 and 3 fill the
//                              first glass, the others the second)
//     quest <id> <kind> <days> <difficulty> <grade> <gold> <other> <title>
//                              a quest the quest giver offers: its id (1
//                              to 65535), its kind, the days it may take
//                              (-1: no limit), its difficulty (0 to 5
//                              stars), its grade (1 to 4), the gold it
//                              rewards and the worth of its other reward,
//                              its title; once one is taken, the others
//                              cannot be
//     brief <id> <text>        the quest's description
//     town <id>                the town's id in the town table, where the
//                              quests are given
//     sailors <count> <needed> <berths>
//                              the fleet's crew, who eat the supplies, the
//                              least it sails with and the most it takes
//     hire <kind> <wage> <offered>
//                              sailors the tavern offers (kind 0 to 2:
//                              deckhands, gunners, marines), a sailor's wage
//                              and how many there are
//     supply <index> <units> <price>
//                              a supply aboard (index 0 to 3: provisions,
//                              water, lumber, shot) and a unit's price at
//                              the harbour office
//
// The keepers come into sight when the own character's land status is
// answered (10/45), like the townsfolk. Talking to one (10/62) is answered
// with its facility's command list (109/1) and the talk's answer; a
// command (17/1 with the command id) with the facility window's record
// (109/3): the trade shop's buy (command 60, record 16) and sale (61, 17)
// windows, the bank's deposit window (62, 36) and the shipyard's repair
// window (63, 11), the tavern's drink menu (64, 1) and its sailors for hire
// (67, 28), the quest giver's quest
// list (65, 21) and the harbour office's supply window (66, 14). The
// windows' detail requests (17/5 codes 16, 17 and 21) are answered with
// what they ask for, and their submissions (17/4) change the purse, the
// account, the hold, the action points, the crew, the quests on offer and
// the supplies: the next window shows the new amounts.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "testserver.h"

namespace testserver {

class CTestTown {
public:
    // One entry of the world file: 1 taken, 0 not an entry of the town, -1
    // a bad entry (error says why).
    int LoadEntry(const std::string& kind, std::istringstream& words, std::string& error);
    // The town's answers to one request; false when it does not answer it.
    bool Answer(const Bytes& request, std::vector<Bytes>& answers);
    // The keepers' appearance and details as script rules.
    std::string Script() const;

    std::int64_t Gold() const { return m_gold; }
    std::int64_t Bank() const { return m_bank; }
    // The units of the goods in the hold.
    int Held(std::uint32_t goods) const;
    int Action() const { return m_action; }
    int Sailors() const { return m_sailors; }
    // The units of a supply aboard (index 0 to 3).
    int Supply(int index) const { return index >= 0 && index < 4 ? m_supplies[index].units : 0; }
    // The quest taken, 0 before one is.
    int QuestTaken() const { return m_questTaken; }

    // The windows' record types, which their submissions carry as their
    // command codes.
    enum : int {
        kShopBuy = 16,
        kShopSell = 17,
        kBankDeposit = 36,
        kShipRepair = 11,
        kDrinks = 1,
        kHireSailors = 28,
        kQuests = 21,
        kSupplies = 14
    };
    // The command ids the keepers offer for them (ids the client does not
    // take for commands of its own).
    enum : int {
        kBuyCommand = 60,
        kSellCommand = 61,
        kDepositCommand = 62,
        kRepairCommand = 63,
        kDrinkCommand = 64,
        kQuestCommand = 65,
        kSupplyCommand = 66,
        kHireCommand = 67
    };

private:
    struct SCargo {
        std::uint32_t goods = 0;
        int units = 0;
        std::uint32_t price = 0;
        std::uint32_t key = 0;  // the line's key is (7, 0, key)
    };
    struct SGoods {
        int index = 0;
        std::uint32_t goods = 0;
        std::uint32_t stock = 0;
        std::uint32_t price = 0;
        int low = 0, high = 0;
    };
    struct SDrink {
        int id = 0;
        std::uint32_t price = 0;
        int effect = 0;
        int kind = 0;
    };
    struct SQuest {
        int id = 0;
        int kind = 0;
        int days = -1;
        int difficulty = 0;
        int grade = 1;
        std::uint32_t gold = 0;
        std::uint32_t other = 0;
        std::string title;
        std::string brief;
    };
    struct SSupply {
        int units = 0;
        int price = 0;
    };
    struct SKeeper {
        std::uint32_t id = 0;
        int x = 0, z = 0;
        std::string facility;
        std::string name;
    };

    const SKeeper* FindKeeper(std::uint32_t id) const;
    SCargo* FindCargo(std::uint32_t key);
    int Load() const;
    bool AnswerEnter(const Bytes& request, std::vector<Bytes>& answers) const;
    bool AnswerCommand(const Bytes& request, std::vector<Bytes>& answers);
    bool AnswerDetails(const Bytes& request, std::vector<Bytes>& answers) const;
    bool AnswerSubmit(const Bytes& request, std::vector<Bytes>& answers);
    bool AnswerQuests(const Bytes& request, std::vector<Bytes>& answers) const;
    SQuest* FindQuest(int id);
    int Supplies() const;
    // The window record of a command type for the keeper.
    Bytes Record(int type, std::uint32_t keeper, const Bytes& request) const;

    std::vector<std::uint32_t> m_ranges;
    std::uint32_t m_flags = 0;
    std::int64_t m_gold = 0;
    std::int64_t m_bank = 0;
    int m_capacity = 0;
    std::vector<SCargo> m_cargo;
    std::uint32_t m_nextKey = 1;
    std::vector<SGoods> m_goods;
    std::uint32_t m_repair[3] = {0, 0, 0};
    int m_durability = 0;
    int m_maxDurability = 0;
    std::vector<SKeeper> m_keepers;
    int m_action = 0;
    int m_maxAction = 0;
    std::vector<SDrink> m_drinks;
    std::vector<SQuest> m_quests;
    int m_questTaken = 0;
    std::uint32_t m_townId = 0;
    int m_sailors = 0;
    int m_neededSailors = 0;
    int m_berths = 0;
    struct SHire {
        int wage = 0;
        int offered = 0;
    };
    SHire m_hire[3];
    SSupply m_supplies[4];
};

}  // namespace testserver
