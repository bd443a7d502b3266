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
//                              the keeper of a facility (shop, bank or
//                              shipyard) at (x, z) of the server's map
//
// The keepers come into sight when the own character's land status is
// answered (10/45), like the townsfolk. Talking to one (10/62) is answered
// with its facility's command list (109/1) and the talk's answer; a
// command (17/1 with the command id) with the facility window's record
// (109/3): the trade shop's buy (command 60, record 16) and sale (61, 17)
// windows, the bank's deposit window (62, 36) and the shipyard's repair
// window (63, 11). The windows' detail requests (17/5 codes 16 and 17) are answered
// with what they ask for, and their submissions (17/4) change the purse,
// the account and the hold: the next window shows the new amounts.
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

    // The windows' record types, which their submissions carry as their
    // command codes.
    enum : int { kShopBuy = 16, kShopSell = 17, kBankDeposit = 36, kShipRepair = 11 };
    // The command ids the keepers offer for them (ids the client does not
    // take for commands of its own).
    enum : int { kBuyCommand = 60, kSellCommand = 61, kDepositCommand = 62, kRepairCommand = 63 };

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
};

}  // namespace testserver
